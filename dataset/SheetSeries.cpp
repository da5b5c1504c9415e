#include "dataset/SheetSeries.h"

#include "dataset/DatasetFolder.h"
#include "worker/RenderReply.h"
#include "render/Measures.h"
#include "render/RenderedAudio.h"

#include <QFile>
#include <QJsonValue>

#include <algorithm>
#include <limits>

namespace {
double measure(const QJsonValue& value) {
    return value.isDouble() ? value.toDouble() : -std::numeric_limits<double>::infinity();
}
} // namespace

SheetSeries::SheetSeries(const DatasetFolder& folder, int total) : folder(folder), total(total) {}

SheetSeries::~SheetSeries() = default;

bool SheetSeries::add(int number, const RenderReply& reply, QString* error) {
    return add(number, reply.measures(), reply.spectrogram, reply.rate, error);
}

bool SheetSeries::addLine(const QJsonObject& line, const RenderedAudio& audio, QString* error) {
    Measures measures;
    measures.peakDbfs = measure(line.value(QStringLiteral("peak_dbfs")));
    measures.loudnessLufs = measure(line.value(QStringLiteral("loudness_lufs")));
    measures.finite = line.value(QStringLiteral("finite")).toBool(true);
    measures.silent = line.value(QStringLiteral("silent")).toBool();
    measures.clipped = line.value(QStringLiteral("clipped")).toBool();
    return add(line.value(QStringLiteral("number")).toInt(), measures, spectrogram.levels(audio), audio.rate,
               error);
}

bool SheetSeries::add(int number, const Measures& measures, const QByteArray& levels, int rate,
                      QString* error) {
    if (!sheet) {
        const int left = total - index * DatasetFolder::kSheetPrograms;
        sheet = std::make_unique<ContactSheet>(std::clamp(left, 1, DatasetFolder::kSheetPrograms));
    }
    sheet->add(number, DatasetFolder::programName(number), measures, levels, rate);
    return sheet->count() < sheet->capacity() || save(error);
}

bool SheetSeries::save(QString* error) {
    const bool saved = sheet->save(folder.path(DatasetFolder::sheetFile(index)), error);
    sheet.reset();
    ++index;
    return saved;
}

bool SheetSeries::finish(QString* error) {
    if (sheet && !save(error))
        return false;
    for (int stale = index; QFile::exists(folder.path(DatasetFolder::sheetFile(stale))); ++stale)
        QFile::remove(folder.path(DatasetFolder::sheetFile(stale)));
    return true;
}
