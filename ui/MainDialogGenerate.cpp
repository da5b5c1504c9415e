/*
 * Writes a preset file from the current description. GeneratePreset asks for the kind of file and
 * its path, opens the file and takes one of two routes: a non-chunk description goes straight to
 * the plain writers, while a chunk description first needs the matching plug-in in vstHost.
 * Success is reported only after the commit, and dirPatch keeps the folder for the next dialog.
 */
#include "ui/MainDialog.h"

#include "host/VstPluginHost.h"
#include "preset/DirectWriteFallback.h"
#include "preset/FxHeader.h"
#include "preset/PresetFormat.h"
#include "ui/LibraryFilter.h"
#include "ui/dialogs/FileTypeDialog.h"

#include <QByteArray>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace {

// These values have to match what FileTypeDialog passes to done(): -1 from its Cancel button, 0
// for a program file, and 10 to 1000 for a bank of that many programs.
constexpr int kCancelled = -1;
constexpr int kProgramFile = 0;

// Whether the plug-in with this unique ID is the one the description names.
bool sameId(int uniqueId, const QString& fxId) {
    char id[5];
    idToChars(uniqueId, id);
    return std::strcmp(id, fxId.toLocal8Bit().constData()) == 0;
}

} // namespace

void MainDialog::GeneratePreset() {
    const int choice = fileTypeDialog->exec();
    if (choice == kCancelled)
        return;
    const bool bank = choice != kProgramFile;
    const QString caption = bank ? tr("Generate Preset Bank") : tr("Generate Preset Program");
    const QString filter = bank ? tr("Preset Bank (*.fxb)") : tr("Preset Program (*.fxp)");
    const QString path = QFileDialog::getSaveFileName(this, caption, dirPatch, filter);
    if (path.isEmpty())
        return;

    auto fail = [this](const Message& message) {
        QMessageBox::critical(this, message.title, message.text, QMessageBox::Ok, QMessageBox::NoButton);
    };
    // The chosen file is replaced only by a complete preset; every stop below leaves it as it was (except
    // beside a folder the user cannot write, where the file is written in place).
    QSaveFile file(path);
    allowDirectWriteBesideLockedFolder(file);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(WindowTexts::presetCreateFailure());
        return;
    }
    dirPatch = QFileInfo(path).absolutePath();

    // The writers read fxHeader->current themselves; this copy only steers the choices made here.
    const FxHeaderStruct description = fxHeader->current;
    bool written = false;
    if (!description.isChunk) {
        written = bank ? WriteBank(&file, choice) : WriteProgram(&file, PresetFormat::kProgramFileNumber);
    } else {
        // An ID of 0 does not count as a match, whatever ID the description holds.
        if (vstHost->uniqueId() == 0 || !sameId(vstHost->uniqueId(), description.fxId)) {
            QMessageBox::warning(this, tr("Generating Preset File"),
                                 tr("Please load the VST plugin file related to the selected preset."),
                                 QMessageBox::Ok, QMessageBox::NoButton);
            const QString library = QFileDialog::getOpenFileName(
                this, tr("Load a Plugin VST"), description.fxPath,
                withLocalLibraries(tr("VST Plugin (*.dll);;Linux VST Plugin (*.so)")));
            // LoadVstPlugin is used rather than LoadParamFromVst because it adds nothing to the
            // list and emits no validHeader, so the description being generated stays current. It
            // shows its own message when loading fails, and the empty path of a cancelled dialog
            // ends quietly.
            if (!LoadVstPlugin(library)) {
                file.cancelWriting();
                return;
            }
            // The user may have picked any library, so the ID is compared again before a chunk is
            // made with it.
            if (!sameId(vstHost->uniqueId(), description.fxId)) {
                file.cancelWriting();
                fail(WindowTexts::pluginIdMismatch());
                return;
            }
        }
        if (bank) {
            int held = 0;
            const PresetGenerator::Result result = writeBankChunkReporting(&file, choice, &held);
            if (result == PresetGenerator::Result::NoPrograms) {
                file.cancelWriting();
                fail(WindowTexts::bankRefused());
                return;
            }
            // Some plug-ins put only their current program in a bank chunk: such a bank would hold
            // their factory programs, not the generated ones.
            const int filled = std::min(choice, vstHost->numPrograms());
            // With 100 programs asked for and a plug-in that has 16, filled is 16: a bank that
            // gives back 1 is refused, one that gives back 16 goes on. A failed write skips this
            // test and ends in the general failure below.
            if (result == PresetGenerator::Result::Written && held < filled) {
                file.cancelWriting();
                QMessageBox::warning(this, tr("Generating Preset File"),
                                     tr("The bank of this VST plug-in does not keep the programs generated: "
                                        "loaded again, it gives back %1 of %2.\nThe file has not been "
                                        "written. Please try with a Program file.")
                                         .arg(held)
                                         .arg(filled),
                                     QMessageBox::Ok, QMessageBox::NoButton);
                return;
            }
            written = result == PresetGenerator::Result::Written;
        } else {
            written = WriteProgramChunk(&file, PresetFormat::kProgramFileNumber);
        }
    }

    if (!written) {
        file.cancelWriting();
        fail(WindowTexts::presetCreateFailure());
        return;
    }
    if (!file.commit()) {
        fail(WindowTexts::presetCreateFailure());
        return;
    }
    QMessageBox::information(this, tr("Saving Preset File"), WindowTexts::presetCreatedText(path),
                             QMessageBox::Ok, QMessageBox::NoButton);
}
