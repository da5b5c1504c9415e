/*
 * Runs `cmake --install` on the build tree into a temporary prefix and compares what arrives there
 * with a fixed list of relative paths. The installed icon and desktop entry must equal their files
 * in the source tree byte for byte, and the entry's fields are then read back as well. The install
 * has to succeed first, or the file list would mean nothing.
 */
#include "TestPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray contents(const QString& path) {
    QFile file(path);
    // The marker keeps a file that can't be opened distinct from an empty one when a comparison
    // fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

// What `cmake --install` puts under a prefix: the program and what a desktop needs to offer it, nothing else.
class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void installsTheProgramIconAndDesktopEntryOnly() {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QProcess install;
        // Both output streams go into one log, which becomes the message if the install fails.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(OXL_CMAKE_COMMAND),
                      {"--install", buildPath(QString()), "--prefix", prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        const QString log = QString::fromLocal8Bit(install.readAll());
        // The exit code has no meaning after a crash, so the exit status is checked before it.
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, qPrintable(log));

        QStringList files;
        QDirIterator it(prefix.path(), QDir::Files, QDirIterator::Subdirectories);
        // The iterator promises no order and the prefix is a random path, so names are made
        // relative and sorted before the comparison.
        while (it.hasNext())
            files << QDir(prefix.path()).relativeFilePath(it.next());
        files.sort();
        QCOMPARE(files, QStringList({"bin/oxlumen", "bin/oxlumen-batch", "share/applications/oxlumen.desktop",
                                     "share/doc/oxlumen/copyright",
                                     "share/icons/hicolor/128x128/apps/oxlumen.png"}));

        QVERIFY(QFileInfo(prefix.filePath("bin/oxlumen")).isExecutable());
        QVERIFY(QFileInfo(prefix.filePath("bin/oxlumen-batch")).isExecutable());
        QCOMPARE(contents(prefix.filePath("share/icons/hicolor/128x128/apps/oxlumen.png")),
                 contents(sourcePath("resources/images/oxl_icon.png")));
        // An image that can't be decoded has size 0x0 and fails here too.
        QCOMPARE(QImage(prefix.filePath("share/icons/hicolor/128x128/apps/oxlumen.png")).size(),
                 QSize(128, 128));
        QCOMPARE(contents(prefix.filePath("share/applications/oxlumen.desktop")),
                 contents(sourcePath("packaging/oxlumen.desktop")));

        // The entry starts the installed program and names the installed icon.
        QSettings entry(prefix.filePath("share/applications/oxlumen.desktop"), QSettings::IniFormat);
        entry.beginGroup("Desktop Entry");
        QCOMPARE(entry.value("Type").toString(), QString("Application"));
        QCOMPARE(entry.value("Exec").toString(), QString("oxlumen"));
        QCOMPARE(entry.value("Icon").toString(), QString("oxlumen"));
        QCOMPARE(entry.value("Name").toString(), QString("Oxlumen"));
        QCOMPARE(entry.value("Terminal").toString(), QString("false"));
    }
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
