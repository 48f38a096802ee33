#include "qt/main_window_app.h"

#include <exception>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMessageBox>
#include <QString>
#include <QStyleFactory>

#include "qt/main_window.h"
#include "qt/qt_print_system.h"
#include "qt/qt_text.h"

int RunMainWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("pcbprint"));
  QGuiApplication::setDesktopFileName(QStringLiteral("pcbprint"));
  // The controls are placed to the pixel; one style everywhere keeps their boxes the sizes
  // the layout was made for.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);

  // Qt's own dialogs and buttons speak German like the window.
  QTranslator qtGerman;
  if (qtGerman.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtGerman);
  }

  pcb::QtPrintSystem printers;
  try {
    pcb::qt::MainWindow window(printers);
    // `pcbprint FILE`: the file becomes the current source.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) window.setStartSource(pcb::qt::ToUtf8(arguments.at(1)));
    window.show();
    return QApplication::exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                          pcb::qt::FromUtf8(e.what()));
    return 1;
  }
}
