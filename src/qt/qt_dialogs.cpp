#include "qt/qt_dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSettings>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include "qt/qt_text.h"

namespace pcb::qt {
namespace {

// A command shows the busy cursor while it works; the user answering a dialog is not kept
// waiting, so the normal cursor comes back for as long as the dialog is open.
class NormalCursorWhileAsking {
 public:
  NormalCursorWhileAsking() : pushed_(QGuiApplication::overrideCursor() != nullptr) {
    if (pushed_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~NormalCursorWhileAsking() {
    if (pushed_) QGuiApplication::restoreOverrideCursor();
  }
  NormalCursorWhileAsking(const NormalCursorWhileAsking&) = delete;
  NormalCursorWhileAsking& operator=(const NormalCursorWhileAsking&) = delete;

 private:
  bool pushed_;
};

// A dialog opened by a click comes up under the mouse: the second click of a double click
// would pick whatever file lies there. Clicks into it are ignored until a double click is over.
class FirstClicksGuard final : public QObject {
 public:
  explicit FirstClicksGuard(QWidget* dialog) : dialog_(dialog) {
    shown_.start();
    qApp->installEventFilter(this);
  }
  ~FirstClicksGuard() override { qApp->removeEventFilter(this); }
  FirstClicksGuard(const FirstClicksGuard&) = delete;
  FirstClicksGuard& operator=(const FirstClicksGuard&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease &&
        t != QEvent::MouseButtonDblClick) {
      return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || (widget != dialog_ && !dialog_->isAncestorOf(widget))) return false;
    return shown_.elapsed() < QApplication::doubleClickInterval();
  }

 private:
  QWidget* dialog_;
  QElapsedTimer shown_;
};

constexpr const char* kFolderKey = "Dialoge/Ordner";

// "*.bmp" lists ".BMP" and ".Bmp" files too.
QStringList AnyCaseFilters(const QString& preset) {
  QString pattern = preset;
  if (preset.startsWith(QLatin1String("*.")) && preset.size() > 2) {
    pattern = preset + u' ' + QStringLiteral("*.") + preset.mid(2).toUpper();
  }
  return {pattern, QStringLiteral("Alle Dateien (*)")};
}

std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogSetup& setup,
                                         QFileDialog::AcceptMode mode,
                                         const std::string& startFile) {
  QFileDialog dialog(parent, FromUtf8(setup.title));
  dialog.setObjectName(mode == QFileDialog::AcceptOpen ? "OpenDialog1" : "SaveDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(mode);
  // Any name may be chosen, also one that does not exist: the command reports what it
  // cannot open.
  dialog.setFileMode(QFileDialog::AnyFile);
  if (mode == QFileDialog::AcceptSave) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!setup.defaultExtension.empty()) dialog.setDefaultSuffix(FromUtf8(setup.defaultExtension));

  // A preset name with wildcards ("*.bmp") filters the listing, as it does when typed into
  // the name field; a plain name is offered as the file to choose.
  QSettings memory;
  const QString folder = memory.value(QLatin1String(kFolderKey)).toString();
  if (!folder.isEmpty() && QDir(folder).exists()) dialog.setDirectory(folder);
  const QString preset = FromUtf8(setup.fileName);
  if (preset.contains(u'*') || preset.contains(u'?') || !setup.nameFilters.empty()) {
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    if (setup.nameFilters.empty()) {
      dialog.setNameFilters(AnyCaseFilters(preset));
    } else {
      QStringList filters;
      for (const std::string& filter : setup.nameFilters) filters << FromUtf8(filter);
      dialog.setNameFilters(filters << QStringLiteral("Alle Dateien (*)"));
    }
    const QFileInfo start(FromUtf8(startFile));
    if (mode == QFileDialog::AcceptOpen && !startFile.empty() && start.dir().exists()) {
      dialog.setDirectory(start.absolutePath());
      dialog.selectFile(start.absoluteFilePath());
    }
  } else if (!preset.isEmpty()) {
    dialog.selectFile(preset);
  }

  NormalCursorWhileAsking cursor;
  const FirstClicksGuard guard(&dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  memory.setValue(QLatin1String(kFolderKey), QFileInfo(chosen.front()).absolutePath());
  return ToUtf8(chosen.front());
}

}  // namespace

std::optional<std::string> QtFileDialogs::runOpenDialog(const FileDialogSetup& setup) {
  return RunFileDialog(parent_, setup, QFileDialog::AcceptOpen, startFile_);
}

std::optional<std::string> QtFileDialogs::runSaveDialog(const FileDialogSetup& setup) {
  return RunFileDialog(parent_, setup, QFileDialog::AcceptSave, {});
}

bool QtQuestionBox::askYesNo(std::string_view text, std::string_view caption) {
  QMessageBox box(QMessageBox::NoIcon, FromUtf8(caption), FromUtf8(text),
                  QMessageBox::Yes | QMessageBox::No, parent_);
  box.setObjectName("QuestionBox");
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  NormalCursorWhileAsking cursor;
  return box.exec() == QMessageBox::Yes;
}

void QtMessagePump::processPendingMessages() {
  // Lets the window repaint before a dialog covers it; a click that arrives meanwhile is
  // handled too, which is why the window refuses to start a command inside another.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

}  // namespace pcb::qt
