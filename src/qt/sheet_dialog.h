#pragma once
// The dialog behind "Bogen…": several boards on one sheet. A list of entries (a file, its
// settings from a file or the window's, copies, label), the pocket, the paper and the gap, a
// picture of the sheet as it will print, drawn from the results on a thread of its own and
// drawn again when anything changes, and buttons to print it, write it as a PDF or as a BMP.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QImage>

#include "form/window_model.h"
#include "job/print_system.h"
#include "job/sheet_command.h"
#include "job/user_interface.h"
#include "qt/background_runs.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTableWidget;

namespace pcb::qt {

struct SheetDialogSetup {
  WindowModel windowSettings;  // the window's settings as they are now
  std::string firstFile;       // offered as the first entry; empty: none
  FileDialogs* dialogs = nullptr;
  PrintSystem* printers = nullptr;  // "Drucken…"; its dialog chooses the printer
};

class SheetDialog final : public QDialog {
  Q_OBJECT

 public:
  SheetDialog(SheetDialogSetup setup, QWidget* parent = nullptr);
  ~SheetDialog() override;

  // An entry with the window's settings, one copy, no label of its own.
  void addEntry(const std::string& file);
  // The request the dialog's state makes: for a preview or a PDF or BMP with the chosen paper.
  SheetRequest request() const;
  // The last picture of the sheet and what was said while it was made.
  const QImage& preview() const { return preview_; }
  QString messages() const;

 signals:
  void previewDrawn();
  void sheetDone();  // printed or written

 private:
  struct Entry {
    std::string file;
    std::string settingsFile;  // empty: the window's settings
    WindowModel settings;
    uint32_t copies = 1;
    std::string label;
  };

  void fillTable();
  void tableEdited(int row, int column);
  void chooseFile();
  void chooseSettings();
  void useWindowSettings();
  void removeEntry();
  void changed();
  void startPreview();
  void previewFinished(uint64_t generation, QImage image, QString said);
  void print();
  void writePdf();
  void writeBmp();
  void stopPreview();
  void finish(SheetOutcome outcome, const std::vector<std::string>& said);

  SheetDialogSetup setup_;
  std::vector<Entry> entries_;
  QTableWidget* table_ = nullptr;
  QCheckBox* pocket_ = nullptr;
  QComboBox* paper_ = nullptr;
  QDoubleSpinBox* gap_ = nullptr;
  QLabel* picture_ = nullptr;
  QLabel* status_ = nullptr;
  QImage preview_;
  QString said_;
  bool filling_ = false;
  // One preview at a time; a change meanwhile asks for another once it is done.
  uint64_t generation_ = 0;
  bool running_ = false;
  bool again_ = false;
  BackgroundRuns runs_;  // last: its runs end before the rest of the dialog goes
};

// A small grey picture of a sheet: each pixel the share of black in its block of dots.
QImage SheetPicture(const MonoRaster& sheet, int longestSide);

}  // namespace pcb::qt
