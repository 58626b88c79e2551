// VarnokeG on Linux: the window with the usage text; a batch file named on the command line
// runs at start.
#include <QApplication>
#include <QTimer>

#include "gui/qt/main_window.h"
#include "platform/native_platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("VarnokeG");
  QApplication::setDesktopFileName("varnoke");
  varnoke::NativePlatform platform;
  varnoke::gui::MainWindow window(platform);
  window.show();
  window.session().ShowUsage("Varnoke", "VarnokeG");
  QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) {
    std::string batch = arguments.at(1).toStdString();
    QTimer::singleShot(0, &window, [&window, batch] { window.session().StartBatch(batch); });
  }
  return app.exec();
}
