#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <functional>

// A dataset directory: run.json (what the run is: plug-in, recipe, seed, count, shard, keep, render),
// presets/NNNNNN.fxp, audio/NNNNNN.wav, programs.jsonl (one line per program) and sheet-NNN.png
// (see SheetSeries).
// Every program's files are written under a temporary name and renamed into place, and its line is
// appended once they are on the disk, so that an interrupted run leaves only whole programs named and can
// be resumed.
class DatasetFolder {
public:
    // A contact sheet holds at most this many programs.
    static constexpr int kSheetPrograms = 400;
    // Most programs a run holds.
    static constexpr int kMaxPrograms = 1000000;
    // Most programs committed before their lines are synced, and the longest a sync waits for the next.
    static constexpr int kProgramsPerSync = 16;
    static constexpr int kSyncMs = 500;

    explicit DatasetFolder(const QString& dir);

    static QString programName(int number);
    // Relative to the directory, as programs.jsonl names them.
    static QString presetFile(int number);
    static QString wavFile(int number);
    QString path(const QString& relative) const;
    // Where a program's file is written before it is renamed into place.
    static QString partName(const QString& path);

    // Makes the folders and writes run.json into a new or empty directory, or takes up the unfinished run
    // of the same manifest there (see resume). A directory holding anything else is refused; with
    // overwrite, an earlier dataset run there (of this manifest or another) is removed first, but any other
    // file still refuses it.
    bool open(const QJsonObject& manifest, QString* error, bool overwrite = false);
    // Whether relative is a file or folder that the dataset run of manifest writes.
    static bool owns(const QJsonObject& manifest, const QString& relative);
    // The manifest a directory holds; false when it has none or it is not readable.
    static bool readManifest(const QString& dir, QJsonObject* manifest, QString* error);
    // Hands each program already whole to accept, in the order of programs.jsonl: lines that are complete
    // JSON objects with a number whose files exist. programs.jsonl is rewritten, a line at a time, with the
    // lines accept takes (it refuses a number it has seen), and stray temporary files are removed.
    bool resume(const std::function<bool(int number, const QJsonObject& line)>& accept, QString* error);
    // Renames the program's temporary files into place; its line follows at the next sync, which commit
    // makes itself for the first program, then every kProgramsPerSync programs or kSyncMs. A program
    // whose files are missing is not committed, and the programs before it are synced.
    bool commit(int number, const QJsonObject& line, QString* error);
    // Syncs the files of the programs committed since the last sync, then appends their lines to
    // programs.jsonl and syncs it: one sync of the lines for many programs, each line naming files on the
    // disk. A run syncs before it ends.
    bool sync(QString* error);
    static QString linesFile();
    // The name of the index-th contact sheet.
    static QString sheetFile(int index);
    // The compact line programs.jsonl holds for an object.
    static QByteArray lineOf(const QJsonObject& object);

private:
    QString dir;
    // The programs committed since the last sync, their lines, and the time since that sync (none yet:
    // invalid).
    QVector<int> unsynced;
    QByteArray unsyncedLines;
    QElapsedTimer sinceSync;
};
