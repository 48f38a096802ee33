#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/program_module.h"
#include "cli/command_line.h"
#include "job/print_system.h"
#include "job/qt_module.h"

namespace {

void* LoadQtModule() {
  std::string error;
  void* module = pcb::LoadProgramModule(pcb::kQtModuleFile, error);
  if (module == nullptr) {
    std::fprintf(stderr, "pcbprint: Qt-Oberfläche (%s) nicht gefunden: %s\n", pcb::kQtModuleFile,
                 error.c_str());
  }
  return module;
}

template <typename Entry>
Entry Lookup(void* module, const char* name) {
  return module == nullptr ? nullptr : reinterpret_cast<Entry>(::dlsym(module, name));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // One argument that is no option and looks like a file (it exists, or has a folder or an
  // extension) is opened in the window; a mistyped command stays a usage error.
  std::error_code noFile;
  const bool windowWithFile =
      args.size() == 1 && !args[0].starts_with('-') && !pcb::IsCommandWord(args[0]) &&
      (std::filesystem::exists(args[0], noFile) ||
       args[0].find_first_of("/.") != std::string::npos);
  if (args.empty() || windowWithFile) {
    // Without any display Qt would abort; say what can be done instead.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
      std::fputs(
          "pcbprint: kein Bildschirm für das Fenster gefunden (DISPLAY ist nicht gesetzt).\n"
          "Ohne Fenster: pcbprint convert, print, check oder calibrate ..., siehe pcbprint --help\n",
          stderr);
      return 1;
    }
    const auto run = Lookup<RunMainWindowEntry>(LoadQtModule(), pcb::kRunMainWindowSymbol);
    return run == nullptr ? 1 : run(argc, argv);
  }
  return pcb::RunCommandLine(args, [](const pcb::PrintTarget& target)
                                       -> std::unique_ptr<pcb::PrintSystem> {
    const auto make = Lookup<MakePrintSystemEntry>(LoadQtModule(), pcb::kMakePrintSystemSymbol);
    if (make == nullptr) return std::make_unique<pcb::NoPrintSystem>();
    return std::unique_ptr<pcb::PrintSystem>(make(&target));
  });
}
