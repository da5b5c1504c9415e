// Shows the real window for the README's screenshots: the given catalogue installed, a plug-in imported
// and its parameters given total random settings. The screenshot script photographs the X screen.
#include "MainDialogTestAccess.h"

#include "params/ParamManager.h"

#include <QApplication>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(oxlumen);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: screenshot_window CATALOGUE PLUGIN\n");
        return 2;
    }
    QTranslator translator;
    if (!translator.load(args[1])) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(args[1]));
        return 1;
    }
    app.installTranslator(&translator);

    MainDialog window;
    window.LoadParamFromVst(args[2]);
    MainDialogTestAccess(window).params()->setRandomModeForAll(Total);
    MainDialogTestAccess(window).table()->resizeColumnsToContents();
    window.move(0, 0);
    window.show();
    QTimer::singleShot(1500, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
