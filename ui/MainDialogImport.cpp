/*
 * Brings a plug-in or a preset into the program and rebuilds the parameter table. The file dialog
 * and a dropped file both end in importFile, which chooses the library or the preset route. A
 * library is loaded into vstHost, described, added to vstList and announced through validHeader.
 * UpdateParamList works from fxHeader->current, so that has to hold the new description before it
 * runs.
 */
#include "ui/MainDialog.h"

#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "ui/LibraryFilter.h"
#include "ui/ProgressPacer.h"
#include "ui/TableRowFit.h"
#include "ui/dialogs/OxlXml.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QTableView>
#include <QUrl>

void MainDialog::ImportParamFromVstOrPreset() {
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Load a Plugin VST"), dirVst,
        withLocalLibraries(tr("VST File (*.dll *.fxp *.fxb);;Linux VST File (*.so);;Any File (*.*)")));
    if (fileName.isEmpty())
        return;
    importFile(fileName);
}

void MainDialog::importFile(const QString& fileName) {
    if (PluginDescription::isLibraryName(fileName))
        LoadParamFromVst(fileName);
    else
        OpenPreset(fileName);
}

void MainDialog::LoadParamFromVst(QString fileName) {
    if (!LoadVstPlugin(fileName))
        return;
    // The description has to be taken now, while the library is loaded, since UpdateParamList
    // unloads it for a non-chunk plug-in. The same heap object goes to the list and then to the
    // signal, and is not deleted here.
    auto* description = new FxHeaderStruct(PluginDescription::fromLoadedPlugin(*vstHost, fileName));
    vstList->addVst(description);
    emit validHeader(description);
}

bool MainDialog::LoadVstPlugin(QString fileName) {
    if (fileName.isEmpty())
        return false;
    dirVst = QFileInfo(fileName).absolutePath();
    // The old plug-in goes first, so after a failed load the host holds neither the old one nor
    // the new one.
    vstHost->unload();
    const int code = vstHost->load(fileName);
    if (code == 0)
        return true;
    vstHost->unload();
    QMessageBox::critical(this, tr("Loading plugin VST"), WindowTexts::loadErrorText(code, fileName),
                          QMessageBox::Ok, QMessageBox::NoButton);
    return false;
}

void MainDialog::UpdateParamList(bool isHeaderValid) {
    const FxHeaderStruct& d = fxHeader->current;
    ParamSetting row = ParamManager::rebuildSetting(QString());
    const int count = usableParamCount(d.numParams);
    paramManager->clear();
    paramManager->resize(count);

    if (d.isChunk) {
        // A host that already holds this file keeps it instead of loading it a second time. A load
        // that fails here shows no message; isLoaded is tested below, and the names then stay
        // unknown.
        if (!(QFileInfo(d.fxPath) == QFileInfo(vstHost->fileName()))) {
            vstHost->unload();
            vstHost->load(d.fxPath);
        }
    } else {
        // Only chunk plug-ins need their library to produce presets.
        vstHost->unload();
    }

    if (isHeaderValid) {
        // Resizing the columns once per filled row would make large plug-ins take seconds; once at the end.
        disconnect(columnResize);
        ProgressPacer progress(progressBar, 0, count);
        const QString unknown = WindowTexts::unknownParameterName();
        // A stored description may claim more parameters than the plug-in has now; those rows stay unknown.
        const int named = d.isChunk && vstHost->isLoaded() ? vstHost->numParams() : 0;
        // Rows count from 1, the plug-in's parameters from 0. With count 100 and named 60, rows 1
        // to 60 take the names of parameters 0 to 59 and rows 61 to 100 the unknown name.
        for (int i = 1; i <= count; ++i) {
            progress.advance(i);
            row.name = i <= named ? vstHost->paramName(i - 1) : unknown;
            paramManager->setParam(i, row);
        }
        connectColumnResize();
    }
    paramTable->resizeColumnsToContents();
    // A large plug-in's rows all look alike: measured once, not once per row.
    TableRowFit::fitRows(paramTable, paramManager->rowsLookAlike());
}

void MainDialog::ShowLabelHeader(FxHeaderStruct* data) {
    headerLabel->setText(WindowTexts::labelText(*data));
}

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainDialog::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls())
        return;
    // Only the first file counts; toLocalFile gives a usable path on every platform.
    const QString fileName = event->mimeData()->urls().first().toLocalFile();
    // toLocalFile gives an empty string for a URL that is not a local file, such as a web address.
    if (fileName.isEmpty())
        return;
    importFile(fileName);
    event->acceptProposedAction();
}
