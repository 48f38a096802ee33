// The "Bogen…" dialog with scripted file dialogs: the picture of the sheet follows the entries,
// and its BMP is the one `pcbprint sheet` writes for the same entries.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "form/window_model.h"
#include "qt/sheet_dialog.h"
#include "qt_test_support.h"

using namespace pcb;
using namespace pcb::qt;
using namespace pcb::qt::testing;

class SheetDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void thePictureFollowsTheEntries();
  void aPocketNeedsTwoEntries();
  void theBmpIsTheCommandLinesSheet();

 private:
  std::unique_ptr<SheetDialog> open();
  template <typename W>
  W* find(const char* name) const {
    W* widget = dialog_->findChild<W*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no widget %s", name);
    return widget;
  }
  // Dark pixels of the picture: more boards, more of them.
  static int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
      const uchar* line = image.constScanLine(y);
      for (int x = 0; x < image.width(); ++x) dark += line[x] < 128 ? 1 : 0;
    }
    return dark;
  }
  bool waitForPicture(QSignalSpy& spy) { return spy.count() > 0 || spy.wait(20000); }

  std::unique_ptr<QTemporaryDir> dir_;
  std::string board_;
  WindowModel model_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<SheetDialog> dialog_;
};

void SheetDialogTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  std::vector<std::string> rows(200, std::string(320, '0'));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < 320; ++x) {
      if ((x / 20 + y / 25) % 2 == 0) rows[y][x] = '1';
    }
  }
  board_ = dir_->filePath(QStringLiteral("platine.bmp")).toStdString();
  WriteFile(board_, OneBitBmp(rows));
  PutStartValues(model_);
  for (const auto& [control, text] : std::vector<std::pair<Control, const char*>>{
           {Control::DotProInch, "300"}, {Control::Breite, "0"}, {Control::Hoehe, "0"},
           {Control::LoopAnzahlE, "1"}}) {
    model_.setText(control, text);
  }
  model_.setChecked(Control::WeissLoeschen, false);
  model_.setChecked(Control::Dreh90Grad, false);
  dialogs_ = ScriptedDialogs{};
}

void SheetDialogTest::cleanup() {
  dialog_.reset();
  dir_.reset();
}

std::unique_ptr<SheetDialog> SheetDialogTest::open() {
  SheetDialogSetup setup;
  setup.windowSettings = model_;
  setup.firstFile = board_;
  setup.dialogs = &dialogs_;
  auto dialog = std::make_unique<SheetDialog>(std::move(setup));
  dialog->show();
  return dialog;
}

void SheetDialogTest::thePictureFollowsTheEntries() {
  dialog_ = open();
  QSignalSpy drawn(dialog_.get(), &SheetDialog::previewDrawn);
  QVERIFY(waitForPicture(drawn));
  const QImage one = dialog_->preview();
  QVERIFY2(!one.isNull(), qPrintable(dialog_->messages()));
  // Upright A4 less its margins: taller than wide.
  QVERIFY(one.height() > one.width());
  auto* table = find<QTableWidget>("Eintraege");
  QCOMPARE(table->rowCount(), 1);
  QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Fenster"));
  drawn.clear();
  table->item(0, 2)->setText(QStringLiteral("3"));
  QVERIFY(waitForPicture(drawn));
  QCOMPARE(dialog_->request().entries.at(0).copies, 3u);
  const int darkOne = DarkPixels(one);
  const int darkThree = DarkPixels(dialog_->preview());
  QVERIFY2(darkThree > 2 * darkOne,
           qPrintable(QStringLiteral("%1 %2").arg(darkOne).arg(darkThree)));
  // Copies outside 1 to 100 are refused, the entry keeps its 3.
  table->item(0, 2)->setText(QStringLiteral("0"));
  QCOMPARE(dialog_->request().entries.at(0).copies, 3u);
  QCOMPARE(table->item(0, 2)->text(), QStringLiteral("3"));
}

void SheetDialogTest::aPocketNeedsTwoEntries() {
  dialog_ = open();
  QSignalSpy drawn(dialog_.get(), &SheetDialog::previewDrawn);
  QVERIFY(waitForPicture(drawn));
  drawn.clear();
  find<QCheckBox>("Tasche")->setChecked(true);
  QVERIFY(waitForPicture(drawn));
  QVERIFY(dialog_->preview().isNull());
  QVERIFY(dialog_->messages().contains(QStringLiteral("genau zwei Einträge")));
  drawn.clear();
  dialog_->addEntry(board_);
  QVERIFY(waitForPicture(drawn));
  QVERIFY2(!dialog_->preview().isNull(), qPrintable(dialog_->messages()));
}

void SheetDialogTest::theBmpIsTheCommandLinesSheet() {
  dialog_ = open();
  find<QTableWidget>("Eintraege")->item(0, 2)->setText(QStringLiteral("2"));
  find<QTableWidget>("Eintraege")->item(0, 3)->setText(QStringLiteral("Probe"));
  const std::string out = dir_->filePath(QStringLiteral("fenster.bmp")).toStdString();
  dialogs_.saveAnswers.push_back(out);
  QTest::mouseClick(find<QPushButton>("BMP"), Qt::LeftButton);
  QVERIFY2(find<QLabel>("Meldungen")->text().contains(QStringLiteral("Bogen mit 2 Platinen")),
           qPrintable(find<QLabel>("Meldungen")->text()));

  const std::string reference = dir_->filePath(QStringLiteral("befehl.bmp")).toStdString();
  const std::string command =
      std::string("'") + PCBPRINT_EXECUTABLE + "' sheet --set DotProInch=300 --set Breite=0 "
      "--set Hoehe=0 --set LoopAnzahlE=1 --set WeissLoeschen=0 --set Dreh90Grad=0 '" + board_ +
      "' --copies 2 --label Probe --bmp '" + reference + "' 2>/dev/null";
  QCOMPARE(std::system(command.c_str()), 0);
  QVERIFY(ReadFile(out) == ReadFile(reference));
}

QTEST_MAIN(SheetDialogTest)
#include "test_sheet_dialog.moc"
