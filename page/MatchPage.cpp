/*
 * Turns a match result into files in one folder: the target as a WAV, one contact sheet, then the
 * page. The sounds are measured, drawn and described in a single loop, and their JSON joins the
 * report and the parameters in the object given to the template. A failed step returns at once and
 * leaves what earlier steps wrote.
 */
#include "page/MatchPage.h"

#include "page/FolderPage.h"
#include "page/PageTemplate.h"
#include "render/ContactSheet.h"
#include "render/Measures.h"
#include "render/SpectralDistance.h"
#include "render/WavFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString MatchPage::targetWav() {
    return QStringLiteral("target.wav");
}

QString MatchPage::bestWav(int rank) {
    return QStringLiteral("best-%1.wav").arg(rank);
}

QString MatchPage::sheetFile() {
    return QStringLiteral("spectrograms.png");
}

Status MatchPage::write(const QString& dir, const QByteArray& report, const RenderedAudio& target,
                        const QVector<Sound>& sounds, const QVector<Parameter>& moved) {
    QString error;
    if (!writeWav(dir + QLatin1Char('/') + targetWav(), target, &error))
        return Status::failure(error);

    // The target takes index 0, so sound i of the page is cell i of the sheet: two given sounds
    // make three entries, in cells 0 to 2.
    QVector<Sound> all{Sound{QStringLiteral("target"), targetWav(), target}};
    all += sounds;
    SpectralDistance spectral;
    ContactSheet sheet(all.size());
    QJsonArray soundsJson;
    for (int i = 0; i < all.size(); ++i) {
        RenderedAudio audio = all[i].audio;
        sheet.add(i, all[i].label, Measures::take(&audio), audio);
        QJsonObject sound{{"label", all[i].label}, {"wav", all[i].wav}};
        // Entry 0 is the target itself and carries no distance.
        if (i > 0)
            sound.insert(QStringLiteral("distance"), spectral.distance(target, all[i].audio));
        soundsJson.append(sound);
    }
    if (!sheet.save(dir + QLatin1Char('/') + sheetFile(), &error))
        return Status::failure(error);
    QJsonArray parameters;
    for (const Parameter& p : moved)
        parameters.append(QJsonObject{{"name", p.name}, {"start", p.start}, {"final", p.final}});
    // A report that does not parse as a JSON object becomes an empty object here, and the page is
    // still written.
    return PageTemplate::write(
        dir, QJsonObject{{"kind", "match"},
                         {"report", QJsonDocument::fromJson(report).object()},
                         {"sounds", soundsJson},
                         {"sheet", FolderPage::sheetJson(sheetFile(), all.size(), 0, all.size())},
                         {"parameters", parameters}});
}
