/*
 * Supplies the wording for the description label, the message boxes and unnamed parameters. The
 * functions work from their arguments alone and open no box themselves; the import, preset and
 * generate code decides when to show a text. Errors that need a caption come as a Message with
 * title and text, the others as a plain string.
 */
#include "ui/MainDialog.h"

// The line breaks are part of the translated pieces, so a translation has to keep them or the
// fields run together.
QString MainDialog::labelText(const FxHeaderStruct& data) {
    return tr("VST name: ") + data.name + tr("\nVST ID: ") + data.fxId + tr("\nVST Version: ") +
           QString::number(data.fxVersion) + tr("\nnumber of parameters: ") +
           QString::number(data.numParams) + tr("\npreset type: ") +
           (data.isChunk ? tr("chunk") : tr("parameters"));
}

// Expects the nonzero code of a failed load. Codes 2 to 4 have their own text; any other, such as
// 1, gets the general one with the file name.
QString MainDialog::loadErrorText(int code, const QString& fileName) {
    switch (code) {
    case 2:
        return tr("Error: ") + tr("VST Plugin main entry not found");
    case 3:
        return tr("Error: ") + tr("failed to create effect instance");
    case 4:
        return tr("Error: ") + tr("it's not a valid VST plugin");
    default:
        return tr("Error: ") + tr("failed to load VST Plugin library") + tr("\n") + fileName;
    }
}

MainDialog::Message MainDialog::presetReadMessage(PresetReader::Status status) {
    switch (status) {
    case PresetReader::Status::Ok:
        // An empty message, since there is nothing to report; OpenPreset asks only for the other
        // statuses.
        return {};
    case PresetReader::Status::NotPreset:
        return {tr("Opening Preset File"), tr("This is not a valid VST preset file")};
    case PresetReader::Status::ChunkKind:
        return {tr("Loading Preset File"),
                tr("Opaque Chunk method : please import informations from the VST file (.dll)")};
    // These two leave the switch for the closing return, which has the text of NotPreset under
    // another title. A status added later without a case would end there too.
    case PresetReader::Status::ForeignKind:
    case PresetReader::Status::Truncated:
        break;
    }
    return {tr("Loading Preset File"), tr("This is not a valid VST preset file")};
}

MainDialog::Message MainDialog::presetOpenFailure() {
    return {tr("Opening Preset File"), tr("Could not read the file")};
}

// Shared by three failures of GeneratePreset: opening, writing and committing the file.
MainDialog::Message MainDialog::presetCreateFailure() {
    return {tr("Saving Preset File"), tr("Could not create the file")};
}

MainDialog::Message MainDialog::bankRefused() {
    return {tr("Generating Preset File"),
            tr("Can't generate Bank file for this VST plug-in.\nPlease try with a Program file.")};
}

MainDialog::Message MainDialog::pluginIdMismatch() {
    return {tr("Generating Preset File"),
            tr("The VST plugin file doesn't have the same ID has the selected preset.\nPlease try again.")};
}

QString MainDialog::presetCreatedText(const QString& path) {
    return tr("The preset file:\n") + path + tr("\nhas been created. Enjoy!");
}

QString MainDialog::unknownParameterName() {
    return tr("unknown");
}
