/*
 * Decides whether a command may write into a folder, clears what its earlier run left there and
 * marks the folder with a JSON manifest. check comes first: it reads the manifest into found and
 * walks the whole tree, asking the owns callback about each path. removeEarlier works from found,
 * so it does nothing unless check accepted an earlier run. writeManifest makes the folder if
 * needed and does not depend on found.
 */
#include "render/RunFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <unistd.h>

namespace {
const QString kManifestFile = QStringLiteral("run.json");
const QString kFormatKey = QStringLiteral("format");
const QString kFormatPrefix = QStringLiteral("oxlumen-");
// Hidden and system entries count too: a folder holding only a dot file is not empty, and one left
// behind would make rmdir fail.
constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Adding or removing entries in a folder takes both write and search permission.
bool mayWrite(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}
} // namespace

RunFolder::RunFolder(const QString& dir, const QString& command, Owns owns)
    : dir(dir), command(command), owns(std::move(owns)) {}

QString RunFolder::manifestFile() {
    return kManifestFile;
}

QString RunFolder::format() const {
    return kFormatPrefix + command;
}

QString RunFolder::path(const QString& relative) const {
    return dir + QLatin1Char('/') + relative;
}

// With 4 digits and ".wav", "0012.wav" gives 12 and "12345.wav" gives 12345, while "12.wav" is
// refused. *number is set only on success.
bool RunFolder::numberedName(const QString& name, int digits, const QString& suffix, int* number) {
    if (!name.endsWith(suffix))
        return false;
    const QString stem = name.left(name.size() - suffix.size());
    bool ok = !stem.isEmpty();
    // Checked by hand because toInt would also accept a sign or leading spaces. A number too large
    // for an int is caught by toInt itself.
    for (const QChar c : stem)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int read = ok ? stem.toInt(&ok) : -1;
    // Exactly the name the number is written as, so that "00012.wav" is not taken for "0012.wav".
    if (!ok || QStringLiteral("%1").arg(read, digits, 10, QLatin1Char('0')) != stem)
        return false;
    *number = read;
    return true;
}

bool RunFolder::checkWritable(const QString& dir, QString* error) {
    const QFileInfo info(dir);
    if (info.exists()) {
        if (!info.isDir()) {
            *error = QStringLiteral("%1: not a folder").arg(dir);
            return false;
        }
        if (!mayWrite(dir)) {
            *error = QStringLiteral("%1: cannot be written").arg(dir);
            return false;
        }
        return true;
    }
    // It will be made in the nearest folder that exists, which must be one that can be written.
    QString parent = info.absoluteFilePath();
    // Climbs from the absolute path: if only /a exists, /a/b/c leads to /a/b and then /a. The root
    // ends the climb. What is found may still be a plain file, hence the isDir test that follows.
    do {
        parent = QFileInfo(parent).path();
    } while (!QFileInfo::exists(parent) && parent != QDir::rootPath());
    if (!QFileInfo(parent).isDir() || !mayWrite(parent)) {
        *error = QStringLiteral("%1: cannot be created").arg(dir);
        return false;
    }
    return true;
}

bool RunFolder::check(QString* error, const QStringList& allowed) {
    // Cleared first, and again on each later refusal, so that removeEarlier never acts on a folder
    // this check turned down.
    found = QJsonObject();
    if (!checkWritable(dir, error))
        return false;
    if (!QFileInfo::exists(dir))
        return true;
    const QString manifestPath = path(kManifestFile);
    if (QFileInfo::exists(manifestPath)) {
        QFile file(manifestPath);
        // A manifest that cannot be read or parsed becomes an empty object. Its format word is
        // then empty and the folder is refused.
        const QJsonObject manifest =
            file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
        const QString other = manifest.value(kFormatKey).toString();
        if (other != format()) {
            *error = other.startsWith(kFormatPrefix)
                         ? QStringLiteral("%1 holds a %2 run; %3 writes only into a new or empty folder")
                               .arg(dir, other.mid(kFormatPrefix.size()), command)
                         : QStringLiteral("%1 holds a %2 that no %3 wrote; %3 writes only into a new or "
                                          "empty folder")
                               .arg(dir, kManifestFile, command);
            return false;
        }
        // Set only once the format word matches, so a found that is not empty always means an
        // earlier run of this command.
        found = manifest;
    }
    QStringList allowedPaths;
    for (const QString& file : allowed)
        allowedPaths << QFileInfo(file).absoluteFilePath();
    const QDir root(QFileInfo(dir).absoluteFilePath());
    // Links to folders are not followed, so such a link counts as one entry.
    QDirIterator entries(root.path(), kEverything, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString entry = entries.next();
        const QString relative = root.relativeFilePath(entry);
        if (allowedPaths.contains(entries.fileInfo().absoluteFilePath()))
            continue;
        if (found.isEmpty()) {
            *error = QStringLiteral("%1 is not empty (it holds %2); %3 writes only into a new or empty "
                                    "folder, or over an earlier %3 there")
                         .arg(dir, relative, command);
            found = QJsonObject();
            return false;
        }
        // Folders are asked about as well as files, so owns must accept each folder its run
        // creates.
        if (relative != kManifestFile && !owns(found, relative)) {
            *error = QStringLiteral("%1 holds %2, which the earlier %3 there did not write; %3 replaces "
                                    "only its own files")
                         .arg(dir, relative, command);
            found = QJsonObject();
            return false;
        }
        // Found out now, because removing files from such a folder would fail after others were
        // already gone.
        if (entries.fileInfo().isDir() && !mayWrite(entry)) {
            *error = QStringLiteral("%1: cannot be written").arg(entry);
            found = QJsonObject();
            return false;
        }
    }
    return true;
}

// Stops at the first failure. What was removed by then stays removed, and found is kept so that
// the call can be repeated.
bool RunFolder::removeEarlier(QString* error) {
    if (found.isEmpty())
        return true;
    const QDir root(QFileInfo(dir).absoluteFilePath());
    QStringList folders;
    QDirIterator entries(root.path(), kEverything, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString entry = entries.next();
        const QString relative = root.relativeFilePath(entry);
        // Entries the earlier run does not own are passed over here, not refused.
        if (relative != kManifestFile && !owns(found, relative))
            continue;
        // isDir follows links, so a link to a folder is sorted out here and removed as a link,
        // leaving its target alone.
        if (entries.fileInfo().isDir() && !entries.fileInfo().isSymLink()) {
            folders << entry;
        } else if (!QFile::remove(entry)) {
            *error = QStringLiteral("%1: cannot be removed").arg(entry);
            return false;
        }
    }
    // The deepest first, so that each is empty when its turn comes.
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // A path inside a folder is longer than the folder's own, so sorting by length is enough.
    // rmdir fails on a folder that still holds something, such as an allowed file.
    for (const QString& folder : folders) {
        if (!root.rmdir(folder)) {
            *error = QStringLiteral("%1: cannot be removed").arg(folder);
            return false;
        }
    }
    // From here on earlier() is empty; a caller that needs the old manifest must read it before
    // the removal.
    found = QJsonObject();
    return true;
}

// Writes the manifest as given: the caller must put format() under the "format" key, or the next
// check will refuse the folder.
bool RunFolder::writeManifest(const QJsonObject& manifest, QString* error) const {
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("%1: cannot be created").arg(dir);
        return false;
    }
    QSaveFile file(path(kManifestFile));
    const QByteArray bytes = QJsonDocument(manifest).toJson();
    // QSaveFile puts the new content in place only at commit, so a failed open or a short write
    // leaves an existing manifest whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("%1: cannot be written").arg(file.fileName());
        return false;
    }
    return true;
}
