#pragma once

#include "match/MatchPrograms.h"
#include "match/MatchTypes.h"
#include "probe/ParameterSteps.h"
#include "render/RenderSettings.h"
#include "target/Target.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

struct RenderedAudio;

// The JSON document of a match (--report): its options, the search's course, and the best program's values
// and measures against the target.
class MatchReport {
public:
    // What the report says of the command line.
    struct Options {
        QString library; // absolute paths
        QString target;
        int budget = 0;
        int jobs = 0;
        int seed = 0;
        int rate = 0;
        QStringList locks;
        QString around;
        double sigma = 0.0;
        int moving = 0;
        QString from;
        // Every render setting used (the rate the target's), with the input signal's name.
        RenderSettings render;
        QString input;
        // The distance compared with ("recording" or "stft"), and what was found in the target.
        QString distance;
        Target heard;
        // The best program's sound, written beside the report.
        QString bestWav;
        // The target's and the best's spectrograms, a PNG beside the report.
        QString spectrograms;
    };
    // What the search found besides its best: the plug-in's stepped parameters, and the distance of each
    // program of a bank (--bank), best first.
    struct Found {
        ParameterSteps steps;
        QStringList names;
        QVector<int> moving;
        QVector<double> bank;
    };

    static QByteArray json(const Options& options, const Found& found, const MatchResult& result,
                           const MatchPrograms& evaluated, double seconds, const QVector<float>& best,
                           const RenderedAudio& target, const RenderedAudio& bestSound);
};
