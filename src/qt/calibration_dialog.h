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

struct CalibrationDialogSetup {
  QStringList printers;   // the queues to choose from
  QString defaultPrinter;  // chosen at the start when it is among them
  std::string factorsPath;  // the per-printer file; empty: nothing is remembered
  // Prints the page with the window's settings; the queue it went to, when it went.
  std::function<std::optional<std::string>()> printPage;
};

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
  void apply();
  void offer(const std::string& br, const std::string& ho, const QString& text, bool measured);
  std::string printer() const;

  WindowModel& model_;
  CalibrationDialogSetup setup_;
  QComboBox* printers_ = nullptr;
  QLineEdit* width_ = nullptr;
  QLineEdit* height_ = nullptr;
  QLabel* result_ = nullptr;
  QPushButton* apply_ = nullptr;
  std::optional<PrinterFactors> offered_;
  bool offeredFromMeasurement_ = false;
};

}  // namespace pcb::qt
