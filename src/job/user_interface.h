#pragma once
// The small interfaces through which the core reaches the user: file dialogs, the Yes/No
// question box and the window's message pump. The Qt window implements them with real
// dialogs; tests and the command line answer them from a script.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pcb {

class PrintSystem;
class WindowModel;

struct FileDialogSetup {
  std::string fileName;          // preset file name, e.g. "*.bmp"
  std::string defaultExtension;  // without dot, e.g. "bmp"; may be empty
  std::string title;
  // Name filters listed by the dialog, the first one chosen; empty: the preset file name
  // filters when it holds wildcards.
  std::vector<std::string> nameFilters{};
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> runOpenDialog(const FileDialogSetup& setup) = 0;
  virtual std::optional<std::string> runSaveDialog(const FileDialogSetup& setup) = 0;
};

class QuestionBox {
 public:
  virtual ~QuestionBox() = default;
  // A modal Yes/No question without icon; true only for Yes.
  virtual bool askYesNo(std::string_view text, std::string_view caption) = 0;
};

class MessagePump {
 public:
  virtual ~MessagePump() = default;
  // Lets the window handle its pending events once (a redraw before a dialog).
  virtual void processPendingMessages() = 0;
};

struct UserInterface {
  WindowModel& window;
  FileDialogs& dialogs;
  QuestionBox& question;
  MessagePump& pump;
  PrintSystem& printers;
};

}  // namespace pcb
