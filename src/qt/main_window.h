#pragma once
// The one main window, Form1: every setting control bound to the window model of the core,
// the three buttons that start the commands, and the status labels.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QWidget>

#include "qt/command_worker.h"
#include "qt/qt_dialogs.h"
#include "job/session.h"
#include "form/window_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pcb {
class PrintSystem;
}

namespace pcb::qt {

class PreviewWindow;

class MainWindow final : public QWidget, private ModelObserver {
  Q_OBJECT

 public:
  // Null dialogs or question box: Qt's own are used. The window runs FormCreate before it
  // is first shown.
  explicit MainWindow(PrintSystem& printers, FileDialogs* dialogs = nullptr,
                      QuestionBox* question = nullptr, QWidget* parent = nullptr);
  ~MainWindow() override;

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  Session& session() { return session_; }
  WindowModel& model() { return model_; }
  // The widget of a setting or status control.
  QWidget* widget(Control control) const { return widgets_[static_cast<std::size_t>(control)]; }
  bool commandRunning() const { return commandRunning_; }

  // The picture the preview shows: the file last opened or saved by a command, or the one the
  // program was started with. Empty while there is none.
  const std::string& currentSource() const { return currentSource_; }
  // A file named on the command line; a missing one is said in Meldung1.
  void setStartSource(const std::string& path);
  // When the file is a drawing or a plot: BildBreite and BildHöhe from its box; nothing for a
  // bitmap, nor while a command runs.
  void takeSizeOfDrawing(const std::string& path);
  // As "DatenLoad" loads the file, with its messages.
  void loadSettingsFile(const std::string& path);
  // The window's own open dialog for a picture (its filters and remembered folder), starting
  // at `start`; nothing when cancelled.
  std::optional<std::string> chooseSource(const std::string& start);
  // Opens the preview window, or brings it to the front.
  PreviewWindow* openPreview();
  PreviewWindow* preview() const { return preview_; }
  // Stops the running print command between stages.
  void cancelCommand();

 signals:
  // A setting control (not a label) changed.
  void settingsChanged();
  void currentSourceChanged();
  void commandFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void controlChanged(Control control) override;
  void createControls();
  void bindEdit(Control control, QLineEdit* edit);
  void bindCheckBox(Control control, QCheckBox* box);
  void bindComboBox(Control control, QComboBox* box);
  void bindButton(QPushButton* button);
  void fitLabel(QLabel* label);
  void fitOuterSize();
  void runCommand(const std::function<void(Session&)>& command);
  void openCalibrationDialog();
  void openSheetDialog();
  void startPrintCommand();
  void finishPrintCommand(std::optional<std::string> error);
  void showErrorBox(const std::string& message);
  void createExtraControls();
  void showFieldHint(Control control);
  void setCurrentSource(const std::string& path);
  void stopWorker();

  // Everything a print command in the worker owns: its copy of the window, the bridged user
  // and printers, and its session.
  struct PrintRun;

  WindowModel model_;
  QtFileDialogs qtDialogs_;
  QtQuestionBox qtQuestion_;
  QtMessagePump pump_;
  Session session_;
  std::array<QWidget*, kControlCount> widgets_{};
  std::array<QSize, kControlCount> designSizes_{};
  bool commandRunning_ = false;
  bool outerSizeFitted_ = false;
  PrintSystem& printers_;
  FileDialogs& dialogs_;
  QuestionBox& question_;
  std::string currentSource_;
  std::unique_ptr<GuiBridge> bridge_;
  std::unique_ptr<PrintRun> run_;
  std::thread worker_;
  QLabel* progressText_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QLabel* sourceText_ = nullptr;
  PreviewWindow* preview_ = nullptr;
};

// The window's font: a sans serif of 8 points whose captions fit the design widths.
QFont WindowFont();

}  // namespace pcb::qt
