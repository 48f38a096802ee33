// What a file is, told from its first bytes as the pass tells it from the whole file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "job/source_input.h"
#include "scratch_files.h"

namespace pcb {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(SourceKind, TheFilesFirstBytesTellWhatTheWholeFileWouldTell) {
  // An SVG whose first element follows a prologue longer than the other readers look at.
  const std::string longSvg = "<?xml version=\"1.0\"?>\n<!--" + std::string(20000, 'x') +
                              "-->\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" "
                              "height=\"10mm\"/>\n";
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    SourceKind kind;
  };
  const Case cases[] = {
      {"lage.gbr", Bytes("%FSLAX36Y36*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX0Y0D03*\nM02*\n"),
       SourceKind::GerberOrDrill},
      {"loecher.drl", Bytes("M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\nM30\n"),
       SourceKind::GerberOrDrill},
      {"seite.pdf", Bytes("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"), SourceKind::Plot},
      {"lang.svg", Bytes(longSvg), SourceKind::Plot},
      {"bild.bmp", test::MakeBmp({"0110", "1001"}), SourceKind::Picture},
      {"leer.bmp", {}, SourceKind::Picture},
  };
  test::ScratchFolder dir;
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    test::WriteFileBytes(path, c.bytes);
    EXPECT_EQ(SourceKindOf(c.bytes), c.kind) << c.name;
    EXPECT_EQ(SourceKindOfFile(path), c.kind) << c.name;
  }
  // What cannot be read is left to the pass, which says why.
  EXPECT_EQ(SourceKindOfFile(dir.file("fehlt.gbr")), SourceKind::Picture);
  EXPECT_EQ(SourceKindOfFile(dir.path()), SourceKind::Picture);
}

}  // namespace
}  // namespace pcb
