/*
 * Lets a test drive the window without a user: queued answers replace the file and yes/no dialogs,
 * and a timer answers modal widgets that Qt really shows. A test fills the answer queues before it
 * clicks; each scripted call records what it was asked and takes one answer from the front.
 * WindowRig passes these scripted parts to a real MainWindow and shows it. The remaining functions
 * build a small bitmap in memory and move bytes to and from disk.
 */
#include "qt_test_support.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <QApplication>
#include <QTest>

namespace pcb::qt::testing {
namespace {

// An empty queue and a queued nullopt give the same result, so a test that queues nothing gets a
// cancelled dialog.
std::optional<std::string> NextAnswer(std::deque<std::optional<std::string>>& answers) {
  if (answers.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

// Writes the low byte first: PutLe(out, 62, 4) appends 3E 00 00 00.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

WindowRig::WindowRig() : window(std::make_unique<MainWindow>(printers, &dialogs, &question)) {
  window->show();
  exposed_ = QTest::qWaitForWindowExposed(window.get());
}

std::optional<std::string> ScriptedDialogs::runOpenDialog(const FileDialogSetup& setup) {
  openSetups.push_back(setup);
  // The setup is already recorded here and the answer not yet taken, so the hook can inspect the
  // one and still queue the other.
  if (whileOpen) whileOpen();
  return NextAnswer(openAnswers);
}

std::optional<std::string> ScriptedDialogs::runSaveDialog(const FileDialogSetup& setup) {
  saveSetups.push_back(setup);
  if (whileOpen) whileOpen();
  return NextAnswer(saveAnswers);
}

bool ScriptedQuestion::askYesNo(std::string_view text, std::string_view caption) {
  asked.emplace_back(std::string(text), std::string(caption));
  if (answers.empty()) return false;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

// Needs at least one row, and no row shorter than the first. Sixteen columns give 4 bytes a row,
// so eight rows make 32 bytes of pixels after 62 bytes of headers and palette.
std::vector<uint8_t> OneBitBmp(const std::vector<std::string>& rowsTopDown) {
  const auto height = static_cast<uint32_t>(rowsTopDown.size());
  const auto width = static_cast<uint32_t>(rowsTopDown.front().size());
  const uint32_t rowBytes = (width + 31) / 32 * 4;
  const uint32_t imageSize = rowBytes * height;
  const uint32_t offset = 14 + 40 + 8;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  PutLe(out, offset + imageSize, 4);
  PutLe(out, 0, 4);
  PutLe(out, offset, 4);
  PutLe(out, 40, 4);
  PutLe(out, width, 4);
  PutLe(out, height, 4);
  PutLe(out, 1, 2);  // planes
  PutLe(out, 1, 2);  // bits per pixel
  PutLe(out, 0, 4);  // no compression
  PutLe(out, imageSize, 4);
  PutLe(out, 3780, 4);
  PutLe(out, 3780, 4);
  PutLe(out, 2, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0x00000000, 4);  // index 0: black
  PutLe(out, 0x00FFFFFF, 4);  // index 1: white
  for (uint32_t y = height; y-- > 0;) {
    std::vector<uint8_t> row(rowBytes, 0);
    for (uint32_t x = 0; x < width; ++x) {
      // A set bit is palette index 1, white; the padding bits stay 0.
      if (rowsTopDown[y][x] != '1') row[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

ModalAnswers::ModalAnswers(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {
  connect(&timer_, &QTimer::timeout, this, &ModalAnswers::poll);
  timer_.start(20);
}

// Runs inside the modal dialog's own event loop. A step that returns false stays in front and is
// tried again at the next tick; lastAnswered_ keeps a dialog that is still closing from using up
// the following step.
void ModalAnswers::poll() {
  if (steps_.empty()) {
    timer_.stop();
    return;
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible() || modal == lastAnswered_) return;
  if (steps_.front()(modal)) {
    lastAnswered_ = modal;
    steps_.pop_front();
  }
}

}  // namespace pcb::qt::testing
