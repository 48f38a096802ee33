#pragma once
// The core's dialogs, question box and message pump as Qt's own widgets.

#include <optional>
#include <string>
#include <string_view>

#include "job/user_interface.h"

class QWidget;

namespace pcb::qt {

// Qt's own (not the desktop's) file dialogs, so that the same dialog runs everywhere and a
// test can answer it. The save dialog never asks about overwriting: the core asks itself.
// The dialogs start in the folder of the last file chosen in any of them (kept between runs),
// or, for a picture to open, in the folder of the current source with it selected; the
// listing matches extensions in any case.
class QtFileDialogs final : public FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}
  std::optional<std::string> runOpenDialog(const FileDialogSetup& setup) override;
  std::optional<std::string> runSaveDialog(const FileDialogSetup& setup) override;
  // Empty: none.
  void setStartFile(std::string path) { startFile_ = std::move(path); }

 private:
  QWidget* parent_;
  std::string startFile_;
};

class QtQuestionBox final : public QuestionBox {
 public:
  explicit QtQuestionBox(QWidget* parent) : parent_(parent) {}
  bool askYesNo(std::string_view text, std::string_view caption) override;

 private:
  QWidget* parent_;
};

class QtMessagePump final : public MessagePump {
 public:
  void processPendingMessages() override;
};

}  // namespace pcb::qt
