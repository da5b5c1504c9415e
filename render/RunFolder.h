#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

// The folder one run of a command writes into, marked by the run.json it writes first. A run takes only a
// folder that is new or empty, or that holds an earlier run of the same command (its run.json says which)
// and nothing but that run's own files; those alone may be replaced. Anything else in the folder (a user's
// file, another command's run) refuses it before anything is written.
class RunFolder {
public:
    // Whether relative (a path inside the folder, '/'-separated) is a file or folder that the run which
    // wrote manifest writes.
    using Owns = std::function<bool(const QJsonObject& manifest, const QString& relative)>;

    // command names the run in run.json ("oxlumen-COMMAND") and in the refusals.
    RunFolder(const QString& dir, const QString& command, Owns owns);

    static QString manifestFile();
    const QString& directory() const { return dir; }

    // Refuses, on one line, a folder that cannot be made or is not a writable folder; nothing is created.
    static bool checkWritable(const QString& dir, QString* error);
    // checkWritable, then refuses a folder that holds anything but an earlier run of this command (whose
    // manifest earlier() then gives); files named in allowed (absolute paths) may lie in the folder and are
    // left alone. Nothing is created or removed.
    bool check(QString* error, const QStringList& allowed = QStringList());
    // The earlier run's manifest that check() found; empty when the folder held none.
    const QJsonObject& earlier() const { return found; }
    // Removes every file and folder of the earlier run that check() found.
    bool removeEarlier(QString* error);
    // Makes the folder when it is missing and writes the run's manifest into it.
    bool writeManifest(const QJsonObject& manifest, QString* error) const;
    // The manifest's format word for this command.
    QString format() const;

    // Whether name is a number written with at least digits digits (zeros in front) and then suffix; the
    // number into *number.
    static bool numberedName(const QString& name, int digits, const QString& suffix, int* number);

private:
    QString path(const QString& relative) const;

    QString dir;
    QString command;
    Owns owns;
    QJsonObject found;
};
