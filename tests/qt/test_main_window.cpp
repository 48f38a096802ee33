// The real main window with scripted dialogs: start values, layout, the binding to the
// window model, and the three buttons.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

#include "form/controls.h"
#include "form/setting_names.h"
#include "qt/corner_pictures.h"
#include "qt/main_window.h"
#include "qt/window_layout.h"
#include "job/print_system.h"
#include "job/size_from_file.h"
#include "qt_test_support.h"

using namespace pcb;
using namespace pcb::qt;
using namespace pcb::qt::testing;

namespace {

// A Gerber layer in millimetres with six decimals, of the given commands.
std::vector<uint8_t> GerberBytes(const std::string& commands) {
  // The format line sets absolute coordinates with leading zeros left out, four integer digits and
  // six decimals, so X5000000 means 5 mm. The end mark M02 is appended directly, so the given
  // commands have to end with a line break of their own.
  const std::string text = "%FSLAX46Y46*%\n%MOMM*%\n" + commands + "M02*\n";
  return {text.begin(), text.end()};
}

}  // namespace

// Qt Test runs the private slots as test functions, one after the other in the order of their
// declaration. The tests drive a complete window through simulated clicks and keys. File dialogs
// answer from lists filled beforehand in the rig, and modal boxes are answered by handlers that
// have to exist before the click that opens the box. The results are then read from the widgets,
// from the window's model and from the files written.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test knows these two slots by name and calls them before and after the test functions
  // below; they are not tests themselves.
  void init();
  void cleanup();

  void startsWithStartValuesAndEmptyStatus();
  void placesEveryControlAsDesigned();
  void tabOrderFollowsTheDesign();
  void calibrateButtonPutsMeasuredFactorsIntoTheFields();
  void cornerPicturesShowTheirCorner();
  void typedComboTextSelectsNoItem();
  void pixelStaysTicked();
  void editsReachTheModelAndBack();
  void saveRightAfterStartWritesTheWholeTable();
  void loadBringsSavedSettingsBack();
  void integerErrorShowsErrorBoxAndKeepsSettings();
  void printButtonConvertsASmallBitmap();
  void secondClickDuringACommandStartsNothing();
  void laterControlsSitInFreeSpace();
  void sizeButtonSetsTheSizeFromTheFile();
  void everySettingSaysItsNameAndItsLabelIsInTheWindow();
  void aSettingsFileNamedAtTheStartLoadsAsDatenLoad();
  void outlineButtonFillsTheOutlineField();
  void aLayerChosenForBMPDruckenTakesTheSizeOfItsOutline();
  void aPlotAtTheStartTakesItsArtworksSizeAndABitmapNone();

 private:
  // Looks a widget up by object name and type together, so a widget of the right name but another
  // class counts as missing. A miss ends the whole test program, which is why callers use the
  // result without a check. The window keeps ownership, so the pointer is good only until
  // cleanup() drops the rig.
  template <typename W>
  W* find(const char* name) const {
    W* widget = rig_->window->findChild<W*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no widget %s", name);
    return widget;
  }
  // Replaces the content through real key events, as a user would, so the signals the window
  // listens to fire for each character. The selection is what makes the first key delete the old
  // text; with an empty text no key is sent and the old content stays.
  void typeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Gives a name inside the temporary folder of the current rig. The file need not exist, and the
  // folder changes from test to test.
  QString path(const char* name) const { return rig_->dir.filePath(QString::fromLatin1(name)); }

  // Window, scripted dialogs and temporary folder of the running test. It is built anew for each
  // test, so no test depends on what another left in the fields.
  std::unique_ptr<WindowRig> rig_;
};

// Test mode has to be on before the rig builds the window, so that nothing the window reads or
// writes at its start touches the real profile.
void MainWindowTest::init() {
  // The dialogs remember their folder in the settings of a test profile, not the user's.
  QStandardPaths::setTestModeEnabled(true);
  rig_ = std::make_unique<WindowRig>();
  QVERIFY(rig_->dir.isValid());
  // Later tests send clicks and read geometry, which needs a window that is really on the screen.
  QVERIFY(rig_->exposed());
}

// The rig goes first, so that the cursor check also covers what closing the window does. An
// override cursor belongs to the application and would otherwise be carried into the next test.
void MainWindowTest::cleanup() {
  rig_.reset();
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void MainWindowTest::startsWithStartValuesAndEmptyStatus() {
  QCOMPARE(rig_->window->objectName(), QStringLiteral("Form1"));
  QCOMPARE(rig_->window->windowTitle(), QStringLiteral("PCB von *.BMP Datei drucken"));
  QCOMPARE(find<QLabel>("Meldung1")->text(), QString());
  QCOMPARE(find<QLabel>("Meldung2")->text(), QString());
  QCOMPARE(find<QLabel>("X_Dot")->text(), QStringLiteral("X_Dot"));
  QCOMPARE(find<QLabel>("Y_Dot")->text(), QStringLiteral("Y_Dot"));
  QVERIFY(!find<QCheckBox>("Invers")->isChecked());
  QVERIFY(!find<QCheckBox>("LetztesFileLaden")->isChecked());

  // Walks the table the controls are described in and compares each widget with its entry, so a
  // new entry is covered without a change here.
  for (const ControlInfo& info : ControlTable()) {
    // The names and texts are string views, which carry no promise of a closing zero; the length
    // therefore goes along.
    const QString name = QString::fromUtf8(info.name.data(), qsizetype(info.name.size()));
    QWidget* widget = rig_->window->findChild<QWidget*>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    // The lookup by id has to lead to the very same object as the lookup by name, otherwise model
    // and window would talk about different widgets.
    QCOMPARE(rig_->window->widget(info.id), widget);
    const QString startText = QString::fromUtf8(info.startText.data(), qsizetype(info.startText.size()));
    switch (info.kind) {
      case ControlKind::Edit:
        QCOMPARE(qobject_cast<QLineEdit*>(widget)->text(), startText);
        break;
      case ControlKind::Label:
        QCOMPARE(qobject_cast<QLabel*>(widget)->text(), startText);
        break;
      case ControlKind::CheckBox:
        QVERIFY2(qobject_cast<QCheckBox*>(widget)->isChecked() == info.startChecked, qPrintable(name));
        break;
      case ControlKind::ComboBox: {
        auto* box = qobject_cast<QComboBox*>(widget);
        QVERIFY(box->isEditable());
        QCOMPARE(box->count(), int(info.items.size()));
        for (int i = 0; i < box->count(); ++i) {
          const std::string_view item = info.items[std::size_t(i)];
          QCOMPARE(box->itemText(i), QString::fromUtf8(item.data(), qsizetype(item.size())));
        }
        QCOMPARE(box->currentIndex(), info.startIndex);
        // The box showing the right item is not enough: the model has to hold the same index
        // before the first edit.
        QCOMPARE(rig_->window->model().itemIndex(info.id), info.startIndex);
        break;
      }
    }
  }
}

void MainWindowTest::placesEveryControlAsDesigned() {
  // The frame with title bar and borders comes from the window system some time after the window
  // is shown, so this waits for the size instead of reading it once.
  QTRY_COMPARE(rig_->window->frameGeometry().size(), QSize(951, 630));
  for (const Placement& place : kPlacements) {
    const QString name = QString::fromUtf8(place.name.data(), qsizetype(place.name.size()));
    QWidget* widget = rig_->window->findChild<QWidget*>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    // Positions are relative to the parent. Only a direct child of the window can be compared with
    // the coordinates of the design.
    QCOMPARE(widget->parentWidget(), rig_->window.get());
    QCOMPARE(widget->pos(), QPoint(place.left, place.top));
    // Here the height may only be larger; for the kinds other than label and check box the exact
    // size is compared below.
    QCOMPARE(widget->height() >= place.height, true);
    if (place.kind == WidgetKind::Label || place.kind == WidgetKind::CheckBox) {
      // Labels and visible check box captions grow to their text, never shrink.
      QVERIFY2(widget->width() >= place.width, qPrintable(name));
    } else {
      QCOMPARE(widget->size(), QSize(place.width, place.height));
    }
    if (auto* label = qobject_cast<QLabel*>(widget); label && place.kind == WidgetKind::Label) {
      const QString caption = QString::fromUtf8(place.caption.data(), qsizetype(place.caption.size()));
      // Labels without a designed caption are left out, as are those with "Dot" in their name; the
      // start texts of X_Dot and Y_Dot are checked in startsWithStartValuesAndEmptyStatus.
      if (!caption.isEmpty() && !name.contains(QLatin1String("Dot"))) QCOMPARE(label->text(), caption);
    }
  }
  // The captions of the cross and of the smoothing boxes stay hidden behind their box.
  for (const char* name : {"Y_Minus", "X_Minus", "Pixel", "X_Plus", "Y_Plus", "Glaetten1", "Glaetten4"}) {
    // The loop above accepts a check box that has grown to its caption, so these need the exact
    // width of their own.
    QCOMPARE(find<QCheckBox>(name)->width(), 17);
  }
  // The trailing spaces belong to the caption and count in the comparison.
  QCOMPARE(find<QCheckBox>("SpitzenTrennen")->text(), QStringLiteral("SpitzenTrennen      "));
  QCOMPARE(find<QCheckBox>("LetztesFileLaden")->layoutDirection(), Qt::RightToLeft);
  QCOMPARE(find<QPushButton>("SaveParameter")->text(), QStringLiteral("DatenSave"));
  QCOMPARE(find<QPushButton>("LoadParameter")->text(), QStringLiteral("DatenLoad"));
  QCOMPARE(find<QLabel>("HoeheT")->text(), QStringLiteral("BildHöhe"));
  // A child widget paints its own background colour only with this flag; a different palette
  // colour alone would not be visible.
  QVERIFY(find<QLabel>("X_Dot")->autoFillBackground());
  QVERIFY(find<QLabel>("X_Dot")->palette().color(QPalette::Window) !=
          rig_->window->palette().color(QPalette::Window));
}

void MainWindowTest::tabOrderFollowsTheDesign() {
  std::vector<std::pair<int, QString>> expected;
  for (const Placement& place : kPlacements) {
    if (place.tab != kNoTab) expected.emplace_back(place.tab, QString::fromUtf8(place.name.data(), qsizetype(place.name.size())));
  }
  // Pairs sort by tab number first and by name only for equal numbers. With 50 entries running
  // from 0 to 49, a gap is possible only if some number occurs twice.
  std::sort(expected.begin(), expected.end());
  QCOMPARE(expected.size(), std::size_t(50));
  QCOMPARE(expected.front().first, 0);
  QCOMPARE(expected.back().first, 49);

  rig_->window->activateWindow();
  // The application has a focus widget only while one of its windows is active, and without one
  // the walk below has nothing to read.
  QVERIFY(QTest::qWaitForWindowActive(rig_->window.get()));
  // The walk starts at the control with tab number 0, and the first pass of the loop checks that
  // this button is that control.
  find<QPushButton>("BMPDrucken")->setFocus(Qt::TabFocusReason);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    // An editable combo box keeps its focus in its line edit.
    if (qobject_cast<QComboBox*>(focus->parentWidget()) != nullptr) focus = focus->parentWidget();
    QCOMPARE(focus->objectName(), expected[i].second);
    // The key goes to the widget that really has the focus, which for a combo box is the inner
    // line edit and not the box used for the name comparison.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // The loop pressed Tab 50 times for 50 controls, so the last press has to lead from the last
  // control back to the first.
  QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("BMPDrucken"));
}

void MainWindowTest::calibrateButtonPutsMeasuredFactorsIntoTheFields() {
  // Points the configuration folder named by this variable into the temporary folder, so that what
  // is stored there by way of it ends with the test. It has to be set before the click that opens
  // the dialog.
  qputenv("XDG_CONFIG_HOME", rig_->dir.filePath(QStringLiteral("config")).toUtf8());
  find<QCheckBox>("Dreh90Grad")->setChecked(false);
  bool sawDialog = false;
  // The handler is called with the open dialog and returns true once it has dealt with it; false
  // means that this was not the dialog it waits for or that a part was not found. The variables it
  // changes are captured by reference and read after the dialog has closed.
  ModalAnswers answers({[&](QWidget* modal) {
    if (modal->objectName() != QLatin1String("KalibrierenDialog")) return false;
    sawDialog = true;
    auto* width = modal->findChild<QLineEdit*>(QStringLiteral("GemesseneBreite"));
    auto* height = modal->findChild<QLineEdit*>(QStringLiteral("GemesseneHoehe"));
    auto* apply = modal->findChild<QPushButton*>(QStringLiteral("Uebernehmen"));
    if (width == nullptr || height == nullptr || apply == nullptr) return false;
    // One value has a comma and the other a point, so both decimal signs are tried in one pass.
    width->setText(QStringLiteral("181,8"));
    height->setText(QStringLiteral("248.75"));
    apply->click();
    return true;
  }});
  QTest::mouseClick(find<QPushButton>("Kalibrieren"), Qt::LeftButton);
  QVERIFY(answers.allAnswered());
  QVERIFY(sawDialog);
  // The expected factors are 180 / 181.8 = 0.99009901 and 250 / 248.75 = 1.00502513: wanted length
  // over measured length, with eight decimals. A print that came out too wide gives a factor below
  // 1.
  QCOMPARE(find<QLineEdit>("BrKorrekturT")->text(), QStringLiteral("0.99009901"));
  QCOMPARE(find<QLineEdit>("HoKorrekturT")->text(), QStringLiteral("1.00502513"));
  QVERIFY(!rig_->window->commandRunning());
  qunsetenv("XDG_CONFIG_HOME");
}

void MainWindowTest::cornerPicturesShowTheirCorner() {
  struct Case {
    const char* name;
    CornerPicture corner;
    QSize size;
    QPoint blackCorner;  // the corner both bars meet in
    QPoint whiteCorner;  // the corner opposite
  };
  // The rows go round the square, so both horizontal and both vertical directions of the bars
  // occur. Pictures are 21 x 20 or 20 x 21, which makes an exchange of width and height show up.
  const Case cases[] = {
      {"Image1", CornerPicture::BottomRight, {21, 20}, {20, 19}, {0, 0}},
      {"Image2", CornerPicture::BottomLeft, {20, 21}, {0, 20}, {19, 0}},
      {"Image4", CornerPicture::TopRight, {20, 21}, {19, 0}, {0, 20}},
      {"Image3", CornerPicture::TopLeft, {21, 20}, {0, 0}, {20, 19}},
  };
  for (const Case& c : cases) {
    const QImage image = DrawCornerPicture(c.corner);
    QCOMPARE(image.size(), c.size);
    QCOMPARE(find<QLabel>(c.name)->pixmap().size(), c.size);
    // qRgb gives a fully opaque colour, so these comparisons also fail for a pixel with
    // transparency.
    QCOMPARE(image.pixel(c.blackCorner), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(c.whiteCorner), qRgb(255, 255, 255));
    // The bars run the whole length of both sides, 4 pixels thick, with a grey edge after.
    const int dx = c.blackCorner.x() == 0 ? 1 : -1;
    // The two signs point from the black corner into the picture, so the same steps work for all
    // four corners.
    const int dy = c.blackCorner.y() == 0 ? 1 : -1;
    // The bars are probed at the ends away from their common corner, which shows that they run the
    // full length. For Image1 the black corner is (20,19), so the row's far end is (0,19): y 19 to
    // 16 have to be black, 15 grey and 14 white. The column's far end is (20,0), with x 20 to 17
    // black and 16 grey.
    const QPoint alongFarEndOfRow(c.whiteCorner.x(), c.blackCorner.y());
    const QPoint alongFarEndOfColumn(c.blackCorner.x(), c.whiteCorner.y());
    for (int k = 0; k < 4; ++k) {
      QCOMPARE(image.pixel(alongFarEndOfRow + QPoint(0, k * dy)), qRgb(0, 0, 0));
      QCOMPARE(image.pixel(alongFarEndOfColumn + QPoint(k * dx, 0)), qRgb(0, 0, 0));
    }
    QCOMPARE(image.pixel(alongFarEndOfRow + QPoint(0, 4 * dy)), qRgb(128, 128, 128));
    QCOMPARE(image.pixel(alongFarEndOfColumn + QPoint(4 * dx, 0)), qRgb(128, 128, 128));
    QCOMPARE(image.pixel(alongFarEndOfRow + QPoint(0, 5 * dy)), qRgb(255, 255, 255));
  }
}

// The unit list holds MM at index 0 and INCH at index 1. An editable QComboBox by itself keeps its
// index while text is typed, so the -1 expected here depends on the window's own handling.
void MainWindowTest::typedComboTextSelectsNoItem() {
  auto* unit = find<QComboBox>("MM_INCH");
  QCOMPARE(unit->currentIndex(), 1);
  typeInto(unit->lineEdit(), QStringLiteral("Zoll"));
  QCOMPARE(unit->currentText(), QStringLiteral("Zoll"));
  QCOMPARE(unit->currentIndex(), -1);
  QCOMPARE(rig_->window->model().itemIndex(Control::MM_INCH), -1);
  QCOMPARE(rig_->window->model().text(Control::MM_INCH), std::string("Zoll"));
  // The typed text must not have become a third entry of the list.
  QCOMPARE(unit->count(), 2);

  // Typing an item's text selects that item; choosing from the list does too.
  typeInto(unit->lineEdit(), QStringLiteral("MM"));
  QCOMPARE(rig_->window->model().itemIndex(Control::MM_INCH), 0);
  auto* mode = find<QComboBox>("PixelSetMode");
  // Setting the index from code stands in for the user's choice. It raises the index change signal
  // but not the one for a user's activation, so the binding has to work with the former.
  mode->setCurrentIndex(2);
  QCOMPARE(rig_->window->model().itemIndex(Control::PixelSetMode), 2);
  QCOMPARE(rig_->window->model().text(Control::PixelSetMode), std::string("H-V"));

  // The model choosing an index outside the list leaves the box without an item.
  rig_->window->model().setItemIndex(Control::AllePixelGlaetten, -1);
  // The text has to go as well, or the box would still show the item that was chosen before.
  QCOMPARE(find<QComboBox>("AllePixelGlaetten")->currentIndex(), -1);
  QCOMPARE(find<QComboBox>("AllePixelGlaetten")->currentText(), QString());
}

void MainWindowTest::pixelStaysTicked() {
  auto* pixel = find<QCheckBox>("Pixel");
  // The box starts ticked, so an ordinary check box would already fail after the first click. The
  // repeats show that the state does not alternate either, in the widget or in the model.
  for (int i = 0; i < 3; ++i) {
    QTest::mouseClick(pixel, Qt::LeftButton, {}, pixel->rect().center());
    QVERIFY(pixel->isChecked());
    QVERIFY(rig_->window->model().checked(Control::Pixel));
  }
  // The keyboard reaches the box by another way than the mouse and must not untick it.
  QTest::keyClick(pixel, Qt::Key_Space);
  QVERIFY(pixel->isChecked());

  // The counterpart: a neighbouring box has to toggle normally, so the rule for Pixel must not
  // spread to the others.
  auto* left = find<QCheckBox>("X_Minus");
  QTest::mouseClick(left, Qt::LeftButton, {}, left->rect().center());
  QVERIFY(left->isChecked());
  QVERIFY(rig_->window->model().checked(Control::X_Minus));
  QTest::mouseClick(left, Qt::LeftButton, {}, left->rect().center());
  QVERIFY(!left->isChecked());
  QVERIFY(!rig_->window->model().checked(Control::X_Minus));
}

void MainWindowTest::editsReachTheModelAndBack() {
  // First the way from widget to model. The texts cross between Qt's UTF-16 and the model's UTF-8,
  // so ä has to arrive as the two bytes C3 A4. After typing, the caret stands at the end, so the
  // inserted letter is appended.
  auto* breite = find<QLineEdit>("Breite");
  typeInto(breite, QStringLiteral("2,5"));
  breite->insert(QStringLiteral("ä"));  // the key simulation knows no umlauts
  QCOMPARE(rig_->window->model().text(Control::Breite), std::string("2,5\xC3\xA4"));

  // Now the other way: a change made in the model has to appear in the widget without any event
  // from the user.
  rig_->window->model().setText(Control::Hoehe, "7\xC3\xB6");
  QCOMPARE(find<QLineEdit>("Hoehe")->text(), QStringLiteral("7ö"));
  rig_->window->model().setChecked(Control::Invers, true);
  QVERIFY(find<QCheckBox>("Invers")->isChecked());
  // The swap changes two bound texts in one go. If a widget answered its update with an old text,
  // one of the two values would be lost here.
  SwapSizeTexts(rig_->window->model());
  QCOMPARE(breite->text(), QStringLiteral("7ö"));
  QCOMPARE(find<QLineEdit>("Hoehe")->text(), QStringLiteral("2,5ä"));

  const std::string message = "Konfiguration wurde  abgespeichert in /tmp/\xC3\xBC.TXT and a long tail";
  rig_->window->session().showStatus(Control::Meldung2, message);
  auto* status = find<QLabel>("Meldung2");
  QCOMPARE(status->text(), QString::fromUtf8(message.c_str()));
  // The label has to have grown to the new text, or the end of a long path would be cut off.
  QVERIFY(status->width() >= status->sizeHint().width());
}

void MainWindowTest::saveRightAfterStartWritesTheWholeTable() {
  const std::string file = path("start.TXT").toStdString();
  // Each scripted answer serves one dialog and has to be queued before the click. A dialog that
  // finds no answer counts as closed without a file.
  rig_->dialogs.saveAnswers.push_back(file);
  QTest::mouseClick(find<QPushButton>("SaveParameter"), Qt::LeftButton);
  QCOMPARE(rig_->dialogs.saveSetups.size(), std::size_t(1));
  QCOMPARE(rig_->dialogs.saveSetups[0].fileName, std::string("*.TXT"));
  QCOMPARE(rig_->dialogs.saveSetups[0].defaultExtension, std::string("TXT"));
  QCOMPARE(rig_->dialogs.saveSetups[0].title, std::string("Konfiguration in Datei abspeichern"));
  // The exact byte count covers the complete table at once, so a setting added or dropped, or a
  // start value of another length, changes it. Such a change has to be made here too.
  QCOMPARE(ReadFile(file).size(), std::size_t(1364));
  QCOMPARE(find<QLabel>("Meldung2")->text(),
           QStringLiteral("Konfiguration wurde  abgespeichert in ") + QString::fromStdString(file));
  // The file did not exist before, so saving it must not have raised a question.
  QVERIFY(rig_->question.asked.empty());
}

void MainWindowTest::loadBringsSavedSettingsBack() {
  // Saves the start state, changes one control each of three kinds, then loads the file. Values
  // that come back can only come from the file.
  const std::string file = path("saved.TXT").toStdString();
  rig_->dialogs.saveAnswers.push_back(file);
  QTest::mouseClick(find<QPushButton>("SaveParameter"), Qt::LeftButton);

  typeInto(find<QLineEdit>("Breite"), QStringLiteral("9.9"));
  // Dreh90Grad starts ticked, so this click unticks it and the load has to tick it again.
  find<QCheckBox>("Dreh90Grad")->click();
  find<QComboBox>("MM_INCH")->setCurrentIndex(0);
  rig_->dialogs.openAnswers.push_back(file);
  QTest::mouseClick(find<QPushButton>("LoadParameter"), Qt::LeftButton);

  QCOMPARE(find<QLabel>("Meldung2")->text(),
           QStringLiteral("Konfiguration ") + QString::fromStdString(file) + QStringLiteral("wurde  geladen "));
  QCOMPARE(find<QLineEdit>("Breite")->text(), QStringLiteral("3.05"));
  QVERIFY(find<QCheckBox>("Dreh90Grad")->isChecked());
  QCOMPARE(find<QComboBox>("MM_INCH")->currentIndex(), 1);
  QCOMPARE(find<QComboBox>("MM_INCH")->currentText(), QStringLiteral("INCH"));
  // The model is checked besides the field, since the commands take their values from there.
  QCOMPARE(rig_->window->model().text(Control::Breite), std::string("3.05"));
}

void MainWindowTest::integerErrorShowsErrorBoxAndKeepsSettings() {
  typeInto(find<QLineEdit>("LoopAnzahlE"), QStringLiteral("abc"));
  QString text;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The content is copied while the box is open, because it is gone after the click has been dealt
  // with. Accepting the box is needed too: an open modal box would hold up the test.
  ModalAnswers answers({[&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return false;
    text = box->text();
    title = box->windowTitle();
    icon = box->icon();
    box->accept();
    return true;
  }});
  QTest::mouseClick(find<QPushButton>("BMPDrucken"), Qt::LeftButton);
  // The command runs in the background; its error comes back once it has ended.
  QTRY_VERIFY(answers.allAnswered());
  QCOMPARE(text, QStringLiteral("'abc' ist kein gültiger Integerwert."));
  QCOMPARE(icon, QMessageBox::Critical);
  QCOMPARE(title, QGuiApplication::applicationDisplayName());
  QVERIFY(rig_->window->isVisible());
  QVERIFY(!rig_->window->commandRunning());
  // No open dialog was asked for, so the bad number is found before the user has to choose a file.
  QVERIFY(rig_->dialogs.openSetups.empty());
  QCOMPARE(find<QLineEdit>("LoopAnzahlE")->text(), QStringLiteral("abc"));
  QCOMPARE(find<QLineEdit>("Breite")->text(), QStringLiteral("3.05"));
  QCOMPARE(find<QLineEdit>("Hoehe")->text(), QStringLiteral("3.16"));
  QCOMPARE(find<QLabel>("Meldung1")->text(), QString());
}

void MainWindowTest::printButtonConvertsASmallBitmap() {
  const std::string source = path("source.bmp").toStdString();
  // Ones are the ink. The picture is 16 x 8 dots, the same 2 to 1 shape as the 0.2 x 0.1 inches
  // typed below, which make 60 x 30 dots at 300 dpi.
  WriteFile(source, OneBitBmp({
                        "0000000000000000",
                        "0111111111111110",
                        "0111111111111110",
                        "0110000000000110",
                        "0110000000000110",
                        "0111111111111110",
                        "0111111111111110",
                        "0000000000000000",
                    }));
  const std::string result = path("result.bmp").toStdString();
  typeInto(find<QLineEdit>("LoopAnzahlE"), QStringLiteral("1"));
  typeInto(find<QLineEdit>("Breite"), QStringLiteral("0.2"));
  typeInto(find<QLineEdit>("Hoehe"), QStringLiteral("0.1"));
  typeInto(find<QLineEdit>("DotProInch"), QStringLiteral("300"));
  rig_->dialogs.openAnswers.push_back(source);
  rig_->dialogs.saveAnswers.push_back(result);

  QTest::mouseClick(find<QPushButton>("BMPDrucken"), Qt::LeftButton);
  // Checked directly after the click: the command has to be under way already when the click
  // handler returns, while the conversion itself runs on in the background.
  QVERIFY(rig_->window->commandRunning());
  QTRY_VERIFY(!rig_->window->commandRunning());

  QCOMPARE(rig_->dialogs.openSetups.size(), std::size_t(1));
  QCOMPARE(rig_->dialogs.openSetups[0].fileName, std::string("*.bmp"));
  QCOMPARE(rig_->dialogs.openSetups[0].title, std::string("Datei öffnen"));
  QVERIFY(rig_->dialogs.openSetups[0].nameFilters.front().find("*.PNG") != std::string::npos);
  QCOMPARE(rig_->dialogs.saveSetups.size(), std::size_t(1));
  QCOMPARE(rig_->dialogs.saveSetups[0].title, std::string("Ergebnis als Datei abspeichern"));
  // The labels give the size of the source with its blank border, not that of the result.
  QCOMPARE(find<QLabel>("X_Dot")->text(), QStringLiteral("X_Dot= 16"));
  QCOMPARE(find<QLabel>("Y_Dot")->text(), QStringLiteral("Y_Dot= 8"));
  QCOMPARE(find<QLabel>("Meldung1")->text(),
           QStringLiteral("BMP Bild wurde gespeichert im File ") + QString::fromStdString(result));
  const std::vector<uint8_t> bytes = ReadFile(result);
  // A one-bit BMP has 14 bytes of file header, 40 of info header and 8 for two colours, 62 in all.
  // Anything beyond that is picture data.
  QVERIFY(bytes.size() > 62);
  QCOMPARE(bytes[0], uint8_t('B'));
  QCOMPARE(bytes[1], uint8_t('M'));
  // One saved quarter turn leaves the window describing the turned picture.
  QCOMPARE(find<QLineEdit>("Breite")->text(), QStringLiteral("0.1"));
  QCOMPARE(find<QLineEdit>("Hoehe")->text(), QStringLiteral("0.2"));
  QCOMPARE(rig_->window->session().lastOutputFile, result);
}

void MainWindowTest::secondClickDuringACommandStartsNothing() {
  bool sawBusyCursor = false;
  bool sawRunning = false;
  int opened = 0;
  // The scripted dialog calls this while it counts as open, which is the middle of the running
  // command and thus the moment to try further clicks.
  rig_->dialogs.whileOpen = [&] {
    // Without this return, a nested command would open a dialog that clicks again, and so on
    // without end. The count lets the test fail at the comparison of the dialogs instead.
    if (++opened > 1) return;  // a nested command would get here
    sawRunning = rig_->window->commandRunning();
    const QCursor* cursor = QGuiApplication::overrideCursor();
    sawBusyCursor = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    // Clicks that the pump lets through while the dialog is about to open.
    find<QPushButton>("SaveParameter")->click();
    find<QPushButton>("LoadParameter")->click();
    find<QPushButton>("BMPDrucken")->click();
  };
  QTest::mouseClick(find<QPushButton>("SaveParameter"), Qt::LeftButton);
  QVERIFY(sawRunning);
  QVERIFY(sawBusyCursor);
  // Only the first click opened a dialog. The test does not care whether the buttons were disabled
  // or their clicks ignored.
  QCOMPARE(rig_->dialogs.saveSetups.size(), std::size_t(1));
  QVERIFY(rig_->dialogs.openSetups.empty());
  // No answer was queued, so the outer command has to end as cancelled, untouched by the clicks
  // inside it.
  QCOMPARE(find<QLabel>("Meldung2")->text(), QStringLiteral("Konfiguration wurde nicht abgespeichert"));
  QVERIFY(!rig_->window->commandRunning());
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

  // Once the command is over, the buttons work again.
  rig_->dialogs.whileOpen = nullptr;
  // The hook has to be gone by now, or it would click the buttons again from inside this dialog.
  QTest::mouseClick(find<QPushButton>("LoadParameter"), Qt::LeftButton);
  QCOMPARE(rig_->dialogs.openSetups.size(), std::size_t(1));
  QCOMPARE(find<QLabel>("Meldung2")->text(), QStringLiteral("Keine Konfig Datei wurde eingelesen"));
}

void MainWindowTest::laterControlsSitInFreeSpace() {
  // The threshold field and the size button came after the first design: they overlap no
  // control that was there before, and none of those moved (placesEveryControlAsDesigned).
  const QStringList later = {QStringLiteral("SchwelleT"), QStringLiteral("Schwelle"),
                             QStringLiteral("GroesseAusDatei"), QStringLiteral("KonturdateiT"),
                             QStringLiteral("Konturdatei"), QStringLiteral("KonturdateiWaehlen")};
  for (const QString& name : later) {
    // Takes the geometry the widgets really have, since labels and check boxes may have grown
    // beyond their designed size.
    const QRect mine = find<QWidget>(name.toLatin1().constData())->geometry();
    for (const Placement& place : kPlacements) {
      const QString other = QString::fromUtf8(place.name.data(), qsizetype(place.name.size()));
      // Skips the whole group of later controls, the current one included, which would always
      // overlap itself.
      if (later.contains(other)) continue;
      const QRect theirs = find<QWidget>(other.toLatin1().constData())->geometry();
      QVERIFY2(!mine.intersects(theirs), qPrintable(name + " overlaps " + other));
    }
    // These are compared by their designed rectangles, not by a widget found in the window.
    for (const ExtraPlacement& extra : kExtraPlacements) {
      const QRect theirs(extra.left, extra.top, extra.width, extra.height);
      QVERIFY2(!mine.intersects(theirs),
               qPrintable(name + " overlaps " + QString::fromUtf8(extra.name.data(), qsizetype(extra.name.size()))));
    }
    // No later control may reach over the edge of the window's inner area, where it would be cut
    // off.
    QVERIFY(QRect(0, 0, kWindowWidth, kWindowHeight).contains(mine));
  }
  QCOMPARE(find<QPushButton>("GroesseAusDatei")->text(), QStringLiteral("Größe aus Datei"));
  QCOMPARE(find<QLabel>("SchwelleT")->text(), QStringLiteral("Schwelle"));
}

void MainWindowTest::sizeButtonSetsTheSizeFromTheFile() {
  const std::string source = path("source.bmp").toStdString();
  std::vector<uint8_t> bmp = OneBitBmp({
      "0000000000000000",
      "0111111111111110",
      "0110000000000110",
      "0111111111111110",
      "0000000000000000",
  });
  // Offsets 38 and 42 hold the horizontal and vertical resolution, low byte first. 600 dots per
  // inch are 600 / 0.0254, about 23622 per metre, or 0x5C46: 0x46 goes to the first byte and 0x5C
  // to the second.
  for (const std::size_t at : {38u, 42u}) {  // 600 dpi as 23622 pixels per metre
    bmp[at] = 23622 & 0xFF;
    bmp[at + 1] = 23622 >> 8;
  }
  WriteFile(source, bmp);
  rig_->dialogs.openAnswers.push_back(source);
  QTest::mouseClick(find<QPushButton>("GroesseAusDatei"), Qt::LeftButton);
  QCOMPARE(rig_->dialogs.openSetups.size(), std::size_t(1));
  // Trimmed to the ink: 14 x 3 dots at 600 dpi, in inches as MM_INCH says.
  QCOMPARE(find<QLineEdit>("Breite")->text().toStdString(), SizeTextForDots(14, 600, false));
  // Three of the five rows contain ink, which gives 3 / 600 = 0.005 inches; the width follows in
  // the same way from 14 dots.
  QCOMPARE(find<QLineEdit>("Hoehe")->text().toStdString(), SizeTextForDots(3, 600, false));
  QVERIFY(find<QLabel>("Meldung1")->text().startsWith(
      QStringLiteral("Größe aus der Datei: 14 x 3 Punkte bei 600 dpi")));
}


void MainWindowTest::everySettingSaysItsNameAndItsLabelIsInTheWindow() {
  // The texts the window shows, captions of labels and check boxes alike.
  QStringList shown;
  for (const QLabel* label : rig_->window->findChildren<QLabel*>()) shown << label->text();
  // Check box captions may be padded with spaces, as that of SpitzenTrennen is, so they are
  // trimmed before the comparison.
  for (const QCheckBox* box : rig_->window->findChildren<QCheckBox*>()) shown << box->text().trimmed();
  for (const ControlInfo& info : ControlTable()) {
    // Controls that only display something, such as status lines, have no name to set and are
    // passed over.
    if (!IsSetting(info.id)) continue;
    const QString name = QString::fromUtf8(info.name.data(), qsizetype(info.name.size()));
    QWidget* widget = rig_->window->widget(info.id);
    QVERIFY2(widget != nullptr, qPrintable(name));
    // The tooltip has to spell out the setting as it is given on the command line, with the equals
    // sign right after the name, so a longer name that merely starts the same does not pass.
    QVERIFY2(widget->toolTip().contains(QStringLiteral("--set ") + name + QLatin1Char('=')),
             qPrintable(name + QStringLiteral(": ") + widget->toolTip()));
    // The label as the list names it; what follows a comma or stands in brackets says which
    // of two alike it is.
    const std::string_view label = WindowLabelOf(info.id);
    QString text = QString::fromUtf8(label.data(), qsizetype(label.size()));
    // Cuts at the first comma and then at the first opening bracket after a space. A label of the
    // form "A, b (c)" is thus looked up as "A".
    text = text.section(QLatin1Char(','), 0, 0).section(QStringLiteral(" ("), 0, 0).trimmed();
    QVERIFY2(!text.isEmpty(), qPrintable(name));
    const bool found = std::any_of(shown.begin(), shown.end(), [&](const QString& s) {
      return s == text || s.trimmed() == text;
    });
    // Two labels are let through without a matching caption, Einheit and Runden; any other has to
    // be readable in the window.
    QVERIFY2(found || text == QStringLiteral("Einheit") || text == QStringLiteral("Runden"),
             qPrintable(name + QStringLiteral(": ") + text));
  }
}

void MainWindowTest::aSettingsFileNamedAtTheStartLoadsAsDatenLoad() {
  const std::string file = path("drucker.ini").toStdString();
  typeInto(find<QLineEdit>("Breite"), QStringLiteral("4.555"));
  rig_->dialogs.saveAnswers.push_back(file);
  QTest::mouseClick(find<QPushButton>("SaveParameter"), Qt::LeftButton);
  // The field is changed after saving, so that 4.555 can only return by way of the file.
  typeInto(find<QLineEdit>("Breite"), QStringLiteral("1"));
  rig_->window->loadSettingsFile(file);
  QCOMPARE(find<QLineEdit>("Breite")->text(), QStringLiteral("4.555"));
  QCOMPARE(find<QLabel>("Meldung2")->text(),
           QStringLiteral("Konfiguration ") + QString::fromStdString(file) + QStringLiteral("wurde  geladen "));
  // A file that is not there says so where DatenLoad says it.
  rig_->window->loadSettingsFile(path("fehlt.ini").toStdString());
  // The label still held the success message from the load before, so this also shows that the
  // failure replaced it. The fields must stay as they were.
  QVERIFY(!find<QLabel>("Meldung2")->text().contains(QStringLiteral("geladen")));
  QCOMPARE(find<QLineEdit>("Breite")->text(), QStringLiteral("4.555"));
}

void MainWindowTest::outlineButtonFillsTheOutlineField() {
  // This file is never written: the button only takes over the chosen name and does not need to
  // open it.
  const std::string outline = path("board-Edge_Cuts.gbr").toStdString();
  rig_->dialogs.openAnswers.push_back(outline);
  QTest::mouseClick(find<QPushButton>("KonturdateiWaehlen"), Qt::LeftButton);
  QCOMPARE(rig_->dialogs.openSetups.size(), std::size_t(1));
  QCOMPARE(rig_->dialogs.openSetups[0].title, std::string("Konturdatei wählen"));
  QCOMPARE(find<QLineEdit>("Konturdatei")->text().toStdString(), outline);
  QCOMPARE(rig_->window->model().text(Control::Konturdatei), outline);
  QCOMPARE(find<QLabel>("KonturdateiT")->text(), QStringLiteral("Kontur"));
  // Closed without a file, the field keeps what it had.
  QTest::mouseClick(find<QPushButton>("KonturdateiWaehlen"), Qt::LeftButton);
  // No second answer was queued, so this dialog was cancelled, and an empty name must not replace
  // the old one.
  QCOMPARE(rig_->window->model().text(Control::Konturdatei), outline);
}

void MainWindowTest::aLayerChosenForBMPDruckenTakesTheSizeOfItsOutline() {
  // A pad of 1 mm on a board of 20 x 10 mm: the outline's box, 236 x 118 dots at 300 dpi,
  // is the size, not the pad's 12 x 12.
  const std::string layer = path("board-F_Cu.gbr").toStdString();
  const std::string outline = path("board-Edge_Cuts.gbr").toStdString();
  // Defines a round aperture of 1 mm and flashes it once at 5 mm, 5 mm, well inside the outline.
  WriteFile(layer, GerberBytes("%ADD10C,1*%\nD10*\nX5000000Y5000000D03*\n"));
  // A filled region with corners at 0 and at 20 and 10 mm. At 300 dpi this is 20 / 25.4 * 300 =
  // 236.2 and 10 / 25.4 * 300 = 118.1, which become 236 and 118 dots.
  WriteFile(outline, GerberBytes("G36*\nX0Y0D02*\nX20000000Y0D01*\nX20000000Y10000000D01*\n"
                                 "X0Y10000000D01*\nX0Y0D01*\nG37*\n"));
  const std::string result = path("result.bmp").toStdString();
  typeInto(find<QLineEdit>("LoopAnzahlE"), QStringLiteral("1"));
  // The typed size is deliberately another one; it has to be replaced by that of the outline.
  typeInto(find<QLineEdit>("Breite"), QStringLiteral("0.2"));
  typeInto(find<QLineEdit>("Hoehe"), QStringLiteral("0.1"));
  typeInto(find<QLineEdit>("DotProInch"), QStringLiteral("300"));
  typeInto(find<QLineEdit>("Konturdatei"), QString::fromStdString(outline));
  // With the quarter turn on, width and height would be exchanged after saving, as
  // printButtonConvertsASmallBitmap shows.
  find<QCheckBox>("Dreh90Grad")->setChecked(false);
  rig_->dialogs.openAnswers.push_back(layer);
  rig_->dialogs.saveAnswers.push_back(result);

  QTest::mouseClick(find<QPushButton>("BMPDrucken"), Qt::LeftButton);
  QTRY_VERIFY(!rig_->window->commandRunning());
  QCOMPARE(find<QLabel>("Meldung1")->text(),
           QStringLiteral("BMP Bild wurde gespeichert im File ") + QString::fromStdString(result));
  // In inches, as MM_INCH shows, and the result drawn at that size.
  QCOMPARE(find<QLineEdit>("Breite")->text().toStdString(), SizeTextForDots(236, 300, false));
  QCOMPARE(find<QLineEdit>("Hoehe")->text().toStdString(), SizeTextForDots(118, 300, false));
  const std::vector<uint8_t> bytes = ReadFile(result);
  // This also makes sure that bytes 22 and 23 exist before they are read. They are the low half of
  // the height, low byte first, which is enough for 118.
  QVERIFY(bytes.size() > 62);
  // The saved rows are whole words wide; the height is the outline's.
  QCOMPARE(int32_t(bytes[22] | bytes[23] << 8), 118);
}

void MainWindowTest::aPlotAtTheStartTakesItsArtworksSizeAndABitmapNone() {
  // A rectangle of 0.6 x 0.3 inches on a page of 2 x 2, on whole dots at 300 dpi: trimmed,
  // 180 x 90 dots.
  const std::string plot = path("board.svg").toStdString();
  // The view box puts 200 units on 2 inches, so 100 units are an inch. The rectangle of 60 x 30
  // units is 0.6 x 0.3 inches and starts at 0.5 inches, which is dot 150 at 300 dpi.
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2in\" height=\"2in\" viewBox=\"0 0 200 200\">"
      "<rect x=\"50\" y=\"50\" width=\"60\" height=\"30\" fill=\"black\"/></svg>\n";
  WriteFile(plot, std::vector<uint8_t>(svg.begin(), svg.end()));
  const std::string bitmap = path("board.bmp").toStdString();
  WriteFile(bitmap, OneBitBmp({"0000", "0110", "0000"}));
  // The resolution has to be in its field before the source is set, since the artwork is measured
  // in dots at that resolution.
  typeInto(find<QLineEdit>("DotProInch"), QStringLiteral("300"));
  typeInto(find<QLineEdit>("Breite"), QStringLiteral("0.2"));
  // The bitmap comes first, while the typed 0.2 is still in the field; after the plot there would
  // be no telling whether it had been left alone.
  rig_->window->setStartSource(bitmap);
  QCOMPARE(find<QLineEdit>("Breite")->text(), QStringLiteral("0.2"));
  rig_->window->setStartSource(plot);
  QCOMPARE(find<QLineEdit>("Breite")->text(), QStringLiteral("0.6"));
  // The 90 dots of the trimmed height at 300 dpi are 0.3 inches. With the page's blank margin
  // counted in, the field would show 2.
  QCOMPARE(find<QLineEdit>("Hoehe")->text(), QStringLiteral("0.3"));
}

// Supplies main with a QApplication, which widgets need, and runs the slots of the class. The
// class is declared in a source file, so its generated meta-object code has to be included after
// it.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
