#pragma once

#include "core/Result.h"
#include "match/MatchTypes.h"

#include <QImage>
#include <QString>

#include <vector>

struct RenderedAudio;

// The picture beside a match report: the target's and the best's spectrograms side by side on one colour
// scale (a contact sheet of the two), and under them the search's course, its best distance against the
// renders spent. Text needs a QGuiApplication (offscreen will do).
class MatchPicture {
public:
    static QImage draw(const RenderedAudio& target, const RenderedAudio& best,
                       const std::vector<MatchGeneration>& course);
    // Writes draw's picture as PNG, whole or not at all.
    static Status save(const QString& pngPath, const RenderedAudio& target, const RenderedAudio& best,
                       const std::vector<MatchGeneration>& course);

    static constexpr int kCourseHeight = 120;
    static constexpr int kMargin = 8;
};
