/*
 * Checks a bank chunk by loading it into the plug-in and comparing each program's parameters with
 * the values reported earlier. programsHeld() replaces the plug-in's bank and leaves the last
 * program compared as the current one, so take what is needed from the old state first.
 */
#include "generate/ChunkReadBack.h"

#include "host/VstPluginHost.h"

#include <algorithm>
#include <cmath>
#include <limits>

QByteArray ChunkReadBack::copy(const void* chunk, qint64 size) {
    if (chunk == nullptr || size <= 0 || size > std::numeric_limits<int>::max())
        return QByteArray();
    // A deep copy, independent of the plug-in's own buffer.
    return QByteArray(static_cast<const char*>(chunk), int(size));
}

QVector<float> ChunkReadBack::currentValues(VstPluginHost& host, int count) {
    QVector<float> values(std::max(0, std::min(count, host.numParams())));
    for (int i = 0; i < values.size(); ++i)
        values[i] = host.getParameter(i);
    return values;
}

int ChunkReadBack::programsHeld(VstPluginHost& host, const QByteArray& bankChunk,
                                const QVector<QVector<float>>& reported) {
    host.setBankChunk(bankChunk.constData(), bankChunk.size());
    int held = 0;
    for (int p = 0; p < reported.size() && p < host.numPrograms(); ++p) {
        host.setProgram(p);
        const QVector<float> values = currentValues(host, int(reported[p].size()));
        // Fewer parameters than reported means not held, and so does a NaN, which fails the <=
        // test. Against 0.5, 0.5008 passes and 0.502 does not.
        bool same = values.size() == reported[p].size();
        for (int i = 0; i < values.size() && same; ++i)
            same = std::fabs(values[i] - reported[p][i]) <= kValueTolerance;
        held += same ? 1 : 0;
    }
    return held;
}

QString ChunkReadBack::refusal(int held, int filled) {
    return QStringLiteral("the plug-in's bank chunk gives back %1 of the %2 programs filled, so the bank "
                          "would not hold them; nothing written (write them as single programs: -o DIR/)")
        .arg(held)
        .arg(filled);
}
