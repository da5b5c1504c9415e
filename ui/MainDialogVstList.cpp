/*
 * Opens, saves and clears the plug-in list and guards it against loss. Opening, clearing and
 * closing the window first go through listMayBeReplaced, which may call SaveVstList and then
 * trusts only the list's own saved state. After opening or clearing, an empty description is sent
 * through validHeader so that its receivers drop the previous plug-in.
 */
#include "ui/MainDialog.h"

#include "ui/dialogs/OxlXml.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

bool MainDialog::listMayBeReplaced(const QString& title, const QString& question) {
    if (vstList->isSaved() || vstList->isEmpty())
        return true;
    const auto answer = QMessageBox::question(this, title, question,
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Discard)
        return true;
    // Cancel, and with it the Escape key, ends here and keeps the list.
    if (answer != QMessageBox::Save)
        return false;
    // A list the user chose to save stays when the save did not happen (dialog cancelled, write failed).
    SaveVstList();
    return vstList->isSaved();
}

void MainDialog::OpenVstList() {
    if (!listMayBeReplaced(tr("Open VST List"), tr("Do you want to save changes you made to your VST list?")))
        return;
    const QString fileName =
        QFileDialog::getOpenFileName(this, tr("Open VST List"), dirOxl, tr("Oxlumen file (*.oxl)"));
    // The list is untouched until a file is chosen, so cancelling this dialog keeps it even after
    // Discard.
    if (fileName.isEmpty())
        return;
    dirOxl = QFileInfo(fileName).absolutePath();
    vstList->openFile(fileName.toLocal8Bit().constData());
    // validHeader takes a pointer to a description that may be changed, so it gets a local copy.
    // The copy ends with this method: receivers may use the pointer only during the emit.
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
    if (!listMayBeReplaced(tr("New VST List..."),
                           tr("Do you want to save changes to your current VST list?")))
        return;
    vstList->clear();
    FxHeaderStruct empty = emptyDescription;
    emit validHeader(&empty);
}

void MainDialog::closeEvent(QCloseEvent* event) {
    if (!listMayBeReplaced(tr("Closing..."), tr("Do you want to save changes you made to your VST list?"))) {
        event->ignore();
        return;
    }
    // The folders are stored only once the window may really close; an ignored close writes
    // nothing.
    settings->setValue(QStringLiteral("path/vst"), dirVst);
    settings->setValue(QStringLiteral("path/oxl"), dirOxl);
    settings->setValue(QStringLiteral("path/patch"), dirPatch);
    settings->sync();
    event->accept();
}
