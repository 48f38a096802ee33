// The dense board for measuring from outside, and the plot readers on a file as the pass will
// use them: the page drawn at a resolution, trimmed to its artwork, written as a raw PBM.
// Usage: plot_tool board FILE.pdf|FILE.svg
//        plot_tool draw IN DPI OUT.pbm
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../plot_board.h"
#include "io/whole_file.h"
#include "plot/pdf_plot.h"
#include "plot/plot_picture.h"
#include "plot/svg_plot.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "board") == 0) {
    const std::string out = argv[2];
    const std::vector<uint8_t> bytes = pcb::bench::WriteDenseBoard(out.ends_with(".svg"));
    FILE* f = std::fopen(argv[2], "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return 1;
    return std::fclose(f) == 0 ? 0 : 1;
  }
  if (argc != 5 || std::strcmp(argv[1], "draw") != 0) {
    std::fprintf(stderr, "usage: plot_tool board FILE | plot_tool draw IN DPI OUT.pbm\n");
    return 2;
  }
  const pcb::WholeFile file = pcb::ReadWholeFile(argv[2]);
  if (file.status != pcb::ReadStatus::Ok) return 1;
  const std::span<const uint8_t> bytes(file.bytes.data(), file.bytes.size());
  const pcb::PlotOpen plot = pcb::LooksLikePdf(bytes) ? pcb::OpenPdfPlot(bytes, argv[2], {})
                                                      : pcb::OpenSvgPlot(bytes, argv[2], {});
  for (const std::string& hint : plot.hints) std::fprintf(stderr, "%s\n", hint.c_str());
  if (!plot.page) {
    std::fprintf(stderr, "%s\n", plot.error.c_str());
    return 1;
  }
  const double dpi = std::atof(argv[3]);
  pcb::PictureStatus status = pcb::PictureStatus::Ok;
  const std::optional<pcb::TrimmedPlot> trimmed =
      pcb::TrimmedPlot::Make(plot.page, dpi, dpi, status);
  if (!trimmed) return 1;
  const pcb::MonoRaster raster = trimmed->draw(trimmed->drawnWidth(), trimmed->drawnHeight());
  FILE* f = std::fopen(argv[4], "wb");
  if (f == nullptr) return 1;
  std::fprintf(f, "P4\n%u %u\n", raster.width(), raster.height());
  const std::span<const uint8_t> rows = raster.bytes();
  if (std::fwrite(rows.data(), 1, rows.size(), f) != rows.size()) return 1;
  return std::fclose(f) == 0 ? 0 : 1;
}
