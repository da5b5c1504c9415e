/*
 * Keeps the files of a dataset run and its list of lines in step on the disk, so that a stopped
 * run can be taken up again. The calls come in this order: open claims the directory, resume cuts
 * the list down to what is whole, commit runs once per program, and a last sync writes what is
 * still pending. Between commits the numbers and lines wait in memory, and sync turns them into
 * lines on the disk. The static functions hold the naming scheme, which owns reads backwards to
 * tell a run's files from others.
 */
#include "dataset/DatasetFolder.h"

#include "dataset/AudioFolderIndex.h"

#include "generate/WholeFile.h"
#include "page/PageTemplate.h"
#include "render/RunFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QString kLinesFile = QStringLiteral("programs.jsonl");
const QString kPresetsDir = QStringLiteral("presets");
const QString kAudioDir = QStringLiteral("audio");
const QString kPartSuffix = QStringLiteral(".part");
const QString kNumberKey = QStringLiteral("number");
// Least widths, padded with zeros: six digits cover 0 to 999999, every number below kMaxPrograms.
constexpr int kNameDigits = 6;
constexpr int kSheetDigits = 3;
const QString kSheetPrefix = QStringLiteral("sheet-");
const QString kSheetSuffix = QStringLiteral(".png");

// A descriptor opened for reading is enough, as fdatasync flushes the file's data whoever wrote
// it. A missing file counts as a failure.
bool syncToDisk(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && ::fdatasync(file.handle()) == 0;
}

// Has the disk start on the file's data, so that the data of many files travels together before each is
// waited for.
void startWriting(const QString& path) {
    // A length of 0 means up to the end of the file. Failures are passed over because this only
    // gives the disk a head start; syncToDisk is what waits and reports.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        ::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
}
} // namespace

DatasetFolder::DatasetFolder(const QString& dir) : dir(dir) {}

QString DatasetFolder::programName(int number) {
    // Number 42 gives "000042".
    return QStringLiteral("%1").arg(number, kNameDigits, 10, QLatin1Char('0'));
}
QString DatasetFolder::presetFile(int number) {
    return kPresetsDir + QLatin1Char('/') + programName(number) + QStringLiteral(".fxp");
}
QString DatasetFolder::wavFile(int number) {
    return kAudioDir + QLatin1Char('/') + programName(number) + QStringLiteral(".wav");
}
QString DatasetFolder::path(const QString& relative) const {
    return dir + QLatin1Char('/') + relative;
}
// The suffix goes on the end of the path, so the temporary file lies in the same folder as the
// final one and a rename can replace it in one step.
QString DatasetFolder::partName(const QString& path) {
    return path + kPartSuffix;
}
QString DatasetFolder::linesFile() {
    return kLinesFile;
}
QString DatasetFolder::sheetFile(int index) {
    return kSheetPrefix + QStringLiteral("%1").arg(index, kSheetDigits, 10, QLatin1Char('0')) + kSheetSuffix;
}
QByteArray DatasetFolder::lineOf(const QJsonObject& object) {
    // Compact JSON has no line feed inside, so one object is one line, and the line feed at its
    // end is what resume takes as the sign of a complete line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool DatasetFolder::readManifest(const QString& directory, QJsonObject* manifest, QString* error) {
    QFile file(directory + QLatin1Char('/') + RunFolder::manifestFile());
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("%1: no %2 (not a dataset directory)").arg(directory, RunFolder::manifestFile());
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        *error = QStringLiteral("%1: not readable").arg(file.fileName());
        return false;
    }
    *manifest = document.object();
    return true;
}

bool DatasetFolder::owns(const QJsonObject& manifest, const QString& relative) {
    if (relative == kLinesFile || relative == kPresetsDir || relative == kAudioDir ||
        relative == PageTemplate::fileName() || AudioFolderIndex::owns(relative))
        return true;
    // A manifest without a count gives 0, and then no numbered file belongs to the run.
    const int count = manifest.value(QStringLiteral("count")).toInt();
    // Rounds up: 400 programs need (400 + 399) / 400 = 1 sheet, 401 need 2, numbered 0 and 1.
    const int sheets = (count + kSheetPrograms - 1) / kSheetPrograms;
    // "audio/000012.wav" splits into the folder "audio" and the name "000012.wav"; a name without
    // a slash has an empty folder and can only be a sheet here.
    const QString name = relative.section(QLatin1Char('/'), -1);
    const QString folder = relative.section(QLatin1Char('/'), 0, -2);
    int number = -1;
    if (folder.isEmpty())
        return name.startsWith(kSheetPrefix) &&
               RunFolder::numberedName(name.mid(kSheetPrefix.size()), kSheetDigits, kSheetSuffix, &number) &&
               number < sheets;
    const QString suffix = folder == kPresetsDir ? QStringLiteral(".fxp")
                           : folder == kAudioDir ? QStringLiteral(".wav")
                                                 : QString();
    if (suffix.isEmpty())
        return false;
    // A program's file, or one of the temporary names it is written under.
    for (const QString& ending : {suffix, suffix + kPartSuffix, suffix + kPartSuffix + kPartSuffix}) {
        // Numbers start at 0, so with a count of 12 the last program owned is 000011.
        if (RunFolder::numberedName(name, kNameDigits, ending, &number))
            return number < count;
    }
    return false;
}

bool DatasetFolder::open(const QJsonObject& manifest, QString* error, bool overwrite) {
    RunFolder folder(dir, QStringLiteral("dataset"), &DatasetFolder::owns);
    if (!folder.check(error))
        return false;
    // Empty when no earlier run is there; otherwise the whole manifest must be equal, since any
    // difference would mix programs of two runs.
    const QJsonObject earlier = folder.earlier();
    if (!earlier.isEmpty() && !overwrite && earlier != manifest) {
        *error = QStringLiteral("%1 holds another run (plug-in, recipe, seed, count, shard, keep or render "
                                "options differ); --overwrite replaces it, or choose another directory")
                     .arg(dir);
        return false;
    }
    const bool resumed = !earlier.isEmpty() && !overwrite;
    if (overwrite && !folder.removeEarlier(error))
        return false;
    const QDir root(dir);
    // mkpath also creates the directory itself and succeeds on folders that exist, so a resumed
    // run passes through here unchanged.
    if (!root.mkpath(kPresetsDir) || !root.mkpath(kAudioDir)) {
        *error = QStringLiteral("%1: cannot be created").arg(dir);
        return false;
    }
    return resumed || folder.writeManifest(manifest, error);
}

bool DatasetFolder::resume(const std::function<bool(int number, const QJsonObject& line)>& accept,
                           QString* error) {
    for (const QString& sub : {kPresetsDir, kAudioDir}) {
        QDirIterator parts(path(sub), {QLatin1Char('*') + kPartSuffix}, QDir::Files);
        while (parts.hasNext())
            QFile::remove(parts.next());
    }
    QFile file(path(kLinesFile));
    // No program was recorded yet, so there is nothing to hand to accept.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot be read").arg(file.fileName());
        return false;
    }
    // The new list goes to a temporary file that takes the old one's place at commit, so a return
    // before that leaves the old list as it was.
    QSaveFile kept(file.fileName());
    if (!kept.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: cannot be written").arg(file.fileName());
        return false;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // A line without its line feed is one the run was writing when it stopped.
        if (!line.endsWith('\n'))
            break;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // A line that does not parse gives an empty object, hence -1, and is dropped.
        const int number = object.value(kNumberKey).toInt(-1);
        // The size is 0 for a missing file as well as an empty one. accept comes last because it
        // may record the program as taken, which must not happen for one whose files are gone.
        if (number < 0 || !QFileInfo(path(presetFile(number))).size() ||
            !QFileInfo(path(wavFile(number))).size() || !accept(number, object))
            continue;
        const QByteArray bytes = lineOf(object);
        if (kept.write(bytes) != bytes.size()) {
            *error = QStringLiteral("%1: cannot be written").arg(file.fileName());
            return false;
        }
    }
    if (!kept.commit()) {
        *error = QStringLiteral("%1: cannot be written").arg(file.fileName());
        return false;
    }
    return true;
}

bool DatasetFolder::commit(int number, const QJsonObject& line, QString* error) {
    // A failure on the second file leaves the first renamed, but no line names it, so resume does
    // not count the program.
    for (const QString& relative : {presetFile(number), wavFile(number)}) {
        const QString final = path(relative);
        // In one call that replaces whatever a killed run left under the name.
        if (std::rename(QFile::encodeName(partName(final)).constData(),
                        QFile::encodeName(final).constData()) != 0) {
            *error = QStringLiteral("%1: cannot be written").arg(final);
            // The programs committed earlier still get their lines; a separate string keeps the
            // rename's error from being overwritten.
            QString unsyncable;
            sync(&unsyncable);
            return false;
        }
    }
    unsynced.append(number);
    unsyncedLines += lineOf(line);
    // Due at the first commit, when the timer has not started, at 16 waiting programs, or after
    // 500 ms. The time is looked at only here, so the caller needs a sync of its own at the end.
    const bool due =
        unsynced.size() >= kProgramsPerSync || !sinceSync.isValid() || sinceSync.hasExpired(kSyncMs);
    return !due || sync(error);
}

bool DatasetFolder::sync(QString* error) {
    // All files are started before the first wait: 16 programs make 32 files that the disk can
    // write together instead of one after the other.
    for (const int number : qAsConst(unsynced)) {
        startWriting(path(presetFile(number)));
        startWriting(path(wavFile(number)));
    }
    for (const int number : qAsConst(unsynced)) {
        for (const QString& relative : {presetFile(number), wavFile(number)}) {
            // On the disk before a line names it, so that a power cut cannot leave an empty file named.
            if (!syncToDisk(path(relative))) {
                *error = QStringLiteral("%1: cannot be written").arg(path(relative));
                return false;
            }
        }
    }
    // With nothing waiting, the list is not touched and the timer is not restarted.
    if (unsynced.isEmpty())
        return true;
    QFile file(path(kLinesFile));
    // flush moves the lines out of QFile's buffer first, since fdatasync only sees what the system
    // was given.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) ||
        file.write(unsyncedLines) != unsyncedLines.size() || !file.flush() ||
        ::fdatasync(file.handle()) != 0) {
        *error = QStringLiteral("%1: cannot be written").arg(file.fileName());
        return false;
    }
    // Reached only on success: after a failure the programs stay waiting and the next sync takes
    // them again.
    unsynced.clear();
    unsyncedLines.clear();
    sinceSync.start();
    return true;
}
