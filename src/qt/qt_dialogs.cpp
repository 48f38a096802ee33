#include "qt/qt_dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace pcb::qt {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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

std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogSetup& setup,
                                         QFileDialog::AcceptMode mode) {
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
  const QString preset = FromUtf8(setup.fileName);
  if (!setup.nameFilters.empty()) {
    QStringList filters;
    for (const std::string& filter : setup.nameFilters) filters << FromUtf8(filter);
    dialog.setNameFilters(filters << QStringLiteral("Alle Dateien (*)"));
  } else if (preset.contains(u'*') || preset.contains(u'?')) {
    dialog.setNameFilters({preset, QStringLiteral("Alle Dateien (*)")});
  } else if (!preset.isEmpty()) {
    dialog.selectFile(preset);
  }

  NormalCursorWhileAsking cursor;
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return chosen.front().toUtf8().toStdString();
}

}  // namespace

std::optional<std::string> QtFileDialogs::runOpenDialog(const FileDialogSetup& setup) {
  return RunFileDialog(parent_, setup, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtFileDialogs::runSaveDialog(const FileDialogSetup& setup) {
  return RunFileDialog(parent_, setup, QFileDialog::AcceptSave);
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
