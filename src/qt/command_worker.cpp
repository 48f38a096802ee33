/*
 * Carries the calls of a worker thread over to the window's thread by posting functions to an
 * object that lives there. Dialogs, questions and printer calls go through GuiBridge::call, which
 * blocks the worker until the answer is there or the bridge is abandoned. Model changes and
 * progress reports are posted without waiting. What a posted function needs is copied or held by
 * shared pointers, because it may still run after the worker has given up on it.
 */
#include "qt/command_worker.h"

#include <QMetaObject>

namespace pcb::qt {

// Must not be called on the home object's own thread: it would wait there for an event that this
// same thread has to deliver.
bool GuiBridge::call(std::function<void()> f) {
  struct Slot {
    std::function<void()> f;
    bool done = false;
  };
  // Shared between caller and posted function, so either may finish first: an abandoned caller
  // returns while the function may still be using the slot.
  auto slot = std::make_shared<Slot>();
  slot->f = std::move(f);
  const std::shared_ptr<State> state = state_;
  {
    const std::lock_guard lock(state->mutex);
    if (state->abandoned || home_.isNull()) return false;
  }
  const bool posted = QMetaObject::invokeMethod(
      home_.data(),
      [state, slot] {
        {
          const std::lock_guard lock(state->mutex);
          if (state->abandoned) return;
        }
        // Runs without the lock. A dialog in here has its own event loop, from which the window
        // may be closed and abandon() called on this same thread; holding the mutex would
        // deadlock.
        slot->f();
        const std::lock_guard lock(state->mutex);
        slot->done = true;
        state->changed.notify_all();
      },
      Qt::QueuedConnection);
  if (!posted) return false;
  std::unique_lock lock(state->mutex);
  // The predicate also covers a function that finished, or an abandon() that came, before the wait
  // began. If both happened, done decides and the answer counts.
  state->changed.wait(lock, [&] { return slot->done || state->abandoned; });
  return slot->done;
}

void GuiBridge::abandon() {
  const std::lock_guard lock(state_->mutex);
  state_->abandoned = true;
  state_->changed.notify_all();
}

bool GuiBridge::abandoned() const {
  const std::lock_guard lock(state_->mutex);
  return state_->abandoned;
}

// The setup is captured by value and the dialog object by reference, not `this`, since the dialog
// may still be open when the worker's objects are gone. After an abandoned call the answer is not
// read, as the window's thread may yet write it.
std::optional<std::string> BridgedUser::runOpenDialog(const FileDialogSetup& setup) {
  auto answer = std::make_shared<std::optional<std::string>>();
  FileDialogs& dialogs = dialogs_;
  if (!bridge_.call([&dialogs, setup, answer] { *answer = dialogs.runOpenDialog(setup); })) {
    return std::nullopt;
  }
  // Written on the worker's thread; to be read by others only after that thread has been joined.
  if (*answer) lastOpened = **answer;
  return *answer;
}

std::optional<std::string> BridgedUser::runSaveDialog(const FileDialogSetup& setup) {
  auto answer = std::make_shared<std::optional<std::string>>();
  FileDialogs& dialogs = dialogs_;
  if (!bridge_.call([&dialogs, setup, answer] { *answer = dialogs.runSaveDialog(setup); })) {
    return std::nullopt;
  }
  return *answer;
}

bool BridgedUser::askYesNo(std::string_view text, std::string_view caption) {
  auto answer = std::make_shared<bool>(false);
  QuestionBox& question = question_;
  // The texts are copied because the views may point into strings that end with the caller. The
  // answer starts as false, so a question that was never put counts as No.
  bridge_.call([&question, t = std::string(text), c = std::string(caption), answer] {
    *answer = question.askYesNo(t, c);
  });
  return *answer;
}

namespace {

// A print job made on the window's thread, used and released there.
class BridgedPrintJob final : public PrintJob {
 public:
  // The job must not be null: the methods below dereference it without asking, and
  // runPrintDialog() wraps only a job that exists.
  BridgedPrintJob(GuiBridge& bridge, std::shared_ptr<std::unique_ptr<PrintJob>> job)
      : bridge_(bridge), job_(std::move(job)) {}
  ~BridgedPrintJob() override {
    if (!bridge_.call([job = job_] { job->reset(); })) {
      // Abandoned: the window's thread drops it when its last use there ends.
    }
  }
  PrinterDeviceValues deviceValues() override {
    // If the bridge refuses the call, the caller gets these values as they were
    // default-constructed.
    auto values = std::make_shared<PrinterDeviceValues>();
    bridge_.call([job = job_, values] { *values = (*job)->deviceValues(); });
    return *values;
  }
  void printStretched(std::span<const uint8_t> resultBitmap, const PrintRect& rect) override {
    bridge_.call([job = job_, resultBitmap, rect] { (*job)->printStretched(resultBitmap, rect); });
  }

 private:
  GuiBridge& bridge_;
  std::shared_ptr<std::unique_ptr<PrintJob>> job_;
};

}  // namespace

std::unique_ptr<PrinterHandle> BridgedPrintSystem::openDefaultPrinter() {
  auto handle = std::make_shared<std::unique_ptr<PrinterHandle>>();
  PrintSystem& printers = printers_;
  bridge_.call([&printers, handle] { *handle = printers.openDefaultPrinter(); });
  // Null when the printer could not be opened and also when the bridge refused the call.
  return std::move(*handle);
}

std::unique_ptr<PrintJob> BridgedPrintSystem::runPrintDialog() {
  auto job = std::make_shared<std::unique_ptr<PrintJob>>();
  PrintSystem& printers = printers_;
  // A cancelled dialog and an abandoned bridge look the same to the command: no job.
  if (!bridge_.call([&printers, job] { *job = printers.runPrintDialog(); }) || !*job) {
    return nullptr;
  }
  return std::make_unique<BridgedPrintJob>(bridge_, std::move(job));
}

// Takes the values at the moment of the change, on the worker's thread. The posted function must
// not read the copy, which the command goes on changing meanwhile.
void ModelForwarder::controlChanged(Control control) {
  if (home_.isNull()) return;
  const std::string text = copy_.text(control);
  const bool checked = copy_.checked(control);
  const int32_t index = copy_.itemIndex(control);
  WindowModel& target = target_;
  QMetaObject::invokeMethod(
      home_.data(),
      [&target, control, text, checked, index] {
        switch (InfoOf(control).kind) {
          case ControlKind::Edit:
          case ControlKind::Label:
            target.setText(control, text);
            break;
          case ControlKind::CheckBox:
            target.setChecked(control, checked);
            break;
          case ControlKind::ComboBox:
            // An index of -1 means that no list item is selected, so the text is what has to be
            // carried over.
            if (index >= 0) {
              target.setItemIndex(control, index);
            } else {
              target.setComboText(control, text);
            }
            break;
        }
      },
      Qt::QueuedConnection);
}

// Only notes the numbers; they reach the window with the next stage. Both fields belong to the
// thread that runs the passes and need no lock.
void ThreadProgress::passStarted(unsigned pass, unsigned passes) {
  pass_ = pass;
  passes_ = passes;
}

void ThreadProgress::stageStarted(PassStage stage) {
  if (home_.isNull() || !report_) return;
  QMetaObject::invokeMethod(
      home_.data(), [report = report_, pass = pass_, passes = passes_, stage] {
        report(pass, passes, stage);
      },
      Qt::QueuedConnection);
}

std::string ProgressText(unsigned pass, unsigned passes, PassStage stage) {
  return "Durchgang " + std::to_string(pass) + " von " + std::to_string(passes) + ": " +
         StageName(stage);
}

}  // namespace pcb::qt
