/*
 * Opens one page of a PDF through poppler and wraps it as a DrawnPage. OpenPdfPlot copies the
 * bytes, checks the document, page number and page size, and reports each failure as a message
 * instead of throwing. What it returns holds no open document, only the bytes and the page index
 * in a PdfSource. Every open() on that source parses the bytes again into a PdfDrawer with its own
 * document and page, so drawers share nothing but the read-only bytes.
 */
#include "plot/pdf_plot.h"

#include <poppler.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "plot/tile_drawing.h"
#include "plot/page_drawing.h"

namespace pcb {
namespace {

// A point is 1/72 inch, so a page 595 points wide measures about 209.9 mm.
constexpr double kMmPerPoint = 25.4 / 72;

template <typename T>
struct GObjectDeleter {
  void operator()(T* p) const { g_object_unref(p); }
};
using Document = std::unique_ptr<PopplerDocument, GObjectDeleter<PopplerDocument>>;
using Page = std::unique_ptr<PopplerPage, GObjectDeleter<PopplerPage>>;

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

// The document over bytes that outlive it; `code` gets poppler's error code, -1 for none.
Document OpenDocument(const Bytes& bytes, int& code) {
  // GLib does not copy static bytes, so the vector must stay alive for as long as the document
  // does.
  GBytes* data = g_bytes_new_static(bytes->data(), bytes->size());
  GError* error = nullptr;
  Document doc(poppler_document_new_from_bytes(data, nullptr, &error));
  // This gives up only the local reference; the document keeps its own.
  g_bytes_unref(data);
  code = -1;
  if (error != nullptr) {
    code = error->code;
    g_error_free(error);
  }
  return doc;
}

// poppler fills in process-wide colour profiles at the first page it draws, unguarded: threads
// drawing their first pages at once free each other's profile. One empty page is drawn alone,
// once per process, before any drawing is spread over the threads.
void DrawFirstPageAlone() {
  // The initialiser of a static local runs once, and other threads arriving meanwhile wait until
  // it has finished.
  static const bool drawn = [] {
    static constexpr char kEmptyPage[] =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>endobj\n"
        "trailer<</Root 1 0 R/Size 4>>\n%%EOF\n";
    // One is taken off the size to leave out the string's terminating zero.
    const Bytes bytes = std::make_shared<const std::vector<uint8_t>>(
        kEmptyPage, kEmptyPage + sizeof kEmptyPage - 1);
    int code = -1;
    Document doc = OpenDocument(bytes, code);
    Page page(doc ? poppler_document_get_page(doc.get(), 0) : nullptr);
    if (!page) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(surface);
    poppler_page_render_for_printing(page.get(), cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return true;
  }();
  (void)drawn;
}

class PdfDrawer final : public PageDrawer {
 public:
  PdfDrawer(Bytes bytes, Document doc, Page page)
      : bytes_(std::move(bytes)), doc_(std::move(doc)), page_(std::move(page)) {}

  void draw(cairo_t* cr) override {
    // Poppler draws in points while the context is expected to count millimetres: after this scale
    // 72 points cover 25.4 mm.
    cairo_scale(cr, kMmPerPoint, kMmPerPoint);
    poppler_page_render_for_printing(page_.get(), cr);
  }

 private:
  // Members are destroyed in reverse order: the page goes first, then the document, and the bytes
  // last. Keep them in this order.
  Bytes bytes_;  // the document reads them as it draws
  Document doc_;
  Page page_;
};

class PdfSource final : public PageDrawerSource {
 public:
  PdfSource(Bytes bytes, int pageIndex) : bytes_(std::move(bytes)), pageIndex_(pageIndex) {}

  std::unique_ptr<PageDrawer> open() const override {
    int code = -1;
    Document doc = OpenDocument(bytes_, code);
    Page page(doc ? poppler_document_get_page(doc.get(), pageIndex_) : nullptr);
    // The same bytes and index already opened once in OpenPdfPlot, so a failure here is an
    // exception and not a message for the user.
    if (!page) throw std::runtime_error("poppler cannot open the document again");
    return std::make_unique<PdfDrawer>(bytes_, std::move(doc), std::move(page));
  }

 private:
  Bytes bytes_;
  int pageIndex_;
};

std::string Named(std::string_view fileName) {
  return "PDF-Datei " + std::string(fileName);
}

}  // namespace

PlotOpen OpenPdfPlot(std::span<const uint8_t> bytes, std::string_view fileName,
                     const PlotOptions& options) {
  PlotOpen result;
  if (bytes.empty()) {
    result.error = Named(fileName) + " ist leer";
    return result;
  }
  // The caller's span may end after this call, while the page is drawn later; the shared copy is
  // owned by the source and by each drawer.
  const Bytes shared = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
  // The first document is opened here, on one thread: poppler sets up its global state with it.
  DrawFirstPageAlone();
  int code = -1;
  Document doc = OpenDocument(shared, code);
  if (!doc) {
    result.error = code == POPPLER_ERROR_ENCRYPTED
                       ? Named(fileName) + " ist mit einem Kennwort verschlüsselt"
                       : Named(fileName) + " ist beschädigt oder keine PDF-Datei";
    return result;
  }
  const int pages = poppler_document_get_n_pages(doc.get());
  if (pages <= 0) {
    result.error = Named(fileName) + " enthält keine Seite";
    return result;
  }
  // Page numbers count from 1, so 0 is refused here too. After this check the index below lies
  // between 0 and pages - 1.
  if (options.page < 1 || options.page > static_cast<uint32_t>(pages)) {
    result.error = Named(fileName) + ": " +
                   NoSuchPageMessage(options.page, static_cast<uint32_t>(pages));
    return result;
  }
  const int index = static_cast<int>(options.page) - 1;
  Page page(poppler_document_get_page(doc.get(), index));
  double widthPt = 0;
  double heightPt = 0;
  if (page) poppler_page_get_size(page.get(), &widthPt, &heightPt);
  // Written as "not greater than zero" so that a NaN size is refused along with zero and negative
  // ones.
  if (!page || !(widthPt > 0) || !(heightPt > 0)) {
    result.error = Named(fileName) + ": Seite " + std::to_string(options.page) +
                   " ist beschädigt oder hat keine Größe";
    return result;
  }
  // The limit of 10000 mm is reached at about 28346 points.
  if (widthPt * kMmPerPoint > kMostPageSideMm || heightPt * kMmPerPoint > kMostPageSideMm) {
    result.error = PageTooLargeMessage(Named(fileName) + ": Seite " + std::to_string(options.page));
    return result;
  }
  // The document and page opened above served the checks only and are closed on return.
  result.page = std::make_shared<const DrawnPage>(
      std::make_shared<const PdfSource>(shared, index),
      DrawingBox{widthPt * kMmPerPoint, heightPt * kMmPerPoint}, options.rule);
  return result;
}

}  // namespace pcb
