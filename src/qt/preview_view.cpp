/*
 * Paints a preview result into the widget and turns wheel, mouse and zoom calls into a new view of
 * it. Two values describe the view: origin_ is the dot at the widget's top left corner, as a
 * fraction where needed, and dotsPerPixel_ is how many dots one widget pixel covers, so dot =
 * origin_ + pixel * dotsPerPixel_. Zooming, dragging and centring change only these two and ask
 * for a repaint, and paintEvent() draws picture, marks and scale bar from them. While fitted_ is
 * set, a resize or a new result computes both afresh.
 */
#include "qt/preview_view.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include "drawing/view_drawing.h"
#include "form/job_settings.h"
#include "qt/qt_text.h"

namespace pcb::qt {
namespace {

// 1, 2 or 5 times a power of ten, the largest not above `most`.
double RoundScaleLength(double most) {
  // Written as a negation so that NaN is refused along with zero and negative lengths.
  if (!(most > 0)) return 0;
  // For 37 the power is 10; 50 is too long and 20 fits, so the result is 20.
  const double power = std::pow(10.0, std::floor(std::log10(most)));
  for (double step : {5.0, 2.0, 1.0}) {
    if (step * power <= most) return step * power;
  }
  // Reached when rounding in log10 or pow leaves the power itself a hair above `most`.
  return power;
}

QColor MarkColour() {
  return QColor(kNarrowMarkColour.red, kNarrowMarkColour.green, kNarrowMarkColour.blue);
}

// A frame at least this many pixels across, a little outside the place's dots.
constexpr double kSmallestMark = 9;
constexpr double kMarkMargin = 2;

}  // namespace

PreviewView::PreviewView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VorschauBild"));
  setMinimumSize(200, 150);
  // Without tracking, move events arrive only while a button is held, which is all that dragging
  // needs.
  setMouseTracking(false);
  setCursor(Qt::OpenHandCursor);
}

void PreviewView::setResult(std::shared_ptr<const PreviewResult> result) {
  const bool sameSize = result_ && result && result_->result.width() == result->result.width() &&
                        result_->result.height() == result->result.height();
  result_ = std::move(result);
  // A view the user has zoomed or dragged stays put when the new result has the same size, so the
  // same spot can be compared across settings. A null result counts as another size: it sets
  // fitted_ again, and the next picture starts fitted.
  if (fitted_ || !sameSize) zoomToFit();
  update();
}

void PreviewView::setShowChanges(bool show) {
  showChanges_ = show;
  update();
}

void PreviewView::setMarks(std::vector<NarrowMark> marks) {
  marks_ = std::move(marks);
  // The index belongs to the old list and would point at an unrelated place in the new one.
  selectedMark_ = -1;
  update();
}

void PreviewView::setShowMarks(bool show) {
  showMarks_ = show;
  update();
}

void PreviewView::setSelectedMark(int index) {
  selectedMark_ = index;
  update();
}

// The place's right and bottom dots are inclusive, hence the + 1. One dot at 100 with 4 dots per
// pixel and origin 0 spans 25 to 25.25; the margin makes that 23 to 27.25, and the minimum widens
// it about its middle to 20.625 to 29.625.
QRectF PreviewView::markRect(const NarrowPlace& place) const {
  const double left = (place.left - origin_.x()) / dotsPerPixel_;
  const double top = (place.top - origin_.y()) / dotsPerPixel_;
  const double right = (place.right + 1.0 - origin_.x()) / dotsPerPixel_;
  const double bottom = (place.bottom + 1.0 - origin_.y()) / dotsPerPixel_;
  QRectF box(QPointF(left, top), QPointF(right, bottom));
  box.adjust(-kMarkMargin, -kMarkMargin, kMarkMargin, kMarkMargin);
  const QPointF middle = box.center();
  box.setWidth(std::max(box.width(), kSmallestMark));
  box.setHeight(std::max(box.height(), kSmallestMark));
  // setWidth() and setHeight() move only the right and bottom edges, so the frame has to be put
  // back on its middle.
  box.moveCenter(middle);
  return box;
}

void PreviewView::centreOn(uint32_t x, uint32_t y) {
  if (!result_) return;
  fitted_ = false;
  // A closer zoom is kept; only a view with more than one dot per pixel is brought to 1:1.
  dotsPerPixel_ = std::min(dotsPerPixel_, 1.0);
  const QPointF dot(x + 0.5, y + 0.5);
  origin_ = dot - QPointF(width() / 2.0, height() / 2.0) * dotsPerPixel_;
  update();
}

void PreviewView::zoomToFit() {
  // Set before the early return, so that a result or a size that comes later is still fitted.
  fitted_ = true;
  if (!result_ || result_->result.width() == 0 || width() <= 0 || height() <= 0) return;
  const double w = result_->result.width();
  const double h = result_->result.height();
  // The larger ratio makes both sides fit. 4000 x 2000 dots in 800 x 600 pixels give max(5, 3.33)
  // = 5, and the origin (0, -500) leaves 100 empty pixels above and below.
  dotsPerPixel_ = std::max(w / width(), h / height());
  origin_ = QPointF((w - width() * dotsPerPixel_) / 2, (h - height() * dotsPerPixel_) / 2);
  update();
}

void PreviewView::zoomOneToOne() {
  // zoomBy() divides the scale by the factor, so passing the scale itself yields 1.
  zoomBy(dotsPerPixel_, QPointF(width() / 2.0, height() / 2.0));
}

void PreviewView::zoomRealSize() {
  if (!result_ || result_->dotsPerInch == 0) return;
  const double screenDpi = screen() != nullptr ? screen()->physicalDotsPerInch() : 96.0;
  // The wanted scale is result dpi over screen dpi, 6.25 dots per pixel for 600 on 96. Dividing
  // the present scale by it gives the factor that leads there.
  zoomBy(dotsPerPixel_ / (result_->dotsPerInch / screenDpi), QPointF(width() / 2.0, height() / 2.0));
}

void PreviewView::zoomBy(double factor, QPointF at) {
  if (!(factor > 0)) return;
  fitted_ = false;
  const QPointF dot = origin_ + at * dotsPerPixel_;
  dotsPerPixel_ = std::clamp(dotsPerPixel_ / factor, 1.0 / 64, 4096.0);
  // Computed from the clamped scale, so the dot under `at` stays in place even when the zoom hits
  // a limit.
  origin_ = dot - at * dotsPerPixel_;
  update();
}

void PreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!result_ || result_->result.width() == 0) {
    painter.fillRect(rect(), QColor(kViewBackground));
    barMillimetres_ = 0;
    return;
  }
  ViewWindow view;
  view.originX = origin_.x();
  view.originY = origin_.y();
  view.dotsPerPixel = dotsPerPixel_;
  view.width = static_cast<uint32_t>(width());
  view.height = static_cast<uint32_t>(height());
  pixels_.resize(std::size_t{view.width} * view.height);
  const MonoRaster* reference = showChanges_ && result_->reference ? &*result_->reference : nullptr;
  DrawView(result_->result, reference, view, pixels_);
  // The image only wraps pixels_ and copies nothing, so the buffer must keep its size and content
  // until drawImage() is done.
  const QImage image(reinterpret_cast<const uchar*>(pixels_.data()), width(), height(),
                     width() * 4, QImage::Format_RGB32);
  painter.drawImage(0, 0, image);

  if (showMarks_ && !marks_.empty()) {
    const QRectF visible = QRectF(rect()).adjusted(-4, -4, 4, 4);
    QPen pen(MarkColour());
    pen.setWidthF(2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < marks_.size(); ++i) {
      const QRectF box = markRect(marks_[i].place);
      if (!box.intersects(visible)) continue;
      const bool selected = static_cast<int>(i) == selectedMark_;
      pen.setWidthF(selected ? 3 : 2);
      painter.setPen(pen);
      painter.drawRect(selected ? box.adjusted(-5, -5, 5, 5) : box);
    }
  }

  // The scale bar: a round length of at most a fifth of the width.
  const double mmPerPixel = dotsPerPixel_ * kMillimetresPerInch / result_->dotsPerInch;
  // At 600 dpi and one dot per pixel a pixel is 0.0423 mm. A width of 900 pixels allows 180 pixels
  // or 7.62 mm, so the bar stands for 5 mm and is 118 pixels long.
  barMillimetres_ = RoundScaleLength(width() / 5.0 * mmPerPixel);
  if (barMillimetres_ <= 0) return;
  const int barPixels = static_cast<int>(std::lround(barMillimetres_ / mmPerPixel));
  const QRect bar(12, height() - 22, barPixels, 6);
  painter.fillRect(bar.adjusted(-4, -18, 4, 4), QColor(255, 255, 255, 200));
  painter.fillRect(bar, Qt::black);
  painter.setPen(Qt::black);
  const QString label =
      FixedNumber(barMillimetres_, barMillimetres_ >= 1 ? 0 : 2) + QStringLiteral(" mm");
  painter.drawText(bar.left(), bar.top() - 4, label);
}

void PreviewView::wheelEvent(QWheelEvent* event) {
  // A usual wheel notch reports 120. Two notches enlarge by 1.5625, and finer devices give
  // fractions of a step.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps != 0) zoomBy(std::pow(1.25, steps), event->position());
  event->accept();
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  dragFrom_ = event->position();
  setCursor(Qt::ClosedHandCursor);
}

void PreviewView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  fitted_ = false;
  // The origin moves against the mouse, which keeps the grabbed dot under the cursor. dragFrom_
  // follows, so each event adds only its own distance.
  origin_ -= (event->position() - dragFrom_) * dotsPerPixel_;
  dragFrom_ = event->position();
  update();
}

void PreviewView::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
  setCursor(Qt::OpenHandCursor);
}

void PreviewView::resizeEvent(QResizeEvent*) {
  if (fitted_) zoomToFit();
}

}  // namespace pcb::qt
