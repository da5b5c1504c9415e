#include "BatchProcess.h"
#include "BenchSupport.h"
#include "IndependentStft.h"
#include "SoundFiles.h"

#include "recipe/RecipeOptions.h"
#include "render/LoudnessMeter.h"
#include "render/RecordingDistance.h"
#include "target/Target.h"
#include "target/TargetReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>
#include <initializer_list>
#include <limits>

// match on recordings: single notes of sampled instruments (FluidR3 through fluidsynth, made at run time),
// matched with --budget 1000 from the WAV alone and with the true note and length typed in, against the
// best of 1000 random programs rendered at the true note and length. The judge is the benchmark's own
// distance, both sounds at the target's loudness; beside it, the best's pitch against the target's and
// their loudness difference. Long mode only.
namespace {
const BatchProcess kTool({BatchProcess::LeakCheck::Off, false, 3600000});
constexpr int kJobs = 6;
constexpr int kBudget = 1000;
constexpr int kRate = 44100;
constexpr int kRandomSeed = 2001;
constexpr int kSearchSeed = 1;
constexpr double kHeldSeconds = 1.0;
constexpr double kTailSeconds = 0.5;
constexpr int kVelocity = 100;
// Under this the judge tells nothing apart: a 16-bit recording's dither lies lower.
constexpr double kJudgeFloorDb = 80.0;
// Ticks of a quarter note at the file's default 120 beats a minute: two quarters a second.
constexpr int kTicksPerQuarter = 480;
constexpr int kTicksPerSecond = 2 * kTicksPerQuarter;
const QString kSoundFont = QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2");

struct Recording {
    const char* name;
    int program; // General MIDI program, from 0
    int note;
};

// Chosen before any tuning: bass, lead, wind, organ at the tuning set; keys, brass and strings held out.
const Recording kTuning[] = {
    {"bass", 33, 40},
    {"square", 80, 57},
    {"flute", 73, 72},
    {"organ", 16, 60},
};
const Recording kHeldOut[] = {
    {"piano", 0, 55},
    {"brass", 61, 53},
    {"cello", 42, 48},
};

QByteArray variableLength(int value) {
    QByteArray bytes(1, char(value & 0x7f));
    for (value >>= 7; value > 0; value >>= 7)
        bytes.prepend(char((value & 0x7f) | 0x80));
    return bytes;
}

QByteArray bigEndian(quint32 value, int size) {
    QByteArray bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xff));
    return bytes;
}

QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

// A standard MIDI file of one track: the program, the note held kHeldSeconds, then kTailSeconds of nothing.
QByteArray midiFile(const Recording& r) {
    QByteArray track;
    track += variableLength(0) + bytesOf({0xc0, r.program});
    track += variableLength(0) + bytesOf({0x90, r.note, kVelocity});
    track += variableLength(int(kHeldSeconds * kTicksPerSecond)) + bytesOf({0x80, r.note, 0});
    track += variableLength(int(kTailSeconds * kTicksPerSecond)) + bytesOf({0xff, 0x2f, 0});
    return "MThd" + bigEndian(6, 4) + bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(kTicksPerQuarter, 2) +
           "MTrk" + bigEndian(quint32(track.size()), 4) + track;
}

// The recording's first kHeldSeconds + kTailSeconds as a 16-bit WAV at path (fluidsynth renders on past the
// file's end until its voices are quiet).
bool record(const Recording& r, const QString& dir, const QString& path) {
    const QString midi = QDir(dir).filePath(QStringLiteral("%1.mid").arg(r.name));
    const QString whole = QDir(dir).filePath(QStringLiteral("%1-whole.wav").arg(r.name));
    QFile file(midi);
    if (!file.open(QIODevice::WriteOnly) || file.write(midiFile(r)) < 0 || !file.flush())
        return false;
    file.close();
    QProcess fluidsynth;
    fluidsynth.start("fluidsynth", {"-ni", "-R", "0", "-C", "0", "-r", QString::number(kRate), "-F", whole,
                                    "-T", "wav", kSoundFont, midi});
    if (!fluidsynth.waitForFinished(60000) || fluidsynth.exitCode() != 0)
        return false;
    SF_INFO info{};
    SNDFILE* in = sf_open(qPrintable(whole), SFM_READ, &info);
    if (in == nullptr)
        return false;
    const sf_count_t frames =
        std::min<sf_count_t>(info.frames, sf_count_t((kHeldSeconds + kTailSeconds) * kRate));
    std::vector<short> samples(size_t(frames * info.channels));
    const bool read = sf_readf_short(in, samples.data(), frames) == frames;
    sf_close(in);
    info.frames = 0;
    SNDFILE* out = sf_open(qPrintable(path), SFM_WRITE, &info);
    if (out == nullptr)
        return false;
    const bool written = sf_writef_short(out, samples.data(), frames) == frames;
    sf_close(out);
    QFile::remove(whole);
    return read && written;
}

RenderedAudio readSound(const QString& path) {
    const Result<RenderedAudio> read = TargetReader::read(path);
    return read ? read.value() : RenderedAudio();
}

// The sound mixed to mono: a mono plug-in's sound is heard on both speakers, as loud as a centred stereo one.
RenderedAudio monoSound(const RenderedAudio& sound) {
    RenderedAudio mono;
    mono.rate = sound.rate;
    const std::vector<float> mixed = bench::monoOf(sound, sound.frames());
    mono.channels = {QVector<float>(mixed.begin(), mixed.end())};
    return mono;
}

// The candidate's loudness minus the target's, both mixed to mono.
double loudnessDifference(const RenderedAudio& target, const RenderedAudio& candidate) {
    return LoudnessMeter::of(monoSound(candidate)) - LoudnessMeter::of(monoSound(target));
}

// The judge: both mixed to mono, the candidate brought to the target's loudness, then the benchmark's own
// distance, its magnitudes floored kJudgeFloorDb under the target's loudest (floorDb 0: 1e-6 added).
double judge(const RenderedAudio& target, const RenderedAudio& candidate, double floorDb) {
    const double difference = loudnessDifference(target, candidate);
    if (!std::isfinite(difference))
        return std::numeric_limits<double>::infinity();
    RenderedAudio mono = monoSound(candidate);
    const float gain = float(std::pow(10.0, -difference / 20.0));
    for (float& v : mono.channels[0])
        v *= gain;
    return bench::independentStftDistance(monoSound(target), mono, floorDb);
}

// The tool's own distance, from the target as match prepares it, apart from its level term (the random
// programs hold their levels).
class ToolDistance {
public:
    ToolDistance(const QString& targetWav, int outputs) {
        const Result<Target> prepared = Target::prepare(targetWav, kRate, outputs);
        if (!prepared)
            return;
        const Target& t = prepared.value();
        reference = distance.reference(t.sound, t.noiseRms, t.onsetDb,
                                       t.pitched() ? t.pitch() : RecordingDistance::kUnpitched);
    }
    double operator()(const RenderedAudio& candidate) {
        if (reference.frames == 0)
            return std::numeric_limits<double>::infinity();
        const RecordingDistance::Parts parts = distance.between(reference, candidate);
        return parts.shape + parts.pitch;
    }

private:
    RecordingDistance distance;
    RecordingDistance::Reference reference;
};

// The fractional MIDI pitch the sound plays, NaN when it is unpitched.
double pitchOf(const QString& wav, int outputs) {
    const Result<Target> found = Target::prepare(wav, 0, outputs);
    if (!found || !found.value().pitched())
        return std::numeric_limits<double>::quiet_NaN();
    return found.value().note + found.value().cents / 100.0;
}

QStringList renderAt(int note) {
    return {"--note", QString::number(note),         "--length", QString::number(kHeldSeconds),
            "--tail", QString::number(kTailSeconds), "--rate",   QString::number(kRate)};
}

// The semitones the plug-in's own program (every parameter at its loaded value) sounds sharp of the note
// played, so that programs are judged at the note that sounds the target's (Nekobi's Tuning loads sharp).
bool soundingOffset(const QString& library, const QString& dir, int* semitones) {
    constexpr int kProbeNote = 60;
    const QString preset = QDir(dir).filePath("own.fxp");
    const QString rendered = QDir(dir).filePath("own");
    if (kTool.run({"generate", library, "-o", preset, "--lock", "."}).exitCode != 0 ||
        kTool.run(QStringList{"render", library, preset, "-o", rendered, "--overwrite"} +
                  renderAt(kProbeNote))
                .exitCode != 0)
        return false;
    const QString wav = wavsIn(rendered).value(0);
    const double pitch = pitchOf(wav, readSound(wav).channels.size());
    *semitones = std::isfinite(pitch) ? int(std::lround(pitch)) - kProbeNote : 0;
    return true;
}

// The best of kBudget random programs, kept in dir/random-best.txt: a dataset at the true note and length,
// with match's locks beside the default ones (which hold the levels too, which neither distance counts).
struct Best {
    double judged = std::numeric_limits<double>::infinity();    // the best by the judge
    double unfloored = std::numeric_limits<double>::infinity(); // the best by the judge with 1e-6 added
    double tool = std::numeric_limits<double>::infinity();      // the best by the tool's distance
    // The judge's distance of the tool's best: what a random search with the tool's distance finds.
    double picked = std::numeric_limits<double>::infinity();
};

bool randomBest(const QString& library, int note, const QString& targetWav, const QDir& dir, Best* best) {
    QFile kept(dir.filePath("random-best.txt"));
    if (kept.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> words = kept.readAll().split(' ');
        if (words.size() == 4) {
            *best = {words[0].toDouble(), words[1].toDouble(), words[2].toDouble(), words[3].toDouble()};
            return true;
        }
        kept.close();
    }
    const QString random = dir.filePath("random");
    if (kTool
            .run(QStringList{"dataset", library, "-o", random, "--count", QString::number(kBudget), "--seed",
                             QString::number(kRandomSeed), "--jobs", QString::number(kJobs), "--overwrite",
                             "--lock", RecipeOptions::kTuningLockPattern} +
                 renderAt(note))
            .exitCode != 0)
        return false;
    const RenderedAudio target = readSound(targetWav);
    const QStringList wavs = wavsIn(random);
    ToolDistance tool(targetWav, readSound(wavs.value(0)).channels.size());
    *best = Best();
    for (const QString& wav : wavs) {
        const RenderedAudio sound = readSound(wav);
        const double judged = judge(target, sound, kJudgeFloorDb);
        const double byTool = tool(sound);
        best->judged = std::min(best->judged, judged);
        best->unfloored = std::min(best->unfloored, judge(target, sound, 0.0));
        if (byTool < best->tool) {
            best->tool = byTool;
            best->picked = judged;
        }
    }
    QDir(random).removeRecursively();
    if (kept.open(QIODevice::WriteOnly))
        kept.write(QByteArray::number(best->judged, 'g', 17) + ' ' +
                   QByteArray::number(best->unfloored, 'g', 17) + ' ' +
                   QByteArray::number(best->tool, 'g', 17) + ' ' + QByteArray::number(best->picked, 'g', 17));
    return true;
}

struct Matched {
    double distance = std::numeric_limits<double>::infinity();
    double unfloored = std::numeric_limits<double>::infinity();
    double cents = std::numeric_limits<double>::quiet_NaN();
    double lu = std::numeric_limits<double>::quiet_NaN();
    double tool = std::numeric_limits<double>::infinity(); // by the tool's own distance
};

// match's best for the target (given only the WAV, or the true note and length too), rendered again at the
// note match played it at, for the true length, and judged. OXL_BENCH_RECORDINGS_REPORTS keeps each run's
// report folder.
bool matchBest(const QString& library, const Recording& r, const QString& targetWav, bool typed,
               double targetPitch, const QString& name, Matched* matched) {
    QTemporaryDir scratch;
    const QString reports = qEnvironmentVariable("OXL_BENCH_RECORDINGS_REPORTS");
    const QString reportDir = reports.isEmpty() ? scratch.path() : QDir(reports).filePath(name);
    QDir().mkpath(reportDir);
    const QString best = QDir(reportDir).filePath("best.fxp");
    const BatchRun run =
        kTool.run(QStringList{"match", library, targetWav, "-o", best, "--budget", QString::number(kBudget),
                              "--seed", QString::number(kSearchSeed), "--jobs", QString::number(kJobs),
                              "--report", QDir(reportDir).filePath("report.json")} +
                  (typed ? QStringList{"--note", QString::number(r.note), "--length",
                                       QString::number(kHeldSeconds), "--tail", QString::number(kTailSeconds)}
                         : QStringList()));
    if (run.exitCode != 0) {
        qWarning("%s", run.err.constData());
        return false;
    }
    QFile report(QDir(reportDir).filePath("report.json"));
    if (!report.open(QIODevice::ReadOnly))
        return false;
    const int played = QJsonDocument::fromJson(report.readAll())
                           .object()
                           .value("options")
                           .toObject()
                           .value("render")
                           .toObject()
                           .value("note")
                           .toInt();
    const QString rendered = QDir(reportDir).filePath("judged");
    if (kTool.run(QStringList{"render", library, best, "-o", rendered, "--overwrite"} + renderAt(played))
            .exitCode != 0)
        return false;
    const QString wav = wavsIn(rendered).value(0);
    const RenderedAudio target = readSound(targetWav);
    const RenderedAudio sound = readSound(wav);
    matched->distance = judge(target, sound, kJudgeFloorDb);
    matched->unfloored = judge(target, sound, 0.0);
    matched->cents = 100.0 * (pitchOf(wav, sound.channels.size()) - targetPitch);
    matched->lu = loudnessDifference(target, sound);
    matched->tool = ToolDistance(targetWav, sound.channels.size())(sound);
    return true;
}

// One set of recordings against one plug-in (OXL_BENCH_RECORDINGS_ONLY keeps the plug-ins whose file name
// holds it). OXL_BENCH_RECORDINGS_CACHE keeps the targets and the random search's bests between runs.
void runSet(benchmark::State& state, const Recording* set, int count) {
    if (qEnvironmentVariableIsSet("OXL_BENCH_SHORT")) {
        state.SkipWithError("long mode only");
        return;
    }
    if (!QFile::exists(kSoundFont)) {
        state.SkipWithError("fluid-soundfont-gm is missing");
        return;
    }
    const QString only = qEnvironmentVariable("OXL_BENCH_RECORDINGS_ONLY");
    QTemporaryDir scratch;
    const QString cache = qEnvironmentVariable("OXL_BENCH_RECORDINGS_CACHE", scratch.path());
    for (auto _ : state) {
        for (const QString library : {"/usr/lib/vst/Nekobi-vst.so", "/usr/lib/vst/amsynth_vst.so"}) {
            if (!library.contains(only))
                continue;
            const QString plugin = QFileInfo(library).baseName().remove("-vst").remove("_vst");
            bench::Samples ratios[2];
            int offset = 0;
            QDir().mkpath(QDir(cache).filePath(plugin));
            if (!soundingOffset(library, QDir(cache).filePath(plugin), &offset)) {
                state.SkipWithError(qPrintable(plugin + ": its own program was not rendered"));
                return;
            }
            for (int i = 0; i < count; ++i) {
                const Recording& r = set[i];
                const QDir dir(QDir(cache).filePath(plugin + "-" + r.name));
                QDir().mkpath(dir.path());
                const QString targetWav = QDir(cache).filePath(QStringLiteral("%1.wav").arg(r.name));
                if (!QFile::exists(targetWav) && !record(r, cache, targetWav)) {
                    state.SkipWithError(qPrintable(QStringLiteral("%1: fluidsynth failed").arg(r.name)));
                    return;
                }
                const RenderedAudio target = readSound(targetWav);
                const double targetPitch = pitchOf(targetWav, target.channels.size());
                Best random;
                if (!randomBest(library, r.note - offset, targetWav, dir, &random)) {
                    state.SkipWithError(qPrintable(plugin + ": the random programs were not rendered"));
                    return;
                }
                for (const bool typed : {false, true}) {
                    const std::string key =
                        QStringLiteral("%1_%2%3").arg(plugin, r.name, typed ? "_typed" : "").toStdString();
                    Matched m;
                    if (!matchBest(library, r, targetWav, typed, targetPitch, QString::fromStdString(key),
                                   &m)) {
                        state.SkipWithError((key + ": match failed").c_str());
                        return;
                    }
                    ratios[typed].add(m.distance / random.judged);
                    state.counters[key + "_ratio"] = m.distance / random.judged;
                    state.counters[key + "_ratio_unfloored"] = m.unfloored / random.unfloored;
                    state.counters[key + "_tool_ratio"] = m.tool / random.tool;
                    state.counters[key + "_ratio_picked"] = m.distance / random.picked;
                    state.counters[key + "_cents"] = m.cents;
                    state.counters[key + "_lu"] = m.lu;
                }
            }
            for (const bool typed : {false, true}) {
                const std::string key = (plugin + (typed ? "_typed" : "")).toStdString();
                state.counters[key + "_ratio_median"] = ratios[typed].median();
                state.counters[key + "_ratio_worst"] = ratios[typed].maximum();
            }
        }
    }
}

// The tuning set, on which match's settings for recordings are chosen.
void BM_RecordingsTuning(benchmark::State& state) {
    runSet(state, kTuning, int(std::size(kTuning)));
}

// The held-out set, never used to choose them.
void BM_RecordingsHeldOut(benchmark::State& state) {
    runSet(state, kHeldOut, int(std::size(kHeldOut)));
}

// What the recording distance costs a candidate in its worker with the pitch term and without it: the
// tuning set's bass as its target and, as the candidate, the same note a semitone up at 3 dB less
// (rendered by fluidsynth too). Medians of the repeats, the two sides alternating.
void BM_RecordingDistanceCost(benchmark::State& state) {
    const int repeats = qEnvironmentVariableIsSet("OXL_BENCH_SHORT") ? 5 : 41;
    QTemporaryDir dir;
    const Recording target = kTuning[0];
    const Recording other = {"other", target.program, target.note + 1};
    const QString targetWav = dir.filePath("target.wav");
    const QString otherWav = dir.filePath("other.wav");
    if (!record(target, dir.path(), targetWav) || !record(other, dir.path(), otherWav)) {
        state.SkipWithError("fluidsynth failed");
        return;
    }
    const Result<Target> prepared = Target::prepare(targetWav, kRate, 2);
    if (!prepared) {
        state.SkipWithError(qPrintable(prepared.message()));
        return;
    }
    RenderedAudio candidate = readSound(otherWav);
    for (QVector<float>& channel : candidate.channels)
        for (float& v : channel)
            v *= 0.7f;
    const Target& t = prepared.value();
    RecordingDistance distance;
    const RecordingDistance::Reference withPitch =
        distance.reference(t.sound, t.noiseRms, t.onsetDb, t.pitch());
    const RecordingDistance::Reference without = distance.reference(t.sound, t.noiseRms, t.onsetDb);
    bench::Samples pitched;
    bench::Samples plain;
    for (auto _ : state) {
        for (int i = 0; i < repeats; ++i) {
            for (const bool pitch : {i % 2 == 0, i % 2 != 0}) {
                const bench::Clock::time_point from = bench::Clock::now();
                benchmark::DoNotOptimize(distance.between(pitch ? withPitch : without, candidate).total);
                (pitch ? pitched : plain).add(bench::secondsSince(from));
            }
        }
    }
    state.counters["distance_ms"] = pitched.median() * 1e3;
    state.counters["without_pitch_ms"] = plain.median() * 1e3;
    state.counters["pitch/distance"] = (pitched.median() - plain.median()) / pitched.median();
}
} // namespace

BENCHMARK(BM_RecordingsTuning)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_RecordingsHeldOut)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_RecordingDistanceCost)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
