#pragma once
// The window's start from the program's arguments: `pcbprint`, `pcbprint FILE` and
// `pcbprint --settings SETTINGS [FILE]`, so that a settings file and a board open together
// (also from the desktop, which passes the files it was given).

#include <optional>
#include <string>
#include <vector>

namespace pcb {

struct WindowStart {
  std::optional<std::string> settingsFile;  // loaded as "DatenLoad" loads it
  std::optional<std::string> source;        // the current source
};

// Nothing when the arguments are a command, or no start of the window. An argument is a file
// only where it looks like one (it exists, or has a folder or an extension), so that a
// mistyped command stays a usage error; `isCommandWord` names the command words. Without
// --settings, a file named .ini or .txt is the settings file (the desktop passes a board and
// a settings file alike): at most one of each.
std::optional<WindowStart> WindowStartOf(const std::vector<std::string>& args,
                                         bool (*isCommandWord)(const std::string&));

}  // namespace pcb
