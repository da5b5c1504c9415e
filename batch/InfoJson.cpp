#include "batch/InfoJson.h"

#include "host/VstPluginHost.h"
#include "preset/PresetContents.h"
#include "texts/WindowTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The program count a preset file holds; null when it cannot be read whole.
QJsonValue presetPrograms(const QString& file) {
    // Parsing takes the file's whole content at once; a file that cannot be opened and one that
    // parses to anything but Ok give the same null, so the caller cannot tell them apart.
    QFile f(file);
    PresetContents contents;
    if (!f.open(QIODevice::ReadOnly) ||
        PresetContents::parse(f.readAll(), &contents) != PresetContents::Status::Ok)
        return QJsonValue::Null;
    return contents.numPrograms;
}
} // namespace

QByteArray infoJson(const FxHeaderStruct& description, const QString& file, VstPluginHost& host) {
    const bool loaded = host.isLoaded();
    QJsonObject o{{QStringLiteral("name"), description.name},
                  {QStringLiteral("id"), description.fxId},
                  {QStringLiteral("version"), description.fxVersion},
                  {QStringLiteral("parameters"), description.numParams},
                  {QStringLiteral("chunk"), description.isChunk},
                  {QStringLiteral("path"), QFileInfo(file).absoluteFilePath()}};
    if (loaded) {
        o.insert(QStringLiteral("programs"), host.numPrograms());
        o.insert(QStringLiteral("synth"), host.isSynth());
        o.insert(QStringLiteral("inputs"), host.numInputs());
        o.insert(QStringLiteral("outputs"), host.numOutputs());
    } else {
        // The keys stay present with null, so a reader finds the same top-level keys with or
        // without a library.
        o.insert(QStringLiteral("programs"), presetPrograms(file));
        o.insert(QStringLiteral("synth"), QJsonValue::Null);
        o.insert(QStringLiteral("inputs"), QJsonValue::Null);
        o.insert(QStringLiteral("outputs"), QJsonValue::Null);
    }
    QJsonArray params;
    // The loop is bound by the usable count, while "parameters" above reports the description's
    // own number, so the array's length need not equal it.
    const int count = usableParamCount(description.numParams);
    const QString unknown = WindowTexts::unknownParameterName();
    for (int i = 0; i < count; ++i) {
        QJsonObject p{{QStringLiteral("index"), i},
                      {QStringLiteral("name"), loaded ? host.paramName(i) : unknown}};
        if (loaded) {
            p.insert(QStringLiteral("label"), host.paramLabel(i));
            p.insert(QStringLiteral("display"), host.paramDisplay(i));
            // Widening float to double is exact, so a value of 0.1f is written as about
            // 0.100000001.
            p.insert(QStringLiteral("value"), double(host.getParameter(i)));
        }
        params.append(p);
    }
    o.insert(QStringLiteral("params"), params);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
