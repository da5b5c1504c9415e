/*
 * Creates the Qt application and returns runOxlumen's result as exit code.
 */
#include "ui/startup/Startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(oxlumen);
    QApplication app(argc, argv);
    return runOxlumen(app);
}
