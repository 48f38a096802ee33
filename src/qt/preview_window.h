#pragma once
// The preview "Vorschau": the result the main window's current settings make of the current
// source, computed in a worker on a copy of the settings, drawn from the packed bits at any
// zoom, with the changes of the clean-up laid over it and the places too thin to etch marked
// and listed.

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "job/preview_check.h"
#include "job/preview_job.h"
#include "qt/background_runs.h"
#include "qt/preview_view.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace pcb::qt {

class MainWindow;

class PreviewWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewWindow(MainWindow& main);
  ~PreviewWindow() override;
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;

  PreviewView* view() const { return view_; }
  // The source shown: the preview's own choice, else the main window's current source.
  std::string source() const;
  // A source for the preview only; the main window keeps its own.
  void setOwnSource(const std::string& path);
  // The latest computation has not come back yet.
  bool running() const { return pending_; }
  const PreviewResult* shown() const { return shown_.get(); }
  QString infoText() const;
  QString messageText() const;
  // Starts a new computation; a running older one is cancelled and its result dropped.
  void recompute();
  void cancel();
  unsigned runsStarted() const { return generation_; }
  // The width check of the shown result has not come back yet.
  bool checking() const { return checkPending_; }
  QString checkStatusText() const;
  // As a click on entry `index` of the list does: selects it and centres the view on it.
  void selectMark(int index);

 signals:
  void resultShown();
  // The marks of the shown result are on screen (possibly none).
  void checkShown();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void finished(unsigned generation, std::shared_ptr<PreviewResult> result);
  // Measures the shown result against the limits off the window's thread; a check that is
  // still running is stopped and its answer dropped.
  void startCheck();
  void stopChecks();
  void checkFinished(unsigned generation, std::shared_ptr<const PreviewResult> checked,
                     std::vector<NarrowMark> marks);
  void clearMarks();
  void showMarkList();
  void centreOnMark(int index);
  void updateLegend();
  void updateInfo();

  MainWindow& main_;
  PreviewView* view_;
  QLabel* info_;
  QLabel* message_;
  QLabel* legend_;
  QLabel* progress_;
  QCheckBox* changes_;
  QCheckBox* marksShown_;
  QLineEdit* trackLimit_;
  QLineEdit* gapLimit_;
  QLabel* checkStatus_;
  QListWidget* markList_;
  QTimer* limitDebounce_;
  QPushButton* cancel_;
  QTimer* debounce_;
  std::string ownSource_;
  std::shared_ptr<const PreviewResult> shown_;
  unsigned generation_ = 0;
  bool pending_ = false;
  unsigned checkGeneration_ = 0;
  bool checkPending_ = false;
  std::shared_ptr<const PreviewResult> marksFor_;  // the result the marks were measured on
  BackgroundRuns runs_;    // the computations of the result
  BackgroundRuns checks_;  // the width checks of the shown result
};

}  // namespace pcb::qt
