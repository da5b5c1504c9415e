// Placeholder until the import flow lands.
#include "ui/MainDialog.h"

#include <QCloseEvent>

bool MainDialog::LoadVstPlugin(QString) { return false; }
void MainDialog::ShowLabelHeader(FxHeaderStruct*) {}
void MainDialog::UpdateParamList(bool) {}
void MainDialog::ImportParamFromVstOrPreset() {}
void MainDialog::LoadParamFromVst(QString) {}
void MainDialog::dragEnterEvent(QDragEnterEvent*) {}
void MainDialog::dropEvent(QDropEvent*) {}
