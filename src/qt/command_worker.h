#pragma once
// Commands off the window's thread: the command works on its own copy of the window's state
// in a worker thread; its dialogs, question boxes and printer calls are carried over to the
// window's thread and waited for; what it writes into its copy shows in the window as it
// happens. A cancel request stops it between stages; closing the window abandons every
// question still open, so the worker ends at once.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QObject>
#include <QPointer>

#include "form/window_model.h"
#include "job/pass_hooks.h"
#include "job/print_system.h"
#include "job/user_interface.h"

namespace pcb::qt {

// Runs functions on the thread of `home` for a worker thread and waits for them.
class GuiBridge {
 public:
  explicit GuiBridge(QObject* home) : home_(home) {}
  // False without running `f` once abandoned (or when `f` was still running then).
  bool call(std::function<void()> f);
  // Every waiting and later call returns false; functions already running finish unseen.
  void abandon();
  bool abandoned() const;

 private:
  // Shared with the functions in flight, which may outlive the bridge when the window closes
  // inside one of them.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool abandoned = false;
  };
  QPointer<QObject> home_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The window's dialogs, question box and printers, reached from a worker through a bridge.
class BridgedUser final : public FileDialogs, public QuestionBox, public MessagePump {
 public:
  BridgedUser(GuiBridge& bridge, FileDialogs& dialogs, QuestionBox& question)
      : bridge_(bridge), dialogs_(dialogs), question_(question) {}
  std::optional<std::string> runOpenDialog(const FileDialogSetup& setup) override;
  std::optional<std::string> runSaveDialog(const FileDialogSetup& setup) override;
  bool askYesNo(std::string_view text, std::string_view caption) override;
  // The window keeps its own events going; nothing to let through.
  void processPendingMessages() override {}

  // The last answer of an open dialog, for the window's current source.
  std::optional<std::string> lastOpened;

 private:
  GuiBridge& bridge_;
  FileDialogs& dialogs_;
  QuestionBox& question_;
};

class BridgedPrintSystem final : public PrintSystem {
 public:
  BridgedPrintSystem(GuiBridge& bridge, PrintSystem& printers)
      : bridge_(bridge), printers_(printers) {}
  std::unique_ptr<PrinterHandle> openDefaultPrinter() override;
  std::unique_ptr<PrintJob> runPrintDialog() override;

 private:
  GuiBridge& bridge_;
  PrintSystem& printers_;
};

// Carries every change of a command's copy to the window's model, in order, on its thread.
class ModelForwarder final : public ModelObserver {
 public:
  ModelForwarder(const WindowModel& copy, QObject* home, WindowModel& target)
      : copy_(copy), home_(home), target_(target) {}
  void controlChanged(Control control) override;

 private:
  const WindowModel& copy_;
  QPointer<QObject> home_;
  WindowModel& target_;
};

// A cancel flag and the stage reports of one run, delivered on the home object's thread.
class ThreadProgress final : public PassProgress {
 public:
  using Report = std::function<void(unsigned pass, unsigned passes, PassStage stage)>;
  ThreadProgress(QObject* home, Report report) : home_(home), report_(std::move(report)) {}
  void passStarted(unsigned pass, unsigned passes) override;
  void stageStarted(PassStage stage) override;
  bool cancelRequested() override { return cancel_.load(); }
  void requestCancel() { cancel_.store(true); }

 private:
  QPointer<QObject> home_;
  Report report_;
  std::atomic<bool> cancel_{false};
  unsigned pass_ = 1;
  unsigned passes_ = 1;
};

// "Durchgang 2 von 4: Kanten glätten"
std::string ProgressText(unsigned pass, unsigned passes, PassStage stage);

}  // namespace pcb::qt
