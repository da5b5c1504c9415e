/*
 * Sets an environment variable to a log path in a temporary directory for the object's life and
 * reads that log back as text lines.
 */
#include "FixtureLog.h"

#include <QFile>

namespace {
const char* const kLogVariable = "OXL_FIXTURE_LOG";
}

// dir is declared before file in the class, so it already exists when the path is built.
FixtureLog::FixtureLog() : file(dir.filePath(QStringLiteral("requests.log"))) {
    if (dir.isValid())
        qputenv(kLogVariable, QFile::encodeName(file));
}

FixtureLog::~FixtureLog() {
    qunsetenv(kLogVariable);
}

bool FixtureLog::isValid() const {
    return dir.isValid();
}

QString FixtureLog::path() const {
    return file;
}

QStringList FixtureLog::lines() const {
    QFile log(file);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList result;
    while (!log.atEnd()) {
        QByteArray line = log.readLine();
        // Only the line end goes; a blank line stays in the result as an empty string.
        if (line.endsWith('\n'))
            line.chop(1);
        result << QString::fromUtf8(line);
    }
    return result;
}

QStringList FixtureLog::take() {
    const QStringList result = lines();
    clear();
    return result;
}

void FixtureLog::clear() {
    if (QFile::exists(file))
        QFile::remove(file);
}
