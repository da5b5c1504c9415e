/*
 * Drives the match command from outside and judges it by what it leaves behind: exit status,
 * standard error, the JSON report and the preset written. A typical test writes a preset of known
 * values, renders it with renderOne to get a target WAV, runs match on that WAV, then reads the
 * result back with presetPrograms or renders it again and measures the distance itself.
 * initTestCase must run first, since it renders the targetWav that many tests share. All tests
 * write into one temporary folder, so file names carry a test's own prefix or its row's tag to
 * keep them apart.
 */
#include "BatchProcess.h"
#include "FileBytes.h"
#include "PresetPrograms.h"
#include "SoundFiles.h"
#include "TestPaths.h"
#include "ValuePreset.h"

#include "render/ContactSheet.h"
#include "render/RecordingDistance.h"
#include "render/SpectralDistance.h"
#include "render/WavFile.h"
#include "render/WavReader.h"
#include "target/Target.h"
#include "target/TargetPitch.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

#include <sndfile.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

// match run as a real process: targets rendered from known values of the fixture synth (frequency and
// level follow its parameters, Corner changes nothing below 0.8 and crashes, hangs or goes NaN above),
// and from random programs of real synths, compared with random search on the same budget. The programs
// written are decoded and rendered again, and their distance measured here.
namespace {
const QString kNekobi = realPlugin(QStringLiteral("Nekobi-vst.so"));
const QString kAmsynth = realPlugin(QStringLiteral("amsynth_vst.so"));
const BatchProcess kTool({BatchProcess::LeakCheck::OffForDebianPlugins, true, 240000});
// Short programs keep the searches quick.
const QStringList kShort = {"--length", "0.3", "--tail", "0.05"};
// Today's distance over the whole file, which the tests that measure it here ask for.
const QStringList kStft = {"--distance", "stft"};
// The values the fixture target is rendered from: Freq, Level, Corner.
const QVector<float> kTargetValues = {0.3f, 0.7f, 0.2f};

QString synth() {
    return fixturePlugin(QStringLiteral("fx_synth"));
}

// A mono 32-bit float WAV of samples as they are, not finite ones too (the tool's own writers make those
// silence).
bool writeRawWav(const QString& path, int rate, const QVector<float>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    // libsndfile counts frames here, not samples; with one channel the two are the same number, so
    // the size of samples serves as both the request and the expected result.
    const bool written = sf_writef_float(file, samples.constData(), samples.size()) == samples.size();
    // sf_close stands first in the condition so that the file is closed even after a short write.
    // Its own result counts too, since data may reach the disk only at the close.
    return sf_close(file) == 0 && written;
}

double distanceBetween(const QString& targetWav, const QString& candidateWav) {
    RenderedAudio target;
    RenderedAudio candidate;
    QString error;
    // A file that cannot be read counts as infinitely far. That fails an upper bound such as
    // measured < 0.25 and leaves a running minimum unchanged, so callers need no error path of
    // their own.
    if (!WavReader::read(targetWav, &target, &error) || !WavReader::read(candidateWav, &candidate, &error))
        return std::numeric_limits<double>::infinity();
    SpectralDistance d;
    return d.distance(target, candidate);
}

// The recording distance of a candidate from a target prepared as match prepares it, at its own rate.
double recordingDistanceBetween(const QString& targetFile, const QString& candidateWav) {
    RenderedAudio candidate;
    QString error;
    // The candidate is read before the target because the target is prepared for the candidate's
    // number of channels.
    if (!WavReader::read(candidateWav, &candidate, &error))
        return std::numeric_limits<double>::infinity();
    const Result<Target> target = Target::prepare(targetFile, 0, candidate.channels.size());
    if (!target)
        return std::numeric_limits<double>::infinity();
    const Target& t = target.value();
    RecordingDistance d;
    // The reference carries what was found in the target: its sound, noise level, onset and pitch.
    // Where no pitch was found, kUnpitched is passed in its place, so that the value of pitch() is
    // not used without one.
    const RecordingDistance::Reference reference =
        d.reference(t.sound, t.noiseRms, t.onsetDb, t.pitched() ? t.pitch() : RecordingDistance::kUnpitched);
    return d.between(reference, candidate).total;
}

// A sine of frequency at rate starting after delay seconds of silence, held for seconds with short fades,
// written in format (libsndfile's major and sample format): mono, or stereo with its right side silent.
bool writeSine(const QString& path, int format, int rate, double frequency, double delay, double seconds,
               bool leftOnly = false) {
    // Times become sample counts by rounding. At 48000 Hz a delay of 0.1 s and 0.5 s of sound give
    // 4800 silent and 24000 sounding samples, 28800 in all.
    const int silent = int(std::lround(delay * rate));
    const int sounding = int(std::lround(seconds * rate));
    // The fade lasts 5 ms: 240 samples at 48000 Hz, 40 at 8000 Hz. The division is whole, so the
    // rate must be at least 200 or the ramp below would divide by zero.
    const int fade = rate / 200;
    QVector<float> samples(silent + sounding, 0.0f);
    for (int i = 0; i < sounding; ++i) {
        // The smallest of the three terms shapes the note: a rise from 0, a plateau at 1 and a
        // fall at the end. With a fade of 240, sample 120 is at 0.5 and the last one at 1/240, so
        // neither end clicks, which could blur the onset and the pitch.
        const double ramp = std::min({1.0, double(i) / fade, double(sounding - i) / fade});
        // The phase counts from the onset and not from the start of the file, so the sine starts
        // at zero whatever the delay. Its peak is 0.5, well clear of clipping.
        samples[silent + i] = float(0.5 * ramp * std::sin(2.0 * M_PI * frequency * i / rate));
    }
    if (leftOnly) {
        // Sample i moves to place 2i, the left side of frame i, and place 2i + 1 keeps the zero it
        // was filled with. The vector doubles in size, which is why the frames are worked out
        // below by dividing by the channels.
        QVector<float> interleaved(samples.size() * 2, 0.0f);
        for (int i = 0; i < samples.size(); ++i)
            interleaved[2 * i] = samples.at(i);
        samples = interleaved;
    }
    const int channels = leftOnly ? 2 : 1;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const sf_count_t frames = samples.size() / channels;
    const bool written = sf_writef_float(file, samples.constData(), frames) == frames;
    return sf_close(file) == 0 && written;
}
} // namespace

class TestMatch : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Libraries held loaded in the test's own process, apart from the tool's. initTestCase fills
    // this, and nothing here unloads them.
    std::vector<std::unique_ptr<QLibrary>> pinned;
    // The sound of kTargetValues on the fixture synth, rendered with kShort. It is empty until
    // initTestCase has run, and the tests after it only read it.
    QString targetWav;
    QString path(const QString& name) const { return dir.filePath(name); }

    // Renders the preset through library into a fresh folder; its one WAV, or empty.
    QString renderOne(const QString& library, const QString& preset, const QString& folder,
                      const QStringList& options = kShort) {
        // A failed render is only printed as a warning, so a caller that depends on the sound must
        // check that the name returned is not empty. The folder should be new for each call, since
        // the first WAV found in it is taken as the result.
        const BatchRun r = kTool.run(QStringList{"render", library, preset, "-o", folder} + options);
        if (r.exitCode != 0)
            qWarning("%s", r.err.constData());
        return wavsIn(folder).value(0);
    }
    // Text that is not a JSON object gives an empty object, whose missing keys read as 0 or as an
    // empty string. A check that expects 0 therefore needs another beside it that an empty report
    // would fail.
    QJsonObject readReport(const QString& file) { return QJsonDocument::fromJson(fileBytes(file)).object(); }

private slots:
    // QtTest runs this before the other slots, the _data ones included, so rows may already use
    // targetWav. Each _data slot supplies the rows for the slot of the same name, which then runs
    // once for each row.
    void initTestCase();
    void findsTheFixturesValues_data();
    void findsTheFixturesValues();
    void anyJobsGiveTheSameBytes();
    void findsSteppedParametersExactly_data();
    void findsSteppedParametersExactly();
    void crashingCornersCostARenderEach();
    void bankHoldsTheBestDistinctPrograms();
    void startsAroundAPreset();
    void startsFromTheNearestOfADataset();
    void refusals_data();
    void refusals();
    void reportsEveryRenderOptionAndTheStepsFound();
    void startIsTheBestOfTheStartingSet();
    void saysWhyRendersWereLeft();
    void beatsRandomSearchOnRealSynths_data();
    void beatsRandomSearchOnRealSynths();
    void readsTargetsOfAnyFormat_data();
    void readsTargetsOfAnyFormat();
    void playsTheNoteFoundInTheTarget();
    void warnsOfANoteOffTheTargetsPitch();
    void playsTheDefaultNoteForAnUnpitchedTarget();
};

void TestMatch::initTestCase() {
#ifdef OXL_NO_MATCH
    // A skip in initTestCase skips the whole class, so none of the tests below runs in such a
    // build.
    QSKIP("this build has no match: pagmo, which it needs, has no package for this processor");
#endif
    QVERIFY(dir.isValid());
    QVERIFY2(QFileInfo(BatchProcess::program()).isExecutable(), qPrintable(BatchProcess::program()));
    for (const QString& real : {kNekobi, kAmsynth})
        OXL_REQUIRE_REAL_PLUGIN(real);
    pinned.emplace_back(std::make_unique<QLibrary>(kAmsynth));
    QVERIFY(pinned.back()->load());
    // The target is rendered with kShort, and the searches that are meant to succeed on it pass
    // kShort too. Without that, candidates would differ from the target in length before any
    // parameter came into play.
    QVERIFY(writeValuePreset(path("target.fxp"), "SyNt", {kTargetValues}));
    targetWav = renderOne(synth(), path("target.fxp"), path("target"));
    QVERIFY(!targetWav.isEmpty());
}

void TestMatch::findsTheFixturesValues_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("options");
    // The distance column holds the options that choose a measure. An empty list leaves match at
    // its default, which is the recording distance, and the test then measures with
    // recordingDistanceBetween.
    QTest::addColumn<QStringList>("distance");
    QTest::newRow("synth, values") << synth() << "SyNt" << QStringList() << kStft;
    QTest::newRow("synth, chunks") << fixturePlugin("fx_synth_chunk") << "SyNc" << QStringList() << kStft;
    QTest::newRow("synth, recording") << synth() << "SyNt" << QStringList() << QStringList();
    // The effect's target is what it made of the noise at the target's level.
    QTest::newRow("effect") << fixturePlugin("fx_synth_effect") << "SyFx" << QStringList{"--input", "noise"}
                            << kStft;
    QTest::newRow("effect, recording")
        << fixturePlugin("fx_synth_effect") << "SyFx" << QStringList{"--input", "noise"} << QStringList();
}

// A small budget finds the frequency to a fifth of an octave (0.05 of its range of six octaves) and the
// level to 0.1, at a distance below 0.25 (the start is 0.65 away), wherever the flat Corner ends up below
// its corners.
void TestMatch::findsTheFixturesValues() {
    QFETCH(QString, library);
    QFETCH(QString, id);
    QFETCH(QStringList, options);
    QFETCH(QStringList, distance);
    // The row's name becomes part of file names: "synth, values" turns into "synth,-values" and
    // then "synth-values". Rows share one folder, so two names that end up alike here would
    // overwrite each other's files.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(',');
    const QString targetPreset = path(tag + "-target.fxp");
    QVERIFY(writeValuePreset(targetPreset, id.toLatin1().constData(), {kTargetValues}));
    // The target is rendered with the row's own options because an effect's sound depends on its
    // input: with another input than the search uses, the target's values would no longer give the
    // target's sound.
    const QString target = renderOne(library, targetPreset, path(tag + "-target"), kShort + options);
    QVERIFY(!target.isEmpty());

    const QString best = path(tag + "-best.fxp");
    const QString report = path(tag + "-report.json");
    const BatchRun r =
        kTool.run(QStringList{"match", library, target, "-o", best, "--budget", "300", "--jobs", "4",
                              "--seed", "10", "--timeout", "1", "--report", report} +
                  kShort + options + distance);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.err.contains("matched in ") && r.err.contains(" on 4 workers: distance "), r.err.constData());

    // QVERIFY2 leaves by a plain return, which a lambda that returns a value cannot hold. A read
    // that yields no program is caught by the count just below instead.
    const QVector<QVector<float>> programs = [&] {
        QVector<QVector<float>> p;
        QString error;
        presetPrograms(best, library, &p, &error);
        return p;
    }();
    QCOMPARE(programs.size(), 1);
    const QVector<float>& found = programs.first();
    // The first value of the effect is left unchecked, because its target tells only of the level
    // given to the noise. For the synth, a target of 0.3 accepts values between 0.25 and 0.35.
    const bool effect = id == QLatin1String("SyFx");
    if (!effect)
        QVERIFY2(std::fabs(found.at(0) - kTargetValues.at(0)) < 0.05,
                 qPrintable(QString::number(found.at(0))));
    QVERIFY2(std::fabs(found.at(1) - kTargetValues.at(1)) < 0.1, qPrintable(QString::number(found.at(1))));
    // Corner changes nothing below 0.8, so the search has no reason to land on the target's 0.2;
    // the test asks only that it stays out of the corners.
    QVERIFY2(found.at(2) < 0.8f, qPrintable(QString::number(found.at(2))));

    // The program written sounds as near as the report says, measured here.
    const QString again = renderOne(library, best, path(tag + "-again"), kShort + options);
    const bool stft = !distance.isEmpty();
    const double measured = stft ? distanceBetween(target, again) : recordingDistanceBetween(target, again);
    const QJsonObject o = readReport(report);
    const double reported = o.value("distance").toDouble();
    QVERIFY2(measured < 0.25, qPrintable(QString::number(measured)));
    // The report's figure and a new render of the written preset must agree to a millionth. This
    // ties the three together: a preset that lost precision, or a report about another program
    // than the one written, would show here.
    QVERIFY2(std::fabs(measured - reported) < 1e-6,
             qPrintable(QStringLiteral("%1 %2").arg(measured).arg(reported)));
    // Its sound is kept beside the report.
    const QString kept = o.value("best_wav").toString();
    // The names of the extra files come from the report's own: "synth-values-report.json" gives
    // "synth-values-report-best.wav" and "synth-values-report-spectrograms.png".
    QCOMPARE(kept, path(tag + "-report-best.wav"));
    const double keptDistance = stft ? distanceBetween(target, kept) : recordingDistanceBetween(target, kept);
    QVERIFY2(std::fabs(keptDistance - reported) < 1e-6, qPrintable(QString::number(keptDistance)));
    // And the target's and its spectrograms, side by side, with the search's course under them.
    const QString spectrograms = o.value("spectrograms").toString();
    QCOMPARE(spectrograms, path(tag + "-report-spectrograms.png"));
    const QImage picture(spectrograms);
    // A picture that could not be loaded has a width of 0 and fails here. The course adds height
    // but no width, hence an exact check of one and a lower bound on the other.
    QCOMPARE(picture.width(), ContactSheet::sizeFor(2).width());
    QVERIFY(picture.height() > ContactSheet::sizeFor(2).height());
    QVERIFY(reported < o.value("start_distance").toDouble());
    // Only under --distance stft is the figure searched on also one of the listed measures, so
    // only then can the two be equal.
    if (stft)
        QCOMPARE(o.value("measures").toObject().value("stft").toDouble(), reported);
    for (const char* measure : {"mfcc_mae", "log_spectral_db"}) {
        // JSON has no NaN or infinity, so a measure that was not finite cannot come back as a
        // number; isDouble rejects that as well as a missing key.
        const QJsonValue v = o.value("measures").toObject().value(measure);
        QVERIFY2(v.isDouble() && v.toDouble() > 0.0, measure);
    }
    // The course: renders rise, the best never worsens, within the budget.
    const QJsonArray generations = o.value("generations").toArray();
    QVERIFY(generations.size() > 2);
    // The renders must rise strictly, as each entry stands for more work done, while the best may
    // stay level when a generation finds nothing nearer.
    for (int g = 1; g < generations.size(); ++g) {
        const QJsonObject now = generations.at(g).toObject();
        const QJsonObject before = generations.at(g - 1).toObject();
        QVERIFY(now.value("renders").toInt() > before.value("renders").toInt());
        QVERIFY(now.value("best").toDouble() <= before.value("best").toDouble());
    }
    QVERIFY(o.value("renders").toInt() <= 300);
    QCOMPARE(o.value("values").toArray().size(), 3);
    QCOMPARE(o.value("options").toObject().value("budget").toInt(), 300);
}

// The search's course and BEST follow from the seed alone: a budget of 1000 runs one CMA-ES run of the
// smallest population (batches of 16), which 1, 2, 3 and 8 workers render in rounds of different shapes.
void TestMatch::anyJobsGiveTheSameBytes() {
    QByteArray first;
    QJsonArray firstCourse;
    // The run with one worker sets the reference, and the runs with 2, 3 and 8 are held to it byte
    // for byte. Results that depended on which worker finished first would differ here.
    for (const char* jobs : {"1", "2", "3", "8"}) {
        const QString best = path(QStringLiteral("repeat-%1.fxp").arg(jobs));
        const QString report = path(QStringLiteral("repeat-%1.json").arg(jobs));
        const BatchRun r =
            kTool.run(QStringList{"match", synth(), targetWav, "-o", best, "--budget", "1000", "--jobs", jobs,
                                  "--seed", "11", "--lock", "corner", "--report", report} +
                      kShort);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(r.err.contains("seed: 11"));
        // The course without its times: the renders, batch sizes and best distances.
        QJsonArray course;
        for (const QJsonValue& g : readReport(report).value("generations").toArray()) {
            QJsonObject o = g.toObject();
            // The time taken differs from run to run even when the search is the same, so it has
            // to go before the courses are compared whole.
            o.remove("seconds");
            course.append(o);
        }
        QVERIFY(course.size() > 2);
        // An empty first marks the first pass of the loop: it stores the preset and the course,
        // and the continue keeps it from being compared with itself.
        if (first.isEmpty()) {
            first = fileBytes(best);
            firstCourse = course;
            // The generations' batches hold the smallest population, 16 programs.
            QCOMPARE(course.at(1).toObject().value("population").toInt(), 16);
            continue;
        }
        QCOMPARE(fileBytes(best), first);
        QCOMPARE(course, firstCourse);
    }
    // Another seed must lead to another preset. Without this, a search that ignored its seed would
    // pass the loop above, since it too would repeat itself.
    const BatchRun other =
        kTool.run(QStringList{"match", synth(), targetWav, "-o", path("repeat-other.fxp"), "--budget", "1000",
                              "--jobs", "2", "--seed", "12", "--lock", "corner"} +
                  kShort);
    QVERIFY2(other.exitCode == 0, other.err.constData());
    QVERIFY(fileBytes(path("repeat-other.fxp")) != first);
}

void TestMatch::findsSteppedParametersExactly_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QVector<float>>("target");
    // Levels count from 0 and spread evenly over 0 to 1. Level 19 of 25 is the value 19/24, about
    // 0.792, and stands for a transpose of -12 + 19 = +7.
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("levels");
    // Shape on Sine (the start is Square) with Pitch high: with Square, the best Pitch is the lowest.
    QTest::newRow("a switch coupled to the pitch")
        << fixturePlugin("fx_switch") << "StSw" << QVector<float>{0.0f, 0.8f, 0.8f} << 0 << 2;
    // Transpose +7 of -12 .. +12 (the start is 0), Fine at 0 cents: a neighbouring level is more than the
    // Fine's half a semitone away.
    QTest::newRow("25 levels, by their texts")
        << fixturePlugin("fx_transpose") << "StTr" << QVector<float>{19.0f / 24, 0.5f, 0.8f} << 19 << 25;
    QTest::newRow("25 levels, by the properties") << fixturePlugin("fx_transpose_props") << "StTp"
                                                  << QVector<float>{19.0f / 24, 0.5f, 0.8f} << 19 << 25;
}

// The stepped parameter comes back on the target's very level, and the continuous one beside it at the
// value that suits that level. The note lasts 1 s: over 0.3 s the distance hardly tells a semitone's
// neighbour with its Fine at the far end from the right level.
void TestMatch::findsSteppedParametersExactly() {
    QFETCH(QString, library);
    QFETCH(QString, id);
    QFETCH(QVector<float>, target);
    QFETCH(int, level);
    QFETCH(int, levels);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(',');
    QVERIFY(writeValuePreset(path(tag + "-target.fxp"), id.toLatin1().constData(), {target}));
    // The same render options go to the target and to the search, so that both sounds have the
    // same length.
    const QStringList render = {"--length", "1", "--tail", "0"};
    const QString targetSound = renderOne(library, path(tag + "-target.fxp"), path(tag + "-target"), render);
    QVERIFY(!targetSound.isEmpty());
    const QString best = path(tag + "-best.fxp");
    const BatchRun r = kTool.run(QStringList{"match", library, targetSound, "-o", best, "--budget", "600",
                                             "--jobs", "4", "--seed", "3"} +
                                 render);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVector<QVector<float>> programs;
    QString error;
    QVERIFY2(presetPrograms(best, library, &programs, &error), qPrintable(error));
    QCOMPARE(programs.size(), 1);
    const QVector<float>& found = programs.first();
    // The value is turned back into its level by scaling with the number of steps: 19/24 * 24 =
    // 19, and with 2 levels anything below 0.5 rounds to 0. Rounding absorbs the float's error but
    // not a neighbouring level.
    QCOMPARE(int(std::lround(found.at(0) * (levels - 1))), level);
    // The continuous parameter must suit the level found: for a target of 0.5 it has to lie
    // between 0.48 and 0.52. A right level with a wrong neighbour value would mean the two were
    // not solved together.
    QVERIFY2(std::fabs(found.at(1) - target.at(1)) < 0.02, qPrintable(QString::number(found.at(1))));
}

// Starting beside the corners, the search meets NaN, a hang and crashes; each costs its render alone.
void TestMatch::crashingCornersCostARenderEach() {
    // Corner starts at 0.85, above the 0.8 where trouble begins, and the first step of 0.3 is wide
    // enough to throw programs on both sides of that line.
    QVERIFY(writeValuePreset(path("corner.fxp"), "SyNt", {{0.5f, 0.5f, 0.85f}}));
    const QString report = path("corner.json");
    const BatchRun r =
        kTool.run(QStringList{"match", synth(), targetWav, "-o", path("corner-best.fxp"), "--budget", "50",
                              "--jobs", "3", "--seed", "3", "--around", path("corner.fxp"), "--amount", "0.3",
                              "--timeout", "1", "--report", report} +
                  kShort);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.err.contains("lost "), r.err.constData());
    const QJsonObject o = readReport(report);
    // Some renders must be lost, or the test has not met the corners at all; and some must come
    // through, or there would be no distance to improve on.
    QVERIFY(o.value("lost").toInt() > 0);
    QVERIFY(o.value("renders").toInt() > o.value("lost").toInt());
    QVERIFY(o.value("distance").toDouble() < o.value("start_distance").toDouble());
    const QJsonArray values = o.value("values").toArray();
    // The best may lie below the corners or in the stretch from 0.84 up to 0.88, where the start
    // at 0.85 already lies. A Corner elsewhere above 0.8 fails.
    QVERIFY2(values.at(2).toDouble() < 0.8 ||
                 (values.at(2).toDouble() >= 0.84 && values.at(2).toDouble() < 0.88),
             qPrintable(QString::number(values.at(2).toDouble())));
}

void TestMatch::bankHoldsTheBestDistinctPrograms() {
    // This run and the next share target, budget, seed, jobs and locks, and only the second asks
    // for a bank. Its first program must then equal the single best, so asking for a bank may not
    // change the search.
    const BatchRun single =
        kTool.run(QStringList{"match", synth(), targetWav, "-o", path("single.fxp"), "--budget", "80",
                              "--jobs", "2", "--seed", "5", "--lock", "corner"} +
                  kShort + kStft);
    QVERIFY2(single.exitCode == 0, single.err.constData());
    const BatchRun r = kTool.run(QStringList{"match", synth(), targetWav, "-o", path("bank.fxb"), "--budget",
                                             "80", "--jobs", "2", "--seed", "5", "--bank", "4", "--lock",
                                             "corner", "--report", path("bank.json")} +
                                 kShort + kStft);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVector<QVector<float>> bank;
    QVector<QVector<float>> best;
    QString error;
    QVERIFY2(presetPrograms(path("bank.fxb"), synth(), &bank, &error), qPrintable(error));
    QVERIFY2(presetPrograms(path("single.fxp"), synth(), &best, &error), qPrintable(error));
    QCOMPARE(bank.size(), 4);
    QCOMPARE(readReport(path("bank.json")).value("bank").toArray().size(), 4);
    QCOMPARE(bank.first(), best.first());
    // Best first: each program, rendered on its own as the search rendered it, is no nearer than the one
    // before.
    double last = 0.0;
    for (int p = 0; p < bank.size(); ++p) {
        const QString program = path(QStringLiteral("bank-%1.fxp").arg(p));
        QVERIFY(writeValuePreset(program, "SyNt", {bank.at(p)}));
        // Each program is measured through a preset and a render of its own, so the order and the
        // figures in the report are checked against the sound and not against each other.
        const double d =
            distanceBetween(targetWav, renderOne(synth(), program, path(QStringLiteral("bank-%1").arg(p))));
        // The slack of 1e-9 lets two programs of equal distance follow one another. With last at 0
        // the first program passes, as there is nothing before it to compare with.
        QVERIFY2(d >= last - 1e-9,
                 qPrintable(QStringLiteral("program %1: %2 after %3").arg(p).arg(d).arg(last)));
        // The report gives each program's distance as measured here.
        const double reported = readReport(path("bank.json")).value("bank").toArray().at(p).toDouble(-1.0);
        QVERIFY2(std::fabs(reported - d) < 1e-6, qPrintable(QStringLiteral("%1 %2").arg(reported).arg(d)));
        last = d;
    }
    // The four programs make six pairs, compared by their values and not by their sound: one
    // differing value is enough.
    for (int a = 0; a < bank.size(); ++a)
        for (int b = a + 1; b < bank.size(); ++b)
            QVERIFY(bank.at(a) != bank.at(b));
}

// --around starts there with --amount as the first step; locked parameters keep their base values.
void TestMatch::startsAroundAPreset() {
    // The preset lies close to the target's 0.3, 0.7 and 0.2 but equals it nowhere. The locked
    // Corner at 0.1 can therefore be told apart from one that was moved to match.
    QVERIFY(writeValuePreset(path("near.fxp"), "SyNt", {{0.32f, 0.6f, 0.1f}}));
    const QString report = path("around.json");
    const BatchRun r =
        kTool.run(QStringList{"match", synth(), targetWav, "-o", path("around.fxp"), "--budget", "40",
                              "--jobs", "2", "--seed", "2", "--around", path("near.fxp"), "--amount", "0.02",
                              "--lock", "corner", "--report", report} +
                  kShort + kStft);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QJsonObject o = readReport(report);
    // The amount passes through a float, and 0.02f as a double is about 0.01999999955. QCOMPARE
    // allows doubles far less than that difference, so a plain 0.02 would fail.
    QCOMPARE(o.value("options").toObject().value("sigma").toDouble(), double(0.02f));
    // Of the synth's three parameters, Corner is locked, which leaves Freq and Level to move.
    QCOMPARE(o.value("options").toObject().value("moving").toInt(), 2);
    const QJsonArray values = o.value("values").toArray();
    QCOMPARE(float(values.at(2).toDouble()), 0.1f);
    // The first generation stays near the start.
    const double start = distanceBetween(targetWav, renderOne(synth(), path("near.fxp"), path("near-heard")));
    // With --around, the start distance is that of the preset given, so a separate render of
    // near.fxp must give the same figure.
    QVERIFY2(std::fabs(o.value("start_distance").toDouble() - start) < 1e-6,
             qPrintable(QString::number(start)));
    // Freq began at 0.32 and has to end between 0.28 and 0.32; a search that ignored the small
    // first step could wander out of that band.
    QVERIFY(std::fabs(values.at(0).toDouble() - 0.3) < 0.02);
}

// A target that is one of a dataset's programs is among its nearest by fingerprint, and found at once.
void TestMatch::startsFromTheNearestOfADataset() {
    const QString set = path("from-set");
    const BatchRun made = kTool.run(
        QStringList{"dataset", synth(), "-o", set, "--count", "12", "--seed", "8", "--lock", "corner"} +
        kShort);
    QVERIFY2(made.exitCode == 0, made.err.constData());
    const QStringList wavs = wavsIn(set);
    QCOMPARE(wavs.size(), 12);
    const QString report = path("from.json");
    // The target is the sixth of the dataset's WAVs, so the program that made it is certain to be
    // in the folder given to --from.
    const BatchRun r = kTool.run(QStringList{"match", synth(), wavs.at(5), "-o", path("from.fxp"), "--budget",
                                             "30", "--jobs", "2", "--seed", "1", "--from", set, "--lock",
                                             "corner", "--report", report} +
                                 kShort);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QJsonObject o = readReport(report);
    // QCOMPARE accepts only an exact 0 when one side is 0. The first entry of the course covers
    // the starting set, so the target's own program was rendered there, before the search took a
    // step.
    QCOMPARE(o.value("generations").toArray().at(0).toObject().value("best").toDouble(), 0.0);
    QCOMPARE(o.value("distance").toDouble(), 0.0);
    // This check also guards the two zeros above, since an empty report would read as 0 there but
    // holds no folder name here.
    QCOMPARE(o.value("options").toObject().value("from").toString(), set);
    // The dataset was rendered at note 60: a match at another note found in the target says so.
    const int note = o.value("options").toObject().value("render").toObject().value("note").toInt();
    // The message below is due only when the notes differ, so a target heard at 60 would leave
    // nothing to test.
    QVERIFY(note != 60);
    QVERIFY2(
        r.err.contains(QStringLiteral("--from %1: rendered at note 60, velocity 100, length 0.30 s, tail "
                                      "0.05 s, 48000 Hz; its nearest programs by fingerprint are rendered "
                                      "again at note %2,")
                           .arg(set)
                           .arg(note)
                           .toUtf8()),
        r.err.constData());
    // The same match at the dataset's own note has no difference to report, so standard error may
    // not mention --from at all.
    const BatchRun same = kTool.run(QStringList{"match", synth(), wavs.at(5), "-o", path("from-60.fxp"),
                                                "--budget", "30", "--jobs", "2", "--seed", "1", "--from", set,
                                                "--lock", "corner", "--note", "60"} +
                                    kShort);
    QVERIFY2(same.exitCode == 0, same.err.constData());
    QVERIFY2(!same.err.contains("--from"), same.err.constData());
}

void TestMatch::refusals_data() {
    // An argument that starts with @ stands for a file: @target is the shared target, and @name is
    // that name in the test's folder. The refusals slot replaces them once it has written the
    // files, so the rows need not know the folder.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("target unreadable") << QStringList{"match", synth(), "@not-a-wav", "-o", "@out.fxp"}
                                       << "not a sound file that can be read";
    QTest::newRow("target missing") << QStringList{"match", synth(), "@missing.wav", "-o", "@out.fxp"}
                                    << "not a sound file that can be read";
    QTest::newRow("target empty") << QStringList{"match", synth(), "@empty.wav", "-o", "@out.fxp"}
                                  << "holds no samples";
    QTest::newRow("a rate no target has")
        << QStringList{"match", synth(), "@slow.wav", "-o", "@out.fxp"} << "declares a rate of 500 Hz";
    // Locks are patterns matched against parameter names, as "corner|level" in a later test also
    // shows. A single dot matches any character, so it locks all of them.
    QTest::newRow("every parameter locked")
        << QStringList{"match", synth(), "@target", "-o", "@out.fxp", "--lock", "."}
        << "every parameter is locked";
    // Even the smallest population seen in these tests is 16 programs, so a budget of 4 cannot pay
    // for one round of the search.
    QTest::newRow("a budget below one generation")
        << QStringList{"match", synth(), "@target", "-o", "@out.fxp", "--budget", "4"}
        << "below one generation";
    QTest::newRow("no output") << QStringList{"match", synth(), "@target"} << "needs an output file";
    QTest::newRow("not a plug-in") << QStringList{"match", "@not-a-wav", "@target", "-o", "@out.fxp"} << "";
    QTest::newRow("a dataset of another plug-in")
        << QStringList{"match", synth(), "@target", "-o", "@out.fxp", "--from", "@other-set"}
        << "a dataset of plug-in 'SyFx'";
    QTest::newRow("a silent target") << QStringList{"match", synth(), "@silent.wav", "-o", "@out.fxp"}
                                     << "silent.wav: is silent, so nothing can be matched to it";
    QTest::newRow("a target below the distance's floor")
        << QStringList{"match", synth(), "@whisper.wav", "-o", "@out.fxp"} << "whisper.wav: is silent";
    // The bad sample is number 2000 at 48000 Hz: 2000 / 48000 = 0.04167 s, which the message
    // rounds to 0.042.
    QTest::newRow("a target that is not finite")
        << QStringList{"match", synth(), "@nan.wav", "-o", "@out.fxp"}
        << "nan.wav: its sample at 0.042 s is not a finite number";
    // The sine starts at once and lasts 31 s, one more than the limit, so the message gives an
    // onset of 0.00 s.
    QTest::newRow("a note too long to match")
        << QStringList{"match", synth(), "@long.wav", "-o", "@out.fxp"}
        << "long.wav: its note lasts 31.0 s from 0.00 s; a target's note may last at most 30 s";
    QTest::newRow("an unknown distance")
        << QStringList{"match", synth(), "@target", "-o", "@out.fxp", "--distance", "cosine"}
        << "--distance cosine: use recording or stft";
    // A rate other than the target's is refused only under stft. The recording distance resamples
    // the target instead, as a row of readsTargetsOfAnyFormat shows with 44100 Hz.
    QTest::newRow("a rate other than the target's")
        << QStringList{"match", synth(), "@target", "-o", "@out.fxp", "--rate", "12345", "--distance", "stft"}
        << "--rate 12345: " + targetWav + " is at 48000 Hz, the rate match renders at with --distance stft";
    QTest::newRow("jobs zero") << QStringList{"match", synth(), "@target", "-o", "@out.fxp", "--jobs", "0"}
                               << "--jobs";
}

// One line, status 1, no output file.
void TestMatch::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QVERIFY(writeFileBytes(path("not-a-wav"), "RIFF but not really"));
    RenderedAudio empty;
    empty.rate = 48000;
    // The file is a valid WAV with one channel and no samples, which sets it apart from the one
    // that cannot be read at all.
    empty.channels.append(QVector<float>());
    QString error;
    QVERIFY2(writeWav(path("empty.wav"), empty, &error), qPrintable(error));
    RenderedAudio slow;
    slow.rate = 500;
    // One second of samples at 0.1 is neither empty nor silent, so the rate of 500 Hz is the one
    // thing left to refuse.
    slow.channels.append(QVector<float>(500, 0.1f));
    QVERIFY2(writeWav(path("slow.wav"), slow, &error), qPrintable(error));
    QVERIFY(writeRawWav(path("silent.wav"), 48000, QVector<float>(4800, 0.0f)));
    QVector<float> whisper(4800, 0.0f);
    // A single sample of 1e-6, or -120 dBFS, makes this target not strictly zero. It must still be
    // refused as silent, which a test for zeros alone would miss.
    whisper[100] = 1e-6f;
    QVERIFY(writeRawWav(path("whisper.wav"), 48000, whisper));
    // The other samples stand at 0.5, so the target is loud enough and the NaN is the only ground
    // for the refusal.
    QVector<float> nan(4800, 0.5f);
    nan[2000] = std::numeric_limits<float>::quiet_NaN();
    QVERIFY(writeRawWav(path("nan.wav"), 48000, nan));
    if (!QFile::exists(path("long.wav")))
        QVERIFY(writeSine(path("long.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 440.0, 0.0, 31.0));
    // This slot runs once for each row. The long sine and the other plug-in's dataset are made on
    // the first run and kept, while the small files above are simply written again.
    if (!QFile::exists(path("other-set/run.json")))
        QCOMPARE(kTool
                     .run({"dataset", fixturePlugin("fx_synth_effect"), "-o", path("other-set"), "--count",
                           "1", "--input", "noise"})
                     .exitCode,
                 0);
    for (QString& a : arguments) {
        // @target has to be tested before the general case. Taken as a plain name it would become
        // the path "target" in the test's folder, which is the folder the shared target was
        // rendered into and not a WAV.
        if (a == QLatin1String("@target"))
            a = targetWav;
        else if (a.startsWith('@'))
            a = path(a.mid(1));
    }
    const BatchRun r = kTool.run(arguments);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
    // Exactly one line end means the reason is not mixed with progress lines or a usage text.
    QCOMPARE(r.err.count('\n'), 1);
    // No other test writes out.fxp, so finding it here would mean that a refused command had
    // written its output.
    QVERIFY(!QFile::exists(path("out.fxp")));
}

// --report gives every render setting used, as given, and the stepped parameters with their levels: the
// switch that moves and its texts.
void TestMatch::reportsEveryRenderOptionAndTheStepsFound() {
    const QString library = fixturePlugin("fx_switch");
    // The same options render the target and go to match, so the target's rate of 44100 Hz is also
    // the rate of the search.
    const QStringList render = {"--note", "57",   "--velocity", "90",    "--length", "0.2",
                                "--tail", "0.05", "--rate",     "44100", "--block",  "256"};
    const QString targetPreset = path("steps-target.fxp");
    QVERIFY(writeValuePreset(targetPreset, "StSw", {{0.8f, 0.3f, 0.6f}}));
    const QString target = renderOne(library, targetPreset, path("steps-target"), render);
    QVERIFY(!target.isEmpty());
    const QString report = path("steps.json");
    const BatchRun r =
        kTool.run(QStringList{"match", library, target, "-o", path("steps.fxp"), "--budget", "60", "--jobs",
                              "2", "--seed", "4", "--lock", "level", "--report", report} +
                  render);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QJsonObject o = readReport(report);
    const QJsonObject used = o.value("options").toObject().value("render").toObject();
    // The whole object is compared, so an extra key fails as well as a missing one. The input was
    // not given, and the report still names the default in use, impulse.
    const QJsonObject expected{{"note", 57},    {"velocity", 90}, {"length", 0.2},     {"tail", 0.05},
                               {"rate", 44100}, {"block", 256},   {"input", "impulse"}};
    QCOMPARE(used, expected);
    const QJsonArray stepped = o.value("stepped").toArray();
    // Shape is the only stepped parameter of this plug-in. Pitch moves too but is continuous, so
    // it may not appear in the list.
    QCOMPARE(stepped.size(), 1);
    const QJsonObject shape = stepped.at(0).toObject();
    QCOMPARE(shape.value("index").toInt(), 0);
    QCOMPARE(shape.value("name").toString(), QStringLiteral("Shape"));
    QCOMPARE(shape.value("moving").toBool(), true);
    const QJsonArray levels = shape.value("levels").toArray();
    QCOMPARE(levels.size(), 2);
    QCOMPARE(levels.at(0).toObject(), (QJsonObject{{"value", 0}, {"text", "Sine"}}));
    QCOMPARE(levels.at(1).toObject(), (QJsonObject{{"value", 1}, {"text", "Square"}}));
    // No --bank was asked for, so the report's list of bank distances must be empty rather than
    // hold the single best.
    QVERIFY(o.value("bank").toArray().isEmpty());
}

// The summary's start is the nearest of everything rendered first, not the plug-in's current program, which
// lies farther from the target here (measured apart).
void TestMatch::startIsTheBestOfTheStartingSet() {
    const QString report = path("start.json");
    const BatchRun r =
        kTool.run(QStringList{"match", synth(), targetWav, "-o", path("start.fxp"), "--budget", "80",
                              "--jobs", "2", "--seed", "6", "--lock", "corner", "--report", report} +
                  kShort + kStft);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QJsonObject o = readReport(report);
    const double start = o.value("start_distance").toDouble();
    // The first entry of the course covers the starting set, so its best and the start distance
    // are two reports of one number.
    QCOMPARE(start, o.value("generations").toArray().at(0).toObject().value("best").toDouble());
    // These values, 0.5, 0.5 and 0, are the synth's current program, written as a preset so that
    // its distance can be measured without the search.
    QVERIFY(writeValuePreset(path("current.fxp"), "SyNt", {{0.5f, 0.5f, 0.0f}}));
    const double current =
        distanceBetween(targetWav, renderOne(synth(), path("current.fxp"), path("current-heard")));
    QVERIFY2(start < current, qPrintable(QStringLiteral("start %1, current %2").arg(start).arg(current)));
    // The summary rounds the start to two decimals: 0.654 would read "(start 0.65)".
    QVERIFY2(r.err.contains(QStringLiteral("(start %1)").arg(start, 0, 'f', 2).toUtf8()), r.err.constData());
}

// A budget the search ends before is told with its reason; a budget spent is told as the renders alone.
void TestMatch::saysWhyRendersWereLeft() {
    const QString report = path("left.json");
    // With Corner and Level locked only Freq is left to move. A search along one value settles
    // long before 800 renders, which is what brings out the reason.
    const BatchRun left =
        kTool.run(QStringList{"match", synth(), targetWav, "-o", path("left.fxp"), "--budget", "800",
                              "--jobs", "4", "--seed", "1", "--lock", "corner|level", "--report", report} +
                  kShort);
    QVERIFY2(left.exitCode == 0, left.err.constData());
    const QJsonObject o = readReport(report);
    const int renders = o.value("renders").toInt();
    QVERIFY2(renders < 800, qPrintable(QString::number(renders)));
    QVERIFY2(left.err.contains(QStringLiteral("matched in %1 of 800 renders (the polish converged, with no "
                                              "step left to try), ")
                                   .arg(renders)
                                   .toUtf8()),
             left.err.constData());
    QCOMPARE(o.value("unspent").toString(), QStringLiteral("the polish converged, with no step left to try"));
    const QJsonArray generations = o.value("generations").toArray();
    // The last entry of the course must reach the total, so the renders of the final polish are in
    // the course as well.
    QCOMPARE(generations.last().toObject().value("renders").toInt(), renders);

    // Two parameters move here and the budget is only 60, so the search is cut off by the budget.
    // The summary then leaves out both "of 60" and a reason, and the report's reason is empty.
    const BatchRun spent = kTool.run(QStringList{"match", synth(), targetWav, "-o", path("spent.fxp"),
                                                 "--budget", "60", "--jobs", "2", "--seed", "1", "--lock",
                                                 "corner", "--report", path("spent.json")} +
                                     kShort);
    QVERIFY2(spent.exitCode == 0, spent.err.constData());
    QCOMPARE(readReport(path("spent.json")).value("renders").toInt(), 60);
    QVERIFY2(spent.err.contains("matched in 60 renders, "), spent.err.constData());
    QVERIFY(readReport(path("spent.json")).value("unspent").toString().isEmpty());
}

void TestMatch::beatsRandomSearchOnRealSynths_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<int>("budget");
    QTest::newRow("Nekobi") << kNekobi << 150;
    QTest::newRow("amsynth") << kAmsynth << 150;
}

// A target rendered from a random program of the synth itself: match's best is nearer than the best of
// as many random programs.
void TestMatch::beatsRandomSearchOnRealSynths() {
    QFETCH(QString, library);
    QFETCH(int, budget);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QStringList render = {"--length", "0.5", "--tail", "0.2"};
    const QString targetSet = path(tag + "-target-set");
    // The target's program is drawn by the synth's own dataset run, so it is a sound the synth can
    // make and a distance near 0 is possible in principle.
    BatchRun r =
        kTool.run(QStringList{"dataset", library, "-o", targetSet, "--count", "1", "--seed", "101"} + render);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QString target = wavsIn(targetSet).value(0);
    QVERIFY(!target.isEmpty());

    const QString randomSet = path(tag + "-random-set");
    // The seed differs from the target's. With one seed for both, the target's own program could
    // be among the random ones, at a distance that no search can beat.
    r = kTool.run(QStringList{"dataset", library, "-o", randomSet, "--count", QString::number(budget),
                              "--seed", "202"} +
                  render);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    double randomBest = std::numeric_limits<double>::infinity();
    const QStringList randoms = wavsIn(randomSet);
    // Both sides get the same number of renders. If some random programs were missing, random
    // search would have had fewer tries than match.
    QCOMPARE(randoms.size(), budget);
    for (const QString& wav : randoms)
        randomBest = std::min(randomBest, distanceBetween(target, wav));

    const QString report = path(tag + "-match.json");
    // Compared as the random programs are, at the note they were rendered at, over their whole space.
    r = kTool.run(QStringList{"match", library, target, "-o", path(tag + "-best.fxp"), "--budget",
                              QString::number(budget), "--seed", "1", "--report", report, "--note", "60",
                              "--no-default-locks"} +
                  render + kStft);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QJsonObject o = readReport(report);
    const double matched = o.value("distance").toDouble();
    // A plug-in loaded in the tool's own process may set denormals to zero; the measures stay numbers.
    for (const char* measure : {"stft", "mfcc_mae", "log_spectral_db"})
        QVERIFY2(o.value("measures").toObject().value(measure).isDouble(), measure);
    // The last figure is the ratio of the two: a match at 0.2 against a best random program at 0.4
    // prints 0.50 x random, and the check below passes only under 1.
    qInfo("%s: match %.3f, best of %d random programs %.3f: %.2f x random", qPrintable(tag), matched, budget,
          randomBest, matched / randomBest);
    QVERIFY2(matched < randomBest,
             qPrintable(QStringLiteral("match %1, random %2").arg(matched).arg(randomBest)));
}

void TestMatch::readsTargetsOfAnyFormat_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("leftOnly");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("done");
    const int wav24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    // A mono target is set against both outputs of the synth. The stereo row below differs in that
    // its silent right side is dropped, and the message says so.
    const QString onEach = QStringLiteral("compared on each of the plug-in's 2 outputs");
    QTest::newRow("FLAC, 24-bit") << "sine.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << false
                                  << QStringList() << 48000 << onEach;
    QTest::newRow("WAV, 24-bit") << "sine24.wav" << wav24 << false << QStringList() << 48000 << onEach;
    QTest::newRow("AIFF, 16-bit") << "sine.aiff" << (SF_FORMAT_AIFF | SF_FORMAT_PCM_16) << false
                                  << QStringList() << 48000 << onEach;
    QTest::newRow("WAV, 24-bit, brought to another rate")
        << "sine24-44k.wav" << wav24 << false << QStringList{"--rate", "44100"} << 44100
        << "resampled from 48000 to 44100 Hz";
    QTest::newRow("stereo, its right side silent")
        << "left.wav" << wav24 << true << QStringList() << 48000 << "its right silent, left out";
}

// A sine of 196 Hz (G3, note 55) after 0.1 s of silence, held 0.5 s, in any format libsndfile reads: its
// note, onset and length are found, said on standard error and in the report, and rendered with.
void TestMatch::readsTargetsOfAnyFormat() {
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(bool, leftOnly);
    QFETCH(QStringList, options);
    QFETCH(int, rate);
    QFETCH(QString, done);
    const QString target = path(name);
    QVERIFY(writeSine(target, format, 48000, 196.0, 0.1, 0.5, leftOnly));
    const QString report = path(name + ".json");
    const BatchRun r =
        kTool.run(QStringList{"match", synth(), target, "-o", path(name + ".fxp"), "--budget", "30", "--jobs",
                              "2", "--seed", "1", "--lock", "corner", "--report", report} +
                  options);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.err.contains("target: G3 ("), r.err.constData());
    QVERIFY2(r.err.contains("clearly pitched), onset 0.1"), r.err.constData());
    QVERIFY2(r.err.contains(done.toUtf8()), r.err.constData());
    const QJsonObject o = readReport(report);
    const QJsonObject heard = o.value("target").toObject();
    QCOMPARE(heard.value("note").toInt(), 55);
    // The window runs from -6 to 14 cents. A sine of 196 Hz lies within a tenth of a cent of G3,
    // so a correct reading falls inside it.
    QVERIFY2(std::fabs(heard.value("cents").toDouble() - 4.0) < 10.0,
             qPrintable(QString::number(heard.value("cents").toDouble())));
    QVERIFY2(std::fabs(heard.value("onset").toDouble() - 0.1) < 0.01,
             qPrintable(QString::number(heard.value("onset").toDouble())));
    const QJsonObject used = o.value("options").toObject().value("render").toObject();
    QCOMPARE(used.value("note").toInt(), 55);
    QCOMPARE(used.value("rate").toInt(), rate);
    // Only the sum is checked, since how the time is shared between length and tail is up to
    // match. It must come to the 0.5 s that sound, without the 0.1 s of silence before them.
    const double rendered = used.value("length").toDouble() + used.value("tail").toDouble();
    QVERIFY2(std::fabs(rendered - 0.5) < 0.02, qPrintable(QString::number(rendered)));
    // No row passes --distance, so this is the name of the default.
    QCOMPARE(o.value("options").toObject().value("distance").toString(), QStringLiteral("recording"));
}

// Nekobi matches the note found in a sine of 196 Hz: its Tuning stays locked unless --no-default-locks frees
// it, and the best program, rendered at the note played, sounds within 50 cents of G3 (Nekobi's Tuning
// loads off its centre, which the note played makes up for; a note given is warned of instead).
void TestMatch::playsTheNoteFoundInTheTarget() {
    const QString target = path("nekobi-sine.wav");
    QVERIFY(writeSine(target, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 196.0, 0.1, 0.6));
    const QString report = path("nekobi-sine.json");
    const QString best = path("nekobi-sine.fxp");
    BatchRun r = kTool.run(QStringList{"match", kNekobi, target, "-o", best, "--budget", "120", "--jobs", "4",
                                       "--seed", "1", "--report", report});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QJsonObject o = readReport(report);
    // Nekobi has 8 parameters to move, as the run with --no-default-locks shows below; 7 here
    // means that one was locked without being asked for.
    QCOMPARE(o.value("options").toObject().value("moving").toInt(), 7);
    QCOMPARE(o.value("target").toObject().value("note").toInt(), 55);
    // The note match chose to play may differ from the 55 it heard, so it is read from the report.
    // Rendering the preset at 55 instead would shift the pitch by the difference.
    const int note = o.value("options").toObject().value("render").toObject().value("note").toInt();
    const QString heard = renderOne(kNekobi, best, path("nekobi-sine-heard"),
                                    {"--note", QString::number(note), "--length", "0.6", "--tail", "0.1"});
    RenderedAudio sound;
    QString error;
    QVERIFY2(WavReader::read(heard, &sound, &error), qPrintable(error));
    QVector<float> mono = sound.channels.value(0);
    // The two positions passed are 50 ms and 0.6 s, which at 48000 Hz are samples 2400 and 28800.
    // The second is where the held note ends, so the tail is left out.
    const TargetPitch pitch = TargetPitch::of(mono, sound.rate, sound.rate / 20, int(0.6 * sound.rate));
    QVERIFY(pitch.clarity != TargetPitch::Clarity::Unpitched);
    // A semitone is 100 cents: a pitch of 55.3 is 30 cents off and passes, while 55.5 does not.
    QVERIFY2(std::fabs(pitch.midi - 55.0) * 100.0 < 50.0, qPrintable(QString::number(pitch.midi)));

    r = kTool.run(QStringList{"match", kNekobi, target, "-o", path("nekobi-free.fxp"), "--budget", "40",
                              "--jobs", "4", "--seed", "1", "--no-default-locks", "--report",
                              path("nekobi-free.json")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(readReport(path("nekobi-free.json")).value("options").toObject().value("moving").toInt(), 8);

    // A note given is played as given, with a warning that the start sounds off it.
    r = kTool.run(QStringList{"match", kNekobi, target, "-o", path("nekobi-given.fxp"), "--budget", "40",
                              "--jobs", "4", "--seed", "1", "--note", "55", "--report",
                              path("nekobi-given.json")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The warning's figures follow from the first run, so that run has to come before this one.
    // Had it chosen note 52, playing 55 would sound 55 - 52 = 3 semitones sharp, and --note 52
    // would be the advice.
    QVERIFY2(r.err.contains(QStringLiteral("warning: the start sounds %1 semitones sharp at G3; --note %2 "
                                           "would sound G3")
                                .arg(55 - note)
                                .arg(note)
                                .toUtf8()),
             r.err.constData());
    // The warning only advises: the note given must still be the one rendered with.
    QCOMPARE(readReport(path("nekobi-given.json"))
                 .value("options")
                 .toObject()
                 .value("render")
                 .toObject()
                 .value("note")
                 .toInt(),
             55);
}

// An explicit --note is rendered with, and one more than a semitone from the target's pitch is warned of.
void TestMatch::warnsOfANoteOffTheTargetsPitch() {
    const QString target = path("warn-sine.wav");
    QVERIFY(writeSine(target, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 196.0, 0.0, 0.3));
    for (const char* note : {"60", "55"}) {
        const QString report = path(QStringLiteral("warn-%1.json").arg(note));
        const BatchRun r = kTool.run(QStringList{"match", synth(), target, "-o", path("warn.fxp"), "--budget",
                                                 "30", "--jobs", "2", "--seed", "1", "--lock", "corner",
                                                 "--note", note, "--report", report});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Note 60 lies 60 - 55 = 5 semitones above the target's G3 and must bring the warning;
        // note 55 is the target's own. For the latter the second check rules out warnings of other
        // kinds too.
        const bool off = QLatin1String(note) == QLatin1String("60");
        QCOMPARE(r.err.contains("warning: --note 60 (C4) is 5.0 semitones from the target's pitch, G3"), off);
        QCOMPARE(r.err.contains("warning:"), off);
        QCOMPARE(
            readReport(report).value("options").toObject().value("render").toObject().value("note").toInt(),
            QString::fromLatin1(note).toInt());
    }
}

// A burst of noise after 0.2 s of silence has no pitch: it plays note 60, and says so.
void TestMatch::playsTheDefaultNoteForAnUnpitchedTarget() {
    QVector<float> noise(48000, 0.0f);
    // The fixed seed gives the same noise on each run, so the test cannot fail now and then on an
    // unlucky draw.
    std::minstd_rand draw(5);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    // At 48000 Hz the noise starts at 9600 / 48000 = 0.2 s and lasts 24000 samples, or 0.5 s. The
    // remaining 0.3 s stay silent, so the sound has a clear end as well as an onset.
    for (int i = 9600; i < 9600 + 24000; ++i)
        noise[i] = uniform(draw);
    QVERIFY(writeRawWav(path("noise.wav"), 48000, noise));
    const QString report = path("noise.json");
    const BatchRun r =
        kTool.run(QStringList{"match", synth(), path("noise.wav"), "-o", path("noise.fxp"), "--budget", "30",
                              "--jobs", "2", "--seed", "1", "--lock", "corner", "--report", report});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.err.contains("target: unpitched, played at C4, onset 0.200 s"), r.err.constData());
    const QJsonObject o = readReport(report);
    QCOMPARE(o.value("target").toObject().value("pitched").toString(), QStringLiteral("unpitched"));
    // Note 60 is the C4 named in the message, so what is said on standard error and what is
    // rendered with are held to the same note.
    QCOMPARE(o.value("options").toObject().value("render").toObject().value("note").toInt(), 60);
}

QTEST_GUILESS_MAIN(TestMatch)
#include "tst_match.moc"
