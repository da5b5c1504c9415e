#pragma once

#include "preset/FxHeaderStruct.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The bytes of a VST list file (.oxl), with no file or dialog involved: parsing for OxlXml and the fuzz
// target, serialising in the one layout the program writes.
class OxlListFile {
public:
    enum class Status { NotWellFormed, WrongRoot, Ok };

    struct ParseResult {
        Status status = Status::NotWellFormed;
        // The root held something other than vst elements (comments, text, foreign elements).
        bool foreignNodes = false;
        QList<FxHeaderStruct> entries;
    };

    static ParseResult parse(const QByteArray& bytes);
    // Null entries are skipped.
    static QByteArray serialize(const QList<FxHeaderStruct*>& entries);
    // An attribute value with the characters XML cannot carry literally written as references.
    static QString escapeAttribute(const QString& value);
};
