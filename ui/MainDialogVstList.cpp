#include "ui/MainDialog.h"

#include "vstlist/OxlXml.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

namespace {
// A list the user asked to save and that is still unsaved (dialog cancelled, write failed) must not be lost.
bool keptByUser(QMessageBox::StandardButton answer, const OxlXml* list) {
    return answer == QMessageBox::Save && !list->isSaved();
}
} // namespace

void MainDialog::OpenVstList() {
    const QString fileName =
        QFileDialog::getOpenFileName(this, tr("Open VST List"), dirOxl, tr("Oxlumen file (*.oxl)"));
    if (fileName.isEmpty())
        return;
    dirOxl = QFileInfo(fileName).absolutePath();
    vstList->openFile(fileName.toLocal8Bit().constData());
    FxHeaderStruct empty = emptyDescription;
    emit validHeader(&empty);
}

void MainDialog::SaveVstList() {
    const QString fileName =
        QFileDialog::getSaveFileName(this, tr("Save VST List"), dirOxl, tr("Oxlumen file (*.oxl)"));
    if (fileName.isEmpty())
        return;
    dirOxl = QFileInfo(fileName).absolutePath();
    vstList->saveFile(fileName.toLocal8Bit().constData());
}

void MainDialog::NewVstList() {
    if (vstList->isEmpty())
        return;
    if (!vstList->isSaved()) {
        const auto answer = QMessageBox::question(
            this, tr("New VST List..."), tr("Do you want to save changes to your current VST list?"),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        if (answer != QMessageBox::Save && answer != QMessageBox::Discard)
            return;
        if (answer == QMessageBox::Save)
            SaveVstList();
        if (keptByUser(answer, vstList))
            return;
    }
    vstList->clear();
    FxHeaderStruct empty = emptyDescription;
    emit validHeader(&empty);
}

void MainDialog::closeEvent(QCloseEvent* event) {
    if (!vstList->isSaved() && !vstList->isEmpty()) {
        const auto answer = QMessageBox::question(
            this, tr("Closing..."), tr("Do you want to save changes you made to your VST list?"),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        if (answer != QMessageBox::Save && answer != QMessageBox::Discard) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Save)
            SaveVstList();
        if (keptByUser(answer, vstList)) {
            event->ignore();
            return;
        }
    }
    settings->setValue(QStringLiteral("path/vst"), dirVst);
    settings->setValue(QStringLiteral("path/oxl"), dirOxl);
    settings->setValue(QStringLiteral("path/patch"), dirPatch);
    settings->sync();
    event->accept();
}
