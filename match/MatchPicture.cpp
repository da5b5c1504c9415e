/*
 * Draws the result of a search as one picture: the spectrograms of target and best sound on top,
 * the course of the best distance below. draw builds the image in memory, and save writes it as a
 * PNG.
 */
#include "match/MatchPicture.h"

#include "render/ContactSheet.h"
#include "render/Measures.h"
#include "render/RenderedAudio.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <algorithm>

namespace {
const QColor kBackground(40, 40, 44);
const QColor kAxis(160, 160, 170);
const QColor kCourse(250, 200, 80);
constexpr int kLabelWidth = 40;
// The contact sheet's text size.
constexpr int kFontPixels = 10;

// The course in rect: renders across from 0 to the last, distance up from 0 to the first best.
void drawCourse(QPainter& painter, const QRect& rect, const std::vector<MatchGeneration>& course) {
    painter.setPen(kAxis);
    // Leaves a strip on the left for the distance labels and one text line at the bottom for the
    // render count.
    const QRect plot = rect.adjusted(kLabelWidth, 0, 0, -painter.fontMetrics().height());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    if (course.empty())
        return;
    // At least 1, because the points are divided by it and the last generation may report 0
    // renders.
    const double renders = std::max(1, course.back().renders);
    // The scale follows the largest best in the course, wherever it occurs, so no point rises
    // above the plot.
    double top = 0.0;
    for (const MatchGeneration& g : course)
        top = std::max(top, g.best);
    // With no distance above 0 the scale becomes 1, which avoids dividing by 0 and puts the course
    // on the bottom axis.
    if (!(top > 0.0))
        top = 1.0;
    painter.drawText(QRect(rect.left(), plot.top(), kLabelWidth - 4, painter.fontMetrics().height()),
                     Qt::AlignRight, QString::number(top, 'f', 2));
    painter.drawText(QRect(rect.left(), plot.bottom() - painter.fontMetrics().height(), kLabelWidth - 4,
                           painter.fontMetrics().height()),
                     Qt::AlignRight, QStringLiteral("0"));
    painter.drawText(QRect(plot.left(), plot.bottom(), plot.width(), painter.fontMetrics().height()),
                     Qt::AlignRight, QStringLiteral("%1 renders").arg(course.back().renders));
    painter.drawText(QRect(plot.left() + 4, plot.top(), plot.width(), painter.fontMetrics().height()),
                     Qt::AlignLeft, QStringLiteral("best distance"));
    QPainterPath path;
    for (size_t i = 0; i < course.size(); ++i) {
        // In a plot 400 pixels wide, 50 of 200 renders lie 100 pixels from the left. Image rows
        // count downwards, so the height is subtracted: a best of 0.5 under a top of 2.0 sits a
        // quarter of the way up.
        const QPointF point(plot.left() + plot.width() * course[i].renders / renders,
                            plot.bottom() - plot.height() * std::max(0.0, course[i].best) / top);
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    painter.setPen(QPen(kCourse, 2));
    painter.drawPath(path);
}
} // namespace

QImage MatchPicture::draw(const RenderedAudio& target, const RenderedAudio& best,
                          const std::vector<MatchGeneration>& course) {
    ContactSheet sheet(2);
    // Measures::take is given a pointer to audio it may change, so it works on copies and the
    // caller's sounds stay as they were.
    RenderedAudio targetCopy = target;
    RenderedAudio bestCopy = best;
    sheet.add(0, QStringLiteral("target"), Measures::take(&targetCopy), targetCopy);
    sheet.add(1, QStringLiteral("best"), Measures::take(&bestCopy), bestCopy);
    const QImage& spectrograms = sheet.image();
    QImage picture(spectrograms.width(), spectrograms.height() + kCourseHeight, QImage::Format_RGB32);
    picture.fill(kBackground);
    QPainter painter(&picture);
    painter.drawImage(0, 0, spectrograms);
    QFont font = painter.font();
    font.setPixelSize(kFontPixels);
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing);
    drawCourse(painter,
               QRect(kMargin, spectrograms.height() + kMargin, picture.width() - 2 * kMargin,
                     kCourseHeight - 2 * kMargin),
               course);
    return picture;
}

Status MatchPicture::save(const QString& pngPath, const RenderedAudio& target, const RenderedAudio& best,
                          const std::vector<MatchGeneration>& course) {
    const QImage picture = draw(target, best, course);
    QSaveFile file(pngPath);
    // QSaveFile writes to a temporary file and replaces pngPath only at commit, so a failure at
    // any of these steps leaves an earlier picture in place.
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
        return Status::failure(
            QStringLiteral("%1: could not be written (%2)").arg(pngPath, file.errorString()));
    return Status::success();
}
