#pragma once
// A session whose dialogs and question box are answered by the test, recording what the
// core asked and showed.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "job/session.h"
#include "job/user_interface.h"
#include "form/window_model.h"
#include "job/print_system.h"

namespace pcb::test {

// Answers the dialogs and the question from a script and records how they were asked.
class ScriptedUi final : public FileDialogs, public QuestionBox, public MessagePump {
 public:
  std::optional<std::string> openAnswer;  // nothing: the user cancels
  std::optional<std::string> saveAnswer;
  bool answerYes = false;

  std::vector<FileDialogSetup> openSetups;
  std::vector<FileDialogSetup> saveSetups;
  std::vector<std::pair<std::string, std::string>> questions;  // text, caption
  int pumps = 0;
  std::vector<int> pumpsBeforeDialog;  // pumps so far, at each dialog

  std::optional<std::string> runOpenDialog(const FileDialogSetup& setup) override {
    openSetups.push_back(setup);
    pumpsBeforeDialog.push_back(pumps);
    return openAnswer;
  }
  std::optional<std::string> runSaveDialog(const FileDialogSetup& setup) override {
    saveSetups.push_back(setup);
    pumpsBeforeDialog.push_back(pumps);
    return saveAnswer;
  }
  bool askYesNo(std::string_view text, std::string_view caption) override {
    questions.emplace_back(text, caption);
    return answerYes;
  }
  void processPendingMessages() override { ++pumps; }
};

class StatusRecorder final : public ModelObserver {
 public:
  explicit StatusRecorder(const WindowModel& window) : window_(window) {}
  std::vector<std::string> meldung1;
  std::vector<std::string> meldung2;
  void controlChanged(Control c) override {
    if (c == Control::Meldung1) meldung1.push_back(window_.text(c));
    if (c == Control::Meldung2) meldung2.push_back(window_.text(c));
  }

 private:
  const WindowModel& window_;
};

struct SessionHarness {
  WindowModel window;
  ScriptedUi ui;
  NoPrintSystem noPrinters;
  Session session{UserInterface{window, ui, ui, ui, noPrinters}, {}, false};
  StatusRecorder status{window};

  SessionHarness() {
    FormCreate(session);
    window.setObserver(&status);
  }
  ~SessionHarness() { window.setObserver(nullptr); }

  // Every clean-up stage off, no trimming and no turn: the result is the resampled source.
  void plainJob() {
    window.setChecked(Control::SpitzenTrennen, false);
    window.setChecked(Control::WeissLoeschen, false);
    window.setChecked(Control::Dreh90Grad, false);
    window.setText(Control::SauberMinTVor, "0");
    window.setText(Control::SauberMinT, "0");
    window.setItemIndex(Control::PixelSetMode, -1);
    window.setText(Control::WeissePixelUebernehmenT, "0");
    window.setText(Control::MinimumWeissT, "0");
    window.setText(Control::LoopAnzahlE, "1");
    window.setText(Control::Breite, "0");  // the source's own size
  }
  const std::string& lastMessage() const { return window.text(Control::Meldung1); }
};

}  // namespace pcb::test
