// Qt's real file dialogs, question box and error box, answered from a timer.

#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

#include "qt/main_window.h"
#include "qt/qt_dialogs.h"
#include "job/print_system.h"
#include "job/source_input.h"
#include "qt_test_support.h"

using namespace pcb;
using namespace pcb::qt;
using namespace pcb::qt::testing;

namespace {

// Accepts a file dialog with `name` typed into its name field, noting what it was set up with.
struct FileDialogSeen {
  QString title;
  QStringList filters;
  QString suffix;
  bool confirmsOverwrite = true;
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  bool columnsWhole = false;  // every column of the detail view at least as wide as it asks
};

ModalAnswers::Step AnswerFileDialog(FileDialogSeen& seen, std::optional<QString> name) {
  return [&seen, name](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) return false;
    seen.title = dialog->windowTitle();
    seen.filters = dialog->nameFilters();
    seen.suffix = dialog->defaultSuffix();
    seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    seen.mode = dialog->acceptMode();
    if (auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
      const QHeaderView* header = tree->header();
      seen.columnsWhole = dialog->viewMode() == QFileDialog::Detail && header->count() >= 4;
      for (int i = 1; i < header->count(); ++i) {
        if (!header->isSectionHidden(i) && header->sectionSize(i) < header->sectionSizeHint(i)) {
          seen.columnsWhole = false;
        }
      }
      seen.columnsWhole = seen.columnsWhole && header->sectionSize(0) >= 200;
    }
    if (!name) {
      dialog->reject();
      return true;
    }
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit == nullptr) return false;
    edit->setText(*name);
    QTest::keyClick(edit, Qt::Key_Return);
    return true;
  };
}

}  // namespace

// Qt Test calls initTestCase once and then init and cleanup around each test slot, so every test
// starts with an empty folder and a fresh parent widget.
class QtDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // The dialogs remember their folder in the settings of a test profile, not the user's.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  // A failed QVERIFY returns from init at once and Qt Test then skips the test slot, so no test
  // runs without a folder.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    parent_ = std::make_unique<QWidget>();
    parent_->show();
  }
  void cleanup() {
    // The parent is destroyed before the folder, in the reverse order of init.
    parent_.reset();
    dir_.reset();
  }

  void openDialogGivesTheChosenPath();
  void openDialogCancelledGivesNothing();
  void saveDialogAddsTheDefaultExtensionAndNeverAsksItself();
  void questionBoxAnswersYesOnlyForYes();
  void realWindowDialogsReachTheCommands();

 private:
  // Destroying the QTemporaryDir deletes the folder together with the files a test has written
  // into it.
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<QWidget> parent_;
};

void QtDialogsTest::openDialogGivesTheChosenPath() {
  const QString file = dir_->filePath(QStringLiteral("bild ü.bmp"));
  WriteFile(file.toStdString(), {1, 2, 3});
  QtFileDialogs dialogs(parent_.get());
  FileDialogSeen seen;
  ModalAnswers answers({AnswerFileDialog(seen, file)});
  const auto chosen = dialogs.runOpenDialog({"*.bmp", "bmp", "Datei öffnen"});
  QVERIFY(answers.allAnswered());
  QVERIFY(chosen.has_value());
  QCOMPARE(QString::fromUtf8(chosen->c_str()), file);
  QCOMPARE(seen.title, QStringLiteral("Datei öffnen"));
  // Upper-case extensions are listed too.
  QCOMPARE(seen.filters.value(0), QStringLiteral("*.bmp *.BMP"));
  QCOMPARE(seen.suffix, QStringLiteral("bmp"));
  QCOMPARE(seen.mode, QFileDialog::AcceptOpen);
  QVERIFY(seen.columnsWhole);

  // The source dialog lists its own filters, every readable form first, and all files last.
  FileDialogSeen listed;
  ModalAnswers more({AnswerFileDialog(listed, file)});
  const FileDialogSetup source = SourceOpenDialogSetup();
  QVERIFY(dialogs.runOpenDialog(source).has_value());
  QCOMPARE(listed.filters.size(), qsizetype(source.nameFilters.size() + 1));
  QCOMPARE(listed.filters.value(0), QString::fromStdString(source.nameFilters.front()));
  QVERIFY(listed.filters.value(0).contains(QStringLiteral("*.TIFF")));
  QCOMPARE(listed.filters.last(), QStringLiteral("Alle Dateien (*)"));
}

void QtDialogsTest::openDialogCancelledGivesNothing() {
  QtFileDialogs dialogs(parent_.get());
  FileDialogSeen seen;
  ModalAnswers answers({AnswerFileDialog(seen, std::nullopt)});
  // Cancelling has to give an empty optional, which is not the same as an optional holding an
  // empty path.
  QCOMPARE(dialogs.runOpenDialog({"*.txt", "", "Datei öffnen"}), std::optional<std::string>());
  QVERIFY(answers.allAnswered());
  // An empty extension in the setup leaves the dialog without a default suffix.
  QCOMPARE(seen.suffix, QString());
}

void QtDialogsTest::saveDialogAddsTheDefaultExtensionAndNeverAsksItself() {
  const QString existing = dir_->filePath(QStringLiteral("alt.TXT"));
  WriteFile(existing.toStdString(), {1});
  QtFileDialogs dialogs(parent_.get());

  FileDialogSeen seen;
  // The name is typed without an extension so that the default one has to be added, in the upper
  // case of the setup.
  ModalAnswers answers({AnswerFileDialog(seen, dir_->filePath(QStringLiteral("neu")))});
  const auto chosen = dialogs.runSaveDialog({"*.TXT", "TXT", "Konfiguration in Datei abspeichern"});
  QVERIFY(answers.allAnswered());
  QCOMPARE(QString::fromUtf8(chosen.value().c_str()), dir_->filePath(QStringLiteral("neu.TXT")));
  QCOMPARE(seen.mode, QFileDialog::AcceptSave);
  // Were Qt to ask about overwriting, a second modal box would open for which the list of answers
  // has no step.
  QVERIFY(!seen.confirmsOverwrite);
  QCOMPARE(seen.title, QStringLiteral("Konfiguration in Datei abspeichern"));

  // An existing file is given back at once: the overwrite question is the command's.
  FileDialogSeen again;
  ModalAnswers second({AnswerFileDialog(again, existing)});
  // Qt adds the default suffix just to names that have none, so "alt.TXT" keeps its ending
  // although this setup says BMP.
  const auto overwritten = dialogs.runSaveDialog({".bmp", "BMP", "Ergebnis als Datei abspeichern"});
  QVERIFY(second.allAnswered());
  QCOMPARE(QString::fromUtf8(overwritten.value().c_str()), existing);
}

void QtDialogsTest::questionBoxAnswersYesOnlyForYes() {
  QtQuestionBox question(parent_.get());
  for (QMessageBox::StandardButton press : {QMessageBox::Yes, QMessageBox::No}) {
    QString text, caption;
    // Starting from Critical means that the check for NoIcon below holds only if the step has read
    // the box.
    QMessageBox::Icon icon = QMessageBox::Critical;
    ModalAnswers answers({[&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box == nullptr) return false;
      text = box->text();
      caption = box->windowTitle();
      icon = box->icon();
      // Both standard buttons have to be on the box, because button() gives null for one that is
      // absent.
      box->button(press)->click();
      return true;
    }});
    const bool yes = question.askYesNo("Soll das File überschrieben werden...", "Das File existiert schon!");
    QVERIFY(answers.allAnswered());
    QCOMPARE(yes, press == QMessageBox::Yes);
    QCOMPARE(text, QStringLiteral("Soll das File überschrieben werden..."));
    QCOMPARE(caption, QStringLiteral("Das File existiert schon!"));
    QCOMPARE(icon, QMessageBox::NoIcon);
  }
}

void QtDialogsTest::realWindowDialogsReachTheCommands() {
  NoPrintSystem printers;
  MainWindow window(printers);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QString file = dir_->filePath(QStringLiteral("konfig.TXT"));

  FileDialogSeen saveSeen;
  {
    ModalAnswers answers({AnswerFileDialog(saveSeen, file)});
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("SaveParameter")), Qt::LeftButton);
    QVERIFY(answers.allAnswered());
  }
  QCOMPARE(ReadFile(file.toStdString()).size(), std::size_t(1364));

  // Saving over it again: the command's own question, answered No, keeps the file.
  QString question;
  {
    FileDialogSeen seen;
    ModalAnswers answers({AnswerFileDialog(seen, file), [&](QWidget* modal) {
                            auto* box = qobject_cast<QMessageBox*>(modal);
                            if (box == nullptr) return false;
                            question = box->text();
                            box->button(QMessageBox::No)->click();
                            return true;
                          }});
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("SaveParameter")), Qt::LeftButton);
    QVERIFY(answers.allAnswered());
  }
  QCOMPARE(question, QStringLiteral("Soll das File überschrieben werden..."));
  auto* status = window.findChild<QLabel*>(QStringLiteral("Meldung2"));
  QCOMPARE(status->text(), QStringLiteral("Konfiguration wurde nicht abgespeichert"));

  FileDialogSeen openSeen;
  {
    ModalAnswers answers({AnswerFileDialog(openSeen, file)});
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("LoadParameter")), Qt::LeftButton);
    QVERIFY(answers.allAnswered());
  }
  QCOMPARE(openSeen.title, QStringLiteral("Datei öffnen"));
  // The settings file the README names, drucker.ini, is listed too.
  QVERIFY2(openSeen.filters.value(0).contains(QStringLiteral("*.ini")), qPrintable(openSeen.filters.join(u'|')));
  QVERIFY(saveSeen.filters.value(0).contains(QStringLiteral("*.ini")));
  QCOMPARE(status->text(), QStringLiteral("Konfiguration ") + file + QStringLiteral("wurde  geladen "));
}

QTEST_MAIN(QtDialogsTest)
#include "test_qt_dialogs.moc"
