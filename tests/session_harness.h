#pragma once
// A session whose dialogs and question box are answered by the test, recording what the
// core asked and showed.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/user_interface.h"
#include "app/window_model.h"
#include "output/print_system.h"

namespace pcb::test {

class ScriptedUi final : public FileDialogs, public QuestionBox, public MessagePump {
 public:
  std::deque<std::optional<std::string>> openAnswers;  // empty queue: cancel
  std::deque<std::optional<std::string>> saveAnswers;
  bool answerYes = false;
  std::vector<FileDialogSetup> openSetups;
  std::vector<FileDialogSetup> saveSetups;
  int questions = 0;
  int pumps = 0;

  std::optional<std::string> runOpenDialog(const FileDialogSetup& setup) override {
    openSetups.push_back(setup);
    return Next(openAnswers);
  }
  std::optional<std::string> runSaveDialog(const FileDialogSetup& setup) override {
    saveSetups.push_back(setup);
    return Next(saveAnswers);
  }
  bool askYesNo(std::string_view, std::string_view) override {
    ++questions;
    return answerYes;
  }
  void processPendingMessages() override { ++pumps; }

 private:
  static std::optional<std::string> Next(std::deque<std::optional<std::string>>& answers) {
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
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
