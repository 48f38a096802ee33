/*
 * Finds a module by the path of the running executable, not by the working directory, and opens it
 * with dlopen.
 */
#include "base/program_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace pcb {

void* LoadProgramModule(const char* name, std::string& error) {
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) {
    error = failed.message();
    return nullptr;
  }
  const std::filesystem::path folder = program.parent_path();
  for (const std::filesystem::path& candidate :
       {folder / name, folder / PCBPRINT_MODULE_FROM_BIN / name}) {
    if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
  }
  // Describes the last candidate tried, since a newer dlopen failure replaces the text before it.
  const char* why = ::dlerror();
  error = why != nullptr ? why : name;
  return nullptr;
}

}  // namespace pcb
