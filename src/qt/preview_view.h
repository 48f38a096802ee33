#pragma once
// The preview's picture area: the result drawn from its packed bits at any zoom, with the
// changes of the clean-up and the marks of the places too thin to etch laid over it.

#include <cstdint>
#include <memory>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "job/preview_check.h"
#include "job/preview_job.h"

namespace pcb::qt {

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

}  // namespace pcb::qt
