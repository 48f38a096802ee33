/*
 * Computes the preview on worker threads and shows the picture with its sizes, messages, legend
 * and list of narrow places. A change in the main window restarts debounce_; recompute() then
 * copies the settings into a run, whose result comes back to the GUI thread as a queued call of
 * finished(). That stores it in shown_ and starts a check for narrow places, which reports to
 * checkFinished() in the same way. The counters generation_ and checkGeneration_ let late answers
 * be recognised and dropped. marksFor_ is the result the listed marks were measured on, so
 * marksFor_ == shown_ means the marks are up to date.
 */
#include "qt/preview_window.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stop_token>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "drawing/view_drawing.h"
#include "form/field_hints.h"
#include "form/job_settings.h"
#include "form/number_text.h"
#include "qt/command_worker.h"
#include "qt/main_window.h"
#include "qt/qt_text.h"

namespace pcb::qt {
namespace {

// Four non-breaking spaces on a coloured background make a small swatch. The label must read its
// text as markup for this, so legend_ is not set to plain text as the other labels are.
QString ColourBox(Rgb c) {
  return QStringLiteral("<span style=\"background-color:rgb(%1,%2,%3)\">&nbsp;&nbsp;&nbsp;&nbsp;</span>")
      .arg(c.red)
      .arg(c.green)
      .arg(c.blue);
}

}  // namespace

// As a child with Qt::Window it is a window of its own that the main window still owns and
// deletes. The signals are connected only after the check boxes have their first state, so setting
// that state starts nothing.
PreviewWindow::PreviewWindow(MainWindow& main) : QWidget(&main, Qt::Window), main_(main) {
  setObjectName(QStringLiteral("Vorschau"));
  setWindowTitle(QStringLiteral("Vorschau"));
  // Closing only hides the window, so the pointer the main window keeps stays valid.
  setAttribute(Qt::WA_DeleteOnClose, false);
  view_ = new PreviewView(this);
  auto* fit = new QPushButton(QStringLiteral("Einpassen"), this);
  fit->setObjectName(QStringLiteral("Einpassen"));
  auto* oneToOne = new QPushButton(QStringLiteral("1:1"), this);
  oneToOne->setObjectName(QStringLiteral("EinsZuEins"));
  auto* real = new QPushButton(QStringLiteral("Originalgröße"), this);
  real->setObjectName(QStringLiteral("Originalgroesse"));
  changes_ = new QCheckBox(QStringLiteral("Änderungen zeigen"), this);
  changes_->setObjectName(QStringLiteral("AenderungenZeigen"));
  changes_->setChecked(true);
  auto* other = new QPushButton(QStringLiteral("Andere Datei…"), this);
  other->setObjectName(QStringLiteral("AndereDatei"));
  cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
  cancel_->setObjectName(QStringLiteral("VorschauAbbrechen"));
  cancel_->setEnabled(false);
  legend_ = new QLabel(this);
  legend_->setObjectName(QStringLiteral("Legende"));
  info_ = new QLabel(this);
  info_->setObjectName(QStringLiteral("Groessen"));
  // File paths and messages go in here; as plain text, characters such as < appear as they are.
  info_->setTextFormat(Qt::PlainText);
  info_->setWordWrap(true);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("VorschauMeldung"));
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  QPalette warn = message_->palette();
  warn.setColor(QPalette::WindowText, QColor(170, 40, 0));
  message_->setPalette(warn);
  progress_ = new QLabel(this);
  progress_->setObjectName(QStringLiteral("VorschauFortschritt"));
  progress_->setTextFormat(Qt::PlainText);
  marksShown_ = new QCheckBox(QStringLiteral("Engstellen zeigen"), this);
  marksShown_->setObjectName(QStringLiteral("EngstellenZeigen"));
  marksShown_->setChecked(true);
  auto* trackLabel = new QLabel(QStringLiteral("Leiterbahn min. mm"), this);
  trackLimit_ = new QLineEdit(QStringLiteral("0.2"), this);
  trackLimit_->setObjectName(QStringLiteral("LeiterbahnMin"));
  trackLabel->setBuddy(trackLimit_);
  auto* gapLabel = new QLabel(QStringLiteral("Abstand min. mm"), this);
  gapLimit_ = new QLineEdit(QStringLiteral("0.2"), this);
  gapLimit_->setObjectName(QStringLiteral("AbstandMin"));
  gapLabel->setBuddy(gapLimit_);
  for (QLineEdit* edit : {trackLimit_, gapLimit_}) edit->setMaximumWidth(70);
  checkStatus_ = new QLabel(this);
  checkStatus_->setObjectName(QStringLiteral("PruefungStatus"));
  checkStatus_->setTextFormat(Qt::PlainText);
  markList_ = new QListWidget(this);
  markList_->setObjectName(QStringLiteral("Engstellen"));
  // Wide enough for the longest entry a large board gives.
  const int entryWidth =
      markList_->fontMetrics().horizontalAdvance(
          QStringLiteral("Leiterbahn: 99 Punkte = 0,000 mm bei x 99999, y 99999")) +
      32;
  // Equal minimum and maximum fix the list's width, so extra room in the window goes to the
  // picture. The cap keeps a wide font from pushing the list beyond 420 pixels.
  markList_->setMinimumWidth(std::min(entryWidth, 420));
  markList_->setMaximumWidth(std::min(entryWidth, 420));

  auto* buttons = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{fit, oneToOne, real, changes_, other}) {
    buttons->addWidget(w);
  }
  buttons->addStretch();
  auto* running = new QHBoxLayout;
  running->addWidget(progress_, 1);
  running->addWidget(cancel_);
  auto* limits = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{marksShown_, trackLabel, trackLimit_, gapLabel,
                                                    gapLimit_}) {
    limits->addWidget(w);
  }
  limits->addWidget(checkStatus_, 1);
  across_ = new QScrollBar(Qt::Horizontal, this);
  across_->setObjectName(QStringLiteral("VorschauQuer"));
  down_ = new QScrollBar(Qt::Vertical, this);
  down_->setObjectName(QStringLiteral("VorschauHoch"));
  auto* scrolled = new QGridLayout;
  scrolled->setSpacing(0);
  scrolled->addWidget(view_, 0, 0);
  scrolled->addWidget(down_, 0, 1);
  scrolled->addWidget(across_, 1, 0);
  auto* picture = new QHBoxLayout;
  picture->addLayout(scrolled, 1);
  picture->addWidget(markList_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addLayout(limits);
  layout->addLayout(picture, 1);
  layout->addWidget(legend_);
  layout->addWidget(info_);
  layout->addWidget(message_);
  layout->addLayout(running);
  resize(900, 700);

  debounce_ = new QTimer(this);
  debounce_->setSingleShot(true);
  // Each change starts the 40 ms anew, so a burst of changes leads to one run after the last of
  // them.
  debounce_->setInterval(40);
  connect(debounce_, &QTimer::timeout, this, &PreviewWindow::recompute);
  connect(&main_, &MainWindow::settingsChanged, debounce_, qOverload<>(&QTimer::start));
  connect(&main_, &MainWindow::currentSourceChanged, debounce_, qOverload<>(&QTimer::start));
  connect(fit, &QPushButton::clicked, view_, &PreviewView::zoomToFit);
  connect(oneToOne, &QPushButton::clicked, view_, &PreviewView::zoomOneToOne);
  connect(view_, &PreviewView::viewMoved, this, &PreviewWindow::updateScrollBars);
  // A bar's value is the widget pixel of the picture at the view's left or top edge.
  connect(across_, &QScrollBar::valueChanged, this, [this](int value) {
    // Only the horizontal part changes. A value of 50 at 4 dots per pixel puts dot 200 at the left
    // edge.
    view_->setOrigin(QPointF(value * view_->dotsPerPixel(), view_->origin().y()));
  });
  connect(down_, &QScrollBar::valueChanged, this, [this](int value) {
    view_->setOrigin(QPointF(view_->origin().x(), value * view_->dotsPerPixel()));
  });
  connect(real, &QPushButton::clicked, view_, &PreviewView::zoomRealSize);
  // Switching off only hides the overlay. Switching on starts a new run just when the shown result
  // has neither a reference nor a note about it; updateInfo() already shows such a note.
  connect(changes_, &QCheckBox::toggled, this, [this](bool on) {
    view_->setShowChanges(on);
    updateInfo();
    // The overlay needs the run without clean-up, which a result computed without it lacks.
    if (on && shown_ && shown_->outcome == PreviewOutcome::Shown && !shown_->reference &&
        shown_->referenceNote.empty()) {
      recompute();
    }
  });
  connect(cancel_, &QPushButton::clicked, this, &PreviewWindow::cancel);
  limitDebounce_ = new QTimer(this);
  limitDebounce_->setSingleShot(true);
  limitDebounce_->setInterval(250);
  connect(limitDebounce_, &QTimer::timeout, this, &PreviewWindow::startCheck);
  for (QLineEdit* edit : {trackLimit_, gapLimit_}) {
    // textEdited reports typing but not text set by the program. Return starts the check at once,
    // and stopChecks() inside it ends the waiting timer, so no second check follows.
    connect(edit, &QLineEdit::textEdited, limitDebounce_, qOverload<>(&QTimer::start));
    connect(edit, &QLineEdit::returnPressed, this, &PreviewWindow::startCheck);
  }
  connect(marksShown_, &QCheckBox::toggled, this, [this](bool on) {
    view_->setShowMarks(on);
    markList_->setVisible(on);
    // Marks found earlier stay in the view while hidden, so switching on again searches only when
    // they do not belong to the picture shown. Switching off during a check leaves marksFor_
    // empty, and the next switching on starts it anew.
    if (on && marksFor_ != shown_) {
      startCheck();
    } else if (!on) {
      stopChecks();
    }
    showMarkList();
  });
  connect(markList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { centreOnMark(markList_->row(item)); });
  connect(markList_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { centreOnMark(markList_->row(item)); });
  connect(other, &QPushButton::clicked, this, [this] {
    // The main window's dialog: the same filters, and the folder it remembers.
    if (const std::optional<std::string> chosen = main_.chooseSource(source())) {
      // The size goes into the model first, because setOwnSource() recomputes at once from a copy
      // of that model. recompute() also stops debounce_, should the new size have started it, so
      // one run covers both file and size.
      main_.takeSizeOfDrawing(*chosen);
      setOwnSource(*chosen);
    }
  });
  // Comes last because it already uses the check boxes, the cancel button and both timers.
  recompute();
}

// The workers post calls to this object. Members are destroyed before the QObject base, so the
// threads have ended by then, and Qt discards calls still queued for a destroyed receiver.
PreviewWindow::~PreviewWindow() {
  // Every run stops; each joins as the members go.
  runs_.stopAll();
  stopChecks();
}

// A file chosen in this window takes precedence over the main window's. From then on a new source
// there still triggers a run, but of the same own file; an empty own path follows the main window
// again.
std::string PreviewWindow::source() const {
  return ownSource_.empty() ? main_.currentSource() : ownSource_;
}

void PreviewWindow::setOwnSource(const std::string& path) {
  ownSource_ = path;
  recompute();
}

void PreviewWindow::recompute() {
  // This run covers the pending change, so the timer must not start another one for it.
  debounce_->stop();
  runs_.reap();
  runs_.stopAll();
  // The marks on screen still fit the picture on screen; a check still running for it gives
  // way to the new request and runs again should that be cancelled.
  stopChecks();
  // From here on, answers of older runs no longer match, even those already waiting in the event
  // queue.
  const unsigned generation = ++generation_;
  pending_ = true;
  const std::string path = source();
  if (path.empty()) {
    auto none = std::make_shared<PreviewResult>();
    none->message = "Keine Vorlage: zuerst mit BMPDrucken eine Datei öffnen oder mit "
                    "\"Andere Datei…\" eine wählen";
    // Without a file there is no thread: the message goes through finished() directly, with the
    // newest number, so it is accepted there like a worker's result.
    finished(generation, std::move(none));
    return;
  }
  PreviewRequest request;
  // The run works on its own copy, so edits made meanwhile cannot change its settings halfway. The
  // copy gets no observer, as it must not report to the main window from another thread.
  request.settings = main_.model();
  request.settings.setObserver(nullptr);
  request.sourcePath = path;
  request.withChanges = changes_->isChecked();

  // The pass hears of a stop request through its progress, which it asks between stages.
  auto progress = std::make_unique<ThreadProgress>(
      this, [this, generation](unsigned pass, unsigned passes, PassStage stage) {
        if (generation == generation_) progress_->setText(FromUtf8(ProgressText(pass, passes, stage)));
      });
  cancel_->setEnabled(true);
  // The job owns its request and progress, so both live until the run ends, however soon this
  // method returns.
  runs_.start([this, generation, progress = std::move(progress),
               request = std::move(request)](std::stop_token stop) {
    // The callback runs in the thread that requests the stop, or right here if the request came
    // before this line. It is destroyed before the progress it refers to.
    const std::stop_callback cancel(stop, [&progress] { progress->requestCancel(); });
    auto result = std::make_shared<PreviewResult>(RunPreview(request, progress.get()));
    // A cancelled run posts its result too; finished() needs it to disable the button and to take
    // up the marks again.
    QMetaObject::invokeMethod(
        this, [this, generation, result] { finished(generation, result); },
        Qt::QueuedConnection);
  });
}

// Leaves generation_ alone, unlike recompute(), so finished() still accepts the cancelled run's
// answer and can say \"Abgebrochen\".
void PreviewWindow::cancel() { runs_.stopAll(); }

void PreviewWindow::finished(unsigned generation, std::shared_ptr<PreviewResult> result) {
  runs_.reap();
  // Latest wins: an older run's result never replaces a newer request.
  if (generation != generation_) return;
  pending_ = false;
  cancel_->setEnabled(false);
  progress_->setText(result->outcome == PreviewOutcome::Cancelled ? QStringLiteral("Abgebrochen")
                                                                   : QString());
  // The picture, its messages and shown_ stay as they were. recompute() may have stopped the check
  // of that picture, so it is started again if its marks are missing.
  if (result->outcome == PreviewOutcome::Cancelled) {
    if (marksShown_->isChecked() && marksFor_ != shown_) startCheck();
    return;
  }
  shown_ = result;
  // shown_ also keeps a result without a picture, because updateInfo() takes the message from it.
  // The view gets null then, so no old picture stands beside the new message.
  view_->setResult(result->outcome == PreviewOutcome::Shown ? shown_ : nullptr);
  clearMarks();
  updateInfo();
  // The picture goes on screen before the check takes the cores.
  if (view_->isVisible()) view_->repaint();
  if (marksShown_->isChecked()) startCheck();
  // Not sent for cancelled or outdated runs, which return earlier.
  emit resultShown();
}

void PreviewWindow::stopChecks() {
  // Invalidates answers already posted, which a stop request can no longer reach. The marks and
  // marksFor_ are left alone, so the list on screen remains until clearMarks().
  ++checkGeneration_;
  checkPending_ = false;
  limitDebounce_->stop();
  checks_.stopAll();
  checks_.reap();
}

void PreviewWindow::clearMarks() {
  // Must go together with the marks: showMarkList() takes the resolution for its entries from
  // marksFor_, and updateLegend() shows the mark count only while it is set.
  marksFor_ = nullptr;
  view_->setMarks({});
  showMarkList();
}

// Begins by dropping the old check and its marks, so that whichever way it returns, nothing
// measured with earlier limits stays on screen.
void PreviewWindow::startCheck() {
  stopChecks();
  clearMarks();
  if (!shown_ || shown_->outcome != PreviewOutcome::Shown || !marksShown_->isChecked()) {
    showMarkList();
    return;
  }
  const std::optional<double> track = ParseLimitMm(trackLimit_->text().toStdString());
  const std::optional<double> gap = ParseLimitMm(gapLimit_->text().toStdString());
  // Both limits have to be valid. If both are wrong the track width is named first, and the gap is
  // reported once that is corrected.
  if (!track || !gap) {
    const bool trackBad = !track;
    const QString text = (trackBad ? trackLimit_ : gapLimit_)->text();
    checkStatus_->setText(
        (trackBad ? QStringLiteral("Leiterbahn min. mm") : QStringLiteral("Abstand min. mm")) +
        QStringLiteral(": \"%1\" ist keine positive Zahl in mm (z. B. 0,2); nichts markiert")
            .arg(text));
    // Only the legend is refreshed here. marksFor_ stays null, which makes showMarkList() leave
    // the message just written in place.
    updateLegend();
    return;
  }
  // stopChecks() above has already raised the number, so it is unique to this check.
  const unsigned generation = checkGeneration_;
  checkPending_ = true;
  // The result it measures is shared, never copied.
  std::shared_ptr<const PreviewResult> checked = shown_;
  const CheckLimits limits{*track, *gap};
  // The captured pointer keeps the measured result alive until the check ends, even if shown_ has
  // moved on to a newer one.
  checks_.start([this, generation, checked, limits](std::stop_token stop) {
    std::optional<std::vector<NarrowMark>> marks =
        FindNarrowMarks(checked->result, checked->dotsPerInch, limits, stop);
    // Having no list differs from an empty list: the empty one is posted and leads to the text
    // that nothing lies below the limits.
    if (!marks) return;
    QMetaObject::invokeMethod(
        this,
        [this, generation, checked, marks = std::move(*marks)]() mutable {
          checkFinished(generation, checked, std::move(marks));
        },
        Qt::QueuedConnection);
  });
  // Shows that the check is running. The worker's answer is queued to this same thread, so it
  // cannot arrive before this line.
  showMarkList();
}

void PreviewWindow::checkFinished(unsigned generation, std::shared_ptr<const PreviewResult> checked,
                                  std::vector<NarrowMark> marks) {
  // The number rules out checks that were stopped or replaced, for example by new limits; the
  // pointer rules out marks of a picture no longer shown.
  if (generation != checkGeneration_ || checked != shown_) return;
  checkPending_ = false;
  checks_.reap();
  // marksFor_ and the view's marks are both set before showMarkList(), which reads the two
  // together.
  marksFor_ = std::move(checked);
  view_->setMarks(std::move(marks));
  showMarkList();
  emit checkShown();
}

// Row i of the list is mark i of the view; centreOnMark() relies on this, so the entries must not
// be sorted or filtered. With no check pending and no measured result the status text is left as
// it is, which preserves the message about a bad limit.
void PreviewWindow::showMarkList() {
  markList_->clear();
  const std::vector<NarrowMark>& marks = view_->marks();
  const uint32_t dpi = marksFor_ ? marksFor_->dotsPerInch : 0;
  for (const NarrowMark& mark : marks) markList_->addItem(FromUtf8(NarrowMarkText(mark, dpi)));
  if (!marksShown_->isChecked() || !shown_ || shown_->outcome != PreviewOutcome::Shown) {
    checkStatus_->clear();
  } else if (checkPending_) {
    checkStatus_->setText(QStringLiteral("Engstellen werden geprüft …"));
  } else if (marksFor_) {
    const auto tracks = std::count_if(marks.begin(), marks.end(), [](const NarrowMark& m) {
      return m.kind == NarrowKind::Track;
    });
    // Every mark that is not a track counts as a gap: 7 marks with 3 tracks read as 3 Leiterbahn,
    // 4 Abstand.
    const auto gaps = static_cast<qsizetype>(marks.size()) - tracks;
    checkStatus_->setText(marks.empty() ? QStringLiteral("Keine Engstellen unter den Grenzen")
                                        : QStringLiteral("Engstellen: %1 Leiterbahn, %2 Abstand")
                                              .arg(tracks)
                                              .arg(gaps));
  }
  updateLegend();
}

void PreviewWindow::centreOnMark(int index) {
  const std::vector<NarrowMark>& marks = view_->marks();
  // The index comes from a list row; -1 or a row past the end does nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= marks.size()) return;
  const NarrowPlace& place = marks[static_cast<std::size_t>(index)].place;
  view_->setSelectedMark(index);
  view_->centreOn(place.x, place.y);
}

QString PreviewWindow::checkStatusText() const { return checkStatus_->text(); }

void PreviewWindow::selectMark(int index) {
  if (index < 0 || index >= markList_->count()) return;
  markList_->setCurrentRow(index);
  // Setting the current row does not count as a click, so the jump to the place has to be made
  // here.
  centreOnMark(index);
}

QString PreviewWindow::infoText() const { return info_->text(); }
QString PreviewWindow::messageText() const { return message_->text(); }

// Matches both bars to the view, in widget pixels. 4000 dots at 2 per pixel are 2000 pixels; a
// view of 800 gives the range 0 to 1200, and an origin at dot 600 the value 300. Dragged to dot
// -100 the value is -50, and the range then starts at -50.
void PreviewWindow::updateScrollBars() {
  const PreviewResult* r = view_->result();
  const double perPixel = view_->dotsPerPixel();
  const auto place = [&](QScrollBar* bar, uint32_t dots, int viewPixels, double origin) {
    // Without this, setting the value would call setOrigin() through valueChanged and replace the
    // exact origin with one rounded to whole pixels.
    const QSignalBlocker quiet(bar);
    const double content = r != nullptr ? dots / perPixel : 0;
    const int at = static_cast<int>(std::lround(origin / perPixel));
    // Beyond the picture's edge as far as the view was dragged, so the bar never jumps.
    bar->setRange(std::min(0, at), std::max(at, static_cast<int>(std::ceil(content)) - viewPixels));
    bar->setPageStep(std::max(1, viewPixels));
    bar->setSingleStep(std::max(1, viewPixels / 10));
    bar->setValue(at);
    // The half pixel absorbs rounding: a fitted picture is as long as the view on one side, and a
    // tiny excess must not bring up its bar.
    bar->setVisible(content > viewPixels + 0.5);
  };
  place(across_, r != nullptr ? r->result.width() : 0, view_->width(), view_->origin().x());
  place(down_, r != nullptr ? r->result.height() : 0, view_->height(), view_->origin().y());
}

void PreviewWindow::updateInfo() {
  QStringList info;
  QStringList messages;
  const PreviewResult* r = shown_.get();
  info << QStringLiteral("Vorlage: ") + FromUtf8(source().empty() ? std::string("keine") : source());
  if (r != nullptr && r->outcome == PreviewOutcome::Shown) {
    const double dpi = r->dotsPerInch;
    // Dots become millimetres through the resolution: 2000 dots at 600 dpi are 84.67 mm.
    info << QStringLiteral("Ergebnis: %1 x %2 Punkte = %3 x %4 mm bei %5 dpi")
                .arg(r->result.width())
                .arg(r->result.height())
                .arg(FixedNumber(r->result.width() * kMillimetresPerInch / dpi, 2))
                .arg(FixedNumber(r->result.height() * kMillimetresPerInch / dpi, 2))
                .arg(r->dotsPerInch);
    if (r->trimmed && r->sourceSize) {
      info << QStringLiteral("Vorlage nach \"Weisser Umrand löschen\": %1 x %2 Punkte")
                  .arg(r->sourceSize->width)
                  .arg(r->sourceSize->height);
    }
    info << QStringLiteral("Durchgänge: %1").arg(r->passes);
    // The deviation is a fraction, so 0.0312 is shown as 3.12 %. The advice about a turned
    // original appears only if the sizes miss the upright proportions and fit the turned ones.
    if (r->aspectDeviation && *r->aspectDeviation > kAspectTolerance) {
      messages << QStringLiteral("Achtung: Breite : Hoehe weicht um %1 % vom Seitenverhältnis der "
                                 "Vorlage ab, die Platine würde verzerrt.")
                      .arg(FixedNumber(*r->aspectDeviation * 100, 2));
      if (r->turnedAspectDeviation && *r->turnedAspectDeviation <= kAspectTolerance) {
        messages << QStringLiteral(
            "Breite und Hoehe passen zur gedrehten Vorlage: so stehen sie nach einer ungeraden "
            "Zahl von Durchgängen mit \"Drehen 90 Grad\" im Fenster. Für diese Vorlage Breite "
            "und Hoehe (und die beiden \"* Korr.\") tauschen, oder das Ergebnis des letzten "
            "Durchgangs als Vorlage nehmen.");
      }
    }
    if (!r->referenceNote.empty()) messages << FromUtf8(r->referenceNote);
  } else if (r != nullptr) {
    messages << FromUtf8(r->message);
  }
  // The hints come from the main window's present settings and not from the result, so they appear
  // even when there is no result or it has no picture.
  for (const FieldHint& hint : FieldHints(main_.model())) {
    const std::string_view name = InfoOf(hint.control).name;
    messages << FromUtf8(name) + QStringLiteral(": ") +
                    FromUtf8(hint.note);
  }
  info_->setText(info.join(u'\n'));
  message_->setText(messages.join(u'\n'));
  updateLegend();
}

void PreviewWindow::updateLegend() {
  const PreviewResult* r = shown_.get();
  QString legend;
  // Counts of removed and added dots need the reference run, so this part is missing when the
  // result has none, even with the box ticked.
  if (changes_->isChecked() && r != nullptr && r->reference) {
    legend = ColourBox(kChangeColours[2]) + QStringLiteral(" entfernt (") +
             FromUtf8(CountText(r->changes.removed, "Punkt", "Punkte")) +
             QStringLiteral(")&nbsp;&nbsp;&nbsp;") + ColourBox(kChangeColours[3]) +
             QStringLiteral(" ergänzt (") +
             FromUtf8(CountText(r->changes.added, "Punkt", "Punkte")) + QStringLiteral(")");
  }
  if (marksShown_->isChecked() && marksFor_) {
    if (!legend.isEmpty()) legend += QStringLiteral("&nbsp;&nbsp;&nbsp;");
    legend += ColourBox(kNarrowMarkColour) +
              QStringLiteral(" Engstelle (%1)").arg(view_->marks().size());
  }
  legend_->setText(legend);
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
  // Ends the running preview, as nobody is looking at it. The window itself lives on hidden, with
  // its last picture and its connections to the main window.
  cancel();
  QWidget::closeEvent(event);
}

}  // namespace pcb::qt
