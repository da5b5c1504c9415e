#include "BatchProcess.h"
#include "FileBytes.h"
#include "TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <utility>

// Every command writes, for the same input and seed, the same bytes as the tool that made the reference
// files in tests/data/samebytes (its make-references.sh shows how): presets, recipes, WAVs, programs.jsonl,
// run.json and contact sheets, every file a case wrote and nothing more. None of them holds a path or a
// time, so each is compared whole. render and dataset write them for any number of workers: their cases run
// with the default (a worker per processor), with one and with three. The pages (index.html) are left out:
// each is the one template filled with what the run wrote, so its bytes follow the template, and what it
// shows is the browser test's.

namespace {
const QString kData = sourcePath(QStringLiteral("tests/data/samebytes"));
const QString kOut = QStringLiteral("{out}");
const BatchProcess kTool({BatchProcess::LeakCheck::OffForDebianPlugins});
const QStringList kWorkerCounts = {QStringLiteral("1"), QStringLiteral("3")};
const QString kPage = QStringLiteral("index.html");

// The files below dir that are compared, as paths relative to it.
QStringList comparedUnder(const QString& dir) {
    QStringList files = filesUnder(dir);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const QString& file) { return QFileInfo(file).fileName() == kPage; }),
                files.end());
    return files;
}

// The case lines of the cases file, each its name and its arguments with every folder but {out} filled in.
QVector<QPair<QString, QStringList>> cases() {
    QVector<QPair<QString, QStringList>> found;
    const QString text = QString::fromUtf8(fileBytes(kData + QStringLiteral("/cases")));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString filled = line;
        filled.replace(QStringLiteral("{fixtures}"), QStringLiteral(OXL_PLUGIN_DIR))
            .replace(QStringLiteral("{debian}"), realPluginDir())
            .replace(QStringLiteral("{data}"), kData);
        QStringList words = filled.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString name = words.takeFirst();
        found.append({name, words});
    }
    return found;
}

// Empty when the bytes agree; else where they first part.
QString difference(const QByteArray& written, const QByteArray& reference) {
    if (written == reference)
        return QString();
    const int common = std::min(written.size(), reference.size());
    int offset = 0;
    while (offset < common && written[offset] == reference[offset])
        ++offset;
    return QStringLiteral("first differs at byte %1 (%2 bytes written, %3 in the reference)")
        .arg(offset)
        .arg(written.size())
        .arg(reference.size());
}
} // namespace

class TestSameBytes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void commandWritesTheReferenceBytes_data();
    void commandWritesTheReferenceBytes();

private:
    QTemporaryDir home;
};

void TestSameBytes::initTestCase() {
    // The references are the 64-bit build's renders; the other processor's agreement with it, within
    // floating-point noise, is tst_archagreement's.
    if (sizeof(void*) != 8)
        QSKIP("the reference files were written by the 64-bit build");
    OXL_REQUIRE_REAL_PLUGIN(realPlugin(QStringLiteral("Nekobi-vst.so")));
    OXL_REQUIRE_REAL_PLUGIN(realPlugin(QStringLiteral("amsynth_vst.so")));
    // amsynth's chunk holds what it read from the home's configuration: every run gets a fresh one, as the
    // references did.
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", ".config"},
                                                           {"XDG_DATA_HOME", ".local/share"},
                                                           {"XDG_CACHE_HOME", ".cache"},
                                                           {"XDG_STATE_HOME", ".local/state"}};
    for (const auto& [variable, folder] : folders) {
        const QString path = home.filePath(QString::fromLatin1(folder));
        QVERIFY(QDir().mkpath(path));
        qputenv(variable, QFile::encodeName(path));
    }
}

void TestSameBytes::commandWritesTheReferenceBytes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    const auto all = cases();
    QVERIFY2(!all.isEmpty(), qPrintable(kData + QStringLiteral("/cases holds no case")));
    for (const auto& c : all) {
        QTest::newRow(qPrintable(c.first)) << c.first << c.second;
        const QString command = c.second.first();
        if ((command != QStringLiteral("render") && command != QStringLiteral("dataset")) ||
            c.second.contains(QStringLiteral("--merge")))
            continue;
        for (const QString& jobs : kWorkerCounts)
            QTest::newRow(qPrintable(c.first + QStringLiteral(" --jobs ") + jobs))
                << c.first << (c.second + QStringList{QStringLiteral("--jobs"), jobs});
    }
}

void TestSameBytes::commandWritesTheReferenceBytes() {
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    const QString reference = kData + QLatin1Char('/') + name;
    const QStringList expected = comparedUnder(reference);
    QVERIFY2(!expected.isEmpty(), qPrintable(reference + QStringLiteral(" holds no reference file")));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(name);
    QVERIFY(QDir().mkpath(out));
    arguments.replaceInStrings(kOut, out);
    const BatchRun run = kTool.run(arguments, dir.path());
    QVERIFY2(run.exitCode == 0, qPrintable(name + QStringLiteral(": ") + QString::fromUtf8(run.err)));

    const QStringList written = comparedUnder(out);
    for (const QString& file : expected)
        QVERIFY2(written.contains(file),
                 qPrintable(name + QStringLiteral(": ") + file + QStringLiteral(" not written")));
    for (const QString& file : written)
        QVERIFY2(expected.contains(file), qPrintable(name + QStringLiteral(": ") + file +
                                                     QStringLiteral(" written, not in the reference")));
    for (const QString& file : expected) {
        const QString parted = difference(fileBytes(out + QLatin1Char('/') + file),
                                          fileBytes(reference + QLatin1Char('/') + file));
        QVERIFY2(parted.isEmpty(),
                 qPrintable(name + QStringLiteral(": ") + file + QStringLiteral(" ") + parted));
    }
}

QTEST_GUILESS_MAIN(TestSameBytes)
#include "tst_samebytes.moc"
