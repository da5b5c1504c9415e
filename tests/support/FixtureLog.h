#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Points the fixture plug-ins' request log (OXL_FIXTURE_LOG) at a fresh file for the object's life and
// reads back the lines they wrote, one per request received.
class FixtureLog {
public:
    FixtureLog();
    ~FixtureLog();
    FixtureLog(const FixtureLog&) = delete;
    FixtureLog& operator=(const FixtureLog&) = delete;

    // False when the temporary directory could not be made; no plug-in then logs anything.
    bool isValid() const;
    QString path() const;
    // The lines logged so far; none when nothing was logged.
    QStringList lines() const;
    // The lines logged so far, then an empty log.
    QStringList take();
    void clear();

private:
    QTemporaryDir dir;
    QString file;
};
