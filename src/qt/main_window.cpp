#include "qt/main_window.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

#include "job/print_command.h"
#include "qt/corner_pictures.h"
#include "qt/window_layout.h"
#include "job/settings_commands.h"
#include "job/size_from_file.h"

namespace pcb::qt {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// Sets the busy flag and the wait cursor for the length of one command, and takes both back
// on every way out of it.
class CommandScope {
 public:
  explicit CommandScope(bool& running) : running_(running) {
    running_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~CommandScope() {
    QGuiApplication::restoreOverrideCursor();
    running_ = false;
  }
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

 private:
  bool& running_;
};

// Check boxes this narrow show their box only; their caption is meant to stay hidden.
constexpr int kBoxOnlyWidth = 17;

}  // namespace

QFont WindowFont() {
  QFont font;
  // Condensed or Helvetica-like faces are close to the widths the layout was made for; the
  // plain sans serif of the system is the fallback.
  font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Nimbus Sans"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

MainWindow::MainWindow(PrintSystem& printers, FileDialogs* dialogs, QuestionBox* question,
                       QWidget* parent)
    : QWidget(parent),
      qtDialogs_(this),
      qtQuestion_(this),
      session_{UserInterface{model_, dialogs != nullptr ? *dialogs : qtDialogs_,
                             question != nullptr ? *question : qtQuestion_, pump_, printers},
               std::string(), false} {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(FromUtf8(kWindowCaption));
  setFont(WindowFont());
  setWindowIcon(QIcon::fromTheme(QStringLiteral("pcbprint")));
  createControls();
  resize(kWindowWidth, kWindowHeight);
  move(kWindowLeft, kWindowTop);

  model_.setObserver(this);
  for (const ControlInfo& info : ControlTable()) controlChanged(info.id);
  FormCreate(session_);
}

MainWindow::~MainWindow() { model_.setObserver(nullptr); }

void MainWindow::createControls() {
  std::vector<std::pair<int, QWidget*>> tabOrder;
  for (const Placement& place : kPlacements) {
    const QString name = FromUtf8(place.name);
    const QString caption = FromUtf8(place.caption);
    const std::optional<Control> control = ControlByName(place.name);
    QWidget* widget = nullptr;
    switch (place.kind) {
      case WidgetKind::Label: {
        auto* label = new QLabel(caption, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (control == Control::X_Dot || control == Control::Y_Dot) {
          label->setAutoFillBackground(true);
          QPalette shaded = label->palette();
          shaded.setColor(QPalette::Window, shaded.color(QPalette::Mid));
          label->setPalette(shaded);
        }
        widget = label;
        break;
      }
      case WidgetKind::Edit: {
        auto* edit = new QLineEdit(this);
        if (control) bindEdit(*control, edit);
        widget = edit;
        break;
      }
      case WidgetKind::CheckBox: {
        auto* box = new QCheckBox(caption, this);
        if (place.captionLeft) box->setLayoutDirection(Qt::RightToLeft);
        if (control) bindCheckBox(*control, box);
        widget = box;
        break;
      }
      case WidgetKind::ComboBox: {
        auto* box = new QComboBox(this);
        if (control) bindComboBox(*control, box);
        widget = box;
        break;
      }
      case WidgetKind::Button: {
        auto* button = new QPushButton(caption, this);
        button->setAutoDefault(false);
        widget = button;
        break;
      }
      case WidgetKind::Picture: {
        auto* picture = new QLabel(this);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        picture->setPixmap(QPixmap::fromImage(DrawCornerPicture(place.corner)));
        widget = picture;
        break;
      }
    }
    widget->setObjectName(name);
    widget->setGeometry(place.left, place.top, place.width, place.height);
    if (control) {
      widgets_[static_cast<std::size_t>(*control)] = widget;
      designSizes_[static_cast<std::size_t>(*control)] = QSize(place.width, place.height);
    }
    if (place.kind == WidgetKind::Button) bindButton(static_cast<QPushButton*>(widget));
    if (place.kind == WidgetKind::Label) fitLabel(static_cast<QLabel*>(widget));
    if (place.kind == WidgetKind::CheckBox && place.width > kBoxOnlyWidth) {
      // A caption that is meant to show is shown whole, whatever room the style's box takes.
      widget->resize(std::max(place.width, widget->sizeHint().width()), place.height);
    }
    if (place.tab != kNoTab) tabOrder.emplace_back(place.tab, widget);
  }
  std::sort(tabOrder.begin(), tabOrder.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < tabOrder.size(); ++i) {
    QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
  }
}

void MainWindow::bindEdit(Control control, QLineEdit* edit) {
  connect(edit, &QLineEdit::textChanged, this,
          [this, control](const QString& text) { model_.setText(control, ToUtf8(text)); });
}

void MainWindow::bindCheckBox(Control control, QCheckBox* box) {
  connect(box, &QCheckBox::toggled, this,
          [this, control](bool checked) { model_.setChecked(control, checked); });
  if (control == Control::Pixel) {
    // PixelClick: the centre box stands for the pixel that is always sampled.
    connect(box, &QCheckBox::clicked, this, [this] { model_.setChecked(Control::Pixel, true); });
  }
}

void MainWindow::bindComboBox(Control control, QComboBox* box) {
  box->setEditable(true);
  // Typed text stays typed text: no completion and no new items from the Enter key.
  box->setCompleter(nullptr);
  box->setInsertPolicy(QComboBox::NoInsert);
  for (std::string_view item : InfoOf(control).items) box->addItem(FromUtf8(item));
  box->setCurrentIndex(-1);
  connect(box, &QComboBox::editTextChanged, this,
          [this, control](const QString& text) { model_.setComboText(control, ToUtf8(text)); });
  connect(box, &QComboBox::currentIndexChanged, this, [this, control](int index) {
    if (index >= 0) model_.setItemIndex(control, index);
  });
}

void MainWindow::bindButton(QPushButton* button) {
  // The window shows the outcome in the status labels; it has nothing else to decide.
  void (*command)(Session&) = nullptr;
  if (button->objectName() == QLatin1String("BMPDrucken")) {
    command = [](Session& s) { BMPDruckenClick(s); };
  }
  if (button->objectName() == QLatin1String("SaveParameter")) {
    command = [](Session& s) { SaveParameterClick(s); };
  }
  if (button->objectName() == QLatin1String("LoadParameter")) {
    command = [](Session& s) { LoadParameterClick(s); };
  }
  if (button->objectName() == QLatin1String("GroesseAusDatei")) {
    command = [](Session& s) { SizeFromFileClick(s); };
  }
  if (command == nullptr) return;
  connect(button, &QPushButton::clicked, this, [this, command] { runCommand(command); });
}

void MainWindow::fitLabel(QLabel* label) {
  // Labels are as large as their caption, at least as large as the design shows them.
  const std::optional<Control> control = ControlByName(ToUtf8(label->objectName()));
  QSize design = label->size();
  if (control) design = designSizes_[static_cast<std::size_t>(*control)];
  const QSize hint = label->sizeHint();
  label->resize(std::max(design.width(), hint.width()), std::max(design.height(), hint.height()));
}

void MainWindow::controlChanged(Control control) {
  QWidget* widget = this->widget(control);
  if (widget == nullptr) return;
  const QString text = FromUtf8(model_.text(control));
  switch (InfoOf(control).kind) {
    case ControlKind::Edit: {
      auto* edit = static_cast<QLineEdit*>(widget);
      if (edit->text() == text) return;
      const QSignalBlocker block(edit);
      edit->setText(text);
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = static_cast<QCheckBox*>(widget);
      if (box->isChecked() == model_.checked(control)) return;
      const QSignalBlocker block(box);
      box->setChecked(model_.checked(control));
      break;
    }
    case ControlKind::ComboBox: {
      auto* box = static_cast<QComboBox*>(widget);
      const int index = model_.itemIndex(control);
      if (box->currentIndex() == index && box->currentText() == text) return;
      const QSignalBlocker block(box);
      QLineEdit* line = box->lineEdit();
      // While the user types, the box loses its item but keeps the text and the cursor.
      const bool typed = line->text() == text;
      const int cursor = line->cursorPosition();
      box->setCurrentIndex(index);
      if (box->currentText() != text) box->setEditText(text);
      if (typed) line->setCursorPosition(cursor);
      break;
    }
    case ControlKind::Label: {
      auto* label = static_cast<QLabel*>(widget);
      if (label->text() == text) return;
      label->setText(text);
      fitLabel(label);
      break;
    }
  }
}

void MainWindow::runCommand(void (*command)(Session&)) {
  // The passes let pending events through before each dialog; a click among them must not
  // start a second command inside the running one.
  if (commandRunning_) return;
  std::optional<std::string> error;
  {
    const CommandScope scope(commandRunning_);
    try {
      command(session_);
    } catch (const std::exception& e) {
      // IntegerConversionError is the one the commands raise; anything else is shown alike
      // so that the window stays open.
      error = e.what();
    }
  }
  if (error) showErrorBox(*error);
}

void MainWindow::showErrorBox(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                  FromUtf8(message), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("ErrorBox"));
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!outerSizeFitted_) QTimer::singleShot(0, this, &MainWindow::fitOuterSize);
}

void MainWindow::fitOuterSize() {
  // The design size includes the frame; the frame is known only once the window is shown.
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.width() <= 0 && frame.height() <= 0) return;
  outerSizeFitted_ = true;
  resize(QSize(kWindowWidth, kWindowHeight) - frame);
}

}  // namespace pcb::qt
