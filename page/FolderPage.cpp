/*
 * Turns a finished render or dataset folder into the data of a browsable page. The manifest
 * decides which of the two kinds it is, the line file then gives one row per program, and the
 * contact sheets are described last because their layout depends on how many rows were read.
 * Sheets and rows are tied by position: a sheet's first is the row shown in its first cell, and
 * the following cells take the following rows. The result goes to the page template as one JSON
 * object.
 */
#include "page/FolderPage.h"

#include "curate/FingerprintSet.h"
#include "dataset/DatasetFolder.h"
#include "dataset/DatasetLine.h"
#include "dataset/SheetSeries.h"
#include "page/PageTemplate.h"
#include "render/ContactSheet.h"
#include "render/RunFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {
const QString kRenderFormat = QStringLiteral("oxlumen-render");
const QString kDatasetFormat = QStringLiteral("oxlumen-dataset");
const QString kRenderSheet = QStringLiteral("sheet.png");
const QString kLines = QStringLiteral("programs.jsonl");

QJsonValue finiteOrNull(const QJsonValue& value) {
    // A missing value, a non-number and a non-finite number all become null, so the page has one
    // case to handle for no measurement.
    return value.isDouble() && std::isfinite(value.toDouble()) ? value : QJsonValue();
}

// A WAV named by a line, as the page may load it: a path inside the folder.
QJsonValue wavOf(const QJsonObject& line) {
    const QString wav = line.value(QStringLiteral("wav")).toString();
    // The colon test turns away drive letters and URL schemes. Cleaning the path first exposes a
    // climb hidden in the middle: "a/../../b.wav" becomes "../b.wav" and gives null.
    if (wav.isEmpty() || !QDir::isRelativePath(wav) || wav.contains(QLatin1Char(':')) ||
        QDir::cleanPath(wav).startsWith(QLatin1String("..")))
        return QJsonValue();
    return wav;
}

// The flags of one line, in the page's words.
QJsonArray flagsOf(const QJsonObject& line, bool nearCopy) {
    QJsonArray flags;
    if (line.value(QStringLiteral("silent")).toBool())
        flags.append(QStringLiteral("silent"));
    if (line.value(QStringLiteral("clipped")).toBool())
        flags.append(QStringLiteral("clipped"));
    // Defaults to true, so a line that does not mention it is not flagged; the other flags are
    // raised only by a value that is present.
    if (!line.value(QStringLiteral("finite")).toBool(true))
        flags.append(QStringLiteral("not finite"));
    if (!line.value(QStringLiteral("crashed")).toString().isEmpty())
        flags.append(QStringLiteral("crashed"));
    if (line.value(QStringLiteral("timed_out")).toBool())
        flags.append(QStringLiteral("timed out"));
    if (nearCopy)
        flags.append(QStringLiteral("near-copy"));
    return flags;
}

// The programs a dataset shard of manifest is to hold, which sized its sheets.
int shardPrograms(const QJsonObject& manifest) {
    const int count = manifest.value(QStringLiteral("count")).toInt();
    const QJsonObject shard = manifest.value(QStringLiteral("shard")).toObject();
    const int index = shard.value(QStringLiteral("index")).toInt(0);
    // At least 1, since it is the divisor below; a manifest without a shard counts as shard 0 of 1
    // and holds the whole count.
    const int shards = std::max(1, shard.value(QStringLiteral("count")).toInt(1));
    // Rounds up so that the earlier shards take the remainder: 10 programs over 3 shards give 4, 3
    // and 3. An index at or past the count holds none.
    return index < count ? (count - index + shards - 1) / shards : 0;
}
} // namespace

// The grid is laid out for capacity programs but only the first count cells are listed, so a
// partly filled sheet keeps its full layout: capacity 12 and count 5 give five rectangles, placed
// as on a sheet of 12.
QJsonObject FolderPage::sheetJson(const QString& file, int capacity, int first, int count) {
    const QSize size = ContactSheet::sizeFor(capacity);
    QJsonArray cells;
    for (int cell = 0; cell < count; ++cell) {
        const QRect r = ContactSheet::cellRect(cell, capacity);
        cells.append(QJsonArray{r.x(), r.y(), r.width(), r.height()});
    }
    return QJsonObject{{"src", file},
                       {"width", size.width()},
                       {"height", size.height()},
                       {"first", first},
                       {"cells", cells}};
}

Status FolderPage::write(const QString& dir) {
    QFile manifestFile(dir + QLatin1Char('/') + RunFolder::manifestFile());
    if (!manifestFile.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("%1: cannot be read").arg(manifestFile.fileName()));
    const QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll()).object();
    const QString format = manifest.value(QStringLiteral("format")).toString();
    const bool dataset = format == kDatasetFormat;
    // A manifest that is not valid JSON parses to an empty object, so its format is empty and it
    // is refused here too.
    if (!dataset && format != kRenderFormat)
        return Status::failure(QStringLiteral("%1: not a render or dataset folder").arg(dir));

    QFile linesFile(dir + QLatin1Char('/') + kLines);
    if (!linesFile.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("%1: cannot be read").arg(linesFile.fileName()));
    QJsonArray rows;
    FingerprintSet earlier;
    while (!linesFile.atEnd()) {
        const QByteArray text = linesFile.readLine().trimmed();
        if (text.isEmpty())
            continue;
        const QJsonObject line = QJsonDocument::fromJson(text).object();
        // A line that does not parse gives an empty object and so -1; it is skipped like one
        // without a number, and the rest of the file is still read.
        const int number = line.value(QStringLiteral("number")).toInt(-1);
        if (number < 0)
            continue;
        // A dataset's near-copies are those of a program before them, by the --keep distinct rule.
        bool nearCopy = false;
        DatasetLine parsed;
        if (dataset && DatasetLine::fromJson(line, &parsed) && !parsed.fingerprint.isEmpty()) {
            // Looked up before it is appended, or each program would match itself. Near-copies are
            // appended as well, so a later program is compared with them too.
            nearCopy = earlier.hasNearCopy(parsed.fingerprint);
            earlier.append(parsed.fingerprint);
        }
        // Tested by type rather than by value, so a seed of 0 is kept and only a missing or
        // non-numeric one becomes null.
        const QJsonValue seed = line.value(QStringLiteral("seed"));
        rows.append(QJsonObject{{"number", number},
                                {"name", dataset ? DatasetFolder::programName(number)
                                                 : line.value(QStringLiteral("name")).toString()},
                                {"wav", wavOf(line)},
                                {"peak", finiteOrNull(line.value(QStringLiteral("peak_dbfs")))},
                                {"lufs", finiteOrNull(line.value(QStringLiteral("loudness_lufs")))},
                                {"flags", flagsOf(line, nearCopy)},
                                {"seed", seed.isDouble() ? seed : QJsonValue()}});
    }

    QJsonArray sheets;
    if (dataset) {
        // The planned size rules the layout even when fewer programs have been written; if there
        // are more rows than planned, or the manifest gives no count, the rows decide.
        const int total = std::max(shardPrograms(manifest), int(rows.size()));
        // Runs over the rows present, not the planned total, so sheets without any row are left
        // out and the last one lists only the rows that remain.
        for (int index = 0, first = 0; first < rows.size(); ++index, first += DatasetFolder::kSheetPrograms)
            sheets.append(sheetJson(DatasetFolder::sheetFile(index), SheetSeries::programsOn(index, total),
                                    first,
                                    std::min(DatasetFolder::kSheetPrograms, int(rows.size()) - first)));
    } else if (!rows.isEmpty()) {
        // A render folder has a single sheet whose capacity is its row count; with no rows, no
        // sheet is listed.
        sheets.append(sheetJson(kRenderSheet, rows.size(), 0, rows.size()));
    }
    return PageTemplate::write(
        dir, QJsonObject{{"kind", dataset ? "dataset" : "render"}, {"sheets", sheets}, {"rows", rows}});
}
