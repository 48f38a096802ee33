#include "qt/main_window_app.h"

#include <exception>

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QStyleFactory>

#include "qt/main_window.h"
#include "qt/qt_print_system.h"

int RunMainWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("pcbprint"));
  QGuiApplication::setDesktopFileName(QStringLiteral("pcbprint"));
  // The controls are placed to the pixel; one style everywhere keeps their boxes the sizes
  // the layout was made for.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);

  pcb::QtPrintSystem printers;
  try {
    pcb::qt::MainWindow window(printers);
    window.show();
    return QApplication::exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                          QString::fromUtf8(e.what()));
    return 1;
  }
}
