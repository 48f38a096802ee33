#include "job/window_start.h"

#include <filesystem>
#include <system_error>

namespace pcb {
namespace {

// What the settings dialogs save and load: the name tells a settings file from a picture,
// as the desktop passes the files it was given without options.
bool IsSettingsName(const std::string& arg) {
  const std::filesystem::path extension = std::filesystem::path(arg).extension();
  std::string lower = extension.string();
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == ".ini" || lower == ".txt";
}

bool LooksLikeFile(const std::string& arg) {
  std::error_code noFile;
  return !arg.starts_with('-') &&
         (std::filesystem::exists(arg, noFile) || arg.find_first_of("/.") != std::string::npos);
}

}  // namespace

std::optional<WindowStart> WindowStartOf(const std::vector<std::string>& args,
                                         bool (*isCommandWord)(const std::string&)) {
  WindowStart start;
  std::size_t i = 0;
  if (args.size() >= 2 && args[0] == "--settings") {
    start.settingsFile = args[1];
    i = 2;
  }
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (isCommandWord(arg) || !LooksLikeFile(arg)) return std::nullopt;
    std::optional<std::string>& slot =
        !start.settingsFile && IsSettingsName(arg) ? start.settingsFile : start.source;
    if (slot) return std::nullopt;  // a second board, or settings twice
    slot = arg;
  }
  return start;
}

}  // namespace pcb
