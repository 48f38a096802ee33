// pcbprint_screenshot OUT.png: draws the main window as it looks after start and saves it.
// Runs without a display (QT_QPA_PLATFORM=offscreen is chosen unless another is set).

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QPixmap>
#include <QString>
#include <QStyleFactory>

#include "qt/main_window.h"
#include "job/print_system.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pcbprint_screenshot OUT.png\n");
    return 2;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("pcbprint"));
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);

  pcb::NoPrintSystem printers;
  pcb::qt::MainWindow window(printers);
  window.show();
  QApplication::processEvents();
  const QString out = QString::fromLocal8Bit(argv[1]);
  if (!window.grab().save(out, "PNG")) {
    std::fprintf(stderr, "pcbprint_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
