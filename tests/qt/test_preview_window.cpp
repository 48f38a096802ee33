// The preview window and the print command in the background: the preview opens, zooms,
// pans, shows the changes, sizes and warnings and never touches the main window; the worker
// can be cancelled, drops clicks that come while it runs, and ends when the window closes.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "job/pass_hooks.h"
#include "job/print_system.h"
#include "qt/main_window.h"
#include "qt/preview_window.h"
#include "qt/window_layout.h"
#include "job/size_from_file.h"
#include "job/source_input.h"
#include "qt_test_support.h"

using namespace pcb;
using namespace pcb::qt;
using namespace pcb::qt::testing;

class PreviewWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the first test. Test mode sends QStandardPaths to separate locations, so a
  // run does not touch the user's own settings.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  // Qt Test finds init and cleanup by their names and calls them around each test. Under another
  // name they would run as tests themselves, and rig_ would stay null.
  void init();
  void cleanup();

  void newControlsCoverNoDesignedOne();
  void opensOnTheCurrentSourceWithSizesAndPasses();
  void zoomsAboutTheCursorAndPans();
  void overlayShowsWhatTheCleanUpChanged();
  void warnsOfADistortingAspectRatio();
  void followsTheMainWindowAndLatestWins();
  void neverChangesTheMainWindow();
  void unreadableSourceAndEmptyFieldShowTheirMessage();
  void anEmptyThresholdIsValidAndSaysNothing();
  void anotherFileUsesTheMainWindowsOpenDialog();
  void scrollBarsAppearWhereThePictureIsLargerThanTheView();
  void fieldReadInPartIsMarked();
  void missingStartFileIsSaid();
  void cancelStopsThePrintCommand();
  void clicksDuringACommandAreNotAppliedLater();
  void closingDuringACommandEndsIt();
  void marksAndListsTheNarrowTrackAndGap();
  void clickingAnEntryCentresTheView();
  void switchingTheMarksOffHidesThem();
  void aBadLimitGivesAHintAndMarksNothing();
  void aNewerRequestReplacesTheList();
  void anotherDrawingBringsItsSizeAndIsNotTrimmed();

 private:
  // Only builds the name inside the rig's temporary folder. No file is created, so tests also use
  // it for files that have to be missing.
  QString path(const char* name) const { return rig_->dir.filePath(QString::fromLatin1(name)); }
  template <typename W>
  W* find(QWidget* in, const char* name) const {
    // Searches the whole tree below `in` by object name and type. A missing widget aborts the
    // whole run through qFatal, so callers may use the result without a null check.
    W* widget = in->findChild<W*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no widget %s", name);
    return widget;
  }
  // A frame of black 2 dots wide with one lone speck inside, at its own size.
  std::string writeBoard() {
    // Rows are indexed as rows[y][x], with '1' for black. The picture is 32 x 24 dots, and several
    // tests expect exactly these numbers.
    std::vector<std::string> rows(24, std::string(32, '0'));
    for (int y = 2; y < 22; ++y) {
      for (int x = 2; x < 30; ++x) {
        // Keeps only the two outer dots on each side of the block x 2 to 29, y 2 to 21. The black
        // area is therefore 28 x 20 dots, the size expected once the white border is trimmed.
        if (y < 4 || y >= 20 || x < 4 || x >= 28) rows[y][x] = '1';
      }
    }
    // The speck touches nothing else, so a clean-up of single dots takes it and leaves the frame.
    // The overlay test looks for it at exactly x 16, y 12.
    rows[12][16] = '1';
    const std::string file = path("board.bmp").toStdString();
    WriteFile(file, OneBitBmp(rows));
    return file;
  }
  // Puts the fields into a known state in which the picture keeps its own size, runs through one
  // pass and is neither trimmed nor turned. The sizes and change counts the tests expect rest on
  // it. It has to run before a test's own settings, since it would overwrite them.
  void plainSettings() {
    WindowModel& m = rig_->window->model();
    m.setText(Control::Breite, "0");
    m.setText(Control::LoopAnzahlE, "1");
    m.setChecked(Control::WeissLoeschen, false);
    m.setChecked(Control::SpitzenTrennen, false);
    m.setItemIndex(Control::PixelSetMode, -1);
    m.setText(Control::WeissePixelUebernehmenT, "0");
    m.setText(Control::SauberMinTVor, "1");  // the speck goes
    m.setText(Control::SauberMinT, "0");
    m.setChecked(Control::Dreh90Grad, false);
  }
  // A track of `trackRows` rows from y 10 and, with `gap`, two slabs 4 columns apart
  // (x 40 to 43, y 40 to 69); everything else is wide or open.
  std::string writeNarrowBoard(const char* name, int trackRows, bool gap) {
    std::vector<std::string> rows(80, std::string(120, '0'));
    // With trackRows 3 the track fills y 10 to 12, so its middle row is 11. It is 80 dots long, so
    // its length never counts as narrow.
    for (int y = 10; y < 10 + trackRows; ++y) {
      for (int x = 10; x < 90; ++x) rows[y][x] = '1';
    }
    // `gap` is part of the loop condition, so without it no row is written and the track stays
    // alone on the board.
    for (int y = 40; gap && y < 70; ++y) {
      // Each slab is 20 dots wide, 0.56 mm at 900 dpi. That lies well above the limits the tests
      // type in, so only the opening between the slabs is reported.
      for (int x = 20; x < 64; ++x) rows[y][x] = x >= 40 && x < 44 ? '0' : '1';
    }
    const std::string file = path(name).toStdString();
    WriteFile(file, OneBitBmp(rows));
    return file;
  }
  // The search for narrow places goes on after the picture is shown, so waiting for running()
  // alone would leave the list and the marks unfinished.
  PreviewWindow* openChecked() {
    PreviewWindow* preview = openAndWait();
    // On failure QTRY_VERIFY leaves with a plain return, which a function returning a pointer does
    // not allow. The lambda takes that return. The failure is still recorded, but the helper goes
    // on and hands back the preview.
    [&] { QTRY_VERIFY(!preview->checking()); }();
    return preview;
  }
  // Counts the pixels that have exactly the mark colour in a fresh rendering of the view. Zero
  // means no frame is painted; the number itself depends on zoom and line width, so tests only
  // compare it with zero.
  static int markPixels(PreviewView* view) {
    const QImage image = view->grab().toImage();
    const QColor mark(kNarrowMarkColour.red, kNarrowMarkColour.green, kNarrowMarkColour.blue);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == mark;
    }
    return count;
  }
  static QStringList entries(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }
  // Waits for the end of the run, not for its success: a run that fails ends as well. Callers that
  // need a picture check the outcome themselves.
  PreviewWindow* openAndWait() {
    PreviewWindow* preview = rig_->window->openPreview();
    [&] { QTRY_VERIFY(!preview->running()); }();
    return preview;
  }

  // Valid only between init and cleanup. The helpers use it without a check.
  std::unique_ptr<WindowRig> rig_;
};

void PreviewWindowTest::init() {
  rig_ = std::make_unique<WindowRig>();
  // A check that fails in init makes Qt Test skip the test itself, so no test runs without a
  // usable folder and a window on screen.
  QVERIFY(rig_->dir.isValid());
  QVERIFY(rig_->exposed());
}

void PreviewWindowTest::cleanup() {
  // Takes the windows down right after the test, so nothing that is still open or pending reaches
  // the next one.
  rig_.reset();
}

void PreviewWindowTest::newControlsCoverNoDesignedOne() {
  for (const ExtraPlacement& extra : kExtraPlacements) {
    QWidget* widget = find<QWidget>(rig_->window.get(), std::string(extra.name).c_str());
    QCOMPARE(widget->geometry(), QRect(extra.left, extra.top, extra.width, extra.height));
    for (const Placement& place : kPlacements) {
      QWidget* designed = find<QWidget>(rig_->window.get(), std::string(place.name).c_str());
      // Rectangles that only touch do not intersect, so a new control may sit directly beside a
      // designed one. Sharing a single pixel fails.
      QVERIFY2(!widget->geometry().intersects(designed->geometry()),
               qPrintable(widget->objectName() + " covers " + designed->objectName()));
    }
  }
  QVERIFY(rig_->window->minimumWidth() >= 760 + 90);
  QVERIFY(rig_->window->minimumHeight() >= 530 + 17);
}

void PreviewWindowTest::opensOnTheCurrentSourceWithSizesAndPasses() {
  plainSettings();
  rig_->window->setStartSource(writeBoard());
  PreviewWindow* preview = openAndWait();
  QVERIFY(preview->isVisible());
  QVERIFY(!preview->isModal());
  QCOMPARE(preview->windowTitle(), QStringLiteral("Vorschau"));
  QVERIFY(preview->shown() != nullptr);
  QCOMPARE(preview->shown()->outcome, PreviewOutcome::Shown);
  QCOMPARE(preview->shown()->result.width(), 32u);
  QCOMPARE(preview->shown()->result.height(), 24u);
  // The size follows from dots and resolution: 32 / 900 * 25.4 = 0.90 mm and 24 / 900 * 25.4 =
  // 0.68 mm.
  QVERIFY2(preview->infoText().contains(QStringLiteral("Ergebnis: 32 x 24 Punkte = 0.90 x 0.68 mm bei 900 dpi")),
           qPrintable(preview->infoText()));
  QVERIFY(preview->infoText().contains(QStringLiteral("Durchgänge: 1")));
  QVERIFY(!preview->infoText().contains(QStringLiteral("Umrand")));

  // The preview is already open and must follow these edits by itself. The pass count is set last,
  // so a text showing 3 passes belongs to a run that also had the trimming on, and the next check
  // needs no wait.
  rig_->window->model().setChecked(Control::WeissLoeschen, true);
  rig_->window->model().setText(Control::LoopAnzahlE, "3");
  QTRY_VERIFY(preview->infoText().contains(QStringLiteral("Durchgänge: 3")));
  QVERIFY2(preview->infoText().contains(QStringLiteral("\"Weisser Umrand löschen\": 28 x 20 Punkte")),
           qPrintable(preview->infoText()));
  preview->resize(500, 400);
}

void PreviewWindowTest::zoomsAboutTheCursorAndPans() {
  plainSettings();
  rig_->window->setStartSource(writeBoard());
  PreviewWindow* preview = openAndWait();
  PreviewView* view = preview->view();
  view->zoomToFit();
  const double fitted = view->dotsPerPixel();
  QVERIFY(fitted > 0);
  // Fitting takes the larger of the two ratios, so the tighter direction decides and the whole
  // picture stays in view.
  QVERIFY(std::abs(std::max(32.0 / view->width(), 24.0 / view->height()) - fitted) < 1e-9);
  // Grabbing paints the view at once, so the scale bar's length is read after a paint.
  view->grab();
  QVERIFY(view->scaleBarMillimetres() > 0);

  find<QPushButton>(preview, "EinsZuEins")->click();
  QCOMPARE(view->dotsPerPixel(), 1.0);

  // The dot under the cursor stays under it.
  const QPointF at(40, 30);
  // The dot shown at a pixel is the origin plus the pixel times the dots per pixel. The same
  // formula after the wheel event must give the same dot, which means the origin has to move along
  // with the zoom.
  const QPointF before = view->origin() + at * view->dotsPerPixel();
  // An angle delta of 120 is one notch of an ordinary wheel. Turned this way it zooms in, so there
  // are fewer dots per pixel afterwards.
  QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
  QVERIFY(view->dotsPerPixel() < 1.0);
  const QPointF after = view->origin() + at * view->dotsPerPixel();
  QVERIFY(std::abs(after.x() - before.x()) < 1e-9 && std::abs(after.y() - before.y()) < 1e-9);

  // The picture follows the mouse: dragging 20 pixels right and 10 down moves the origin left and
  // up by as many pixels. The zoom is no longer 1:1 here, so a pan that forgot to convert pixels
  // into dots would fail.
  const QPointF origin = view->origin();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  QTest::mouseMove(view, QPoint(70, 60));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(70, 60));
  QVERIFY(std::abs(view->origin().x() - (origin.x() - 20 * view->dotsPerPixel())) < 1e-9);
  QVERIFY(std::abs(view->origin().y() - (origin.y() - 10 * view->dotsPerPixel())) < 1e-9);

  find<QPushButton>(preview, "Originalgroesse")->click();
  const double screenDpi = view->screen()->physicalDotsPerInch();
  // Original size means that a dot on screen is as large as on the film. On a screen of 90 dpi,
  // for example, 900 dpi gives 10 dots per pixel.
  QVERIFY(std::abs(view->dotsPerPixel() - 900.0 / screenDpi) < 1e-9);
  find<QPushButton>(preview, "Einpassen")->click();
  QCOMPARE(view->dotsPerPixel(), fitted);
}

void PreviewWindowTest::overlayShowsWhatTheCleanUpChanged() {
  plainSettings();
  rig_->window->setStartSource(writeBoard());
  PreviewWindow* preview = openAndWait();
  const PreviewResult* shown = preview->shown();
  QVERIFY(shown->reference.has_value());
  // Only the cleaning before the passes is on, and it may take single dots only. Exactly one
  // removed dot shows that the frame came through whole.
  QCOMPARE(shown->changes.removed, uint64_t{1});  // the speck
  QCOMPARE(shown->changes.added, uint64_t{0});
  auto* legend = find<QLabel>(preview, "Legende");
  QVERIFY(legend->text().contains(QStringLiteral("entfernt (1 Punkt)")));

  // At 1:1 the speck's pixel shows the removed colour, and without the overlay white.
  PreviewView* view = preview->view();
  view->zoomOneToOne();
  // The pixel whose span starts at the speck's dot.
  const QPoint speck(int(std::ceil(16 - view->origin().x())), int(std::ceil(12 - view->origin().y())));
  QImage on = view->grab().toImage();
  QCOMPARE(on.pixelColor(speck), QColor(255, 51, 0));
  // One switch governs both the colours in the picture and the entry in the legend, so both are
  // checked after it.
  find<QCheckBox>(preview, "AenderungenZeigen")->setChecked(false);
  QVERIFY(!view->showChanges());
  QImage off = view->grab().toImage();
  QCOMPARE(off.pixelColor(speck), QColor(255, 255, 255));
  QVERIFY(!legend->text().contains(QStringLiteral("entfernt")));
}

void PreviewWindowTest::warnsOfADistortingAspectRatio() {
  plainSettings();
  rig_->window->setStartSource(writeBoard());
  // 32 : 24 is 4 : 3; 40 : 30 mm keeps it, 40 : 29 mm is 3.4 % off.
  rig_->window->model().setItemIndex(Control::MM_INCH, 0);
  rig_->window->model().setText(Control::Breite, "40");
  rig_->window->model().setText(Control::Hoehe, "30");
  PreviewWindow* preview = openAndWait();
  QVERIFY2(!preview->messageText().contains(QStringLiteral("verzerrt")), qPrintable(preview->messageText()));
  // The correction factors are meant to change the shape: no alarm.
  rig_->window->model().setText(Control::BrKorrekturT, "1.02");
  rig_->window->model().setText(Control::HoKorrekturT, "0.985");
  QTRY_VERIFY(!preview->running());
  QVERIFY2(!preview->messageText().contains(QStringLiteral("verzerrt")), qPrintable(preview->messageText()));
  rig_->window->model().setText(Control::Hoehe, "29");
  QTRY_VERIFY(preview->messageText().contains(QStringLiteral("verzerrt")));
  // 40 / 29 against 32 / 24 is 1.0345, hence 3.45 %. The correction factors are still set, so the
  // figure shows that they are left out of the comparison.
  QVERIFY(preview->messageText().contains(QStringLiteral("3.45 %")));
  QVERIFY(!preview->messageText().contains(QStringLiteral("gedrehten Vorlage")));
  // The sizes of the turned picture, as after an odd number of turned passes: said so.
  rig_->window->model().setText(Control::Breite, "30");
  rig_->window->model().setText(Control::Hoehe, "40");
  QTRY_VERIFY(preview->messageText().contains(QStringLiteral("gedrehten Vorlage")));
  QVERIFY(preview->messageText().contains(QStringLiteral("verzerrt")));
  QVERIFY(preview->messageText().contains(QStringLiteral("Breite und Hoehe (und die beiden")));
}

void PreviewWindowTest::followsTheMainWindowAndLatestWins() {
  plainSettings();
  rig_->window->setStartSource(writeBoard());
  PreviewWindow* preview = openAndWait();
  // The spy is attached after the first result has been shown, so it counts only what the edits
  // below bring.
  QSignalSpy shown(preview, &PreviewWindow::resultShown);
  const unsigned before = preview->runsStarted();
  // Quick edits: each request cancels the one before; only the last one is shown.
  for (const char* dpi : {"300", "600", "1200", "1800"}) {
    rig_->window->model().setText(Control::DotProInch, dpi);
    preview->recompute();
  }
  QTRY_VERIFY(!preview->running());
  // At least four, because every recompute() starts a run and the edits may start runs of their
  // own. The number of results shown is the strict check: the cancelled runs must not deliver any.
  QVERIFY(preview->runsStarted() >= before + 4);
  QCOMPARE(shown.count(), 1);
  QCOMPARE(preview->shown()->dotsPerInch, 1800u);
}

void PreviewWindowTest::neverChangesTheMainWindow() {
  plainSettings();
  rig_->window->model().setChecked(Control::Dreh90Grad, true);
  rig_->window->model().setChecked(Control::NurBMPFile, true);
  rig_->window->setStartSource(writeBoard());
  // Marks planted to be found again: a preview that went the way of the print command would
  // overwrite the last output file or the message.
  rig_->window->session().lastOutputFile = "/nirgends/alt.bmp";
  rig_->window->model().setText(Control::Meldung1, "vorher");
  // A copy taken before the preview opens, to compare with the live model afterwards.
  const WindowModel before = rig_->window->model();
  PreviewWindow* preview = openAndWait();
  QCOMPARE(preview->shown()->outcome, PreviewOutcome::Shown);
  // The turn shows in the preview, not in the window's texts.
  QCOMPARE(preview->shown()->result.width(), 24u);
  // Goes through the whole control table, so a control added there is covered without a change
  // here.
  for (const ControlInfo& info : ControlTable()) {
    QCOMPARE(rig_->window->model().text(info.id), before.text(info.id));
    QCOMPARE(rig_->window->model().checked(info.id), before.checked(info.id));
  }
  QCOMPARE(rig_->window->session().lastOutputFile, std::string("/nirgends/alt.bmp"));
  QVERIFY(rig_->dialogs.openSetups.empty());
  QVERIFY(rig_->dialogs.saveSetups.empty());
  // NurBMPFile is on, which makes the print command write a file. That the folder holds nothing
  // but the source shows that the preview wrote none.
  QCOMPARE(QDir(rig_->dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("board.bmp")});
}

void PreviewWindowTest::unreadableSourceAndEmptyFieldShowTheirMessage() {
  plainSettings();
  PreviewWindow* preview = openAndWait();
  QVERIFY(preview->messageText().contains(QStringLiteral("Keine Vorlage")));
  // A source of the preview's own. It must not become the main window's source, and its error must
  // not appear in the main window's message line, as the checks below show.
  preview->setOwnSource(path("fehlt.bmp").toStdString());
  QTRY_VERIFY(!preview->running());
  QCOMPARE(preview->shown()->outcome, PreviewOutcome::Failed);
  QVERIFY(preview->messageText().contains(QStringLiteral("Datei kann nicht geöffnet werden")));
  QCOMPARE(rig_->window->model().text(Control::Meldung1), std::string());
  QCOMPARE(rig_->window->currentSource(), std::string());

  preview->setOwnSource(writeBoard());
  // The source can be read now, so the message can only come from the empty field. The view stays
  // visible beside it.
  rig_->window->model().setText(Control::SauberMinT, "");
  QTRY_VERIFY(preview->messageText().contains(QStringLiteral("'' ist kein gültiger Integerwert")));
  QVERIFY(preview->view()->isVisible());
}

void PreviewWindowTest::anEmptyThresholdIsValidAndSaysNothing() {
  plainSettings();
  rig_->window->setStartSource(writeBoard());
  // Unlike the clean-up field in the test before, this field may be empty: the picture is shown,
  // and neither the message nor the tooltip complains.
  rig_->window->model().setText(Control::Schwelle, "");
  PreviewWindow* preview = openAndWait();
  QCOMPARE(preview->shown()->outcome, PreviewOutcome::Shown);
  QVERIFY2(!preview->messageText().contains(QStringLiteral("Schwelle")), qPrintable(preview->messageText()));
  QVERIFY(!find<QLineEdit>(rig_->window.get(), "Schwelle")->toolTip().contains(QStringLiteral("Integer")));
  // A threshold that is no number still is one.
  rig_->window->model().setText(Control::Schwelle, "x");
  QTRY_VERIFY(preview->messageText().contains(QStringLiteral("Schwelle: ")));
}

void PreviewWindowTest::anotherFileUsesTheMainWindowsOpenDialog() {
  plainSettings();
  const std::string board = writeBoard();
  PreviewWindow* preview = openAndWait();
  // The answer has to be queued before the click, because the dialog takes it as soon as it is
  // opened.
  rig_->dialogs.openAnswers.push_back(board);
  const std::size_t before = rig_->dialogs.openSetups.size();
  QTest::mouseClick(find<QPushButton>(preview, "AndereDatei"), Qt::LeftButton);
  QTRY_VERIFY(!preview->running());
  QCOMPARE(rig_->dialogs.openSetups.size(), before + 1);
  const FileDialogSetup& used = rig_->dialogs.openSetups.back();
  // Comparing with SourceOpenDialogSetup() ties the preview to the same dialog the main window
  // offers, so the two cannot drift apart unnoticed.
  QCOMPARE(used.nameFilters, SourceOpenDialogSetup().nameFilters);
  QCOMPARE(used.title, SourceOpenDialogSetup().title);
  QCOMPARE(preview->source(), board);
  QCOMPARE(preview->shown()->outcome, PreviewOutcome::Shown);
}

void PreviewWindowTest::scrollBarsAppearWhereThePictureIsLargerThanTheView() {
  plainSettings();
  std::vector<std::string> rows(1200, std::string(1600, '0'));
  // Replaces 1400 characters by as many, so the row keeps its 1600 dots and a white border of 100
  // remains on each side.
  for (int y = 100; y < 1100; ++y) rows[y].replace(100, 1400, 1400, '1');
  const std::string file = path("gross.bmp").toStdString();
  WriteFile(file, OneBitBmp(rows));
  rig_->window->setStartSource(file);
  PreviewWindow* preview = openAndWait();
  auto* across = find<QScrollBar>(preview, "VorschauQuer");
  auto* down = find<QScrollBar>(preview, "VorschauHoch");
  // Fitted, all of it is in view: no bars.
  QVERIFY(!across->isVisible());
  QVERIFY(!down->isVisible());
  QTest::mouseClick(find<QPushButton>(preview, "EinsZuEins"), Qt::LeftButton);
  QCOMPARE(preview->view()->dotsPerPixel(), 1.0);
  // The bars show up once the event loop has run, hence the wait.
  QTRY_VERIFY(across->isVisible());
  QVERIFY(down->isVisible());
  // The bars count in dots of the picture and start at the view's origin, rounded to a whole dot.
  QCOMPARE(across->value(), qRound(preview->view()->origin().x()));
  // Moving a bar moves the picture, and dragging the picture moves the bar.
  across->setValue(across->minimum());
  QCOMPARE(preview->view()->origin().x(), double(across->minimum()));
  down->setValue(down->maximum());
  QCOMPARE(preview->view()->origin().y(), double(down->maximum()));
  // At 1:1 a pixel is a dot, so the lowest origin is the picture's height less the view's. In a
  // view 500 pixels high that would be 700.
  QCOMPARE(down->maximum(), 1200 - preview->view()->height());
  QTest::mouseClick(find<QPushButton>(preview, "Einpassen"), Qt::LeftButton);
  QTRY_VERIFY(!across->isVisible());
}

void PreviewWindowTest::fieldReadInPartIsMarked() {
  auto* breite = find<QLineEdit>(rig_->window.get(), "Breite");
  const QSize size = breite->size();
  // The comma ends the number in this field, so only the 4 is read. The limit fields in the
  // preview differ: they take a comma as well as a point.
  breite->setText(QStringLiteral("4,555"));
  QVERIFY(breite->property("readInPart").toBool());
  QVERIFY(breite->toolTip().contains(QStringLiteral("nur \"4\" gelesen")));
  // The mark must not change the field's size, or it would disturb the fixed layout of the window.
  QCOMPARE(breite->size(), size);
  PreviewWindow* preview = openAndWait();
  QVERIFY(preview->messageText().contains(QStringLiteral("Breite: nur \"4\" gelesen: 4")));
  breite->setText(QStringLiteral("4.555"));
  QVERIFY(!breite->property("readInPart").toBool());
  QVERIFY(!breite->toolTip().contains(QStringLiteral("gelesen")));
}

void PreviewWindowTest::missingStartFileIsSaid() {
  rig_->window->setStartSource(path("fehlt.bmp").toStdString());
  QVERIFY(find<QLabel>(rig_->window.get(), "Meldung1")
              ->text()
              .contains(QStringLiteral("nicht gefunden")));
  // A start file that is not there is not taken over, and a later valid one still is.
  QCOMPARE(rig_->window->currentSource(), std::string());
  const std::string board = writeBoard();
  rig_->window->setStartSource(board);
  QCOMPARE(rig_->window->currentSource(), board);
}

void PreviewWindowTest::cancelStopsThePrintCommand() {
  plainSettings();
  rig_->window->model().setChecked(Control::NurBMPFile, true);
  rig_->dialogs.openAnswers.push_back(writeBoard());
  rig_->dialogs.saveAnswers.push_back(path("out.bmp").toStdString());
  rig_->dialogs.whileOpen = [this] { rig_->window->cancelCommand(); };
  QTest::mouseClick(find<QPushButton>(rig_->window.get(), "BMPDrucken"), Qt::LeftButton);
  QTRY_VERIFY(!rig_->window->commandRunning());
  QCOMPARE(find<QLabel>(rig_->window.get(), "Meldung1")->text(),
           QString::fromUtf8(kCancelledMessage));
  // A save answer was queued, so an empty list means that the command really stopped before it
  // asked for the output file.
  QVERIFY(rig_->dialogs.saveSetups.empty());
  QVERIFY(!QFileInfo::exists(path("out.bmp")));
  // The command's busy cursor has to go on the cancelled path too, or it would stay over the whole
  // application.
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  // The file the command opened is the current source now.
  QCOMPARE(rig_->window->currentSource(), path("board.bmp").toStdString());
}

void PreviewWindowTest::clicksDuringACommandAreNotAppliedLater() {
  plainSettings();
  rig_->window->model().setChecked(Control::NurBMPFile, true);
  rig_->dialogs.openAnswers.push_back(writeBoard());
  rig_->dialogs.saveAnswers.push_back(path("out.bmp").toStdString());
  int opened = 0;
  // The hook is called for the open dialog and the save dialog alike, so clicks arrive at both
  // points of the running command.
  rig_->dialogs.whileOpen = [&] {
    ++opened;
    find<QPushButton>(rig_->window.get(), "BMPDrucken")->click();
    find<QPushButton>(rig_->window.get(), "BMPDrucken")->click();
  };
  QTest::mouseClick(find<QPushButton>(rig_->window.get(), "BMPDrucken"), Qt::LeftButton);
  QTRY_VERIFY(!rig_->window->commandRunning());
  // Gives a click that was merely put off time to start a second command before the dialogs are
  // counted. Without the wait the test could pass too early.
  QTest::qWait(50);
  QCOMPARE(rig_->dialogs.openSetups.size(), std::size_t(1));
  QCOMPARE(rig_->dialogs.saveSetups.size(), std::size_t(1));
  QVERIFY(!rig_->window->commandRunning());
  QVERIFY(QFileInfo::exists(path("out.bmp")));
  // After a run that writes a file, that file is the current source, not the one opened.
  QCOMPARE(rig_->window->currentSource(), path("out.bmp").toStdString());
}

void PreviewWindowTest::closingDuringACommandEndsIt() {
  plainSettings();
  rig_->window->model().setChecked(Control::NurBMPFile, true);
  rig_->dialogs.openAnswers.push_back(writeBoard());
  rig_->dialogs.saveAnswers.push_back(path("out.bmp").toStdString());
  // Opened so that closing the main window has a preview to take down with it.
  rig_->window->openPreview();
  bool closed = false;
  // The user closes the window while the save dialog is up.
  rig_->dialogs.whileOpen = [&] {
    // The hook also runs for the open dialog, when no save dialog has been asked for yet.
    // Returning there delays the close until the save dialog.
    if (rig_->dialogs.saveSetups.empty()) return;
    // close() returns true only if the window accepted it, so `closed` also shows that a running
    // command does not refuse the close.
    closed = rig_->window->close();
  };
  QTest::mouseClick(find<QPushButton>(rig_->window.get(), "BMPDrucken"), Qt::LeftButton);
  QTRY_VERIFY(closed);
  QVERIFY(!rig_->window->isVisible());
  QVERIFY(!rig_->window->preview()->isVisible());
  // Checked without waiting: once the window has closed, the command must already be over and the
  // cursor restored.
  QVERIFY(!rig_->window->commandRunning());
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void PreviewWindowTest::marksAndListsTheNarrowTrackAndGap() {
  plainSettings();
  rig_->window->setStartSource(writeNarrowBoard("eng.bmp", 3, true));
  const WindowModel before = rig_->window->model();
  PreviewWindow* preview = openChecked();
  auto* list = find<QListWidget>(preview, "Engstellen");
  QCOMPARE(list->count(), 2);
  const std::vector<NarrowMark>& marks = preview->view()->marks();
  // Marks and list entries have the same order, so marks[0] belongs to item 0. The checks below
  // and the click on an entry rely on it.
  QCOMPARE(marks.size(), std::size_t(2));
  // At 900 dpi 3 dots are 0.085 mm and 4 dots 0.113 mm.
  const NarrowPlace& track = marks[0].place;
  QCOMPARE(track.width, 3u);
  // The middle row of the track's three, y 10 to 12. Its x is not fixed, as the track is equally
  // narrow along its length, so the expected text takes x from the mark.
  QCOMPARE(track.y, 11u);
  QCOMPARE(list->item(0)->text(),
           QStringLiteral("Leiterbahn: 3 Punkte = 0,085 mm bei x %1, y 11").arg(track.x));
  const NarrowPlace& gap = marks[1].place;
  QCOMPARE(gap.width, 4u);
  // The gap covers the columns 40 to 43. Its middle falls between 41 and 42, so either is right.
  QVERIFY2(gap.x == 41 || gap.x == 42, qPrintable(QString::number(gap.x)));
  QCOMPARE(list->item(1)->text(),
           QStringLiteral("Abstand: 4 Punkte = 0,113 mm bei x %1, y %2").arg(gap.x).arg(gap.y));
  QCOMPARE(preview->checkStatusText(), QStringLiteral("Engstellen: 1 Leiterbahn, 1 Abstand"));
  QVERIFY(find<QLabel>(preview, "Legende")->text().contains(QStringLiteral("Engstelle (2)")));

  // The frames lie around the places and in a colour of their own.
  PreviewView* view = preview->view();
  QImage image = view->grab().toImage();
  const QColor mark(kNarrowMarkColour.red, kNarrowMarkColour.green, kNarrowMarkColour.blue);
  for (const NarrowMark& m : marks) {
    const QRectF frame = view->markRect(m.place);
    const int left = int(std::lround(frame.left()));
    const int middle = int(std::lround(frame.center().y()));
    bool onFrame = false;
    // The frame's edge can lie between two pixels, so one pixel to either side of the rounded
    // place counts as well.
    for (int x = left - 1; x <= left + 1; ++x) onFrame |= image.pixelColor(x, middle) == mark;
    QVERIFY2(onFrame, qPrintable(QStringLiteral("no frame at %1, %2").arg(left).arg(middle)));
    // Inside the frame the picture shows as it is.
    QVERIFY(image.pixelColor(frame.center().toPoint()) != mark);
  }
  for (const Rgb& other : kChangeColours) {
    QVERIFY(QColor(other.red, other.green, other.blue) != mark);
  }
  // Zoomed out as far as the view goes, a place still has a frame one can see.
  view->zoomBy(1e-6, QPointF(0, 0));
  QVERIFY(view->markRect(gap).width() >= 9 && view->markRect(gap).height() >= 9);

  for (const ControlInfo& info : ControlTable()) {
    QCOMPARE(rig_->window->model().text(info.id), before.text(info.id));
    QCOMPARE(rig_->window->model().checked(info.id), before.checked(info.id));
  }
}

void PreviewWindowTest::clickingAnEntryCentresTheView() {
  plainSettings();
  rig_->window->setStartSource(writeNarrowBoard("eng.bmp", 3, true));
  PreviewWindow* preview = openChecked();
  auto* list = find<QListWidget>(preview, "Engstellen");
  PreviewView* view = preview->view();
  QCOMPARE(list->count(), 2);
  // The place counts as centred when the middle of its dot, half a dot past the index, lies in the
  // middle of the view. For the track's row 11 that is 11.5.
  const auto centred = [&](const NarrowPlace& p) {
    const QPointF middle =
        view->origin() + QPointF(view->width() / 2.0, view->height() / 2.0) * view->dotsPerPixel();
    return std::abs(middle.x() - (p.x + 0.5)) < 1e-9 && std::abs(middle.y() - (p.y + 0.5)) < 1e-9;
  };
  const auto click = [&](int row) {
    const QRect item = list->visualItemRect(list->item(row));
    // visualItemRect() is given in the coordinates of the viewport, so the click goes there and
    // not to the list widget itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
  };
  // Zoomed out further than 1:1, a click zooms in to 1:1.
  view->zoomBy(1.0 / 64, QPointF(0, 0));
  QVERIFY(view->dotsPerPixel() > 1);
  click(0);
  QCOMPARE(view->dotsPerPixel(), 1.0);
  QVERIFY(centred(view->marks()[0].place));
  // Zoomed in further, the zoom stays.
  view->zoomBy(4, QPointF(0, 0));
  click(1);
  QCOMPARE(view->dotsPerPixel(), 0.25);
  QVERIFY(centred(view->marks()[1].place));
  QVERIFY(markPixels(view) > 0);
}

void PreviewWindowTest::switchingTheMarksOffHidesThem() {
  plainSettings();
  rig_->window->setStartSource(writeNarrowBoard("eng.bmp", 3, true));
  PreviewWindow* preview = openChecked();
  PreviewView* view = preview->view();
  auto* legend = find<QLabel>(preview, "Legende");
  QVERIFY(markPixels(view) > 0);
  auto* shown = find<QCheckBox>(preview, "EngstellenZeigen");
  shown->setChecked(false);
  QVERIFY(!view->showMarks());
  // Off means off in all three places: no frame in the picture, no entry in the legend and no
  // list.
  QCOMPARE(markPixels(view), 0);
  QVERIFY(!legend->text().contains(QStringLiteral("Engstelle")));
  QVERIFY(!find<QListWidget>(preview, "Engstellen")->isVisible());
  // The overlay's colours are not touched by the switch.
  QVERIFY(legend->text().contains(QStringLiteral("entfernt")));
  shown->setChecked(true);
  // Switching on may start the search again, so the marks are counted only after it has ended.
  QTRY_VERIFY(!preview->checking());
  QVERIFY(markPixels(view) > 0);
  QVERIFY(legend->text().contains(QStringLiteral("Engstelle (2)")));
}

void PreviewWindowTest::aBadLimitGivesAHintAndMarksNothing() {
  plainSettings();
  rig_->window->setStartSource(writeNarrowBoard("eng.bmp", 3, true));
  PreviewWindow* preview = openChecked();
  auto* list = find<QListWidget>(preview, "Engstellen");
  auto* track = find<QLineEdit>(preview, "LeiterbahnMin");
  auto* gap = find<QLineEdit>(preview, "AbstandMin");
  // Types as a user would, with Return to hand the text over. For an empty text the Backspace on
  // the selection alone leaves the field empty.
  const auto type = [](QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  };
  // The rows build on one another, as each changes one field and the other keeps its last text.
  // The track measures 0.085 mm and the gap 0.113 mm. With 0,2 and then 0,1 only the track is too
  // narrow, with 0.05 and 0,1 neither is, and with 0.05 and 0.2 only the gap is. One unreadable
  // limit empties the whole list, even if the other is good.
  const struct {
    QLineEdit* edit;
    const char* text;
    const char* status;  // what the status begins with
    int entries;
  } cases[] = {
      {track, "abc", "Leiterbahn min. mm: \"abc\" ist keine positive Zahl", 0},
      {track, "0", "Leiterbahn min. mm: \"0\" ist keine positive Zahl", 0},
      {track, "0,2", "Engstellen: 1 Leiterbahn, 1 Abstand", 2},
      {gap, "-1", "Abstand min. mm: \"-1\" ist keine positive Zahl", 0},
      {gap, "", "Abstand min. mm: \"\" ist keine positive Zahl", 0},
      {gap, "0,1", "Engstellen: 1 Leiterbahn, 0 Abstand", 1},
      {track, "0.05", "Keine Engstellen unter den Grenzen", 0},
      {gap, "0.2", "Engstellen: 0 Leiterbahn, 1 Abstand", 1},
  };
  for (const auto& c : cases) {
    type(c.edit, QString::fromUtf8(c.text));
    QTRY_VERIFY2(!preview->checking() && preview->checkStatusText().startsWith(QString::fromUtf8(c.status)),
                 qPrintable(QStringLiteral("%1: %2").arg(c.text, preview->checkStatusText())));
    QCOMPARE(list->count(), c.entries);
    QCOMPARE(preview->view()->marks().size(), std::size_t(c.entries));
  }
  // The conversion did not run again for the limits.
  QCOMPARE(preview->runsStarted(), 1u);
}

void PreviewWindowTest::aNewerRequestReplacesTheList() {
  plainSettings();
  rig_->window->setStartSource(writeNarrowBoard("eng.bmp", 3, true));
  PreviewWindow* preview = openChecked();
  auto* list = find<QListWidget>(preview, "Engstellen");
  QCOMPARE(list->count(), 2);
  // The picture comes first, the marks after it, and the status says so meanwhile.
  QStringList statusWhenShown;
  connect(preview, &PreviewWindow::resultShown, preview, [&] {
    statusWhenShown << preview->checkStatusText();
    // The old list must be gone by the time the new picture is announced, so entries never stand
    // beside a picture they do not belong to.
    QCOMPARE(list->count(), 0);
  });
  const std::string thin = writeNarrowBoard("duenn.bmp", 2, false);
  preview->setOwnSource(thin);
  QTRY_VERIFY(!preview->running() && !preview->checking());
  // Exactly one entry also shows that the change of source announced a single result.
  QCOMPARE(statusWhenShown, QStringList{QStringLiteral("Engstellen werden geprüft …")});
  QCOMPARE(entries(list).size(), 1);
  QVERIFY2(entries(list).front().startsWith(QStringLiteral("Leiterbahn: 2 Punkte = 0,056 mm")),
           qPrintable(entries(list).front()));

  // Quick requests: only the last one's list stays.
  const std::string wide = writeNarrowBoard("breit.bmp", 3, true);
  // The thin board gives one entry and the wide one two, so a list left over from an earlier
  // request would show in the count.
  for (int i = 0; i < 3; ++i) {
    preview->setOwnSource(wide);
    preview->setOwnSource(thin);
  }
  preview->setOwnSource(wide);
  QTRY_VERIFY(!preview->running() && !preview->checking());
  // Leaves time for a late result of a replaced request, which would overwrite the list if it were
  // still let through.
  QTest::qWait(50);
  QCOMPARE(list->count(), 2);
  QVERIFY(list->item(0)->text().startsWith(QStringLiteral("Leiterbahn: 3 Punkte")));
  QVERIFY(list->item(1)->text().startsWith(QStringLiteral("Abstand: 4 Punkte")));
}

void PreviewWindowTest::anotherDrawingBringsItsSizeAndIsNotTrimmed() {
  // A pad of 1 mm on a board of 20 x 10 mm (236 x 118 dots at 300 dpi), in the Gerber form
  // of millimetres with six decimals.
  const auto writeGerber = [this](const char* name, const std::string& commands) {
    const std::string text = "%FSLAX46Y46*%\n%MOMM*%\n" + commands + "M02*\n";
    const std::string file = path(name).toStdString();
    WriteFile(file, std::vector<uint8_t>(text.begin(), text.end()));
    return file;
  };
  // With six decimals X5000000 is 5 mm. The pad is a single flash of a round aperture of 1 mm, far
  // smaller than the board.
  const std::string layer = writeGerber("board-F_Cu.gbr", "%ADD10C,1*%\nD10*\nX5000000Y5000000D03*\n");
  const std::string outline = writeGerber("board-Edge_Cuts.gbr",
                                          "G36*\nX0Y0D02*\nX20000000Y0D01*\nX20000000Y10000000D01*\n"
                                          "X0Y10000000D01*\nX0Y0D01*\nG37*\n");
  plainSettings();
  WindowModel& m = rig_->window->model();
  // The trimming is switched on deliberately. Cut down to its black, the drawing would be only
  // about 12 dots high, the size of the pad, and not the 118 of the board.
  m.setChecked(Control::WeissLoeschen, true);
  m.setText(Control::DotProInch, "300");
  m.setText(Control::Konturdatei, outline);
  PreviewWindow* preview = openAndWait();
  rig_->dialogs.openAnswers.push_back(layer);
  QTest::mouseClick(find<QPushButton>(preview, "AndereDatei"), Qt::LeftButton);
  QTRY_VERIFY(!preview->running());
  QCOMPARE(preview->source(), layer);
  // Choosing a drawing in the preview fills in the main window's size fields: 20 mm / 25.4 * 300 =
  // 236 dots and 10 mm gives 118.
  QCOMPARE(m.text(Control::Breite), SizeTextForDots(236, 300, false));
  QCOMPARE(m.text(Control::Hoehe), SizeTextForDots(118, 300, false));
  // The new sizes are themselves an edit that the preview follows, so another run may still be
  // under way. These checks wait for the final result.
  QTRY_COMPARE(preview->shown()->outcome, PreviewOutcome::Shown);
  QTRY_COMPARE(preview->shown()->result.height(), 118u);
  QVERIFY2(!preview->infoText().contains(QStringLiteral("Umrand")), qPrintable(preview->infoText()));

  // A bitmap keeps the sizes the window has, and its trimming is said.
  rig_->dialogs.openAnswers.push_back(writeBoard());
  QTest::mouseClick(find<QPushButton>(preview, "AndereDatei"), Qt::LeftButton);
  QTRY_VERIFY(!preview->running());
  QCOMPARE(m.text(Control::Breite), SizeTextForDots(236, 300, false));
  QCOMPARE(m.text(Control::Hoehe), SizeTextForDots(118, 300, false));
  QTRY_VERIFY2(preview->infoText().contains(QStringLiteral("\"Weisser Umrand löschen\"")),
               qPrintable(preview->infoText()));
}

// Supplies main() with a QApplication and runs the slots. The moc file has to be included below
// because the class with Q_OBJECT stands in this source file and not in a header.
QTEST_MAIN(PreviewWindowTest)
#include "test_preview_window.moc"
