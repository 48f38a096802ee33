#pragma once
// Scripted answers for the window's dialogs, a small source BMP, and a helper that answers
// Qt's real modal dialogs from a timer.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "job/print_system.h"
#include "job/user_interface.h"
#include "qt/main_window.h"

namespace pcb::qt::testing {

class ScriptedDialogs final : public FileDialogs {
 public:
  std::deque<std::optional<std::string>> openAnswers;
  std::deque<std::optional<std::string>> saveAnswers;
  std::vector<FileDialogSetup> openSetups;
  std::vector<FileDialogSetup> saveSetups;
  // Runs while a dialog is "open", before it answers.
  std::function<void()> whileOpen;

  std::optional<std::string> runOpenDialog(const FileDialogSetup& setup) override;
  std::optional<std::string> runSaveDialog(const FileDialogSetup& setup) override;
};

class ScriptedQuestion final : public QuestionBox {
 public:
  std::deque<bool> answers;
  std::vector<std::pair<std::string, std::string>> asked;  // text, caption

  bool askYesNo(std::string_view text, std::string_view caption) override;
};

// The main window with scripted dialogs and no printer, shown, and a scratch folder; made anew
// for every test function.
struct WindowRig {
  WindowRig();
  // Whether the window came up on the (offscreen) screen.
  bool exposed() const { return exposed_; }

  QTemporaryDir dir;
  NoPrintSystem printers;
  ScriptedDialogs dialogs;
  ScriptedQuestion question;
  std::unique_ptr<MainWindow> window;

 private:
  bool exposed_ = false;
};

// A 1-bit BMP, rows bottom-up, palette {black, white}; "1" in a row string is black.
std::vector<uint8_t> OneBitBmp(const std::vector<std::string>& rowsTopDown);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);

// Answers Qt's modal widgets in turn: each step gets the next modal widget that appears and
// returns true once it has answered it. Polls from a timer that dies with this object, so
// that no step is left over to answer a later test's dialog.
class ModalAnswers : public QObject {
 public:
  using Step = std::function<bool(QWidget*)>;
  explicit ModalAnswers(std::vector<Step> steps);
  bool allAnswered() const { return steps_.empty(); }

 private:
  void poll();

  std::deque<Step> steps_;
  QPointer<QWidget> lastAnswered_;
  QTimer timer_;
};

}  // namespace pcb::qt::testing
