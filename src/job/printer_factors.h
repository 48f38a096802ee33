#pragma once
// The correction factors remembered per printer, so that a user with two printers calibrates
// each once. A small text file in the user's configuration folder: one line per printer, its
// name, a tab, the BrKorrekturT text, a tab, the HoKorrekturT text.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pcb {

struct PrinterFactors {
  std::string brKorrektur;
  std::string hoKorrektur;

  friend bool operator==(const PrinterFactors&, const PrinterFactors&) = default;
};

using PrinterFactorTable = std::map<std::string, PrinterFactors>;

// <config>/pcbprint/printers, <config> being $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config. Empty when neither is known. The arguments are the two variables' values (null
// when unset).
std::string PrinterFactorsPath(const char* xdgConfigHome, const char* home);

// Lines that do not have three fields are skipped; a later line for a printer wins.
PrinterFactorTable ParsePrinterFactors(std::span<const uint8_t> bytes);
std::vector<uint8_t> FormatPrinterFactors(const PrinterFactorTable& table);

// The factors remembered for `printer`; nothing when there are none or the file is unreadable.
std::optional<PrinterFactors> LoadPrinterFactors(const std::string& path,
                                                 const std::string& printer);

// Remembers the factors for `printer`, keeping every other printer's; creates the folder.
// False when the file cannot be written (it then stays as it was), or a text holds a tab or a
// line end.
bool RememberPrinterFactors(const std::string& path, const std::string& printer,
                            const PrinterFactors& factors);

}  // namespace pcb
