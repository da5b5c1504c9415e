#pragma once

#include "core/Result.h"
#include "render/RenderedAudio.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The page of a match report's folder: the target and the best programs, each with its player and its
// distance to the target (the search's STFT distance), their spectrograms side by side in one contact sheet
// (so on one scale), the search's course drawn from the report, and the parameters that moved. The best
// programs' WAVs are the caller's, named bestWav(rank); the page writes the target's beside them.
class MatchPage {
public:
    struct Sound {
        QString label;
        QString wav; // in the folder
        RenderedAudio audio;
    };
    struct Parameter {
        QString name;
        double start = 0.0;
        double final = 0.0;
    };

    static QString targetWav();
    // The rank-th best program's WAV, from 1.
    static QString bestWav(int rank);
    static QString sheetFile();

    // Writes target.wav (from target), the sheet of target and sounds and index.html into dir; report is
    // the match report's JSON, read as far as it goes.
    static Status write(const QString& dir, const QByteArray& report, const RenderedAudio& target,
                        const QVector<Sound>& sounds, const QVector<Parameter>& moved);
};
