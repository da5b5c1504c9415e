/*
 * Turns plug-in descriptions, load codes and preset statuses into the texts shown to the user,
 * keeping no state. The pieces are looked up with QCoreApplication::translate under the
 * "MainDialog" context, and names, numbers and paths are joined on afterwards. The English source
 * string is the lookup key, so editing one here, even its line breaks, loses its translation until
 * the catalogues are updated too.
 */
#include "texts/WindowTexts.h"

#include <QCoreApplication>

// Each label after the first carries its own leading line break, so the values need no separators
// and the text ends without an empty line.
QString WindowTexts::labelText(const FxHeaderStruct& data) {
    return QCoreApplication::translate("MainDialog", "VST name: ") + data.name +
           QCoreApplication::translate("MainDialog", "\nVST ID: ") + data.fxId +
           QCoreApplication::translate("MainDialog", "\nVST Version: ") + QString::number(data.fxVersion) +
           QCoreApplication::translate("MainDialog", "\nnumber of parameters: ") +
           QString::number(data.numParams) + QCoreApplication::translate("MainDialog", "\npreset type: ") +
           (data.isChunk ? QCoreApplication::translate("MainDialog", "chunk")
                         : QCoreApplication::translate("MainDialog", "parameters"));
}

// Codes 2, 3 and 4 have their own texts; every other value falls to the default, the only branch
// that uses fileName. The function does not treat 0 as success, so call it only after a failed
// load.
QString WindowTexts::loadErrorText(int code, const QString& fileName) {
    switch (code) {
    case 2:
        return QCoreApplication::translate("MainDialog", "Error: ") +
               QCoreApplication::translate("MainDialog", "VST Plugin main entry not found");
    case 3:
        return QCoreApplication::translate("MainDialog", "Error: ") +
               QCoreApplication::translate("MainDialog", "failed to create effect instance");
    case 4:
        return QCoreApplication::translate("MainDialog", "Error: ") +
               QCoreApplication::translate("MainDialog", "it's not a valid VST plugin");
    default:
        return QCoreApplication::translate("MainDialog", "Error: ") +
               QCoreApplication::translate("MainDialog", "failed to load VST Plugin library") +
               QCoreApplication::translate("MainDialog", "\n") + fileName;
    }
}

// Ok gives a message whose title and text are both empty, which a caller can test for.
WindowTexts::Message WindowTexts::presetReadMessage(PresetReader::Status status) {
    switch (status) {
    case PresetReader::Status::Ok:
        return {};
    case PresetReader::Status::NotPreset:
        return {QCoreApplication::translate("MainDialog", "Opening Preset File"),
                QCoreApplication::translate("MainDialog", "This is not a valid VST preset file")};
    case PresetReader::Status::ChunkKind:
        return {
            QCoreApplication::translate("MainDialog", "Loading Preset File"),
            QCoreApplication::translate(
                "MainDialog", "Opaque Chunk method : please import informations from the VST file (.dll)")};
    // These two leave the switch for the shared return below. Its text equals that of NotPreset,
    // but the title speaks of loading rather than opening. With no default branch, a compiler that
    // checks enum switches can point out a status added later.
    case PresetReader::Status::ForeignKind:
    case PresetReader::Status::Truncated:
        break;
    }
    return {QCoreApplication::translate("MainDialog", "Loading Preset File"),
            QCoreApplication::translate("MainDialog", "This is not a valid VST preset file")};
}

WindowTexts::Message WindowTexts::presetOpenFailure() {
    return {QCoreApplication::translate("MainDialog", "Opening Preset File"),
            QCoreApplication::translate("MainDialog", "Could not read the file")};
}

WindowTexts::Message WindowTexts::presetCreateFailure() {
    return {QCoreApplication::translate("MainDialog", "Saving Preset File"),
            QCoreApplication::translate("MainDialog", "Could not create the file")};
}

WindowTexts::Message WindowTexts::bankRefused() {
    return {
        QCoreApplication::translate("MainDialog", "Generating Preset File"),
        QCoreApplication::translate(
            "MainDialog", "Can't generate Bank file for this VST plug-in.\nPlease try with a Program file.")};
}

WindowTexts::Message WindowTexts::pluginIdMismatch() {
    return {QCoreApplication::translate("MainDialog", "Generating Preset File"),
            QCoreApplication::translate(
                "MainDialog",
                "The VST plugin file doesn't have the same ID has the selected preset.\nPlease try again.")};
}

QString WindowTexts::presetCreatedText(const QString& path) {
    return QCoreApplication::translate("MainDialog", "The preset file:\n") + path +
           QCoreApplication::translate("MainDialog", "\nhas been created. Enjoy!");
}

// Only joins its arguments: text should already be translated, and an empty one would leave a bare
// ": " before the path.
QString WindowTexts::aboutFile(const QString& text, const QString& path) {
    return text + QStringLiteral(": ") + path;
}

QString WindowTexts::unknownParameterName() {
    return QCoreApplication::translate("MainDialog", "unknown");
}
