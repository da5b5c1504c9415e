#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class VstPluginHost;

// Whether a chunk bank gives back the programs pushed into the plug-in: some plug-ins (amsynth) put only
// their current program in a bank chunk, and such a bank would hold their factory programs instead.
class ChunkReadBack {
public:
    // How far a value read back may lie from the value the plug-in reported and still be the same.
    static constexpr float kValueTolerance = 1e-3f;

    // The bytes of a chunk the plug-in handed out; empty for a null pointer or a size no array can hold.
    static QByteArray copy(const void* chunk, qint64 size);
    // The plug-in's values for its current program, for its first count parameters (at most all it has).
    static QVector<float> currentValues(VstPluginHost& host, int count);
    // Loads the bank chunk into the plug-in and counts the programs p it gives back as reported[p] (what
    // the plug-in reported once program p was filled).
    static int programsHeld(VstPluginHost& host, const QByteArray& bankChunk,
                            const QVector<QVector<float>>& reported);
    // The batch tool's refusal of a bank that holds only held of its filled programs.
    static QString refusal(int held, int filled);
};
