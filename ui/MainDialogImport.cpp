// Placeholder until the import flow lands.
#include "ui/MainDialog.h"

#include <QCloseEvent>
#include <QLabel>

bool MainDialog::LoadVstPlugin(QString) {
    return false;
}
void MainDialog::UpdateParamList(bool) {}
void MainDialog::ImportParamFromVstOrPreset() {}
void MainDialog::LoadParamFromVst(QString) {}
void MainDialog::dragEnterEvent(QDragEnterEvent*) {}
void MainDialog::dropEvent(QDropEvent*) {}

void MainDialog::ShowLabelHeader(FxHeaderStruct* data) {
    headerLabel->setText(tr("VST name: ") + data->name + tr("\nVST ID: ") + data->fxId +
                         tr("\nVST Version: ") + QString::number(data->fxVersion) +
                         tr("\nnumber of parameters: ") + QString::number(data->numParams) +
                         tr("\npreset type: ") + (data->isChunk ? tr("chunk") : tr("parameters")));
}
