/*
 * Checks the nearest-program search over dataset folders that the test writes itself, each a
 * run.json with the plug-in's id and parameter count and a programs.jsonl with one program per
 * line. A case writes its folder, calls DatasetNeighbours::find and compares either the returned
 * parameter values or the exact refusal text. All folders are made below one temporary directory
 * whose root must stay without a run.json, because the last case uses that root as a folder that
 * is no dataset.
 */
#include "match/DatasetNeighbours.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A small dataset folder written here: its programs nearest a target by fingerprint, and the folders that
// cannot give any.
namespace {
const QString kId = QStringLiteral("OxFx");
constexpr int kParameters = 3;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A dataset of plug-in id with parameters parameters, and its program lines.
bool writeDataset(const QString& dir, const QString& id, int parameters, const QByteArray& lines) {
    // The directory has to exist before the files. mkpath also succeeds when it already does, so
    // rows can write the same folder again and replace its files.
    return QDir().mkpath(dir) &&
           writeFile(dir + "/run.json",
                     QStringLiteral(R"({"recipe": {"plugin": {"id": "%1", "parameters": %2}}})")
                         .arg(id)
                         .arg(parameters)
                         .toUtf8()) &&
           writeFile(dir + "/programs.jsonl", lines);
}

// Fingerprints 3, 1 and 2 dB from the target's (all zeros); a line of the wrong size and one that is no
// program among them.
const QByteArray kLines = R"({"number": 0, "values": [0.3, 0.3, 0.3], "fingerprint": [3, 3, 3, 3]}
{"number": 1, "values": [0.1, 0.1, 0.1], "fingerprint": [1, 1, 1, 1]}
{"number": 2, "values": [0.9, 0.9], "fingerprint": [0, 0, 0, 0]}
not json
{"number": 4, "values": [0.2, 0.2, 0.2], "fingerprint": [2, 2, 2, 2]}
)";
// Against zeros a fingerprint's own values are its distance, which orders the programs 1, 4, 0.
// Number 2 matches the target exactly and would come first if its two values, instead of three,
// did not rule it out.
const QVector<float> kTarget = {0, 0, 0, 0};
} // namespace

class TestDatasetNeighbours : public QObject {
    Q_OBJECT
private slots:
    // The directory is created with the test object; if that failed, the failure here keeps the
    // other cases from running.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void nearestByFingerprintFirst_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<QVector<float>>>("expected");
        QTest::newRow("the nearest") << 1 << QVector<QVector<float>>{{0.1f, 0.1f, 0.1f}};
        // Asking for 8 gives the three usable programs, without padding or an error.
        QTest::newRow("more than it holds")
            << 8 << QVector<QVector<float>>{{0.1f, 0.1f, 0.1f}, {0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}};
    }
    void nearestByFingerprintFirst() {
        QFETCH(int, count);
        QFETCH(QVector<QVector<float>>, expected);
        const QString folder = dir.filePath(QStringLiteral("set"));
        QVERIFY(writeDataset(folder, kId, kParameters, kLines));
        const Result<QVector<QVector<float>>> found =
            DatasetNeighbours::find(folder, kId, kParameters, kTarget, count);
        QVERIFY2(found, qPrintable(found.message()));
        // Order counts in this comparison, so it checks the ranking as well as the selection.
        QCOMPARE(found.value(), expected);
    }

    void refused_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("parameters");
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("message");
        QTest::newRow("another plug-in")
            << QStringLiteral("Othr") << kParameters << kLines
            << QStringLiteral("a dataset of plug-in 'Othr' with 3 parameters, not "
                              "of 'OxFx' with 3");
        QTest::newRow("another parameter count")
            << kId << 4 << kLines
            << QStringLiteral("a dataset of plug-in 'OxFx' with 4 parameters, not of 'OxFx' with 3");
        // One value where three are expected: the folder itself is accepted, but nothing in it can
        // be used.
        QTest::newRow("no program of its size")
            << kId << kParameters << QByteArray(R"({"values": [0.9], "fingerprint": [0]})")
            << QStringLiteral("holds no program");
    }
    void refused() {
        QFETCH(QString, id);
        QFETCH(int, parameters);
        QFETCH(QByteArray, lines);
        QFETCH(QString, message);
        // Named after the row, so no row finds files left by another.
        const QString folder = dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(writeDataset(folder, id, parameters, lines));
        const Result<QVector<QVector<float>>> found =
            DatasetNeighbours::find(folder, kId, kParameters, kTarget, 1);
        QVERIFY(!found);
        // The two-argument arg() fills both places in one pass, so a percent sign in the path is
        // not taken for a placeholder.
        QCOMPARE(found.message(), QStringLiteral("--from %1: %2").arg(folder, message));
    }

    void refusesAFolderThatIsNoDataset() {
        const Result<QVector<QVector<float>>> found =
            DatasetNeighbours::find(dir.path(), kId, kParameters, kTarget, 1);
        QVERIFY(!found);
        QCOMPARE(found.message(),
                 QStringLiteral("--from %1: not a dataset folder (no readable run.json)").arg(dir.path()));
    }

private:
    // Removes the folders of all cases when the test object is destroyed.
    QTemporaryDir dir;
};

// Runs with a QCoreApplication only, so the search has to work without a display.
QTEST_GUILESS_MAIN(TestDatasetNeighbours)
#include "tst_datasetneighbours.moc"
