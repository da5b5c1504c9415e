/*
 * Both public ways of adding a program end in the private add(), which makes a sheet when none is
 * in hand and hands a full one to save(). save() drops the sheet and advances index even when
 * writing fails, so index names the next file. finish() comes last, for the partly filled sheet.
 */
#include "dataset/SheetSeries.h"

#include "dataset/DatasetFolder.h"
#include "dataset/DatasetLine.h"
#include "render/Measures.h"
#include "render/RenderedAudio.h"
#include "worker/RenderReply.h"

#include <QFile>

#include <algorithm>

SheetSeries::SheetSeries(const DatasetFolder& folder, int total) : folder(folder), total(total) {}

SheetSeries::~SheetSeries() = default;

bool SheetSeries::add(int number, const RenderReply& reply, QString* error) {
    return add(number, reply.measures(), reply.spectrogram, reply.rate, error);
}

// With S programs to a sheet and total 2S + 3, index 2 gives 3; the lower bound keeps one place
// once total is used up.
int SheetSeries::programsOn(int index, int total) {
    return std::clamp(total - index * DatasetFolder::kSheetPrograms, 1, DatasetFolder::kSheetPrograms);
}

bool SheetSeries::addLine(const DatasetLine& line, const RenderedAudio& audio, QString* error) {
    return add(line.number, line.measures, spectrogram.levels(audio), audio.rate, error);
}

bool SheetSeries::add(int number, const Measures& measures, const QByteArray& levels, int rate,
                      QString* error) {
    if (!sheet)
        sheet = std::make_unique<ContactSheet>(programsOn(index, total));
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
    // Stops at the first number that has no file.
    for (int stale = index; QFile::exists(folder.path(DatasetFolder::sheetFile(stale))); ++stale)
        QFile::remove(folder.path(DatasetFolder::sheetFile(stale)));
    return true;
}
