/*
 * Loads the plot module at the first call and forwards each file to its entry point. The looked-up
 * function is kept in a static, so a failed load is remembered too and is not tried again.
 */
#include <dlfcn.h>

#include <string>

#include "base/program_module.h"
#include "plot/plot_module.h"

namespace pcb {

PlotOpen OpenPlotFromModule(std::span<const uint8_t> bytes, std::string_view fileName,
                            const PlotOptions& options) {
  // Loaded once per process; the module stays until the program ends.
  static const OpenPlotEntry open = []() -> OpenPlotEntry {
    std::string error;
    void* module = LoadProgramModule(kPlotModuleFile, error);
    if (module == nullptr) return nullptr;
    // dlsym gives null for an unknown symbol, which then ends in the same message as a module that
    // did not load.
    return reinterpret_cast<OpenPlotEntry>(::dlsym(module, kOpenPlotSymbol));
  }();
  PlotOpen result;
  if (open == nullptr) {
    result.error = std::string(fileName) + ": PDF- und SVG-Dateien können nicht gelesen werden: " +
                   kPlotModuleFile + " fehlt";
    return result;
  }
  open(bytes.data(), bytes.size(), fileName.data(), fileName.size(), &options, &result);
  return result;
}

}  // namespace pcb
