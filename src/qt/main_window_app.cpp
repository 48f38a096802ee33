#include "qt/main_window_app.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMessageBox>
#include <QString>
#include <QStyleFactory>

#include "job/window_start.h"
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
    // `pcbprint [--settings SETTINGS] [FILE]`: the settings are loaded as "DatenLoad" loads
    // them, and the file becomes the current source. The program chose the window already.
    const QStringList arguments = QApplication::arguments();
    std::vector<std::string> args;
    for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(pcb::qt::ToUtf8(arguments.at(i)));
    const std::optional<pcb::WindowStart> start =
        pcb::WindowStartOf(args, [](const std::string&) { return false; });
    if (start && start->settingsFile) window.loadSettingsFile(*start->settingsFile);
    if (start && start->source) window.setStartSource(*start->source);
    window.show();
    return QApplication::exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                          pcb::qt::FromUtf8(e.what()));
    return 1;
  }
}
