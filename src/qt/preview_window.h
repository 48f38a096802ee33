#pragma once
// The preview "Vorschau": the result the main window's current settings make of the current
// source, computed in a worker on a copy of the settings, drawn from the packed bits at any
// zoom, with the changes of the clean-up laid over it and the places too thin to etch marked
// and listed.

#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <stop_token>
#include <thread>
#include <vector>

#include <QWidget>

#include "job/preview_check.h"
#include "job/preview_job.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace pcb::qt {

class MainWindow;

// The picture area: wheel zoom about the cursor, panning by dragging, a scale bar in mm.
class PreviewView final : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewView(QWidget* parent = nullptr);
  void setResult(std::shared_ptr<const PreviewResult> result);
  void setShowChanges(bool show);
  bool showChanges() const { return showChanges_; }
  void setMarks(std::vector<NarrowMark> marks);
  const std::vector<NarrowMark>& marks() const { return marks_; }
  void setShowMarks(bool show);
  bool showMarks() const { return showMarks_; }
  // -1: none; the selected mark is drawn bolder.
  void setSelectedMark(int index);
  // The frame drawn around a place, in widget pixels: never smaller than a few pixels, so that
  // a place of one dot stays visible at any zoom.
  QRectF markRect(const NarrowPlace& place) const;
  // Puts the dot in the middle, zooming in to at least 1:1 dots.
  void centreOn(uint32_t x, uint32_t y);
  void zoomToFit();
  void zoomOneToOne();
  // One dot of the result as large as it is on paper, by the screen's physical resolution.
  void zoomRealSize();
  // Factor above 1 enlarges, about the widget point `at`.
  void zoomBy(double factor, QPointF at);
  double dotsPerPixel() const { return dotsPerPixel_; }
  QPointF origin() const { return origin_; }
  // The scale bar's length in mm, 0 without a picture.
  double scaleBarMillimetres() const { return barMillimetres_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::shared_ptr<const PreviewResult> result_;
  bool showChanges_ = true;
  std::vector<NarrowMark> marks_;
  bool showMarks_ = true;
  int selectedMark_ = -1;
  bool fitted_ = true;  // refit on resize and new results until the user zooms
  double dotsPerPixel_ = 1;
  QPointF origin_;
  QPointF dragFrom_;
  bool dragging_ = false;
  double barMillimetres_ = 0;
  std::vector<uint32_t> pixels_;
};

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
  struct Run;
  struct CheckRun;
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
  void reapFinished();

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
  std::list<std::unique_ptr<Run>> runs_;
  unsigned generation_ = 0;
  bool pending_ = false;
  std::list<std::unique_ptr<CheckRun>> checks_;
  unsigned checkGeneration_ = 0;
  bool checkPending_ = false;
  std::shared_ptr<const PreviewResult> marksFor_;  // the result the marks were measured on
};

}  // namespace pcb::qt
