/*
 * Runs ProgressPacer against a real QProgressBar and checks which of the values given to advance
 * reach the bar. The constructor sets the bar's range; advance then shows a value or drops it,
 * depending on the time passed and on whether it is the maximum. The tests run in real time, so
 * their bounds rest on kIntervalMs and measured durations.
 */
#include "ui/ProgressPacer.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

// The progress bar of long loops: the first value and the maximum always show, others at a bounded rate.
class TestProgressPacer : public QObject {
    Q_OBJECT

    static QList<int> values(const QSignalSpy& spy) {
        QList<int> shown;
        for (const QList<QVariant>& call : spy)
            shown << call.at(0).toInt();
        return shown;
    }

private slots:
    void setsTheRange() {
        QProgressBar bar;
        ProgressPacer pacer(&bar, 0, 10001);
        QCOMPARE(bar.minimum(), 0);
        QCOMPARE(bar.maximum(), 10001);
    }

    void aFastLoopShowsItsEndsAndFewValuesBetween() {
        QProgressBar bar;
        QSignalSpy spy(&bar, &QProgressBar::valueChanged);
        QElapsedTimer loop;
        loop.start();
        ProgressPacer pacer(&bar, 0, 10000);
        for (int i = 1; i <= 10000; ++i)
            pacer.advance(i);
        const qint64 elapsed = loop.elapsed();
        const QList<int> shown = values(spy);
        QVERIFY(shown.size() >= 2);
        QCOMPARE(shown.first(), 1);
        QCOMPARE(shown.last(), 10000);
        QCOMPARE(bar.value(), 10000);
        for (int i = 1; i < shown.size(); ++i)
            QVERIFY(shown.at(i) > shown.at(i - 1));
        // The first value and the maximum are free, and each full interval allows one more: a loop
        // of three and a half intervals may show at most 2 + 3 = 5.
        QVERIFY(shown.size() <= 2 + elapsed / ProgressPacer::kIntervalMs);
    }

    void aValueRightAfterAnotherWaitsUnlessItIsTheMaximum() {
        // On a loaded machine the process may sleep between two calls; only a try in which the interval
        // really did not pass can tell.
        for (int attempt = 0; attempt < 10; ++attempt) {
            QProgressBar bar;
            ProgressPacer pacer(&bar, 0, 3);
            QElapsedTimer between;
            between.start();
            pacer.advance(1);
            pacer.advance(2);
            // Read before the clock: if 2 got through because the interval passed, the later
            // elapsed() is sure to notice and the try is dropped.
            const int shown = bar.value();
            if (between.elapsed() >= ProgressPacer::kIntervalMs)
                continue;
            QCOMPARE(shown, 1);
            pacer.advance(3);
            QCOMPARE(bar.value(), 3);
            return;
        }
        QFAIL("no two calls ran within the interval");
    }

    void aValueAfterTheIntervalShows() {
        QProgressBar bar;
        ProgressPacer pacer(&bar, 0, 100);
        pacer.advance(1);
        QThread::msleep(ProgressPacer::kIntervalMs + 5);
        // 2 is not the maximum of 100, so only the time that passed can let it through.
        pacer.advance(2);
        QCOMPARE(bar.value(), 2);
    }
};

QTEST_MAIN(TestProgressPacer)
#include "tst_progresspacer.moc"
