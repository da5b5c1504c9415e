/*
 * Hands preset writing to PresetGenerator and turns a preset file into a new list entry. Each
 * writer builds a generator for one call from fxHeader->current, the parameter rows and the
 * plug-in host, so those three must be up to date before the call. OpenPreset goes the other way:
 * it reads the file, asks for a name, and passes the description to vstList and then to
 * validHeader.
 */
#include "ui/MainDialog.h"

#include "generate/PluginDescription.h"
#include "generate/PresetGenerator.h"
#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "preset/PresetReader.h"
#include "ui/ProgressPacer.h"
#include "ui/dialogs/OxlXml.h"

#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>

#include <optional>

bool MainDialog::WriteProgram(QIODevice* device, int number) {
    return PresetGenerator(fxHeader->current, *paramManager, *vstHost).writeProgram(device, number);
}

bool MainDialog::WriteProgramChunk(QIODevice* device, int number) {
    return PresetGenerator(fxHeader->current, *paramManager, *vstHost).writeProgramChunk(device, number);
}

bool MainDialog::WriteBank(QIODevice* device, int count) {
    return PresetGenerator(fxHeader->current, *paramManager, *vstHost).writeBank(device, count);
}

bool MainDialog::WriteBankChunk(QIODevice* device, int count) {
    // A refused bank and a failed write both become false here; GeneratePreset calls the reporting
    // version directly to tell them apart.
    return writeBankChunkReporting(device, count) == PresetGenerator::Result::Written;
}

PresetGenerator::Result MainDialog::writeBankChunkReporting(QIODevice* device, int count, int* held) {
    // The event loop does not run while a bank is generated: the pacer repaints the bar at a bounded rate.
    std::optional<ProgressPacer> pacer;
    // The maximum is known only once the generator reports for the first time, so the pacer is
    // made then; the maximum of later reports is not used.
    auto progress = [this, &pacer](int value, int maximum) {
        if (!pacer)
            pacer.emplace(progressBar, 0, maximum);
        pacer->advance(value);
    };
    return PresetGenerator(fxHeader->current, *paramManager, *vstHost)
        .writeBankChunk(device, count, progress, held);
}

void MainDialog::OpenPreset(QString fileName) {
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        const Message failure = WindowTexts::presetOpenFailure();
        QMessageBox::critical(this, failure.title, failure.text, QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    // The folder is remembered as soon as the file opens, even if its content is refused below.
    dirPatch = QFileInfo(file).absolutePath();

    const PresetReader::Result read = PresetReader::read(&file);
    file.close();
    if (read.status != PresetReader::Status::Ok) {
        const Message refusal = WindowTexts::presetReadMessage(read.status);
        QMessageBox::critical(this, refusal.title, refusal.text, QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }

    bool ok = false;
    const QString name =
        QInputDialog::getText(this, tr("Name of the VST"), tr("Please enter the name of your VST:"),
                              QLineEdit::Normal, tr("My VST"), &ok);
    auto* description = new FxHeaderStruct;
    // Cancelling the question or leaving it empty does not stop the import; the entry gets the
    // unnamed text instead.
    description->name = ok && !name.isEmpty() ? name : PluginDescription::unnamed();
    description->fxId = read.fxId;
    description->fxVersion = read.fxVersion;
    description->numParams = read.numParams;
    // As a non-chunk entry it is generated by the plain writers, which GeneratePreset reaches
    // without asking for a library.
    description->isChunk = false;
    vstList->addVst(description);
    emit validHeader(description);
}
