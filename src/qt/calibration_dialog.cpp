/*
 * Runs the dialog that turns the measured frame of a printed page into two correction factors and
 * writes them to the window's model. Factors come either from what was remembered for the selected
 * printer or from the two typed lengths; both ways end in one pending offer, and only that offer
 * can be applied. Changing the printer or a length first withdraws the pending offer, except that
 * a printer change leaves it alone while a length is typed. Printing and saving the page are
 * callbacks from the setup, and their outcome feeds the status text and the printer selection.
 */
#include "qt/calibration_dialog.h"

#include <cstdlib>
#include <exception>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "form/job_settings.h"

namespace pcb::qt {
namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.c_str()); }

}  // namespace

// An unset variable arrives as a null pointer, handed on as it is, so PrinterFactorsPath has to
// accept null for either argument.
std::string CalibrationDialog::UserFactorsPath() {
  return PrinterFactorsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

CalibrationDialog::CalibrationDialog(WindowModel& model, CalibrationDialogSetup setup,
                                     QWidget* parent)
    : QDialog(parent), model_(model), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("KalibrierenDialog"));
  setWindowTitle(QStringLiteral("Kalibrieren"));

  printers_ = new QComboBox(this);
  printers_->setObjectName(QStringLiteral("Drucker"));
  printers_->addItems(setup_.printers);
  // indexOf gives -1 for a default that is not in the list, and the first printer is taken
  // instead: with printers A and B, default B selects 1 and default X selects 0. With an empty
  // list nothing is selected and printer() is empty.
  const int chosen = setup_.printers.indexOf(setup_.defaultPrinter);
  printers_->setCurrentIndex(chosen >= 0 ? chosen : 0);

  auto* print = new QPushButton(QStringLiteral("Seite drucken…"), this);
  print->setObjectName(QStringLiteral("SeiteDrucken"));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a length field
  // would then press the first of them. With this turned off on the other three, Enter belongs to
  // apply_, and does nothing while that is disabled.
  print->setAutoDefault(false);
  // A callback left out of the setup disables its button; printPage() and savePdf() call theirs
  // without checking.
  print->setEnabled(static_cast<bool>(setup_.printPage));
  auto* pdf = new QPushButton(QStringLiteral("Als PDF speichern…"), this);
  pdf->setObjectName(QStringLiteral("AlsPdfSpeichern"));
  pdf->setAutoDefault(false);
  pdf->setEnabled(static_cast<bool>(setup_.savePdf));

  pageStatus_ = new QLabel(this);
  pageStatus_->setObjectName(QStringLiteral("Seitenstatus"));
  // Printer names and paths end up in this label; as plain text, characters such as < are shown
  // and not read as markup.
  pageStatus_->setTextFormat(Qt::PlainText);
  pageStatus_->setWordWrap(true);
  if (setup_.printers.isEmpty()) {
    pageStatus_->setText(QStringLiteral(
        "Kein Drucker eingerichtet: einen Drucker im System einrichten (Druckereinstellungen "
        "des Desktops oder CUPS unter http://localhost:631) und den Dialog neu öffnen, oder "
        "die Seite als PDF speichern und in exakter Größe drucken (ohne „An Seite anpassen“)."));
  }

  width_ = new QLineEdit(this);
  width_->setObjectName(QStringLiteral("GemesseneBreite"));
  height_ = new QLineEdit(this);
  height_->setObjectName(QStringLiteral("GemesseneHoehe"));

  result_ = new QLabel(this);
  result_->setObjectName(QStringLiteral("Ergebnis"));
  result_->setTextFormat(Qt::PlainText);
  result_->setWordWrap(true);
  result_->setMinimumWidth(420);

  apply_ = new QPushButton(QStringLiteral("Übernehmen"), this);
  apply_->setObjectName(QStringLiteral("Uebernehmen"));
  apply_->setEnabled(false);
  auto* close = new QPushButton(QStringLiteral("Schließen"), this);
  close->setObjectName(QStringLiteral("Schliessen"));
  close->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Drucker:"), printers_);
  auto* pageButtons = new QHBoxLayout;
  pageButtons->addWidget(print);
  pageButtons->addWidget(pdf);
  pageButtons->addStretch();
  form->addRow(QString(), pageButtons);
  form->addRow(QString(), pageStatus_);
  form->addRow(QStringLiteral("Rahmen außen gemessen, Breite (mm):"), width_);
  form->addRow(QStringLiteral("Rahmen außen gemessen, Höhe (mm):"), height_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(apply_);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      QStringLiteral("Die Seite drucken, den Rahmen außen messen (entlang der Breite und der "
                     "Höhe der Seite) und die Maße eingeben."),
      this));
  layout->addLayout(form);
  layout->addWidget(result_);
  layout->addLayout(buttons);

  connect(printers_, &QComboBox::currentIndexChanged, this, &CalibrationDialog::printerChosen);
  connect(width_, &QLineEdit::textChanged, this, &CalibrationDialog::measurementChanged);
  connect(height_, &QLineEdit::textChanged, this, &CalibrationDialog::measurementChanged);
  connect(print, &QPushButton::clicked, this, &CalibrationDialog::printPage);
  connect(pdf, &QPushButton::clicked, this, &CalibrationDialog::savePdf);
  connect(apply_, &QPushButton::clicked, this, &CalibrationDialog::apply);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // The selection was made before the signals were connected, so the first lookup of remembered
  // factors is started by hand. It touches result_ and apply_, which must exist by now.
  printerChosen();
}

std::string CalibrationDialog::printer() const { return printers_->currentText().toStdString(); }

// Sets the offer, its origin, the text and the button together, so that the button is enabled only
// while offered_ holds a value. The origin decides in apply() whether the factors are stored for
// the printer.
void CalibrationDialog::offer(const std::string& br, const std::string& ho, const QString& text,
                              bool measured) {
  offered_ = PrinterFactors{br, ho};
  offeredFromMeasurement_ = measured;
  result_->setText(text + QLatin1Char('\n') + FactorFieldsText(model_.checked(Control::Dreh90Grad)));
  apply_->setEnabled(true);
}

void CalibrationDialog::printerChosen() {
  // Measured lengths belong to the page just printed; they win over what was remembered.
  if (!width_->text().isEmpty() || !height_->text().isEmpty()) return;
  offered_.reset();
  apply_->setEnabled(false);
  result_->clear();
  const std::optional<PrinterFactors> remembered =
      LoadPrinterFactors(setup_.factorsPath, printer());
  if (!remembered) return;
  offer(remembered->brKorrektur, remembered->hoKorrektur,
        QStringLiteral("Für diesen Drucker gespeichert: BrKorrekturT %1, HoKorrekturT %2")
            .arg(FromUtf8(remembered->brKorrektur), FromUtf8(remembered->hoKorrektur)),
        false);
}

// Runs on every change of either field, so on each keystroke. With 180 as the width and the height
// still empty it only asks for both; the first digit 2 of the height already computes with 180 and
// 2.
void CalibrationDialog::measurementChanged() {
  if (width_->text().isEmpty() && height_->text().isEmpty()) {
    // Both fields are empty here, so printerChosen() passes its own check and brings the
    // remembered factors back.
    printerChosen();
    return;
  }
  // Withdrawn before anything below can fail or return; otherwise the button would still apply the
  // factors of the previous input beside a new error text.
  offered_.reset();
  apply_->setEnabled(false);
  if (width_->text().isEmpty() || height_->text().isEmpty()) {
    result_->setText(QStringLiteral("Beide Maße eingeben: Breite und Höhe."));
    return;
  }
  try {
    // Read anew for each computation, so the factors rest on the model's present settings.
    const JobSettings settings = ReadJobSettings(model_);
    const CalibratedFactors factors = ComputeCalibratedFactors(
        settings, width_->text().toStdString(), height_->text().toStdString());
    if (!factors.ok()) {
      result_->setText(FromUtf8(factors.error));
      return;
    }
    // Exceptions end in the result label, since Qt does not support throwing out of a slot through
    // its event loop.
    offer(factors.brText, factors.hoText, FromUtf8(FactorReport(settings, factors)), true);
  } catch (const std::exception& e) {
    result_->setText(FromUtf8(e.what()));
  }
}

QString PagePrintedText(const PagePrinted& printed) {
  switch (printed.print.outcome) {
    case CalibrationOutcome::Sent:
      // A path marks a page saved as PDF and is asked first, as both ways report Sent.
      if (!printed.pdfPath.empty()) {
        return QStringLiteral("Die Seite ist als PDF gespeichert: %1. In exakter Größe drucken "
                              "(ohne „An Seite anpassen“), dann den Rahmen außen messen.")
            .arg(FromUtf8(printed.pdfPath));
      }
      return QStringLiteral("Die Seite ging an den Drucker %1. Den Rahmen außen messen und die "
                            "Maße unten eingeben.")
          .arg(printed.print.printerName.empty() ? QStringLiteral("des Druckdialogs")
                                                 : FromUtf8(printed.print.printerName));
    case CalibrationOutcome::FrameOutOfRange:
      return QStringLiteral("Nicht gedruckt: der Rahmen hätte je Richtung nicht 1 bis 65535 "
                            "Punkte. DOT/INCH und die Felder „* Korr.“ prüfen.");
    case CalibrationOutcome::NoMemory:
      return QStringLiteral("Nicht gedruckt: zu wenig Speicher für die Seite bei diesem "
                            "DOT/INCH.");
    case CalibrationOutcome::NoPrinter:
      return QStringLiteral("Nicht gedruckt: der Standarddrucker lässt sich nicht öffnen. Einen "
                            "Drucker einrichten oder die Seite als PDF speichern.");
    case CalibrationOutcome::Cancelled:
      return QStringLiteral("Nicht gedruckt: im Druckdialog abgebrochen.");
    case CalibrationOutcome::DoesNotFit:
      return QStringLiteral("Nicht gedruckt: die Seite ist größer als der bedruckbare Bereich "
                            "des Papiers (A4 hochkant, kleinere Ränder?).");
  }
  // Reached only by a value outside the cases above. The switch has no default, so a compiler can
  // warn when a new outcome is not handled.
  return {};
}

// Explains the exchange under a quarter turn but does not perform it: offer() and apply() keep
// each factor with the field of its name.
QString FactorFieldsText(bool turned) {
  QString text = QStringLiteral("BrKorrekturT ist „* Korr.“ bei BildBreite, HoKorrekturT "
                                "„* Korr.“ bei BildHöhe.");
  if (turned) {
    text += QStringLiteral(" „Drehen 90 Grad“ ist angekreuzt: eine Platine wird gedreht "
                           "gedruckt, BildBreite entlang der Höhe der Seite. Darum gilt die "
                           "gemessene Breite der Seite für HoKorrekturT und die gemessene Höhe "
                           "für BrKorrekturT.");
  }
  return text;
}

void CalibrationDialog::printPage() {
  // No value means there is nothing to report, and the previous status text stays.
  if (const std::optional<PagePrinted> printed = setup_.printPage()) pagePrinted(*printed);
}

void CalibrationDialog::savePdf() {
  if (const std::optional<PagePrinted> printed = setup_.savePdf()) pagePrinted(*printed);
}

void CalibrationDialog::pagePrinted(const PagePrinted& printed) {
  pageStatus_->setText(PagePrintedText(printed));
  const std::string& printedOn = printed.print.printerName;
  if (printed.print.outcome != CalibrationOutcome::Sent || printedOn.empty()) return;
  // The page went to the queue chosen in the print dialog: its factors are the ones measured.
  const QString name = FromUtf8(printedOn);
  // setCurrentText on a list that is not editable selects only an existing entry, so an unknown
  // name is added first. If the selection changes, printerChosen() runs and offers that printer's
  // remembered factors, unless a length is typed.
  if (printers_->findText(name) < 0) printers_->addItem(name);
  printers_->setCurrentText(name);
}

void CalibrationDialog::apply() {
  if (!offered_) return;
  model_.setText(Control::BrKorrekturT, offered_->brKorrektur);
  model_.setText(Control::HoKorrekturT, offered_->hoKorrektur);
  // Remembered factors came from the file and are not written back. Measured ones are stored under
  // the printer selected now, which may have been changed since measuring.
  if (offeredFromMeasurement_ && !printer().empty()) {
    if (!RememberPrinterFactors(setup_.factorsPath, printer(), *offered_)) {
      result_->setText(QStringLiteral("Faktoren übernommen, aber nicht für den Drucker "
                                      "gespeichert: ") +
                       FromUtf8(setup_.factorsPath) +
                       QStringLiteral(" kann nicht geschrieben werden"));
      // The dialog stays open to show the message. The model already has the factors, and the
      // offer remains, so pressing the button again retries the write.
      return;
    }
  }
  accept();
}

}  // namespace pcb::qt
