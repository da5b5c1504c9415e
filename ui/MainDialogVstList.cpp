// Placeholder until the VST list commands land.
#include "ui/MainDialog.h"

#include <QCloseEvent>

void MainDialog::OpenVstList() {}
void MainDialog::SaveVstList() {}
void MainDialog::NewVstList() {}
void MainDialog::closeEvent(QCloseEvent* event) {
    event->accept();
}
