#pragma once
// The one main window, Form1: every setting control bound to the window model of the core,
// the three buttons that start the commands, and the status labels.

#include <array>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "qt/qt_dialogs.h"
#include "qt/window_layout.h"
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

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void controlChanged(Control control) override;
  void createControls();
  void bindEdit(Control control, QLineEdit* edit);
  void bindCheckBox(Control control, QCheckBox* box);
  void bindComboBox(Control control, QComboBox* box);
  void bindButton(QPushButton* button);
  void fitLabel(QLabel* label);
  void fitOuterSize();
  void createControl(const Placement& place,
                     std::vector<std::pair<int, QWidget*>>& tabOrder);
  void runCommand(const std::function<void(Session&)>& command);
  void openCalibrationDialog();
  void showErrorBox(const std::string& message);

  WindowModel model_;
  QtFileDialogs qtDialogs_;
  QtQuestionBox qtQuestion_;
  QtMessagePump pump_;
  Session session_;
  std::array<QWidget*, kControlCount> widgets_{};
  std::array<QSize, kControlCount> designSizes_{};
  bool commandRunning_ = false;
  bool outerSizeFitted_ = false;
};

// The window's font: a sans serif of 8 points whose captions fit the design widths.
QFont WindowFont();

}  // namespace pcb::qt
