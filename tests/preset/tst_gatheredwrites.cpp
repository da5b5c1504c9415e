#include "Descriptions.h"
#include "FailingDevice.h"

#include "preset/PresetWriter.h"

#include <QtTest>

namespace {

// A value per parameter and program that tells them apart.
auto numberedDraw() {
    return [n = 0](int) mutable { return float(n++) / 1024.0f; };
}

} // namespace

// A value bank may be handed over several whole programs per write; the bytes stay those written one
// program at a time.
class TestGatheredWrites : public QObject {
    Q_OBJECT

private slots:
    void wholeProgramsPerWrite_data() {
        QTest::addColumn<int>("numParams");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("gather");
        QTest::addColumn<int>("programWrites");
        // 100 parameters: 456 bytes a program.
        QTest::newRow("two programs a write") << 100 << 25 << qint64(1000) << 13;
        QTest::newRow("less than one program") << 100 << 25 << qint64(100) << 25;
        QTest::newRow("the whole bank at once") << 100 << 25 << qint64(1 << 20) << 1;
        QTest::newRow("no parameters") << 0 << 10 << qint64(200) << 4;
        QTest::newRow("no programs") << 100 << 0 << qint64(1000) << 0;
    }

    void wholeProgramsPerWrite() {
        QFETCH(int, numParams);
        QFETCH(int, count);
        QFETCH(qint64, gather);
        QFETCH(int, programWrites);
        FailingDevice single;
        QVERIFY(PresetWriter(&single, valueDescription(QString(), QStringLiteral("GaTh"), 3, numParams))
                    .writeBank(count, numberedDraw()));
        FailingDevice gathered;
        PresetWriter writer(&gathered, valueDescription(QString(), QStringLiteral("GaTh"), 3, numParams));
        writer.gatherWrites(gather);
        QVERIFY(writer.writeBank(count, numberedDraw()));
        QCOMPARE(gathered.accepted(), single.accepted());
        QCOMPARE(gathered.writeCalls(), 1 + programWrites);
        const qint64 program = PresetWriter::programSize(numParams);
        const qint64 perWrite = std::max<qint64>(1, gather / program);
        QCOMPARE(gathered.largestWrite(), std::max<qint64>(156, std::min<qint64>(count, perWrite) * program));
    }

    // A refused gathered write ends the bank with a failure and nothing after it.
    void refusedWriteStops() {
        FailingDevice device(156 + 3 * 456);
        PresetWriter writer(&device, valueDescription(QString(), QStringLiteral("GaTh"), 3, 100));
        writer.gatherWrites(2 * 456);
        QVERIFY(!writer.writeBank(25, numberedDraw()));
        QCOMPARE(device.writeCalls(), 1 + 2);
        QCOMPARE(device.accepted().size(), 156 + 3 * 456);
    }
};

QTEST_GUILESS_MAIN(TestGatheredWrites)
#include "tst_gatheredwrites.moc"
