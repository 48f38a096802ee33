// The calibration dialog with a scripted printer list: new factors from the measured frame,
// "Übernehmen", the factors remembered per printer, and what it says of the page.

#include <memory>
#include <optional>
#include <string>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "form/window_model.h"
#include "job/printer_factors.h"
#include "qt/calibration_dialog.h"
#include "qt_test_support.h"

using namespace pcb;
using namespace pcb::qt;
using namespace pcb::qt::testing;

// Drives the real calibration dialog by typing and clicking, then checks its labels, the window
// model and the stored factors file. The dialog gets its printer list and two callbacks from
// open(), so a test decides what a print or PDF command answers by setting printAnswer_ or
// pdfAnswer_ before the click. One object serves all the test functions, so init() restores the
// model, counters, answers and scratch folder before each, and cleanup() takes the dialog down. A
// test must assign dialog_ before it uses pageStatus(), find() or type(), which look inside it.
class CalibrationDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void applyPutsTheMeasuredFactorsIntoTheFields();
  void factorsFollowTheTurnOfThePage();
  void badMeasurementsCannotBeApplied();
  void rememberedFactorsAreOfferedForTheirPrinter();
  void printingChoosesThePrinterThePageWentTo();
  void thePageStatusSaysWhatHappened();
  void withoutAPrinterItSaysSoAndOffersAPdf();

 private:
  std::unique_ptr<CalibrationDialog> open(QString defaultPrinter,
                                          QStringList printers = {QStringLiteral("Laser"),
                                                                  QStringLiteral("Tinte")});
  QString pageStatus() const { return find<QLabel>("Seitenstatus")->text(); }
  template <typename W>
  W* find(const char* name) const {
    // Looks the widget up by object name and type, so renaming one in the dialog breaks the tests
    // at run time, not at compile time. qFatal ends the program, which is why callers use the
    // result without a null check.
    W* widget = dialog_->findChild<W*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no widget %s", name);
    return widget;
  }
  // Selecting the old text first makes the keys replace it; without that a second value typed into
  // the same field would be appended to the first. Key clicks go through the line edit's input
  // handling, as a user's typing does.
  void type(const char* field, const QString& text) {
    auto* edit = find<QLineEdit>(field);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Lies inside the scratch folder, so stored factors neither touch the user's own file nor reach
  // the next test. The subfolders are not made here; storing the factors has to create them.
  std::string factorsFile() const { return dir_->filePath("config/pcbprint/printers").toStdString(); }

  // The folder and the model are declared before dialog_, so they are destroyed after it.
  std::unique_ptr<QTemporaryDir> dir_;
  WindowModel model_;
  std::unique_ptr<CalibrationDialog> dialog_;
  int printed_ = 0;
  int savedPdf_ = 0;
  // Empty stands for a command that did not run or a file that was not chosen. Otherwise it holds
  // the outcome with the printer's name, then the path of a written PDF.
  std::optional<PagePrinted> printAnswer_;
  std::optional<PagePrinted> pdfAnswer_;
};

void CalibrationDialogTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  // The model is a plain member that lives on between test functions, so factors applied by one
  // test would otherwise be the starting factors of the next.
  PutStartValues(model_);
  printed_ = 0;
  savedPdf_ = 0;
  printAnswer_.reset();
  pdfAnswer_.reset();
}

// Qt Test calls this even after a failed check has left a test function early, so the tests need
// no tidying of their own. The dialog goes before the folder that its factors path points into.
void CalibrationDialogTest::cleanup() {
  dialog_.reset();
  dir_.reset();
}

std::unique_ptr<CalibrationDialog> CalibrationDialogTest::open(QString defaultPrinter,
                                                               QStringList printers) {
  CalibrationDialogSetup setup;
  setup.printers = std::move(printers);
  setup.defaultPrinter = std::move(defaultPrinter);
  setup.factorsPath = factorsFile();
  // The answer is read at the time of the click, not when the dialog is built, so a test can
  // change it between clicks on one open dialog.
  setup.printPage = [this] {
    ++printed_;
    return printAnswer_;
  };
  setup.savePdf = [this] {
    ++savedPdf_;
    return pdfAnswer_;
  };
  auto dialog = std::make_unique<CalibrationDialog>(model_, std::move(setup));
  // Shown without exec(), so the call returns and the test goes on to work the widgets itself.
  dialog->show();
  return dialog;
}

void CalibrationDialogTest::applyPutsTheMeasuredFactorsIntoTheFields() {
  // Unticked so that the measured width belongs to BrKorrekturT; the start values have the box
  // ticked, which swaps the two.
  model_.setChecked(Control::Dreh90Grad, false);
  dialog_ = open(QStringLiteral("Tinte"));
  QCOMPARE(find<QComboBox>("Drucker")->currentText(), QStringLiteral("Tinte"));
  QVERIFY(!find<QPushButton>("Uebernehmen")->isEnabled());
  // One value has a decimal comma and the other a point, as both must be read. The frame is
  // nominally 180 x 250 mm: 180 / 181.8 = 0.99009901 and 250 / 248.75 = 1.00502513.
  type("GemesseneBreite", QStringLiteral("181,8"));
  QVERIFY(!find<QPushButton>("Uebernehmen")->isEnabled());  // the height is still missing
  type("GemesseneHoehe", QStringLiteral("248.75"));
  QCOMPARE(find<QLabel>("Ergebnis")->text(),
           QStringLiteral("BrKorrekturT: 1.0 -> 0.99009901 (-0,99 %)\n"
                          "HoKorrekturT: 1.0 -> 1.00502513 (+0,50 %)\n"
                          "BrKorrekturT ist „* Korr.“ bei BildBreite, HoKorrekturT „* Korr.“ bei "
                          "BildHöhe."));
  QTest::mouseClick(find<QPushButton>("Uebernehmen"), Qt::LeftButton);
  QCOMPARE(model_.text(Control::BrKorrekturT), std::string("0.99009901"));
  QCOMPARE(model_.text(Control::HoKorrekturT), std::string("1.00502513"));
  QCOMPARE(dialog_->result(), int(QDialog::Accepted));
  // Remembered for the printer the dialog showed.
  QCOMPARE(LoadPrinterFactors(factorsFile(), "Tinte"),
           std::optional<PrinterFactors>(PrinterFactors{"0.99009901", "1.00502513"}));
  // The other printer must still have nothing stored, as factors are kept under the printer's
  // name.
  QVERIFY(!LoadPrinterFactors(factorsFile(), "Laser"));
}

void CalibrationDialogTest::factorsFollowTheTurnOfThePage() {
  // "Drehen 90 Grad" is ticked at start: the page's width was printed with HoKorrekturT.
  model_.setText(Control::BrKorrekturT, "1.01");
  // Starting factors other than 1.0 show that a measurement multiplies the factor in use, since
  // the page was printed with it, instead of replacing it.
  model_.setText(Control::HoKorrekturT, "0.99");
  dialog_ = open(QStringLiteral("Laser"));
  type("GemesseneBreite", QStringLiteral("179"));
  type("GemesseneHoehe", QStringLiteral("253.5"));
  // The result says why the measured width goes to the height's factor.
  const QString result = find<QLabel>("Ergebnis")->text();
  QVERIFY2(result.contains(QStringLiteral("„Drehen 90 Grad“ ist angekreuzt")), qPrintable(result));
  QVERIFY2(result.contains(QStringLiteral("gemessene Breite der Seite für HoKorrekturT")),
           qPrintable(result));
  QTest::mouseClick(find<QPushButton>("Uebernehmen"), Qt::LeftButton);
  QCOMPARE(model_.text(Control::BrKorrekturT), std::string("0.99605523"));  // 1.01 x 250 / 253.5
  QCOMPARE(model_.text(Control::HoKorrekturT), std::string("0.99553073"));  // 0.99 x 180 / 179
}

void CalibrationDialogTest::badMeasurementsCannotBeApplied() {
  dialog_ = open(QStringLiteral("Laser"));
  const struct {
    const char* width;
    const char* height;
    const char* message;
  } cases[] = {
      {"abc", "250", "Gemessene Breite ist keine Zahl: 'abc'"},
      {"180", "0", "Gemessene Höhe muss größer als 0 mm sein"},
      {"200", "250", "mehr als 5 %"},
  };
  // The cases share one dialog, so each types both fields anew. In the last, 180 / 200 = 0.9 is a
  // change of 10 %, beyond the 5 % limit.
  for (const auto& c : cases) {
    type("GemesseneBreite", QString::fromUtf8(c.width));
    type("GemesseneHoehe", QString::fromUtf8(c.height));
    QVERIFY2(find<QLabel>("Ergebnis")->text().contains(QString::fromUtf8(c.message)),
             qPrintable(find<QLabel>("Ergebnis")->text()));
    QVERIFY(!find<QPushButton>("Uebernehmen")->isEnabled());
  }
  // The button is disabled here, so the click must leave the model, the dialog and the factors
  // file as they were.
  QTest::mouseClick(find<QPushButton>("Uebernehmen"), Qt::LeftButton);
  QCOMPARE(model_.text(Control::BrKorrekturT), std::string("1.0"));
  QVERIFY(dialog_->isVisible());
  QVERIFY(!LoadPrinterFactors(factorsFile(), "Laser"));
}

void CalibrationDialogTest::rememberedFactorsAreOfferedForTheirPrinter() {
  // Stored before any dialog opens, and for Laser only, so Tinte has nothing to offer.
  QVERIFY(RememberPrinterFactors(factorsFile(), "Laser", {"1.0042", "0.9971"}));
  dialog_ = open(QStringLiteral("Tinte"));
  QVERIFY(!find<QPushButton>("Uebernehmen")->isEnabled());
  QCOMPARE(find<QLabel>("Ergebnis")->text(), QString());

  find<QComboBox>("Drucker")->setCurrentText(QStringLiteral("Laser"));
  QVERIFY(find<QLabel>("Ergebnis")->text().startsWith(QStringLiteral(
      "Für diesen Drucker gespeichert: BrKorrekturT 1.0042, HoKorrekturT 0.9971\n"
      "BrKorrekturT ist „* Korr.“ bei BildBreite")));
  QVERIFY(find<QPushButton>("Uebernehmen")->isEnabled());
  find<QComboBox>("Drucker")->setCurrentText(QStringLiteral("Tinte"));
  QVERIFY(!find<QPushButton>("Uebernehmen")->isEnabled());
  find<QComboBox>("Drucker")->setCurrentText(QStringLiteral("Laser"));
  // No measurement was typed, so the stored factors are applied as they stand, each to its own
  // field, although the 90 degree box is ticked.
  QTest::mouseClick(find<QPushButton>("Uebernehmen"), Qt::LeftButton);
  QCOMPARE(model_.text(Control::BrKorrekturT), std::string("1.0042"));
  QCOMPARE(model_.text(Control::HoKorrekturT), std::string("0.9971"));

  // A new dialog on that printer offers them at once.
  dialog_ = open(QStringLiteral("Laser"));
  QVERIFY(find<QPushButton>("Uebernehmen")->isEnabled());
}

void CalibrationDialogTest::printingChoosesThePrinterThePageWentTo() {
  dialog_ = open(QStringLiteral("Tinte"));
  printAnswer_ = PagePrinted{{CalibrationOutcome::Sent, "Laser"}, {}};
  QTest::mouseClick(find<QPushButton>("SeiteDrucken"), Qt::LeftButton);
  QCOMPARE(printed_, 1);
  QCOMPARE(find<QComboBox>("Drucker")->currentText(), QStringLiteral("Laser"));
  // A queue the list did not have is added; a page that was not sent changes nothing.
  printAnswer_ = PagePrinted{{CalibrationOutcome::Sent, "Neu"}, {}};
  // "Neu" is not among the two printers open() lists by default.
  QTest::mouseClick(find<QPushButton>("SeiteDrucken"), Qt::LeftButton);
  QCOMPARE(find<QComboBox>("Drucker")->currentText(), QStringLiteral("Neu"));
  printAnswer_ = PagePrinted{{CalibrationOutcome::Cancelled, {}}, {}};
  QTest::mouseClick(find<QPushButton>("SeiteDrucken"), Qt::LeftButton);
  printAnswer_.reset();
  QTest::mouseClick(find<QPushButton>("SeiteDrucken"), Qt::LeftButton);
  // All four clicks reached the callback, so the unchanged choice after the last two comes from
  // their answers and not from a dead button.
  QCOMPARE(printed_, 4);
  QCOMPARE(find<QComboBox>("Drucker")->currentText(), QStringLiteral("Neu"));
}

void CalibrationDialogTest::thePageStatusSaysWhatHappened() {
  dialog_ = open(QStringLiteral("Laser"));
  QCOMPARE(pageStatus(), QString());
  const struct {
    PagePrinted printed;
    const char* says;
  } cases[] = {
      {{{CalibrationOutcome::Sent, "Laser"}, {}}, "Die Seite ging an den Drucker Laser."},
      {{{CalibrationOutcome::Cancelled, {}}, {}}, "Nicht gedruckt: im Druckdialog abgebrochen."},
      {{{CalibrationOutcome::NoPrinter, {}}, {}}, "als PDF speichern"},
      {{{CalibrationOutcome::DoesNotFit, {}}, {}}, "größer als der bedruckbare Bereich"},
      {{{CalibrationOutcome::FrameOutOfRange, {}}, {}}, "nicht 1 bis 65535 Punkte"},
      {{{CalibrationOutcome::NoMemory, {}}, {}}, "zu wenig Speicher"},
  };
  // The cases run on one dialog, each replacing the status before it. The check after the loop
  // expects the text of the last row, so a new case has to go above it.
  for (const auto& c : cases) {
    printAnswer_ = c.printed;
    QTest::mouseClick(find<QPushButton>("SeiteDrucken"), Qt::LeftButton);
    QVERIFY2(pageStatus().contains(QString::fromUtf8(c.says)), qPrintable(pageStatus()));
  }
  // No command ran (the window was busy): what was said stays.
  printAnswer_.reset();
  QTest::mouseClick(find<QPushButton>("SeiteDrucken"), Qt::LeftButton);
  QVERIFY(pageStatus().contains(QStringLiteral("zu wenig Speicher")));
}

void CalibrationDialogTest::withoutAPrinterItSaysSoAndOffersAPdf() {
  // The explicit empty list overrides open()'s two default printers.
  dialog_ = open(QString(), {});
  QVERIFY2(pageStatus().startsWith(QStringLiteral("Kein Drucker eingerichtet: ")),
           qPrintable(pageStatus()));
  QVERIFY(pageStatus().contains(QStringLiteral("als PDF speichern")));
  auto* pdf = find<QPushButton>("AlsPdfSpeichern");
  QVERIFY(pdf->isEnabled());
  // No file chosen: nothing said; a file written: where it is.
  QTest::mouseClick(pdf, Qt::LeftButton);
  // pdfAnswer_ is still empty from init(), so the callback ran but reported no file, and the
  // opening message must stay.
  QCOMPARE(savedPdf_, 1);
  QVERIFY(pageStatus().startsWith(QStringLiteral("Kein Drucker eingerichtet: ")));
  // The printer name is empty because the page went to a file; the status is built from the path
  // instead.
  pdfAnswer_ = PagePrinted{{CalibrationOutcome::Sent, {}}, "/tmp/seite.pdf"};
  QTest::mouseClick(pdf, Qt::LeftButton);
  QVERIFY2(pageStatus().startsWith(
               QStringLiteral("Die Seite ist als PDF gespeichert: /tmp/seite.pdf.")),
           qPrintable(pageStatus()));
  // The measurement works as with a printer; the factors are not kept for any.
  type("GemesseneBreite", QStringLiteral("180"));
  type("GemesseneHoehe", QStringLiteral("250"));
  QTest::mouseClick(find<QPushButton>("Uebernehmen"), Qt::LeftButton);
  QCOMPARE(dialog_->result(), int(QDialog::Accepted));
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(CalibrationDialogTest)
#include "test_calibration_dialog.moc"
