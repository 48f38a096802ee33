#pragma once
// The Qt window and printer live in a module that the program loads when it needs them.

#include <memory>
#include <string>

#include "job/print_system.h"

extern "C" {
using RunMainWindowEntry = int (*)(int argc, char** argv);
using MakePrintSystemEntry = pcb::PrintSystem* (*)(const pcb::PrintTarget* target);
}

namespace pcb {

inline constexpr const char* kQtModuleFile = "libpcbprint_qt.so";
inline constexpr const char* kRunMainWindowSymbol = "pcbprint_qt_run_main_window";
inline constexpr const char* kMakePrintSystemSymbol = "pcbprint_qt_make_print_system";

}  // namespace pcb
