/*
 * Runs KeepRules, RenderReply and RunSummary in this process alone, with replies filled in by hand
 * instead of rendered ones. The rules go from text through KeepRules::parse to a verdict on one
 * reply and the fingerprints already kept. A reply is then sent through JSON text and back, and
 * damaged forms of it must be refused. The last test counts outcomes by hand and reads the summary
 * line. Each test builds its own objects, so they can run in any order.
 */
#include "curate/Fingerprint.h"
#include "curate/KeepRules.h"
#include "curate/RunSummary.h"
#include "dataset/DatasetLine.h"
#include "render/Spectrogram.h"
#include "worker/RenderReply.h"

#include <QJsonDocument>
#include <QtTest>

#include <limits>

// What --keep accepts, which program each test rejects, and the answer's way over the pipe.
class TestKeepRules : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("one") << "audible" << true << "audible";
        // toString gives one fixed order, whatever order was typed, so two spellings of the same
        // choice end up as the same text.
        QTest::newRow("all, any order")
            << "distinct,unclipped,finite,audible" << true << "audible,finite,unclipped,distinct";
        QTest::newRow("empty") << "" << false << "";
        // One unknown name refuses the whole list, though "audible" before it is known.
        QTest::newRow("unknown") << "audible,loud" << false << "";
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, normalised);
        KeepRules rules;
        QString error;
        // On failure only the start of the error is checked: it must name the option, so that the
        // user knows which argument to correct.
        QCOMPARE(KeepRules::parse(text, &rules, &error), ok);
        if (ok)
            QCOMPARE(rules.toString(), normalised);
        else
            QVERIFY(error.startsWith(QStringLiteral("--keep")));
    }

    void rejection_data() {
        QTest::addColumn<QString>("keep");
        QTest::addColumn<bool>("finite");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("clipped");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<int>("reason");
        using R = KeepRules::Reason;
        QTest::newRow("good") << "audible,finite,unclipped,distinct" << true << false << false << false
                              << int(R::None);
        QTest::newRow("silent") << "audible" << true << true << false << false << int(R::Silent);
        // Only the tests named in --keep are applied: a silent program passes when just
        // "unclipped" is asked for.
        QTest::newRow("silent, not asked") << "unclipped" << true << true << false << false << int(R::None);
        // The reply is both not finite and silent, and the reason must be NotFinite: that check
        // comes before silence and belongs to "audible" even when "finite" is not named.
        QTest::newRow("NaN fails audible")
            << "audible" << false << true << false << false << int(R::NotFinite);
        QTest::newRow("clipped") << "audible,unclipped" << true << false << true << false << int(R::Clipped);
        QTest::newRow("near-copy") << "distinct" << true << false << false << true << int(R::NearCopy);
    }
    void rejection() {
        QFETCH(QString, keep);
        QFETCH(bool, finite);
        QFETCH(bool, silent);
        QFETCH(bool, clipped);
        QFETCH(bool, copy);
        QFETCH(int, reason);
        KeepRules rules;
        QString error;
        QVERIFY(KeepRules::parse(keep, &rules, &error));
        RenderReply reply;
        reply.finite = finite;
        reply.silent = silent;
        reply.clipped = clipped;
        reply.fingerprint = {1.0f, -1.0f, 1.0f, -1.0f};
        // The copy differs from the reply's fingerprint in its last value alone, by 0.1; the other
        // has the opposite sign in every value, so the two cases lie far from any threshold
        // between them.
        const QVector<float> other =
            copy ? QVector<float>{1.0f, -1.0f, 1.0f, -0.9f} : QVector<float>{-1.0f, 1.0f, -1.0f, 1.0f};
        FingerprintSet kept;
        kept.append(other);
        // Compared as int because the data column holds the reasons as int.
        QCOMPARE(int(rules.rejection(reply, kept)), reason);
    }

    void replyTravelsWholeAndSilenceStaysMinusInfinity() {
        RenderReply reply;
        reply.values = {0.0f, 0.123456789f, 1.0f};
        // JSON has no number for infinity, so the wire form must carry this peak in some other way
        // and give it back with its sign.
        reply.peakDbfs = -std::numeric_limits<double>::infinity();
        reply.loudnessLufs = -23.5;
        reply.finite = false;
        reply.silent = true;
        reply.fingerprint = {0.5f, -0.25f};
        // The picture must have exactly kWidth * kHeight bytes, as a shorter one is refused
        // further down. The bytes count up from 0 and wrap after 255, so a zero byte has to
        // survive too.
        for (int i = 0; i < Spectrogram::kWidth * Spectrogram::kHeight; ++i)
            reply.spectrogram.append(char(i % 256));
        reply.rate = 44100;
        // Going through real JSON text, not just a QJsonObject, shows up whatever the text form
        // cannot hold.
        const QByteArray line = QJsonDocument(reply.toWire()).toJson(QJsonDocument::Compact);
        RenderReply back;
        QVERIFY(RenderReply::fromWire(QJsonDocument::fromJson(line).object(), &back));
        QCOMPARE(back.values, reply.values);
        // isinf is true for both signs, so the sign is checked separately.
        QVERIFY(std::isinf(back.peakDbfs) && back.peakDbfs < 0);
        QCOMPARE(back.loudnessLufs, -23.5);
        QCOMPARE(back.finite, false);
        QCOMPARE(back.silent, true);
        QCOMPARE(back.clipped, false);
        QCOMPARE(back.fingerprint, reply.fingerprint);
        QCOMPARE(back.spectrogram, reply.spectrogram);
        QCOMPARE(back.rate, 44100);
        // A list whose bytes are not whole floats, or given as numbers, is refused.
        QJsonObject cut = reply.toWire();
        // Three bytes cannot be split into floats of four bytes each, though the Base64 text
        // itself is valid.
        cut.insert(QStringLiteral("values"), QString::fromLatin1(QByteArray("abc").toBase64()));
        QVERIFY(!RenderReply::fromWire(cut, &back));
        // The readable form of a dataset's programs.jsonl, with its lists as numbers, is no answer.
        DatasetLine readable;
        // The values are those of the reply accepted above, so the refusal comes from the form of
        // the line and not from its numbers.
        readable.values = reply.values;
        readable.measures = reply.measures();
        readable.fingerprint = reply.fingerprint;
        QVERIFY(!RenderReply::fromWire(readable.toJson(), &back));
        // So are a sheet cell's levels that are not whole.
        QJsonObject shortLevels = reply.toWire();
        shortLevels.insert(QStringLiteral("spectrogram"),
                           QString::fromLatin1(QByteArray(100, 'x').toBase64()));
        QVERIFY(!RenderReply::fromWire(shortLevels, &back));
    }

    void summaryCountsEveryReason() {
        // Each drawn program has one outcome here: 1 kept + 3 rejected + 1 crashed + 1 timed out =
        // 6 drawn.
        RunSummary summary;
        for (int i = 0; i < 6; ++i)
            summary.drew();
        summary.keep();
        summary.reject(KeepRules::Reason::Silent);
        summary.reject(KeepRules::Reason::Silent);
        summary.reject(KeepRules::Reason::NearCopy);
        summary.crash();
        summary.timeout();
        // Reasons that never occurred are still listed with 0. What follows "timed out 1, " is
        // left open by startsWith.
        QVERIFY2(
            summary.line().startsWith(QStringLiteral(
                "drawn 6, kept 1, rejected 3 (2 silent, 0 not finite, 0 clipped, 1 near-copy), crashed 1, "
                "timed out 1, ")),
            qPrintable(summary.line()));
    }
};

QTEST_GUILESS_MAIN(TestKeepRules)
#include "tst_keeprules.moc"
