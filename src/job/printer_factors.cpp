/*
 * Keeps the width and height correction of each printer in a text file, one line per printer with
 * name and factors separated by tabs. ParsePrinterFactors and FormatPrinterFactors are
 * counterparts and must agree on that layout. Looking up reads the file; remembering reads it,
 * changes one entry and writes the whole table anew.
 */
#include "job/printer_factors.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "io/replacing_file.h"
#include "io/whole_file.h"

namespace pcb {
namespace {

// A tab or line break inside a text would be read back as a further field or line.
bool FitsOneField(std::string_view text) {
  return text.find_first_of("\t\r\n") == std::string_view::npos;
}

}  // namespace

// A relative or empty xdgConfigHome is passed over in favour of .config under home. With neither
// usable the path is empty, which loading and remembering both refuse.
std::string PrinterFactorsPath(const char* xdgConfigHome, const char* home) {
  std::filesystem::path folder;
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
    folder = xdgConfigHome;
  } else if (home != nullptr && home[0] != '\0') {
    folder = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return (folder / "pcbprint" / "printers").string();
}

PrinterFactorTable ParsePrinterFactors(std::span<const uint8_t> bytes) {
  PrinterFactorTable table;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line counts even without a line break at its end.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Accepts files with CR LF line ends, whose CR would otherwise become part of the last factor.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find('\t');
    const std::size_t second =
        first == std::string_view::npos ? first : line.find('\t', first + 1);
    // Takes only lines with exactly two tabs and a name before the first; others are skipped. In a
    // line of A, tab, 1,0, tab, 0,99 the tabs stand at 1 and 5, so the middle field is 5 − 1 − 1 =
    // 3 characters long. If a name occurs twice, the later line wins.
    if (second != std::string_view::npos && first > 0 &&
        line.find('\t', second + 1) == std::string_view::npos) {
      table[std::string(line.substr(0, first))] = {
          std::string(line.substr(first + 1, second - first - 1)),
          std::string(line.substr(second + 1))};
    }
    start = end + 1;
  }
  return table;
}

std::vector<uint8_t> FormatPrinterFactors(const PrinterFactorTable& table) {
  std::string text;
  for (const auto& [name, factors] : table) {
    text += name + '\t' + factors.brKorrektur + '\t' + factors.hoKorrektur + '\n';
  }
  return {text.begin(), text.end()};
}

// A file that cannot be read and a printer without an entry give the same empty answer.
std::optional<PrinterFactors> LoadPrinterFactors(const std::string& path,
                                                 const std::string& printer) {
  if (path.empty()) return std::nullopt;
  const WholeFile file = ReadWholeFile(path);
  if (file.status != ReadStatus::Ok) return std::nullopt;
  const PrinterFactorTable table = ParsePrinterFactors(file.bytes);
  const auto found = table.find(printer);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

bool RememberPrinterFactors(const std::string& path, const std::string& printer,
                            const PrinterFactors& factors) {
  // Refused before the file is touched. An empty name could be written, but the parser would skip
  // its line.
  if (path.empty() || printer.empty() || !FitsOneField(printer) ||
      !FitsOneField(factors.brKorrektur) || !FitsOneField(factors.hoKorrektur)) {
    return false;
  }
  PrinterFactorTable table;
  const WholeFile old = ReadWholeFile(path);
  // The old entries are taken over because the whole file is written anew.
  if (old.status == ReadStatus::Ok) table = ParsePrinterFactors(old.bytes);
  table[printer] = factors;

  std::error_code error;
  // The error code keeps this from throwing on a file system error; a folder that is still missing
  // shows when the file is opened.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::optional<ReplacingFile> file = ReplacingFile::open(path);
  if (!file) return false;
  const std::vector<uint8_t> bytes = FormatPrinterFactors(table);
  // The commit is reached only if every byte was written.
  return file->write(bytes) == bytes.size() && file->commit();
}

}  // namespace pcb
