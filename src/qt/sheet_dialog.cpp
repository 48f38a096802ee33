/*
 * Keeps a list of boards to be put together on one sheet, shows a small grey picture of the result
 * and sends the sheet to a printer, a PDF or a BMP. Edits to the list, the pocket, the paper or
 * the gap end in changed(), which starts a picture or, while one is being made, stops it and has
 * it made anew. The picture is built off the dialog's thread from a copy of the request, and its
 * result comes back through the event queue to previewFinished(). Table rows and entries_ share
 * their index, so fillTable() rewrites the table after the list changes. The three outputs build
 * their request afresh and report through finish().
 */
#include "qt/sheet_dialog.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "qt/command_line_printing.h"
#include "qt/qt_text.h"

namespace pcb::qt {
namespace {

// The order must match the header captions set in the constructor; kColumns is the number of
// columns, not a column itself.
enum Column : int { kFile, kSettings, kCopies, kLabel, kColumns };

// A name for the paper box and the sheet size in millimetres that goes with it, width first.
struct PaperChoice {
  const char* name;
  PaperSize size;
};
// The constructor fills the paper box in this order and request() uses the box's index to look up
// the size here, so the two must stay in step.
constexpr PaperChoice kPaperChoices[] = {
    {"A4", kPaperA4}, {"A3", {297, 420}}, {"Letter", {215.9, 279.4}}};

// The picture's side on the screen; the sheet is drawn into it whole.
constexpr int kPictureSide = 360;

// Year, month and day in ISO form, independent of the user's locale.
std::string Today() { return QDate::currentDate().toString(Qt::ISODate).toStdString(); }

}  // namespace

// Counts the black dots in square blocks and turns each count into one grey pixel. A sheet without
// dots or a side of zero or less gives a null image.
QImage SheetPicture(const MonoRaster& sheet, int longestSide) {
  const uint32_t longest = std::max(sheet.width(), sheet.height());
  if (longest == 0 || longestSide <= 0) return {};
  // Rounded up, so that the longer side never comes out above longestSide. With 7016 dots and a
  // side of 360 this is 7375 / 360 = 20 dots per block, and the picture is 351 pixels long. A
  // sheet smaller than the side keeps one dot per pixel and is not enlarged.
  const uint32_t block = std::max<uint32_t>(1, (longest + longestSide - 1) / longestSide);
  // Also rounded up, so that a partly filled block at the right or lower edge still gets its
  // pixel.
  const int width = static_cast<int>((sheet.width() + block - 1) / block);
  const int height = static_cast<int>((sheet.height() + block - 1) / block);
  std::vector<uint32_t> black(static_cast<std::size_t>(width) * height, 0);
  for (uint32_t y = 0; y < sheet.height(); ++y) {
    const uint8_t* row = sheet.row(y);
    // The rows of dots within one block add to the same row of counters.
    uint32_t* counts = black.data() + std::size_t{y / block} * width;
    for (uint32_t i = 0; i < sheet.stride(); ++i) {
      // White bytes add nothing, and skipping them saves the walk over their bits.
      if (row[i] == 0) continue;
      for (uint32_t bit = 0; bit < 8; ++bit) {
        // The leftmost dot is the top bit of its byte, so bit 0 here tests 0x80.
        if ((row[i] & (0x80u >> bit)) != 0) ++counts[(i * 8 + bit) / block];
      }
    }
  }
  QImage image(width, height, QImage::Format_Grayscale8);
  // The dots in a whole block. Blocks cut off at the edge are measured against this too and so
  // come out lighter.
  const double full = static_cast<double>(block) * block;
  for (int y = 0; y < height; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      // A thin line should still show: darkness grows faster than the share of black.
      const uint32_t count = black[static_cast<std::size_t>(y) * width + x];
      // A quarter of black already gives full black. In a block of 20 × 20 dots, a line one dot
      // wide has 20 of 400 dots: the share becomes 0.2 instead of 0.05, and the pixel 255 - 51 =
      // 204.
      const double share = std::min(1.0, 4.0 * count / full);
      line[x] = static_cast<uchar>(255 - static_cast<int>(255 * share));
    }
  }
  return image;
}

// Builds the widgets and sets their starting values first and connects the signals last, so that
// setting up does not ask for a picture.
SheetDialog::SheetDialog(SheetDialogSetup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("BogenDialog"));
  // The dialog works on its own copy of the settings, which must not report to the observer of the
  // model it was copied from.
  setup_.windowSettings.setObserver(nullptr);
  setWindowTitle(QStringLiteral("Bogen"));

  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName(QStringLiteral("Eintraege"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Datei"), QStringLiteral("Einstellungen"),
                                     QStringLiteral("Kopien"), QStringLiteral("Beschriftung")});
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setMinimumWidth(460);

  auto* add = new QPushButton(QStringLiteral("Datei…"), this);
  add->setObjectName(QStringLiteral("DateiHinzu"));
  auto* settings = new QPushButton(QStringLiteral("Einstellungen…"), this);
  settings->setObjectName(QStringLiteral("EinstellungenDatei"));
  auto* window = new QPushButton(QStringLiteral("Einstellungen des Fensters"), this);
  window->setObjectName(QStringLiteral("EinstellungenFenster"));
  auto* remove = new QPushButton(QStringLiteral("Entfernen"), this);
  remove->setObjectName(QStringLiteral("Entfernen"));
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the gap box
  // could then press one of them.
  for (QPushButton* b : {add, settings, window, remove}) b->setAutoDefault(false);

  pocket_ = new QCheckBox(QStringLiteral("Tasche: Ober- und Unterseite gefaltet"), this);
  pocket_->setObjectName(QStringLiteral("Tasche"));
  paper_ = new QComboBox(this);
  paper_->setObjectName(QStringLiteral("Papier"));
  for (const PaperChoice& choice : kPaperChoices) paper_->addItem(QString::fromLatin1(choice.name));
  gap_ = new QDoubleSpinBox(this);
  gap_->setObjectName(QStringLiteral("Abstand"));
  gap_->setRange(0, 100);
  gap_->setDecimals(1);
  gap_->setSuffix(QStringLiteral(" mm"));
  gap_->setValue(6);

  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("Bild"));
  picture_->setFixedSize(kPictureSide, kPictureSide);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setFrameShape(QFrame::Box);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("Meldungen"));
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);

  auto* printButton = new QPushButton(QStringLiteral("Drucken…"), this);
  printButton->setObjectName(QStringLiteral("Drucken"));
  // Without a print system only the two file outputs remain; print() tests for the same condition.
  printButton->setEnabled(setup_.printers != nullptr);
  auto* pdf = new QPushButton(QStringLiteral("PDF…"), this);
  pdf->setObjectName(QStringLiteral("PDF"));
  auto* bmp = new QPushButton(QStringLiteral("BMP…"), this);
  bmp->setObjectName(QStringLiteral("BMP"));
  auto* close = new QPushButton(QStringLiteral("Schließen"), this);
  close->setObjectName(QStringLiteral("Schliessen"));
  for (QPushButton* b : {printButton, pdf, bmp, close}) b->setAutoDefault(false);

  auto* entryButtons = new QHBoxLayout;
  for (QPushButton* b : {add, settings, window, remove}) entryButtons->addWidget(b);
  entryButtons->addStretch();
  auto* form = new QFormLayout;
  form->addRow(QString(), pocket_);
  form->addRow(QStringLiteral("Papier (PDF, BMP):"), paper_);
  form->addRow(QStringLiteral("Abstand:"), gap_);
  auto* left = new QVBoxLayout;
  left->addWidget(table_);
  left->addLayout(entryButtons);
  left->addLayout(form);
  left->addWidget(status_);
  left->addStretch();
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addWidget(picture_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {printButton, pdf, bmp, close}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);

  connect(table_, &QTableWidget::cellChanged, this, &SheetDialog::tableEdited);
  connect(add, &QPushButton::clicked, this, &SheetDialog::chooseFile);
  connect(settings, &QPushButton::clicked, this, &SheetDialog::chooseSettings);
  connect(window, &QPushButton::clicked, this, &SheetDialog::useWindowSettings);
  connect(remove, &QPushButton::clicked, this, &SheetDialog::removeEntry);
  connect(pocket_, &QCheckBox::toggled, this, &SheetDialog::changed);
  connect(paper_, &QComboBox::currentIndexChanged, this, &SheetDialog::changed);
  connect(gap_, &QDoubleSpinBox::valueChanged, this, &SheetDialog::changed);
  connect(printButton, &QPushButton::clicked, this, &SheetDialog::print);
  connect(pdf, &QPushButton::clicked, this, &SheetDialog::writePdf);
  connect(bmp, &QPushButton::clicked, this, &SheetDialog::writeBmp);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  // Adding the entry also starts the first picture. Without a first file nothing is drawn until
  // something changes.
  if (!setup_.firstFile.empty()) addEntry(setup_.firstFile);
}

// The picture's run reads only its own copy of the request; it is stopped and waited for as
// the runs go, before anything else of the dialog.
SheetDialog::~SheetDialog() = default;

// The settings are a copy, so later changes to one entry leave the others alone. The row can be
// selected only after fillTable() has created it.
void SheetDialog::addEntry(const std::string& file) {
  Entry entry;
  entry.file = file;
  entry.settings = setup_.windowSettings;
  entry.settings.setObserver(nullptr);
  entries_.push_back(std::move(entry));
  fillTable();
  table_->selectRow(static_cast<int>(entries_.size()) - 1);
  changed();
}

// Writes the whole table from entries_, which holds the truth; the table is only its display.
void SheetDialog::fillTable() {
  // Setting an item emits cellChanged, and tableEdited() would take these writes for the user's
  // edits, and on a refused value call back into here.
  filling_ = true;
  table_->setRowCount(static_cast<int>(entries_.size()));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    const int row = static_cast<int>(i);
    auto fixed = [](const QString& text) {
      auto* item = new QTableWidgetItem(text);
      // File and settings are changed through the buttons, so only copies and label can be typed
      // into.
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      return item;
    };
    // Only the name without its folders is shown; the entry keeps the full path. The table owns
    // the items and deletes those they replace.
    table_->setItem(row, kFile,
                    fixed(FromUtf8(std::filesystem::path(e.file).filename().string())));
    const std::string settingsName = std::filesystem::path(e.settingsFile).filename().string();
    table_->setItem(row, kSettings, fixed(e.settingsFile.empty() ? QStringLiteral("Fenster")
                                                                 : FromUtf8(settingsName)));
    table_->setItem(row, kCopies, new QTableWidgetItem(QString::number(e.copies)));
    table_->setItem(row, kLabel, new QTableWidgetItem(FromUtf8(e.label)));
  }
  filling_ = false;
}

// Takes a typed copy count or label into the entry of that row. Text that is no whole number from
// 1 to 100, such as 0, 101 or abc, leaves the entry as it was.
void SheetDialog::tableEdited(int row, int column) {
  if (filling_ || row < 0 || row >= static_cast<int>(entries_.size())) return;
  Entry& e = entries_[static_cast<std::size_t>(row)];
  const QString text = table_->item(row, column)->text();
  if (column == kCopies) {
    bool number = false;
    const int copies = text.toInt(&number);
    if (number && copies >= 1 && copies <= 100) {
      e.copies = static_cast<uint32_t>(copies);
    } else {
      status_->setText(QStringLiteral("Kopien: 1 bis 100, nicht ") + text);
      // Puts the old count back into the cell. Returning without changed() keeps the message from
      // being replaced by a new picture's messages.
      fillTable();
      return;
    }
  } else if (column == kLabel) {
    e.label = ToUtf8(text);
  }
  changed();
}

void SheetDialog::chooseFile() {
  if (setup_.dialogs == nullptr) return;
  const std::optional<std::string> file = setup_.dialogs->runOpenDialog(
      {.fileName = "*.*", .defaultExtension = "", .title = "Platine für den Bogen"});
  if (file) addEntry(*file);
}

// Gives the selected entry the settings from a file. The entry is touched only after the file has
// been read successfully, so cancelling or a bad file leaves it unchanged.
void SheetDialog::chooseSettings() {
  const int row = table_->currentRow();
  if (setup_.dialogs == nullptr || row < 0 || row >= static_cast<int>(entries_.size())) return;
  const std::optional<std::string> file = setup_.dialogs->runOpenDialog(
      {.fileName = "*.txt", .defaultExtension = "", .title = "Einstellungen des Eintrags"});
  if (!file) return;
  std::string message;
  std::optional<WindowModel> settings = SettingsFromFile(*file, message);
  if (!settings) {
    status_->setText(FromUtf8(*file + ": " + message));
    return;
  }
  Entry& e = entries_[static_cast<std::size_t>(row)];
  e.settingsFile = *file;
  e.settings = std::move(*settings);
  fillTable();
  changed();
}

// Goes back to the settings handed over when the dialog was made. The empty file name is what
// makes the table show the entry as using the window's settings.
void SheetDialog::useWindowSettings() {
  const int row = table_->currentRow();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  Entry& e = entries_[static_cast<std::size_t>(row)];
  e.settingsFile.clear();
  e.settings = setup_.windowSettings;
  e.settings.setObserver(nullptr);
  fillTable();
  changed();
}

void SheetDialog::removeEntry() {
  const int row = table_->currentRow();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  // Later entries move up by one, so the rows must be rewritten before the table is used as an
  // index again.
  entries_.erase(entries_.begin() + row);
  fillTable();
  changed();
}

// Collects the state of the list and the widgets, so it must be called on the dialog's thread. The
// paper is always set here, which writePdf() relies on.
SheetRequest SheetDialog::request() const {
  SheetRequest r;
  for (const Entry& e : entries_) r.entries.push_back({e.settings, e.file, e.copies, e.label});
  r.gapMm = gap_->value();
  r.pocket = pocket_->isChecked();
  // A box without a selection has index -1 and then counts as the first paper.
  r.paper = kPaperChoices[std::max(0, paper_->currentIndex())].size;
  r.date = Today();
  return r;
}

QString SheetDialog::messages() const { return said_; }

// Each change gets a new number, by which previewFinished() can tell a picture of an older state.
void SheetDialog::changed() {
  ++generation_;
  if (running_) {
    // The picture under way is of the old entries: stopped, and made anew once it has ended.
    again_ = true;
    runs_.stopAll();
    return;
  }
  startPreview();
}

// Called only while no picture is being made. An empty list or a pocket without exactly two
// entries is answered at once, without a run; previewDrawn is emitted then as well.
void SheetDialog::startPreview() {
  again_ = false;
  if (entries_.empty() || (pocket_->isChecked() && entries_.size() != 2)) {
    preview_ = QImage();
    picture_->clear();
    said_ = entries_.empty() ? QString()
                             : QStringLiteral("Die Tasche braucht genau zwei Einträge: "
                                              "Oberseite und Unterseite.");
    status_->setText(said_);
    emit previewDrawn();
    return;
  }
  // Stays set until previewFinished() runs on the dialog's thread, even if the run itself has
  // already ended.
  running_ = true;
  const uint64_t generation = generation_;
  // The request is captured by value here, before the run starts, so the run does not read the
  // widgets or entries_ while the user edits them.
  runs_.start([this, generation, request = request()](std::stop_token stop) {
    std::vector<std::string> said;
    QImage image;
    try {
      const SayLine say = [&said](const std::string& line) { said.push_back(line); };
      // No resolution means that the entries cannot go on one sheet; the image then stays null and
      // the lines collected by say are shown in its place.
      if (const std::optional<uint32_t> dpi = CheckSheetEntries(request, say)) {
        if (const std::optional<BuiltSheet> sheet =
                BuildSheet(request, *dpi, std::nullopt, say, stop)) {
          image = SheetPicture(sheet->raster, kPictureSide);
        }
      }
    } catch (const std::exception& e) {
      // A failure becomes one more message, and the result is still posted. Without that post
      // running_ would stay set and no further picture would start.
      said.emplace_back(e.what());
    }
    QString text;
    for (const std::string& line : said) text += FromUtf8(line) + QLatin1Char('\n');
    // Widgets may be used only on their own thread, so the result is queued to the dialog's event
    // loop. With the dialog as context, Qt drops the call if the dialog is gone.
    QMetaObject::invokeMethod(
        this,
        [this, generation, image, text] { previewFinished(generation, image, text.trimmed()); },
        Qt::QueuedConnection);
  });
}

// Ends a run on the dialog's thread and either shows its result or, if it is out of date, starts
// the next one.
void SheetDialog::previewFinished(uint64_t generation, QImage image, QString said) {
  running_ = false;
  runs_.reap();
  // Both tests are needed: stopPreview() asks for a new picture without changing the number.
  // Several changes during one run lead to a single new picture of the latest state.
  if (again_ || generation != generation_) {
    startPreview();
    return;
  }
  preview_ = std::move(image);
  said_ = std::move(said);
  // A null image clears the old picture, so that it does not stand beside messages about another
  // state.
  picture_->setPixmap(preview_.isNull() ? QPixmap() : QPixmap::fromImage(preview_));
  status_->setText(said_);
  emit previewDrawn();
}

void SheetDialog::stopPreview() {
  // The output need not wait for a picture; the picture is made again once it is done.
  if (!running_) return;
  // The stopped run may deliver no image or only part of the messages; this mark makes
  // previewFinished() discard them and start again.
  again_ = true;
  runs_.stopAll();
}

// Shows what an output said, one message per line, and emits sheetDone only if the outcome was
// Done.
void SheetDialog::finish(SheetOutcome outcome, const std::vector<std::string>& said) {
  QString text;
  for (const std::string& line : said) text += FromUtf8(line) + QLatin1Char('\n');
  said_ = text.trimmed();
  status_->setText(said_);
  if (outcome == SheetOutcome::Done) emit sheetDone();
}

void SheetDialog::print() {
  if (setup_.printers == nullptr || entries_.empty()) return;
  stopPreview();
  SheetRequest r = request();
  r.paper.reset();  // the printer's own printable area
  std::vector<std::string> said;
  const SheetOutcome outcome =
      RunSheet(r, *setup_.printers, [&said](const std::string& line) { said.push_back(line); });
  finish(outcome, said);
}

// The PDF is made by a print system whose target is the chosen file, so it goes the same way
// through RunSheet() as paper does.
void SheetDialog::writePdf() {
  if (setup_.dialogs == nullptr || entries_.empty()) return;
  // Stopped before the file dialog opens; if the user cancels, the picture is still made again
  // through the mark set here.
  stopPreview();
  const std::optional<std::string> path = setup_.dialogs->runSaveDialog(
      {.fileName = "bogen.pdf", .defaultExtension = "pdf", .title = "Bogen als PDF"});
  if (!path) return;
  SheetRequest r = request();
  PrintTarget target;
  target.pdfPath = *path;
  // The page gets the same size as the paper in the request, so that the sheet is laid out for the
  // page it is written to.
  target.paperWidthMm = r.paper->widthMm;
  target.paperHeightMm = r.paper->heightMm;
  const std::unique_ptr<PrintSystem> pdf = MakeCommandLinePrintSystem(target);
  std::vector<std::string> said;
  // finish() takes the lines by reference, so it sees those that RunSheet() adds, whichever
  // argument is evaluated first.
  finish(RunSheet(r, *pdf, [&said](const std::string& line) { said.push_back(line); }), said);
}

// Here the request itself names the output file, and the print system handed over is only a
// placeholder.
void SheetDialog::writeBmp() {
  if (setup_.dialogs == nullptr || entries_.empty()) return;
  stopPreview();
  const std::optional<std::string> path = setup_.dialogs->runSaveDialog(
      {.fileName = "bogen.bmp", .defaultExtension = "bmp", .title = "Bogen als BMP"});
  if (!path) return;
  SheetRequest r = request();
  r.bmpPath = *path;
  NoPrintSystem none;
  std::vector<std::string> said;
  finish(RunSheet(r, none, [&said](const std::string& line) { said.push_back(line); }), said);
}

}  // namespace pcb::qt
