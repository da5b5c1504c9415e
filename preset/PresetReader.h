#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Learns a plug-in's ID, version and parameter count from the start of a value preset (.fxp / .fxb).
// Reads only the fields it takes and no further; shows nothing.
class PresetReader {
public:
    enum class Status {
        Ok,          // a value program or bank; the fields are filled
        NotPreset,   // does not begin with "CcnK"
        ChunkKind,   // an "FPCh" or "FBCh" preset: only the plug-in's library can describe it
        ForeignKind, // "CcnK" followed by another or an incomplete format magic
        Truncated,   // a value preset that ends inside the fields taken
    };

    struct Result {
        Status status = Status::NotPreset;
        QString fxId;
        int fxVersion = 0;
        int numParams = 0;
    };

    // Reads from the device's current position; the device stays open and the caller's.
    static Result read(QIODevice* device);
    static Result read(const QByteArray& bytes);
};
