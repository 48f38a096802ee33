/*
 * Drives the main window: it builds the widgets from the placement table and keeps them in step
 * with a model that the commands read and write. A user's edit goes from the widget's signal into
 * the model, and each model change comes back through controlChanged, which updates the widget
 * with its signals blocked so that nothing circles. Short commands run on the window's thread
 * inside runCommand. Printing runs in a worker thread on its own copy of the model, and
 * finishPrintCommand collects the result on the window's thread. Both ways share commandRunning_,
 * so one command at a time is at work, and the worker has to be joined before the objects it uses
 * are released.
 */
#include "qt/main_window.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QDialog>
#include <QMessageBox>
#include <QStyle>
#include <QPalette>
#include <QPixmap>
#include <QPrinterInfo>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

#include "form/field_hints.h"
#include "form/setting_names.h"
#include "job/print_command.h"
#include "qt/preview_window.h"
#include "job/calibration.h"
#include "qt/calibration_dialog.h"
#include "qt/command_line_printing.h"
#include "qt/sheet_dialog.h"
#include "qt/corner_pictures.h"
#include "qt/qt_text.h"
#include "qt/window_layout.h"
#include "job/settings_commands.h"
#include "job/vector_source.h"
#include "job/size_from_file.h"
#include "job/source_input.h"

namespace pcb::qt {
namespace {

// Sets the busy flag and the wait cursor for the length of one command, and takes both back
// on every way out of it.
class CommandScope {
 public:
  // The flag is held by reference and must outlive the scope. Qt stacks override cursors, so each
  // set here needs exactly the one restore in the destructor.
  explicit CommandScope(bool& running) : running_(running) {
    running_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~CommandScope() {
    QGuiApplication::restoreOverrideCursor();
    running_ = false;
  }
  // A copy would restore the cursor a second time and clear the flag while the command still runs.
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
  // A point size follows the screen's resolution: 8 points are about 11 pixels at 96 dpi and more
  // on denser settings. The placements do not follow it, which is why labels and captioned check
  // boxes are widened to their size hints.
  font.setPointSize(8);
  return font;
}

// Null for dialogs or question selects the window's own Qt versions; otherwise the caller's
// objects are used. They and the printers are not owned here and must outlive the window.
MainWindow::MainWindow(PrintSystem& printers, FileDialogs* dialogs, QuestionBox* question,
                       QWidget* parent)
    : QWidget(parent),
      qtDialogs_(this),
      qtQuestion_(this),
      session_{UserInterface{model_, dialogs != nullptr ? *dialogs : qtDialogs_,
                             question != nullptr ? *question : qtQuestion_, pump_, printers},
               std::string(), false},
      printers_(printers),
      dialogs_(dialogs != nullptr ? *dialogs : qtDialogs_),
      question_(question != nullptr ? *question : qtQuestion_) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(FromUtf8(kWindowCaption));
  setFont(WindowFont());
  setWindowIcon(QIcon::fromTheme(QStringLiteral("pcbprint")));
  // The designed controls come first because createExtraControls ends by measuring all direct
  // children for the minimum size.
  createControls();
  createExtraControls();
  resize(kWindowWidth, kWindowHeight);
  move(kWindowLeft, kWindowTop);

  // The observer is in place before FormCreate runs, so what that writes into the model reaches
  // the widgets. The loop shows the values the model already holds, for which no change would be
  // reported.
  model_.setObserver(this);
  for (const ControlInfo& info : ControlTable()) controlChanged(info.id);
  FormCreate(session_);
}

// All that one background print works with. The members refer to each other, so their order
// matters: the copy comes before its forwarder, and the session last, since it uses the others.
// The run stays at one heap address because the worker and the session hold pointers into it.
struct MainWindow::PrintRun {
  PrintRun(MainWindow& window, GuiBridge& bridge)
      : copy(window.model_),
        forwarder(copy, &window, window.model_),
        user(bridge, window.dialogs_, window.question_),
        printers(bridge, window.printers_),
        progress(&window,
                 [&window](unsigned pass, unsigned passes, PassStage stage) {
                   if (window.progressText_ != nullptr) {
                     window.progressText_->setText(
                         QString::fromStdString(ProgressText(pass, passes, stage)));
                   }
                 }),
        session{UserInterface{copy, user, user, user, printers}, window.session_.lastOutputFile,
                false} {
    // From here on, what the command writes into its copy is passed on to the window's model. What
    // the user types in the window meanwhile does not reach the copy.
    copy.setObserver(&forwarder);
    session.progress = &progress;
    session.sizeFromDrawing = true;
  }
  WindowModel copy;
  ModelForwarder forwarder;
  BridgedUser user;
  BridgedPrintSystem printers;
  ThreadProgress progress;
  Session session;
};

// The worker is joined first: it uses run_ and bridge_, and destroying a joinable std::thread
// terminates the program. Then the observer is taken off, so the model cannot call into a window
// that is being torn down.
MainWindow::~MainWindow() {
  stopWorker();
  model_.setObserver(nullptr);
}

void MainWindow::createExtraControls() {
  auto place = [](QWidget* w, const ExtraPlacement& p) {
    w->setObjectName(FromUtf8(p.name));
    w->setGeometry(p.left, p.top, p.width, p.height);
  };
  auto* previewButton = new QPushButton(FromUtf8(kPreviewButton.caption), this);
  previewButton->setAutoDefault(false);
  // Outside the designed tab order, which runs round from BMPDrucken to LetztesFileLaden.
  previewButton->setFocusPolicy(Qt::ClickFocus);
  place(previewButton, kPreviewButton);
  connect(previewButton, &QPushButton::clicked, this, [this] { openPreview(); });
  progressText_ = new QLabel(this);
  progressText_->setTextFormat(Qt::PlainText);
  place(progressText_, kProgressText);
  cancelButton_ = new QPushButton(FromUtf8(kCancelButton.caption), this);
  cancelButton_->setAutoDefault(false);
  cancelButton_->setFocusPolicy(Qt::ClickFocus);
  place(cancelButton_, kCancelButton);
  // Only startPrintCommand enables it, and finishPrintCommand disables it again; the short
  // commands cannot be cancelled.
  cancelButton_->setEnabled(false);
  connect(cancelButton_, &QPushButton::clicked, this, &MainWindow::cancelCommand);
  sourceText_ = new QLabel(this);
  // With Qt's automatic format a path that looks like markup would be rendered instead of shown as
  // it is.
  sourceText_->setTextFormat(Qt::PlainText);
  place(sourceText_, kSourceText);
  auto* calibrateButton = new QPushButton(FromUtf8(kCalibrateButton.caption), this);
  calibrateButton->setAutoDefault(false);
  calibrateButton->setFocusPolicy(Qt::ClickFocus);
  place(calibrateButton, kCalibrateButton);
  connect(calibrateButton, &QPushButton::clicked, this, &MainWindow::openCalibrationDialog);
  auto* sheetButton = new QPushButton(FromUtf8(kSheetButton.caption), this);
  sheetButton->setAutoDefault(false);
  sheetButton->setFocusPolicy(Qt::ClickFocus);
  place(sheetButton, kSheetButton);
  connect(sheetButton, &QPushButton::clicked, this, &MainWindow::openSheetDialog);
  // Shrinking further would hide controls.
  QRect all;
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    all = all.united(child->geometry());
  }
  // QRect::right() is the last column inside the rectangle, not the one after it. A child at left
  // 100 with width 50 gives 149, so a minimum width of 157 and 7 free pixels beside it.
  setMinimumSize(all.right() + 8, all.bottom() + 8);
}

// An empty path or the one already set changes nothing, so currentSourceChanged is emitted only
// for a different path. The comparison is by text: two spellings of one file count as different.
void MainWindow::setCurrentSource(const std::string& path) {
  if (path.empty() || path == currentSource_) return;
  currentSource_ = path;
  sourceText_->setText(QStringLiteral("Vorlage: ") + FromUtf8(path));
  emit currentSourceChanged();
}

// Works on the session directly, without runCommand: there is no busy flag and no error box, and
// an exception goes on to the caller.
void MainWindow::loadSettingsFile(const std::string& path) { LoadSettingsFile(session_, path); }

// The start file is set for this one dialog and cleared afterwards, so it does not carry over to
// the next. It is given to qtDialogs_ alone; dialogs handed in by the caller do not see it.
std::optional<std::string> MainWindow::chooseSource(const std::string& start) {
  qtDialogs_.setStartFile(start);
  std::optional<std::string> chosen = dialogs_.runOpenDialog(SourceOpenDialogSetup());
  qtDialogs_.setStartFile({});
  return chosen;
}

// A missing file is reported in Meldung1 and leaves the current source as it was.
void MainWindow::setStartSource(const std::string& path) {
  const QFileInfo file(FromUtf8(path));
  if (!file.exists()) {
    session_.showStatus(Control::Meldung1, "Datei nicht gefunden: " + path);
    return;
  }
  // Made absolute so that the displayed path and later comparisons do not depend on the working
  // directory.
  setCurrentSource(ToUtf8(file.absoluteFilePath()));
  takeSizeOfDrawing(currentSource_);
}

void MainWindow::takeSizeOfDrawing(const std::string& path) {
  // A drawing brings its own size: BildBreite and BildHöhe from its box, as "Größe aus
  // Datei" would set them.
  if (commandRunning_ || worker_.joinable()) return;
  // A failure goes to the status label rather than an error box, and the file stays the current
  // source.
  try {
    SizeFromDrawingFile(session_, path);
  } catch (const std::exception& e) {
    session_.showStatus(Control::Meldung1, e.what());
  }
}

PreviewWindow* MainWindow::openPreview() {
  if (preview_ == nullptr) preview_ = new PreviewWindow(*this);
  preview_->show();
  preview_->raise();
  preview_->activateWindow();
  return preview_;
}

namespace {

// The name a setting has on the command line and in settings files.
QString SettingToolTip(Control control) {
  const QString name = FromUtf8(std::string(InfoOf(control).name));
  // One arg() call replaces both places marked %1 with the name.
  return QStringLiteral("Einstellung %1 (Kommandozeile: --set %1=…, alle: pcbprint "
                        "--list-settings)")
      .arg(name);
}

}  // namespace

// Also has to take a mark away again: the palette starts from the style's standard one each time,
// so a field without a hint returns to its normal colour.
void MainWindow::showFieldHint(Control control) {
  auto* edit = qobject_cast<QLineEdit*>(widget(control));
  if (edit == nullptr) return;
  // Judged by the model's text, because controlChanged calls this before it updates the edit,
  // which may still show the old text.
  const std::optional<FieldHint> hint = HintFor(control, model_.text(control));
  // Marked by colour and explained in the tooltip: the size and place stay as designed.
  QPalette palette = edit->style()->standardPalette();
  if (hint) palette.setColor(QPalette::Base, QColor(255, 230, 170));
  edit->setPalette(palette);
  edit->setToolTip(hint ? FromUtf8(hint->note) + QLatin1Char('\n') + SettingToolTip(control)
                        : SettingToolTip(control));
  edit->setProperty("readInPart", hint.has_value());
}

void MainWindow::createControls() {
  std::vector<std::pair<int, QWidget*>> tabOrder;
  for (const Placement& place : kPlacements) {
    const QString name = FromUtf8(place.name);
    const QString caption = FromUtf8(place.caption);
    // Empty for a placement that is no control of the model. Such a widget is shown but not bound,
    // and it gets no entry in widgets_.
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
    if (control && IsSetting(*control)) widget->setToolTip(SettingToolTip(*control));
    if (control) {
      // These entries and the object name must be set before the calls below: bindButton chooses
      // by object name, and fitLabel looks up the design size through it.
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
  // The table need not be in tab order. After sorting, neighbours are linked in pairs: tabs 1, 2,
  // 3 give 1 to 2 and 2 to 3. With no entry or a single one the loop does not run.
  std::sort(tabOrder.begin(), tabOrder.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < tabOrder.size(); ++i) {
    QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
  }
}

// textChanged also fires for text set by the program, not just for typing, so controlChanged must
// block signals when it writes to the edit.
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
  // Adding the first item to an empty box selects it. The selection is undone here, before the
  // signals are connected, so that filling the list writes nothing into the model.
  box->setCurrentIndex(-1);
  connect(box, &QComboBox::editTextChanged, this,
          [this, control](const QString& text) { model_.setComboText(control, ToUtf8(text)); });
  connect(box, &QComboBox::currentIndexChanged, this, [this, control](int index) {
    // Index -1 means that no item is selected; text typed by hand reaches the model through
    // editTextChanged instead.
    if (index >= 0) model_.setItemIndex(control, index);
  });
}

void MainWindow::bindButton(QPushButton* button) {
  // The window shows the outcome in the status labels; it has nothing else to decide.
  if (button->objectName() == QLatin1String("BMPDrucken")) {
    // The conversion runs in the background.
    connect(button, &QPushButton::clicked, this, &MainWindow::startPrintCommand);
    return;
  }
  void (*command)(Session&) = nullptr;
  if (button->objectName() == QLatin1String("SaveParameter")) {
    command = [](Session& s) { SaveParameterClick(s); };
  }
  if (button->objectName() == QLatin1String("LoadParameter")) {
    command = [](Session& s) { LoadParameterClick(s); };
  }
  if (button->objectName() == QLatin1String("GroesseAusDatei")) {
    command = [](Session& s) { SizeFromFileClick(s); };
  }
  if (button->objectName() == QLatin1String("BohrdateiWaehlen")) {
    command = [](Session& s) { ChooseDrillFileClick(s); };
  }
  if (button->objectName() == QLatin1String("KonturdateiWaehlen")) {
    command = [](Session& s) { ChooseOutlineFileClick(s); };
  }
  // A button whose name is not handled above stays without an action.
  if (command == nullptr) return;
  connect(button, &QPushButton::clicked, this, [this, command] { runCommand(command); });
}

// The design size is a lower limit, not the last size, so a label with a control can shrink again.
// With a design of 60 x 13, a hint of 75 x 12 gives 75 x 13, and a later hint of 40 x 12 goes back
// to 60 x 13. A label without a control starts from its present size.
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
  // Emitted before the widget is updated, and also when the widget already shows the value, as it
  // does while the user types. Receivers should therefore read the model, not the widgets.
  if (InfoOf(control).kind != ControlKind::Label) emit settingsChanged();
  if (InfoOf(control).kind == ControlKind::Edit) showFieldHint(control);
  const QString text = FromUtf8(model_.text(control));
  switch (InfoOf(control).kind) {
    case ControlKind::Edit: {
      auto* edit = static_cast<QLineEdit*>(widget);
      // Equal text is the usual case while typing. Returning here matters, since setText would
      // move the cursor to the end.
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
      // Text and index are compared separately, because the same text can stand in the box with or
      // without a selected item.
      if (box->currentIndex() == index && box->currentText() == text) return;
      const QSignalBlocker block(box);
      QLineEdit* line = box->lineEdit();
      // While the user types, the box loses its item but keeps the text and the cursor.
      const bool typed = line->text() == text;
      const int cursor = line->cursorPosition();
      // In an editable box, index -1 also empties the text. For a typed "30" the next line puts
      // the text back, and the cursor then returns to where the user was typing.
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

void MainWindow::openSheetDialog() {
  // commandRunning_ covers the short commands as well, while the worker stays joinable until its
  // result has been collected.
  if (commandRunning_ || worker_.joinable()) return;
  SheetDialogSetup setup;
  setup.windowSettings = model_;
  setup.firstFile = currentSource_;
  setup.dialogs = &dialogs_;
  setup.printers = &printers_;
  SheetDialog dialog(std::move(setup), this);
  dialog.exec();
}

void MainWindow::openCalibrationDialog() {
  if (commandRunning_ || worker_.joinable()) return;
  CalibrationDialogSetup setup;
  setup.printers = QPrinterInfo::availablePrinterNames();
  setup.defaultPrinter = QPrinterInfo::defaultPrinterName();
  setup.factorsPath = CalibrationDialog::UserFactorsPath();
  // The page prints on this thread, as the settings buttons work: drawing it takes a moment.
  const auto today = [] { return QDate::currentDate().toString(Qt::ISODate).toStdString(); };
  setup.printPage = [this, today]() -> std::optional<PagePrinted> {
    std::optional<PagePrinted> printed;
    // When the command throws, runCommand shows the error and printed stays empty, which tells the
    // dialog that there is no result.
    runCommand([&](Session& session) { printed = PagePrinted{PrintCalibrationPage(session, today()), {}}; });
    return printed;
  };
  // The page as PDF goes the way of `calibrate --pdf`: through a printer that writes the file.
  setup.savePdf = [this, today]() -> std::optional<PagePrinted> {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Kalibrierseite als PDF speichern"),
        QDir::home().filePath(QStringLiteral("kalibrierseite.pdf")),
        QStringLiteral("PDF-Dateien (*.pdf)"));
    if (path.isEmpty()) return std::nullopt;
    const std::string file = path.toStdString();
    // An application object already exists here, so this print system creates none of its own. It
    // must live until runCommand returns, because the session below prints through it.
    const std::unique_ptr<PrintSystem> pdf = MakeCommandLinePrintSystem(PrintTarget{{}, file});
    std::optional<PagePrinted> printed;
    runCommand([&](Session& session) {
      // Same window, dialogs and question box, with only the printers exchanged. Being a separate
      // session, it leaves the window's lastOutputFile untouched.
      Session toFile{UserInterface{session.ui.window, session.ui.dialogs, session.ui.question,
                                   session.ui.pump, *pdf},
                     session.lastOutputFile, false};
      printed = PagePrinted{PrintCalibrationPage(toFile, today()), file};
    });
    return printed;
  };
  CalibrationDialog dialog(model_, std::move(setup), this);
  dialog.exec();
}

void MainWindow::runCommand(const std::function<void(Session&)>& command) {
  // The passes let pending events through before each dialog; a click among them must not
  // start a second command inside the running one.
  if (commandRunning_) return;
  // Kept until the scope below has ended, so the error box appears with the normal cursor and the
  // busy flag already cleared.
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

void MainWindow::startPrintCommand() {
  // A click while a command runs is dropped, not kept for later.
  if (commandRunning_ || worker_.joinable()) return;
  // Set by hand instead of through CommandScope, because the command outlasts this function.
  // finishPrintCommand or stopWorker takes back both the flag and the cursor.
  commandRunning_ = true;
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  cancelButton_->setEnabled(true);
  progressText_->setText(QString());
  // The bridge is made before the run, whose members keep references to it, and is released after
  // it.
  bridge_ = std::make_unique<GuiBridge>(this);
  run_ = std::make_unique<PrintRun>(*this, *bridge_);
  qtDialogs_.setStartFile(currentSource_);
  PrintRun* run = run_.get();
  // The plain pointer stays valid because run_ is reset only after the worker has been joined.
  worker_ = std::thread([this, run] {
    std::optional<std::string> error;
    try {
      BMPDruckenClick(run->session);
    } catch (const std::exception& e) {
      // An exception leaving the thread's function would end the program, so its text is carried
      // to the window's thread.
      error = e.what();
    }
    // Queued after every change the command forwarded, so the window is complete by then.
    QMetaObject::invokeMethod(this, [this, error] { finishPrintCommand(error); },
                              Qt::QueuedConnection);
  });
}

void MainWindow::finishPrintCommand(std::optional<std::string> error) {
  // The queued call can still arrive after stopWorker has joined the worker; then there is nothing
  // left to collect.
  if (!worker_.joinable()) return;
  worker_.join();
  if (run_) {
    const std::string saved = run_->session.lastOutputFile;
    // The run began with the session's own lastOutputFile, so a difference means that this run set
    // a new one. That file becomes the source; otherwise, also when the same name was written
    // again, the file picked in the open dialog does.
    const bool newResult = saved != session_.lastOutputFile;
    session_.lastOutputFile = saved;
    if (newResult) {
      setCurrentSource(saved);
    } else if (run_->user.lastOpened) {
      setCurrentSource(*run_->user.lastOpened);
    }
  }
  run_.reset();
  bridge_.reset();
  qtDialogs_.setStartFile({});
  cancelButton_->setEnabled(false);
  progressText_->setText(QString());
  QGuiApplication::restoreOverrideCursor();
  // Cleared before the error box and the signal, so a receiver of commandFinished can start the
  // next command at once. After an error the signal waits until the box is closed.
  commandRunning_ = false;
  if (error) showErrorBox(*error);
  emit commandFinished();
}

void MainWindow::cancelCommand() {
  // Only sets a flag; the worker goes on until it next asks for it, and the window stays busy
  // until then.
  if (run_) run_->progress.requestCancel();
}

void MainWindow::stopWorker() {
  if (!worker_.joinable()) return;
  if (run_) run_->progress.requestCancel();
  // Must come before the join: the worker may be waiting for a function to run on this very
  // thread, and the two would wait for each other for good.
  if (bridge_) bridge_->abandon();
  worker_.join();
  run_.reset();
  bridge_.reset();
  if (commandRunning_) {
    QGuiApplication::restoreOverrideCursor();
    commandRunning_ = false;
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing ends the program, also while a command runs: its open questions are answered
  // with "cancel", it stops at the next stage, and nothing of it stays behind.
  const bool running = worker_.joinable();
  if (running) {
    // Cancel and abandon come before the dialogs are closed, so the worker does not take their
    // closing for an answer and go on to its next question.
    if (run_) run_->progress.requestCancel();
    if (bridge_) bridge_->abandon();
    while (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      } else {
        modal->close();
      }
      // A modal window that is still there after being told to close would keep this loop running
      // forever.
      if (QApplication::activeModalWidget() == modal) break;
    }
  }
  stopWorker();
  if (preview_ != nullptr) preview_->close();
  event->accept();
  QWidget::closeEvent(event);
  if (running) QCoreApplication::quit();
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
  // Deferred to the event loop, as the frame may not be known yet during the show event. Each show
  // tries again until one attempt has succeeded.
  if (!outerSizeFitted_) QTimer::singleShot(0, this, &MainWindow::fitOuterSize);
}

void MainWindow::fitOuterSize() {
  // The design size includes the frame; the frame is known only once the window is shown.
  const QSize frame = frameGeometry().size() - geometry().size();
  // Without a measurable frame the flag stays false and the size is left alone.
  if (frame.width() <= 0 && frame.height() <= 0) return;
  outerSizeFitted_ = true;
  // resize sets the inner size, so the frame is taken off: a design of 800 x 600 with a frame of
  // 10 x 38 gives 790 x 562. The minimum size from createExtraControls still holds.
  resize(QSize(kWindowWidth, kWindowHeight) - frame);
}

}  // namespace pcb::qt
