/*
 * Runs CuratedBank with scripted draws in place of random ones and reads the output file back. A
 * row plants a file at the output path, then hands run() one callback that supplies the next draw
 * and another that collects the lines it reports. Afterwards the file must hold either the passing
 * programs in the order drawn or the planted bytes. The bank's description comes from the host, so
 * the plugin has to be loaded first.
 */
#include "BatchProcess.h"
#include "TestPaths.h"

#include "curate/CuratedBank.h"
#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "preset/PresetContents.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// generate --keep's bank through the real worker and the fixture synth: silent draws (Level 0) never
// enter it, and a bank that comes out short is refused, with the output left as it was, unless allowed.
namespace {
QString synth() {
    return fixturePlugin(QStringLiteral("fx_synth"));
}
// Freq, Level, Corner.
const QVector<float> kSilent{0.3f, 0.0f, 0.0f};
// The two differ in all three values, so a swapped order or one program kept twice would show in
// the comparison.
const QVector<float> kLoudA{0.2f, 0.6f, 0.1f};
const QVector<float> kLoudB{0.7f, 0.5f, 0.2f};
const QByteArray kEarlier("the file that was there before");
} // namespace

class TestCuratedBank : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QCOMPARE(host.load(synth()), 0);
    }

    void keepsOnlyWhatPasses_data() {
        QTest::addColumn<QVector<QVector<float>>>("draws");
        QTest::addColumn<bool>("allowShort");
        QTest::addColumn<QVector<QVector<float>>>("kept"); // empty: refused
        QTest::addColumn<QString>("said");
        // The second program to pass is the fourth draw, so the bank fills only on the last
        // attempt.
        QTest::newRow("full") << QVector<QVector<float>>{kSilent, kLoudA, kSilent, kLoudB} << false
                              << QVector<QVector<float>>{kLoudA, kLoudB} << QString();
        QTest::newRow("short, refused")
            << QVector<QVector<float>>{kSilent, kLoudA, kSilent, kSilent} << false
            << QVector<QVector<float>>{}
            << QStringLiteral("only 1 of 2 programs passed --keep audible in 4 draws; nothing written");
        // The same draws as the refused row; only allowShort turns the refusal into a bank of one.
        QTest::newRow("short, allowed")
            << QVector<QVector<float>>{kSilent, kLoudA, kSilent, kSilent} << true
            << QVector<QVector<float>>{kLoudA}
            << QStringLiteral("short: the bank holds the 1 programs of 2 that passed");
        // Allowing a short bank does not allow an empty one.
        QTest::newRow("nothing passed, even allowed")
            << QVector<QVector<float>>{kSilent, kSilent, kSilent, kSilent} << true
            << QVector<QVector<float>>{}
            << QStringLiteral("only 0 of 2 programs passed --keep audible in 4 draws; nothing written");
    }
    void keepsOnlyWhatPasses() {
        QFETCH(QVector<QVector<float>>, draws);
        QFETCH(bool, allowShort);
        QFETCH(QVector<QVector<float>>, kept);
        QFETCH(QString, said);
        // Named after the row, so no row finds the output of another.
        const QString output = dir.filePath(QStringLiteral("%1.fxb").arg(QTest::currentDataTag()));
        QFile earlier(output);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write(kEarlier) == kEarlier.size());
        // Closing flushes the bytes to the file before the bank runs.
        earlier.close();

        CuratedBank bank;
        bank.description = PluginDescription::fromLoadedPlugin(host, synth());
        bank.output = output;
        bank.bankPrograms = 2;
        // The attempts equal the scripted draws, so the callback's index stays within the list as
        // long as the bank keeps to that limit.
        bank.attempts = draws.size();
        bank.allowShort = allowShort;
        QString error;
        QVERIFY(KeepRules::parse(QStringLiteral("audible"), &bank.rules, &error));
        bank.worker = {BatchProcess::program(),
                       {"worker", synth(), "--length", "0.2", "--tail", "0.1"},
                       BatchProcess::kDefaultTimeoutMs};
        int next = 0;
        QStringList notes;
        // Both callbacks capture locals by reference; next moves on by one for each draw asked
        // for.
        const Status status = bank.run(
            host, [&](QVector<float>* values) { *values = draws.at(next++); },
            [&notes](const QString& line) { notes.append(line); });

        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // An empty list stands for a refusal: the message is checked and the earlier bytes must
        // still be there.
        if (kept.isEmpty()) {
            QVERIFY(!status.ok());
            QCOMPARE(status.message(), said);
            QCOMPARE(bytes, kEarlier);
            return;
        }
        QVERIFY2(status.ok(), qPrintable(status.message()));
        QVERIFY(notes.first().startsWith(QStringLiteral("drawn ")));
        // A full bank reports only its counts, so there is no second note and said is empty.
        QCOMPARE(notes.size() > 1 ? notes.last() : QString(), said);
        PresetContents preset;
        QCOMPARE(int(PresetContents::parse(bytes, &preset)), int(PresetContents::Status::Ok));
        // Checked first, so that the loop below cannot index past the programs read.
        QCOMPARE(preset.programs.size(), kept.size());
        // Whole vectors are compared with ==, so the values must come back exactly, without the
        // tolerance QCOMPARE gives single floats.
        for (int p = 0; p < kept.size(); ++p)
            QCOMPARE(preset.programs.at(p).values, kept.at(p));
    }

private:
    QTemporaryDir dir;
    VstPluginHost host;
};

QTEST_MAIN(TestCuratedBank)
#include "tst_curatedbank.moc"
