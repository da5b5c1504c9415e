#include "ui/MainDialog.h"

#include <QApplication>

int main(int argc, char** argv)
{
    Q_INIT_RESOURCE(oxlumen);
    QApplication app(argc, argv);
    MainDialog window(nullptr);
    window.show();
    return app.exec();
}
