/*
 * Runs a hosted plug-in block by block and gathers its output for one preset program at a time.
 * start checks the settings and the plug-in, sizes the buffers and enters the host; after that
 * each program takes setProgram, which suspends the plug-in, and render, which resumes it. Both
 * render and the flush at its end go through processBlock, which fills the inputs, delivers the
 * queued MIDI events and advances the shared frame position. That position runs on across programs
 * and flushes until the next start.
 */
#include "render/Renderer.h"

#include "host/VstPluginHost.h"
#include "preset/FxHeaderStruct.h"
#include "render/WavFile.h"

#include <algorithm>
#include <cmath>

namespace {

// Most inputs served; a record reporting more is refused rather than trusted. Outputs go to a WAV, which
// holds at most kMaxWavChannels.
constexpr int kMaxInputs = kMaxWavChannels;
// Inputs handed to every plug-in at least, silent, for plug-ins that read inputs they do not report.
constexpr int kSpareInputs = 2;
constexpr unsigned char kMidiChannel = 0;
// Between programs the plug-in runs until a block stays below this level, for at most this long.
constexpr float kQuietLevel = 1e-5f;
// At 48000 Hz this is 96000 frames, at most 188 blocks of 512.
constexpr double kMaxFlushSeconds = 2.0;
// Effect inputs.
constexpr double kImpulsePeriodSeconds = 0.5;
constexpr double kSignalDbfs = -12.0;
constexpr double kSweepLowHz = 20.0;
constexpr double kSweepHighHz = 20000.0;
// A share of the sample rate, not of half of it: at 48000 Hz the cap is 21600 Hz and kSweepHighHz
// wins, at 32000 Hz the sweep ends at 14400 Hz.
constexpr double kSweepNyquistShare = 0.45;
constexpr unsigned kNoiseSeed = 16;
constexpr double kTwoPi = 6.283185307179586;

// -12 dBFS gives about 0.251 of full scale. Noise and sweep use it; impulses are written at 1.0.
double signalAmplitude() {
    return std::pow(10.0, kSignalDbfs / 20.0);
}

} // namespace

// Keeps its own copy of the settings but only a reference to the host, which must outlive the
// renderer because the destructor may still call it.
Renderer::Renderer(VstPluginHost& host, const RenderSettings& settings)
    : host(host), settings(settings), noise(kNoiseSeed) {}

Renderer::~Renderer() {
    stop();
}

// The output limit is tested first so that it gets its own message; the second test covers
// negative or excessive inputs and a plug-in without outputs.
QString Renderer::cannotRender(const VstPluginHost& host) {
    if (!host.isLoaded())
        return QStringLiteral("No plug-in is loaded to render with.");
    if (!host.canReplace())
        return QStringLiteral("%1 cannot render: the plug-in has no processReplacing (flag 16).")
            .arg(host.fileName());
    const int numInputs = host.numInputs();
    const int numOutputs = host.numOutputs();
    if (numOutputs > kMaxWavChannels)
        return QStringLiteral("%1 cannot render: it reports %2 outputs, and a WAV file holds at most %3 "
                              "channels.")
            .arg(host.fileName())
            .arg(numOutputs)
            .arg(kMaxWavChannels);
    if (numInputs < 0 || numInputs > kMaxInputs || numOutputs < 1)
        return QStringLiteral(
                   "%1 cannot render: it reports %2 inputs and %3 outputs (0 to %4 inputs, 1 to %5 "
                   "outputs can be served).")
            .arg(host.fileName())
            .arg(numInputs)
            .arg(numOutputs)
            .arg(kMaxInputs)
            .arg(kMaxWavChannels);
    return QString();
}

// Both refusals come before the host is touched or a buffer is sized.
bool Renderer::start(QString* error) {
    const QString problem = settings.problem();
    if (!problem.isEmpty()) {
        *error = problem;
        return false;
    }
    const QString refusal = cannotRender(host);
    if (!refusal.isEmpty()) {
        *error = refusal;
        return false;
    }
    const int numInputs = host.numInputs();
    const int numOutputs = host.numOutputs();
    inputs.fill(QVector<float>(settings.block, 0.0f), std::max(numInputs, kSpareInputs));
    scratch.fill(QVector<float>(settings.block, 0.0f), numOutputs);
    inputPointers.resize(inputs.size());
    // fill puts copies of one vector in every channel, and Qt shares their storage; the non-const
    // data() detaches each, so every pointer leads to a buffer of its own. The pointers hold until
    // the next start, since nothing else resizes the inputs.
    for (int i = 0; i < inputs.size(); ++i)
        inputPointers[i] = inputs[i].data();
    outputPointers.resize(numOutputs);
    // The list points at this object's own event slots, so addEvent only has to fill the next slot
    // and raise the count.
    eventList.numEvents = 0;
    for (int i = 0; i < vst2::kMaxEventsPerBlock; ++i)
        eventList.events[i] = &events[i];

    // A plug-in loaded to render keeps its rendering answers until it is unloaded; one loaded the window's
    // way gets them while this renderer runs.
    enteredProcessing = !host.isProcessing();
    host.enterProcessing(settings.rate, settings.block);
    host.setSampleRate(static_cast<float>(settings.rate));
    host.setBlockSize(settings.block);
    started = true;
    resumed = false;
    position = 0;
    return true;
}

// Harmless when nothing was started or when called twice. The plug-in is suspended before the host
// leaves processing.
void Renderer::stop() {
    if (!started)
        return;
    suspend();
    if (enteredProcessing)
        host.leaveProcessing();
    started = false;
}

// Undoes resume in reverse order. The resumed flag keeps the calls paired, however often either
// method is called.
void Renderer::suspend() {
    if (!resumed)
        return;
    host.stopProcess();
    host.setMainsOn(false);
    resumed = false;
}

void Renderer::resume() {
    if (resumed)
        return;
    host.setMainsOn(true);
    host.startProcess();
    resumed = true;
}

// Every check comes before suspend, so a refused program leaves the plug-in as it was, running or
// not. Chunk presets are checked against numPrograms alone, as only value presets need an entry in
// programs.
bool Renderer::setProgram(const PresetContents& preset, int program, QString* error) {
    if (program < 0 || program >= preset.numPrograms ||
        (!preset.isChunk() && program >= preset.programs.size())) {
        *error = QStringLiteral("The preset has no program %1.").arg(program);
        return false;
    }
    const int count = usableParamCount(host.numParams());
    const int programs = host.numPrograms();
    if (!preset.isChunk() && preset.programs.at(program).values.size() != count) {
        *error = QStringLiteral("The preset holds %1 parameters; the plug-in has %2.")
                     .arg(preset.programs.at(program).values.size())
                     .arg(count);
        return false;
    }
    if (preset.isChunk() && preset.chunk.isEmpty()) {
        *error = QStringLiteral("The preset holds no chunk.");
        return false;
    }
    // Program 0 passes even when the plug-in reports no programs; the bank is then sent and no
    // program is selected. With 16 programs, 15 is accepted and 16 refused.
    if (preset.kind == PresetContents::Kind::BankChunk && program > 0 && program >= programs) {
        *error = QStringLiteral("The bank holds %1 programs; the plug-in keeps %2.")
                     .arg(preset.numPrograms)
                     .arg(programs);
        return false;
    }
    // Plug-ins expect their state set while suspended; some crash on a chunk or a value arriving while they
    // process. Suspending also ends the last program's tail.
    suspend();
    if (!preset.isChunk()) {
        const QVector<float>& values = preset.programs.at(program).values;
        for (int i = 0; i < count; ++i)
            host.setParameter(i, values.at(i));
        return true;
    }
    if (preset.kind == PresetContents::Kind::ProgramChunk) {
        host.setProgramChunk(preset.chunk.constData(), preset.chunk.size());
        return true;
    }
    // The bank goes in once; a shared copy tells whether this very bank was sent.
    if (bankSent.constData() != preset.chunk.constData() || bankSent.size() != preset.chunk.size()) {
        host.setBankChunk(preset.chunk.constData(), preset.chunk.size());
        // Holding a share of the bytes also keeps their storage in use, so a different bank cannot
        // turn up at the same address and be mistaken for this one.
        bankSent = preset.chunk;
    }
    if (programs > 0)
        host.setProgram(program);
    return true;
}

// Uses the same count as setProgram, so the indexes match those of a value preset.
QVector<float> Renderer::currentValues() {
    const int count = usableParamCount(host.numParams());
    QVector<float> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = host.getParameter(i);
    return values;
}

// Only noise carries state: it draws one number per held frame, so frames must be asked for once
// and in order. The other inputs depend on the frame alone. From heldFrames on the result is
// silence, which gives the tail.
float Renderer::inputSample(RenderSettings::Input input, int frame, int heldFrames, int rate,
                            std::minstd_rand* noise) {
    if (frame >= heldFrames)
        return 0.0f;
    switch (input) {
    case RenderSettings::Input::Impulse: {
        // At 48000 Hz the period is 24000 frames, so one held second has impulses at frames 0 and
        // 24000. The minimum of 1 keeps the modulo from dividing by zero.
        const int period = std::max(1, static_cast<int>(std::lround(kImpulsePeriodSeconds * rate)));
        return frame % period == 0 ? 1.0f : 0.0f;
    }
    case RenderSettings::Input::Noise: {
        // Maps the generator's whole range to 0..1; the next step turns that into -1..1 times the
        // amplitude.
        const double unit = static_cast<double>((*noise)() - std::minstd_rand::min()) /
                            static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min());
        return static_cast<float>((2.0 * unit - 1.0) * signalAmplitude());
    }
    case RenderSettings::Input::Sweep: {
        // Exponential sweep: the frequency grows by the same ratio every second, low to high over the held
        // time.
        const double high = std::min(kSweepHighHz, kSweepNyquistShare * rate);
        const double seconds = static_cast<double>(heldFrames) / rate;
        const double growth = std::log(high / kSweepLowHz);
        const double t = static_cast<double>(frame) / rate;
        // The phase is the integral of the rising frequency, computed afresh from t, so block
        // borders cause no jumps and no error builds up. At 48000 Hz growth is ln(1000), about
        // 6.9, and the sweep passes about 632 Hz halfway through.
        const double phase = kTwoPi * kSweepLowHz * seconds / growth * (std::exp(t / seconds * growth) - 1.0);
        return static_cast<float>(signalAmplitude() * std::sin(phase));
    }
    case RenderSettings::Input::Silence:
        return 0.0f;
    }
    return 0.0f;
}

// Queues an event for the next processBlock; delta counts from that block's first frame. When all
// slots are taken the event is dropped without notice.
void Renderer::addEvent(int delta, unsigned char status, unsigned char data1, unsigned char data2) {
    if (eventList.numEvents >= vst2::kMaxEventsPerBlock)
        return;
    vst2::MidiEvent& event = events[eventList.numEvents++];
    event = vst2::MidiEvent{};
    event.type = vst2::kEventTypeMidi;
    event.byteSize = sizeof(vst2::MidiEvent);
    event.deltaFrames = delta;
    event.midiData[0] = static_cast<char>(status | kMidiChannel);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
}

// frames must not exceed settings.block, the size of the input buffers. A negative programFrame
// means flushing, where an effect gets silence. A synth's inputs are never written and stay at the
// zeros from start.
void Renderer::processBlock(int frames, int programFrame, float** outputs) {
    const int numInputs = host.isSynth() ? 0 : host.numInputs();
    if (numInputs > 0) {
        const int held = settings.heldFrames();
        for (int i = 0; i < frames; ++i) {
            const float sample =
                programFrame < 0 ? 0.0f
                                 : inputSample(settings.input, programFrame + i, held, settings.rate, &noise);
            for (int channel = 0; channel < numInputs; ++channel)
                inputs[channel][i] = sample;
        }
    }
    host.setProcessingPosition(position);
    // The events go in ahead of the audio call they belong to, and the count is cleared so that
    // the next block does not play them again.
    if (eventList.numEvents > 0) {
        host.processEvents(&eventList);
        eventList.numEvents = 0;
    }
    host.processReplacing(inputPointers.data(), outputs, frames);
    position += frames;
}

// The audio is sized and zeroed before the started check: after stop the caller gets silence of
// the full length, and before any start no channels at all. The callback is not called in either
// case.
void Renderer::render(RenderedAudio* audio, const std::function<void(int frames)>& rendered) {
    const int total = settings.totalFrames();
    const int held = settings.heldFrames();
    const int numOutputs = outputPointers.size();
    audio->rate = settings.rate;
    audio->channels.resize(numOutputs);
    for (QVector<float>& channel : audio->channels)
        channel.fill(0.0f, total);
    if (!started)
        return;
    resume();
    // Seeding again for each render gives every program the same noise, so their outputs can be
    // compared.
    noise.seed(kNoiseSeed);

    const bool synth = host.isSynth();
    const unsigned char note = static_cast<unsigned char>(settings.note);
    bool noteOff = false;
    for (int frame = 0; frame < total; frame += settings.block) {
        const int frames = std::min(settings.block, total - frame);
        if (synth && frame == 0)
            addEvent(0, vst2::kMidiNoteOn, note, static_cast<unsigned char>(settings.velocity));
        // The note-off lands on its exact frame: with 48000 held frames and blocks of 512, it goes
        // into the block starting at 47616 with a delta of 384.
        if (synth && held >= frame && held < frame + frames) {
            addEvent(held - frame, vst2::kMidiNoteOff, note, 0);
            noteOff = true;
        }
        // The plug-in writes straight into the result, so no copy is needed.
        for (int c = 0; c < numOutputs; ++c)
            outputPointers[c] = audio->channels[c].data() + frame;
        processBlock(frames, frame, outputPointers.data());
        if (rendered)
            rendered(frame + frames);
    }
    // Without a tail, held equals total and no block contains that frame; the note-off then goes
    // out with the first flush block.
    if (synth && !noteOff)
        addEvent(0, vst2::kMidiNoteOff, note, 0);
    flush();
}

// Plays into scratch so that the finished audio stays untouched. The first block always runs and
// delivers the queued events; the plug-in is left resumed.
void Renderer::flush() {
    if (host.isSynth())
        addEvent(0, vst2::kMidiControlChange, vst2::kMidiAllNotesOff, 0);
    const std::int64_t limit = static_cast<std::int64_t>(kMaxFlushSeconds * settings.rate);
    for (int c = 0; c < outputPointers.size(); ++c)
        outputPointers[c] = scratch[c].data();
    for (std::int64_t done = 0; done < limit; done += settings.block) {
        processBlock(settings.block, -1, outputPointers.data());
        // A NaN sample compares false, so a block holding one is never quiet.
        bool quiet = true;
        for (const QVector<float>& channel : scratch) {
            for (float sample : channel)
                quiet = quiet && std::fabs(sample) < kQuietLevel;
        }
        // One block with every output below the level, -100 dBFS, ends the flush.
        if (quiet)
            break;
    }
}
