#pragma once

#include "preset/FxHeaderStruct.h"
#include "preset/PresetReader.h"

#include <QString>

// The window's texts that the batch tool reports too, in one place so that both say the same failures in
// the same words. They are looked up in the window's translation context, so the catalogues keep them there.
class WindowTexts {
public:
    struct Message {
        QString title;
        QString text;
    };

    // The five lines that describe a plug-in in the window's label.
    static QString labelText(const FxHeaderStruct& data);
    // The name of a parameter whose plug-in is not loaded to tell it.
    static QString unknownParameterName();
    // A plug-in library that did not load, by the code of VstPluginHost::load.
    static QString loadErrorText(int code, const QString& fileName);
    // A preset file that cannot describe a plug-in; empty for PresetReader::Status::Ok.
    static Message presetReadMessage(PresetReader::Status status);
    static Message presetOpenFailure();
    static Message presetCreateFailure();
    static Message bankRefused();
    static Message pluginIdMismatch();
    static QString presetCreatedText(const QString& path);
    // A message that names no file, followed by the file it is about, as the batch tool reports it.
    static QString aboutFile(const QString& text, const QString& path);
};
