/*
 * Builds the JSON text of the info command from a plug-in's description and, where there is one,
 * its loaded library. With a library, the host gives the live facts and the values of each
 * parameter. Without one, the preset file is read for its programs, and what only a library could
 * tell is null.
 */
#include "batch/InfoJson.h"

#include "host/VstPluginHost.h"
#include "preset/PresetContents.h"
#include "probe/ParameterSteps.h"
#include "texts/WindowTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A preset file read whole; false when it cannot be.
bool readPreset(const QString& file, PresetContents* contents) {
    // The file is parsed only if it opened, and closes by itself when f goes out of scope.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) &&
           PresetContents::parse(f.readAll(), contents) == PresetContents::Status::Ok;
}

// Each program a value preset holds, with its name and values, so that a user can check what it holds.
QJsonArray programList(const PresetContents& contents) {
    QJsonArray list;
    // Programs are numbered from 0, in the order in which the preset holds them.
    for (int p = 0; p < contents.programs.size(); ++p) {
        QJsonArray values;
        // Widening a float shows its exact stored value: 0.1 in the preset comes out as about
        // 0.10000000149.
        for (float v : contents.programs.at(p).values)
            values.append(double(v));
        list.append(QJsonObject{{QStringLiteral("number"), p},
                                {QStringLiteral("name"), contents.programs.at(p).name},
                                {QStringLiteral("values"), values}});
    }
    return list;
}
} // namespace

QByteArray infoJson(const FxHeaderStruct& description, const QString& file, VstPluginHost& host,
                    const ParameterSteps& steps) {
    const bool loaded = host.isLoaded();
    QJsonObject o{{QStringLiteral("name"), description.name},
                  {QStringLiteral("id"), description.fxId},
                  {QStringLiteral("version"), description.fxVersion},
                  {QStringLiteral("parameters"), description.numParams},
                  {QStringLiteral("chunk"), description.isChunk},
                  {QStringLiteral("path"), QFileInfo(file).absoluteFilePath()}};
    // Both branches insert programs, synth, inputs and outputs, so a reader of the JSON finds
    // these keys in either case.
    if (loaded) {
        o.insert(QStringLiteral("programs"), host.numPrograms());
        o.insert(QStringLiteral("synth"), host.isSynth());
        o.insert(QStringLiteral("inputs"), host.numInputs());
        o.insert(QStringLiteral("outputs"), host.numOutputs());
    } else {
        PresetContents contents;
        const bool read = readPreset(file, &contents);
        // A preset that cannot be read gives null, not 0, so it is not mistaken for an empty one.
        // program_list is left out for it, and for a chunk preset too.
        o.insert(QStringLiteral("programs"), read ? QJsonValue(contents.numPrograms) : QJsonValue::Null);
        if (read && !contents.isChunk())
            o.insert(QStringLiteral("program_list"), programList(contents));
        o.insert(QStringLiteral("synth"), QJsonValue::Null);
        o.insert(QStringLiteral("inputs"), QJsonValue::Null);
        o.insert(QStringLiteral("outputs"), QJsonValue::Null);
    }
    QJsonArray params;
    // Sets the length of params, while the "parameters" entry above gives numParams as it stands.
    const int count = usableParamCount(description.numParams);
    const QString unknown = WindowTexts::unknownParameterName();
    for (int i = 0; i < count; ++i) {
        QJsonObject p{{QStringLiteral("index"), i},
                      {QStringLiteral("name"), loaded ? host.paramName(i) : unknown}};
        // Without a library an entry has just its index and the placeholder name; label, display,
        // value and levels are missing, not null.
        if (loaded) {
            p.insert(QStringLiteral("label"), host.paramLabel(i));
            p.insert(QStringLiteral("display"), host.paramDisplay(i));
            p.insert(QStringLiteral("value"), double(host.getParameter(i)));
            p.insert(QStringLiteral("levels"), steps.levelsJson(i));
        }
        params.append(p);
    }
    o.insert(QStringLiteral("params"), params);
    // Compact puts the whole object on one line. QJsonObject sorts its keys, so the order of the
    // inserts above does not show.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
