// pcbprint_screenshot OUT.png [SOURCE [ENTRY]]: draws the main window as it looks after start
// and saves it; with SOURCE, the preview of SOURCE with the default settings, the changes and
// the places too thin to etch shown; with ENTRY, centred on that entry of the list (0 first).
// Runs without a display (QT_QPA_PLATFORM=offscreen is chosen unless another is set).

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QStyleFactory>

#include <QEventLoop>
#include <QTimer>

#include "qt/main_window.h"
#include "qt/preview_window.h"
#include "job/print_system.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: pcbprint_screenshot OUT.png [SOURCE [ENTRY]]\n");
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
  QWidget* shown = &window;
  if (argc >= 3) {
    window.setStartSource(argv[2]);
    pcb::qt::PreviewWindow* preview = window.openPreview();
    preview->resize(1100, 800);
    QEventLoop wait;
    QObject::connect(preview, &pcb::qt::PreviewWindow::resultShown, &wait, &QEventLoop::quit);
    QTimer::singleShot(60000, &wait, &QEventLoop::quit);
    if (preview->running()) wait.exec();
    QEventLoop check;
    QObject::connect(preview, &pcb::qt::PreviewWindow::checkShown, &check, &QEventLoop::quit);
    QTimer::singleShot(60000, &check, &QEventLoop::quit);
    if (preview->checking()) check.exec();
    if (argc == 4) preview->selectMark(std::atoi(argv[3]));
    // The pictures name the board, not the folders of the machine that made them.
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[2])).absolutePath() + u'/';
    for (QLabel* label : preview->findChildren<QLabel*>()) {
      label->setText(label->text().replace(folder, QString()));
    }
    QApplication::processEvents();
    shown = preview;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  if (!shown->grab().save(out, "PNG")) {
    std::fprintf(stderr, "pcbprint_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
