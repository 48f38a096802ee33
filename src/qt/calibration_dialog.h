#pragma once
// The dialog behind "Kalibrieren…": print the calibration page, enter the frame as measured,
// see the new factors and put them into BrKorrekturT and HoKorrekturT. The factors are
// remembered per printer and offered again when that printer is chosen.

#include <functional>
#include <optional>
#include <string>

#include <QDialog>
#include <QStringList>

#include "job/calibration.h"
#include "job/printer_factors.h"
#include "form/window_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pcb::qt {

// What became of the page: how printing ended, and where a PDF went.
struct PagePrinted {
  CalibrationPrint print;
  std::string pdfPath;  // empty unless the page was saved as PDF
};

struct CalibrationDialogSetup {
  QStringList printers;   // the queues to choose from; none: no printer is set up
  QString defaultPrinter;  // chosen at the start when it is among them
  std::string factorsPath;  // the per-printer file; empty: nothing is remembered
  // Prints the page with the window's settings; nothing when no command could run.
  std::function<std::optional<PagePrinted>()> printPage;
  // Asks for a file and saves the page there as PDF; nothing when no file was chosen.
  std::function<std::optional<PagePrinted>()> savePdf;
};

// The dialog's sentence on what became of the page, and what to do next.
QString PagePrintedText(const PagePrinted& printed);

// Which window fields the factors are, and why they exchange when the picture is turned.
QString FactorFieldsText(bool turned);

class CalibrationDialog final : public QDialog {
  Q_OBJECT

 public:
  CalibrationDialog(WindowModel& model, CalibrationDialogSetup setup, QWidget* parent = nullptr);

  // The per-printer file as the XDG rules place it for this user.
  static std::string UserFactorsPath();

 private:
  void printerChosen();
  void measurementChanged();
  void printPage();
  void savePdf();
  void pagePrinted(const PagePrinted& printed);
  void apply();
  void offer(const std::string& br, const std::string& ho, const QString& text, bool measured);
  std::string printer() const;

  WindowModel& model_;
  CalibrationDialogSetup setup_;
  QComboBox* printers_ = nullptr;
  QLineEdit* width_ = nullptr;
  QLineEdit* height_ = nullptr;
  QLabel* result_ = nullptr;
  QLabel* pageStatus_ = nullptr;
  QPushButton* apply_ = nullptr;
  std::optional<PrinterFactors> offered_;
  bool offeredFromMeasurement_ = false;
};

}  // namespace pcb::qt
