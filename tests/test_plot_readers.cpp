// PDF and SVG plots drawn at the printer's dots: the centre rule, the page's size in each unit,
// the black rule, the trim to the artwork, the shared board, and faulty files.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "io/whole_file.h"
#include "plot/outside_references.h"
#include "plot/pdf_plot.h"
#include "plot/plot_module.h"
#include "plot/plot_picture.h"
#include "plot/svg_plot.h"
#include "plot_writers.h"
#include "raster_text.h"

namespace pcb {
namespace {

using test::PageDrawing;

// The fixture's geometry in units of a dot at 16 dpi (4.5 pt) on a page of 16 × 8 of them. No
// dot centre at 16 or 32 dpi lies closer than a tenth of a dot to an edge.
constexpr double kUnitPt = 4.5;
// Sixteen units of 4.5 pt make 72 pt, one inch, and eight make 36 pt. The page is therefore 16 × 8
// dots at 16 dpi and 32 × 16 at 32 dpi.
constexpr double kPageWidthPt = 16 * kUnitPt;
constexpr double kPageHeightPt = 8 * kUnitPt;
constexpr double kGrey = 0.4;  // 102 of 255

// ExpectedFixture repeats these shapes as inequalities, so a coordinate changed here has to change
// there too. The scale comes first, which puts the coordinates and the line width below in fixture
// units instead of points.
void DrawFixture(cairo_t* cr) {
  cairo_scale(cr, kUnitPt, kUnitPt);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 1.2, 0.6, 3.5, 2.8);
  cairo_fill(cr);
  // cairo_fill has cleared the rectangle's path, so the arc starts a path of its own and no line
  // joins the two shapes.
  cairo_arc(cr, 10, 3, 2.3, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_move_to(cr, 6.2, 6.9);
  cairo_line_to(cr, 15.6, 6.9);
  cairo_set_line_width(cr, 1.0);
  // Butt ends stop the line exactly at 6.2 and 15.6. Round or square ones would add half the line
  // width, 0.5 units, at each end and blacken further dots.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_stroke(cr);
  // The grey rectangle begins at 12.6, right of the circle's edge at 12.3, so it covers no black
  // and its dots depend on the black rule alone.
  cairo_set_source_rgb(cr, kGrey, kGrey, kGrey);
  cairo_rectangle(cr, 12.6, 0.3, 1.8, 1.4);
  cairo_fill(cr);
}

// The fixture by the centre rule, at `perUnitX` × `perUnitY` dots per unit; the grey is black
// when `greyIsBlack`.
MonoRaster ExpectedFixture(double perUnitX, double perUnitY, bool greyIsBlack,
                           bool withRectangles = true) {
  // The cast truncates, so the scales should give whole dots, as 1 and 2 do.
  const auto width = static_cast<uint32_t>(16 * perUnitX);
  const auto height = static_cast<uint32_t>(8 * perUnitY);
  MonoRaster expected(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // A dot is judged by its centre alone. At one dot per unit, column 1 has its centre at 1.5,
      // inside the rectangle's 1.2 to 4.7, and column 5 has it at 5.5, outside; columns 1 to 4
      // become black.
      const double u = (x + 0.5) / perUnitX;
      const double v = (y + 0.5) / perUnitY;
      const bool rect = withRectangles && u > 1.2 && u < 4.7 && v > 0.6 && v < 3.4;
      const bool circle = std::hypot(u - 10, v - 3) < 2.3;
      // The stroke is 1 unit wide around v = 6.9, hence 6.4 to 7.4.
      const bool line = u > 6.2 && u < 15.6 && v > 6.4 && v < 7.4;
      const bool grey = u > 12.6 && u < 14.4 && v > 0.3 && v < 1.7;
      // Without rectangles the grey one goes too, whatever greyIsBlack says; only the circle and
      // the line remain.
      if (rect || circle || line || (grey && greyIsBlack && withRectangles)) {
        SetPixel(expected.row(y), x);
      }
    }
  }
  return expected;
}

std::vector<uint8_t> FixturePdf() {
  return test::WritePdf(kPageWidthPt, kPageHeightPt, {&DrawFixture});
}

std::vector<uint8_t> FixtureSvg(cairo_svg_unit_t unit = CAIRO_SVG_UNIT_PT) {
  return test::WriteSvg(kPageWidthPt, kPageHeightPt, unit, &DrawFixture);
}

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// Picks the reader by content, as a caller without a file type would; whatever is not recognised
// as PDF goes to the SVG reader. The fixed names plan.pdf and plan.svg reappear in the messages
// the tests expect.
PlotOpen Open(const std::vector<uint8_t>& bytes, PlotOptions options = {}) {
  return LooksLikePdf(bytes) ? OpenPdfPlot(bytes, "plan.pdf", options)
                             : OpenSvgPlot(bytes, "plan.svg", options);
}

struct Format {
  const char* name;
  std::vector<uint8_t> (*write)();
};
// FixtureSvg takes a parameter, and its default is not part of its type, so its address would not
// fit `write`; the lambda supplies the call without arguments.
const Format kFormats[] = {{"pdf", &FixturePdf}, {"svg", [] { return FixtureSvg(); }}};

class PlotFormat : public testing::TestWithParam<Format> {};
// The format's name becomes the end of each test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Plots, PlotFormat, testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PlotFormat, DotsFollowTheCentreRuleAtEveryScale) {
  const PlotOpen plot = Open(GetParam().write());
  ASSERT_TRUE(plot.page) << plot.error;
  const PageRect whole = plot.page->whole();
  // The two unequal scales would expose a reader that swaps the axes or uses one scale for both:
  // {2, 1} asks for 32 × 8 dots and {1, 2} for 16 × 16.
  const struct {
    double x, y;
  } scales[] = {{1, 1}, {2, 2}, {2, 1}, {1, 2}};
  for (const auto& s : scales) {
    SCOPED_TRACE(testing::Message() << s.x << " x " << s.y << " dots per unit");
    const MonoRaster drawn = plot.page->draw(whole, static_cast<uint32_t>(16 * s.x),
                                             static_cast<uint32_t>(8 * s.y));
    EXPECT_EQ(test::RowsOf(drawn), test::RowsOf(ExpectedFixture(s.x, s.y, false)));
  }
}

// These rows are written out by hand, so they also guard against a mistake shared by the drawing
// and ExpectedFixture. Row 0 is blank because its centres lie at 0.5, above the rectangle's top
// edge at 0.6, and the grey that does reach column 13 there counts as white.
TEST_P(PlotFormat, AtSixteenDotsPerInchTheDotsAreTheseRows) {
  const PlotOpen plot = Open(GetParam().write());
  ASSERT_TRUE(plot.page) << plot.error;
  EXPECT_EQ(test::RowsOf(plot.page->draw(plot.page->whole(), 16, 8)),
            (std::vector<std::string>{"0000000000000000",
                                      "0111100011110000",
                                      "0111100011110000",
                                      "0000000011110000",
                                      "0000000011110000",
                                      "0000000000000000",
                                      "0000001111111111",
                                      "0000000000000000"}));
}

// The grey is 0.4 × 255 = 102. A threshold of 102 leaves it white and 103 turns it black, so the
// comparison is strict; without a threshold it is white as well. The pure black shapes must stay
// the same in each case.
TEST_P(PlotFormat, GreyIsBlackOnlyBelowTheThreshold) {
  const struct {
    std::optional<uint8_t> threshold;
    bool greyIsBlack;
  } cases[] = {{std::nullopt, false}, {100, false}, {102, false}, {103, true}, {200, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.threshold ? std::to_string(*c.threshold) : "no threshold");
    const PlotOpen plot = Open(GetParam().write(), {1, BlackRule{c.threshold}});
    ASSERT_TRUE(plot.page) << plot.error;
    EXPECT_EQ(test::RowsOf(plot.page->draw(plot.page->whole(), 32, 16)),
              test::RowsOf(ExpectedFixture(2, 2, c.greyIsBlack)));
  }
}

TEST_P(PlotFormat, TrimmedToTheArtworkAndDrawnAnewAtAnotherSize) {
  const PlotOpen plot = Open(GetParam().write());
  ASSERT_TRUE(plot.page) << plot.error;
  // Starts as a failure, so the later check for Ok shows that Make set it.
  PictureStatus status = PictureStatus::Unsupported;
  const std::optional<TrimmedPlot> trimmed = TrimmedPlot::Make(plot.page, 16, 16, status);
  ASSERT_TRUE(trimmed);
  EXPECT_EQ(status, PictureStatus::Ok);
  // Columns 1 to 15 and rows 1 to 6 hold ink (the grey is white).
  EXPECT_EQ(trimmed->drawnWidth(), 15u);
  EXPECT_EQ(trimmed->drawnHeight(), 6u);
  const double mmPerDot = 25.4 / 16;
  // The artwork starts one dot in from the left and from the top, and a dot at 16 dpi is 25.4 / 16
  // = 1.5875 mm.
  EXPECT_NEAR(trimmed->artwork().xMm, mmPerDot, 1e-9);
  EXPECT_NEAR(trimmed->artwork().yMm, mmPerDot, 1e-9);
  // The trimmed size is that of whole dots, 15 × 1.5875 = 23.8125 mm by 6 × 1.5875 = 9.525 mm, and
  // not that of the shapes' exact edges.
  EXPECT_NEAR(trimmed->box().widthMm, 15 * mmPerDot, 1e-9);
  EXPECT_NEAR(trimmed->box().heightMm, 6 * mmPerDot, 1e-9);
  const std::vector<std::string> page16 = test::RowsOf(plot.page->draw(plot.page->whole(), 16, 8));
  std::vector<std::string> cut;
  for (uint32_t y = 1; y < 7; ++y) cut.push_back(page16[y].substr(1, 15));
  EXPECT_EQ(test::RowsOf(trimmed->draw(15, 6)), cut);
  // Twice the size is the page at 32 dpi over the same box, drawn straight at those dots.
  const std::vector<std::string> page32 = test::RowsOf(plot.page->draw(plot.page->whole(), 32, 16));
  cut.clear();
  // The box was fixed at 16 dpi, so columns 1 to 15 and rows 1 to 6 become columns 2 to 31 and
  // rows 2 to 13. At 32 dpi the page also has ink in rows 1 and 14, whose centres at 0.75 and 7.25
  // lie inside shapes; the trimmed plot must leave it out.
  for (uint32_t y = 2; y < 14; ++y) cut.push_back(page32[y].substr(2, 30));
  EXPECT_EQ(test::RowsOf(trimmed->draw(30, 12)), cut);
}

// The pages are blank, so the size can only come from the page itself. Points given to two
// decimals miss the millimetres slightly, 1190.55 pt being 419.9996 mm, which the tolerance of
// 0.01 mm allows for.
TEST(PlotSize, PdfPageInMillimetres) {
  const struct {
    double widthPt, heightPt, widthMm, heightMm;
  } cases[] = {{72, 36, 25.4, 12.7}, {595.2756, 841.8898, 210, 297}, {1190.55, 841.89, 420, 297}};
  for (const auto& c : cases) {
    const PlotOpen plot = Open(test::WritePdf(c.widthPt, c.heightPt, {[](cairo_t*) {}}));
    ASSERT_TRUE(plot.page) << plot.error;
    EXPECT_NEAR(plot.page->size().widthMm, c.widthMm, 0.01);
    EXPECT_NEAR(plot.page->size().heightMm, c.heightMm, 0.01);
    EXPECT_TRUE(plot.hints.empty());
  }
}

TEST(PlotSize, SvgSizeFromItsUnitsAnd96PixelsPerInchWithoutOne) {
  const struct {
    const char* unit;
    double mmPerUnit;
    bool hint;
  } cases[] = {{"mm", 1, false},         {"cm", 10, false},        {"in", 25.4, false},
               {"pt", 25.4 / 72, false}, {"pc", 25.4 / 6, false},  {"px", 25.4 / 96, true},
               {"", 25.4 / 96, true}};
  // Each size is 72 × 36 of its unit, the same 2:1 shape as the viewBox, so the drawing fills the
  // page without margins. In px the width is 72 × 25.4 / 96 = 19.05 mm.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    const std::string svg = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"72") +
                            c.unit + "\" height=\"36" + c.unit +
                            "\" viewBox=\"0 0 16 8\">"
                            "<rect x=\"1\" width=\"2\" height=\"2\"/></svg>";
    const PlotOpen plot = Open(Text(svg));
    ASSERT_TRUE(plot.page) << plot.error;
    EXPECT_NEAR(plot.page->size().widthMm, 72 * c.mmPerUnit, 1e-9);
    EXPECT_NEAR(plot.page->size().heightMm, 36 * c.mmPerUnit, 1e-9);
    // Has to stop the test on a mismatch, since hints[0] is read below.
    ASSERT_EQ(plot.hints.size(), c.hint ? 1u : 0u);
    if (c.hint) {
      EXPECT_EQ(plot.hints[0], "Hinweis: SVG-Datei plan.svg gibt ihre Größe nicht in mm, cm, in "
                               "oder pt an; gelesen mit 96 px je Zoll");
    }
    // The viewBox fills the size: the rectangle covers columns 1 and 2 of 16.
    EXPECT_EQ(test::RowsOf(plot.page->draw(plot.page->whole(), 16, 8))[0], "0110000000000000");
  }
  // With neither width nor height the viewBox counts as pixels: 96 gives 25.4 mm and 48 gives 12.7
  // mm, with the same hint as for px.
  const PlotOpen viewBoxOnly = Open(Text(
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 96 48">)"
      R"(<rect width="9" height="9"/></svg>)"));
  ASSERT_TRUE(viewBoxOnly.page) << viewBoxOnly.error;
  EXPECT_NEAR(viewBoxOnly.page->size().widthMm, 25.4, 1e-9);
  EXPECT_NEAR(viewBoxOnly.page->size().heightMm, 12.7, 1e-9);
  EXPECT_EQ(viewBoxOnly.hints.size(), 1u);
}

// The text is fully transparent and absurdly large: it must leave no dot and must not make the
// drawing fail. The circle and the line repeat the fixture's geometry, so ExpectedFixture without
// its rectangles serves as the reference.
TEST(PlotSvg, NoAntiAliasingWhateverTheDocumentSaysAndNoStopAtHiddenText) {
  // With every colour but white taken for black, an anti-aliased edge would show as extra dots.
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16in\" height=\"8in\" "
      "viewBox=\"0 0 16 8\" shape-rendering=\"geometricPrecision\">"
      "<text x=\"1\" y=\"1\" font-size=\"2032000\" opacity=\"0\">V02</text>"
      "<circle cx=\"10\" cy=\"3\" r=\"2.3\" style=\"shape-rendering:geometricPrecision\"/>"
      "<path d=\"M6.2 6.9H15.6\" stroke=\"black\" stroke-width=\"1\"/></svg>";
  const PlotOpen plot = OpenSvgPlot(Text(svg), "plan.svg", {1, BlackRule{255}});
  ASSERT_TRUE(plot.page) << plot.error;
  EXPECT_EQ(test::RowsOf(plot.page->draw(plot.page->whole(), 32, 16)),
            test::RowsOf(ExpectedFixture(2, 2, false, /*withRectangles=*/false)));
}

TEST(PlotPages, PdfPageChosenByNumber) {
  // The first page is blank and the second holds the fixture, so the ink alone tells which page
  // was opened. Page numbers start at 1, and the default options open page 1.
  const std::vector<uint8_t> pdf = test::WritePdf(
      kPageWidthPt, kPageHeightPt, {[](cairo_t*) {}, &DrawFixture});
  const PlotOpen first = Open(pdf);
  ASSERT_TRUE(first.page) << first.error;
  EXPECT_FALSE(InkBox(first.page->draw(first.page->whole(), 16, 8)));
  const PlotOpen second = Open(pdf, {2, {}});
  ASSERT_TRUE(second.page) << second.error;
  EXPECT_EQ(second.page->draw(second.page->whole(), 16, 8), ExpectedFixture(1, 1, false));
  EXPECT_EQ(Open(pdf, {3, {}}).error,
            "PDF-Datei plan.pdf: Seite 3 gibt es nicht: die Datei hat 2 Seiten");
  // An SVG counts as a file of one page, and the message then uses the singular.
  EXPECT_EQ(Open(FixtureSvg(), {2, {}}).error,
            "SVG-Datei plan.svg: Seite 2 gibt es nicht: die Datei hat 1 Seite");
}

TEST(PlotRecognition, ByContent) {
  EXPECT_TRUE(LooksLikePdf(FixturePdf()));
  EXPECT_FALSE(LooksLikeSvg(FixturePdf()));
  EXPECT_TRUE(LooksLikeSvg(FixtureSvg()));
  EXPECT_FALSE(LooksLikePdf(FixtureSvg()));
  // The root element counts even behind a byte order mark, an XML declaration, a comment and a
  // DOCTYPE whose inner part contains a `>` of its own, and even when its name has a prefix.
  EXPECT_TRUE(LooksLikeSvg(Text("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- x -->\n<!DOCTYPE svg "
                                "[<!ENTITY a \"b\">]>\n<svg:svg xmlns:svg=\"x\"/>")));
  // An svg element inside another root does not make the file an SVG.
  EXPECT_FALSE(LooksLikeSvg(Text("<?xml version=\"1.0\"?><html><svg/></html>")));
  EXPECT_FALSE(LooksLikeSvg(Text("BM")));
  EXPECT_FALSE(LooksLikePdf(Text("BM%PD")));
}

TEST(PlotFaults, DamagedEncryptedOrEmptyPdf) {
  std::vector<uint8_t> cut = FixturePdf();
  // Forty bytes keep the start of the file, so it still begins like a PDF but has lost its page
  // and its trailer.
  cut.resize(40);
  // Standard security, revision 2, with owner and user keys that the empty password does
  // not open.
  const std::string encrypted =
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
      "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
      "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 72 72]>>endobj\n"
      "4 0 obj<</Filter/Standard/V 1/R 2/P -4/O<" + std::string(64, 'a') + ">/U<" +
      std::string(64, 'b') + ">>>endobj\ntrailer<</Root 1 0 R/Encrypt 4 0 R/Size 5"
      "/ID[<00112233445566778899aabbccddeeff><00112233445566778899aabbccddeeff>]>>\n%%EOF\n";
  // Well formed but with an empty page list, which must be told apart from damage.
  const std::string noPages =
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
      "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R/Size 3>>\n%%EOF\n";
  const struct {
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {{{}, "PDF-Datei plan.pdf ist leer"},
               {cut, "PDF-Datei plan.pdf ist beschädigt oder keine PDF-Datei"},
               {Text("%PDF-1.4\nnonsense"),
                "PDF-Datei plan.pdf ist beschädigt oder keine PDF-Datei"},
               {Text(encrypted), "PDF-Datei plan.pdf ist mit einem Kennwort verschlüsselt"},
               {Text(noPages), "PDF-Datei plan.pdf enthält keine Seite"}};
  for (const auto& c : cases) {
    // Calls the PDF reader directly, since Open would choose by content and empty input has none
    // to recognise.
    const PlotOpen plot = OpenPdfPlot(c.bytes, "plan.pdf", {});
    EXPECT_FALSE(plot.page);
    EXPECT_EQ(plot.error, c.message);
  }
}

TEST(PlotFaults, SvgThatDoesNotParseOrHasNoSize) {
  // A tag cut off midway and an empty text fail to parse. The other two parse but give no usable
  // size: a width of zero is treated like a missing one, even beside a valid height.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1mm\" height=\"1mm\"><rect",
       "SVG-Datei plan.svg ist beschädigt oder kein lesbares SVG"},
      {"", "SVG-Datei plan.svg ist beschädigt oder kein lesbares SVG"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
       "SVG-Datei plan.svg hat keine Größe (width, height oder viewBox)"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0mm\" height=\"5mm\"/>",
       "SVG-Datei plan.svg hat keine Größe (width, height oder viewBox)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const PlotOpen plot = OpenSvgPlot(Text(c.text), "plan.svg", {});
    EXPECT_FALSE(plot.page);
    EXPECT_EQ(plot.error, c.message);
  }
}

TEST(PlotFaults, SvgReachingOutsideIsRefused) {
  const std::string head =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      "width=\"10mm\" height=\"10mm\">";
  // The references vary in quotes, in spaces around `=` and inside `url( )`, and in the prefix on
  // href. For an attribute or url the bare target is returned, for @import the statement without
  // its semicolon. A `#` fragment and a data: URI stay within the document and yield nothing.
  const struct {
    std::string body;
    std::optional<std::string> reference;
  } cases[] = {
      {"<image href=\"file:///etc/passwd\" width=\"5\" height=\"5\"/>", "file:///etc/passwd"},
      {"<image xlink:href = 'board.png' width=\"5\" height=\"5\"/>", "board.png"},
      {"<use xlink:href=\"other.svg#pad\"/>", "other.svg#pad"},
      {"<rect style=\"fill:url( 'http://example.org/p.svg#g' )\"/>", "http://example.org/p.svg#g"},
      {"<style>@import \"x.css\";</style>", "@import \"x.css\""},
      {"<use xlink:href=\"#pad\"/><rect style=\"fill:url(#g)\"/>", std::nullopt},
      {"<image href=\"data:image/png;base64,AAAA\"/>", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(FindOutsideReference(Text(head + c.body + "</svg>")), c.reference);
  }
  // An external entity is found in the DOCTYPE, before any element, and is returned without its
  // closing `>`.
  EXPECT_EQ(FindOutsideReference(Text("<!DOCTYPE svg [<!ENTITY x SYSTEM \"/etc/passwd\">]><svg/>")),
            "<!ENTITY x SYSTEM \"/etc/passwd\"");
  // The scan's result also has to reach the reader, which opens no page and names the reference in
  // its message.
  const PlotOpen plot =
      OpenSvgPlot(Text(head + "<image href=\"pad.png\" width=\"5\" height=\"5\"/></svg>"),
                  "plan.svg", {});
  EXPECT_FALSE(plot.page);
  EXPECT_EQ(plot.error,
            "SVG-Datei plan.svg verweist auf etwas außerhalb der Datei (pad.png); gelesen werden "
            "nur SVG-Dateien, die alles in sich tragen");
}

TEST(PlotFaults, PageAbove65535DotsIsRefusedBeforeDrawing) {
  // 1 m wide at 1800 dpi: 70866 dots.
  const PlotOpen plot = Open(test::WritePdf(2834.65, 72, {[](cairo_t*) {}}));
  ASSERT_TRUE(plot.page) << plot.error;
  PictureStatus status = PictureStatus::Ok;
  EXPECT_FALSE(TrimmedPlot::Make(plot.page, 1800, 100, status));
  EXPECT_EQ(status, PictureStatus::TooLarge);
  // At 1600 dpi the same page is 62992 dots wide and fits. It is blank, yet Make still returns a
  // plot, and status must change back from TooLarge to Ok.
  EXPECT_TRUE(TrimmedPlot::Make(plot.page, 1600, 100, status));
  EXPECT_EQ(status, PictureStatus::Ok);
}

TEST(PlotModule, OpensByContentAndDrawsAsTheReadersDo) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    // The name has no extension, so only the bytes can decide between PDF and SVG.
    const PlotOpen plot = OpenPlotFromModule(format.write(), "plan", {});
    ASSERT_TRUE(plot.page) << plot.error;
    EXPECT_EQ(plot.page->draw(plot.page->whole(), 32, 16), ExpectedFixture(2, 2, false));
  }
  EXPECT_EQ(OpenPlotFromModule(Text("%PDF-1.4\nnonsense"), "plan.pdf", {}).error,
            "PDF-Datei plan.pdf ist beschädigt oder keine PDF-Datei");
}

TEST(PlotFaults, PageLongerThanTenMetresIsRefused) {
  // Ten metres are about 28346 pt. 28400 pt is 10.02 m and refused; 28300 pt is 9.98 m and
  // accepted.
  EXPECT_EQ(Open(test::WritePdf(28400, 72, {[](cairo_t*) {}})).error,
            "PDF-Datei plan.pdf: Seite 1 ist zu groß: eine Seite misst höchstens 10 m");
  EXPECT_TRUE(Open(test::WritePdf(28300, 72, {[](cairo_t*) {}})).page);
  // The stated width of 10 mm is far below the limit; the page is refused all the same because of
  // its huge viewBox.
  EXPECT_EQ(Open(Text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" "
                      "viewBox=\"0 0 507777777777777777 25\"/>"))
                .error,
            "SVG-Datei plan.svg ist zu groß: eine Seite misst höchstens 10 m");
}

// A DotBox holds the first column and row with ink and the ones just past the last. Ink in columns
// 1 and 2 and rows 1 and 2 gives {1, 1, 3, 3}, so x1 - x0 is the width. A blank raster has no box
// at all.
TEST(InkBox, SmallestBoxOfTheBlackDots) {
  EXPECT_FALSE(InkBox(test::RasterFromRows({"0000", "0000"})));
  EXPECT_EQ(InkBox(test::RasterFromRows({"00000", "00100", "01000", "00000"})),
            (DotBox{1, 1, 3, 3}));
  // Across words: a row of 130 dots with ink at 63 and 128.
  MonoRaster wide(130, 3);
  // Dot 63 is the last bit of a 32-bit or 64-bit word and dot 128 the first of one, where a slip
  // in the bit arithmetic would show. The left and right limits also come from different rows.
  SetPixel(wide.row(1), 63);
  SetPixel(wide.row(2), 128);
  EXPECT_EQ(InkBox(wide), (DotBox{63, 1, 129, 3}));
}

}  // namespace
}  // namespace pcb
