#include "ui/MainDialog.h"

#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "preset/PresetReader.h"
#include "ui/PresetGenerator.h"
#include "vstlist/OxlXml.h"

#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>

namespace {
// Repaints per chunk bank at most: one per visible percent step keeps large banks fast.
constexpr int kProgressSteps = 100;
} // namespace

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
    return writeBankChunkReporting(device, count) == PresetGenerator::Result::Written;
}

PresetGenerator::Result MainDialog::writeBankChunkReporting(QIODevice* device, int count) {
    // The event loop does not run while a bank is generated, so the bar is repainted here, only when
    // the step it shows has moved.
    int shownStep = -1;
    auto progress = [this, &shownStep](int value, int maximum) {
        if (progressBar->minimum() != 0 || progressBar->maximum() != maximum)
            progressBar->setRange(0, maximum);
        progressBar->setValue(value);
        const int step = int(qint64(value) * kProgressSteps / maximum);
        if (step != shownStep) {
            shownStep = step;
            progressBar->repaint();
        }
    };
    return PresetGenerator(fxHeader->current, *paramManager, *vstHost)
        .writeBankChunk(device, count, progress);
}

void MainDialog::OpenPreset(QString fileName) {
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        const Message failure = presetOpenFailure();
        QMessageBox::critical(this, failure.title, failure.text, QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    dirPatch = QFileInfo(file).absolutePath();

    const PresetReader::Result read = PresetReader::read(&file);
    file.close();
    if (read.status != PresetReader::Status::Ok) {
        const Message refusal = presetReadMessage(read.status);
        QMessageBox::critical(this, refusal.title, refusal.text, QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }

    bool ok = false;
    const QString name =
        QInputDialog::getText(this, tr("Name of the VST"), tr("Please enter the name of your VST:"),
                              QLineEdit::Normal, tr("My VST"), &ok);
    auto* description = new FxHeaderStruct;
    description->name = ok && !name.isEmpty() ? name : QStringLiteral("Invalid name");
    description->fxId = read.fxId;
    description->fxVersion = read.fxVersion;
    description->numParams = read.numParams;
    description->isChunk = false;
    vstList->addVst(description);
    emit validHeader(description);
}
