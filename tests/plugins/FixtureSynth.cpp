// A VST 2 synth (or effect) for the rendering tests whose output is known, built into several libraries
// with different DEFINES (see CMakeLists.txt beside it). It uses the program's own layout, host/Vst2Abi.h.
//
// Parameters (every program starts at Freq 0.5, Level 0.5, Corner 0):
//   0 "Freq"    sine frequency = 100 Hz x 2^(6 x value), 100 to 6400 Hz
//   1 "Level"   amplitude = value; the output is exactly 0 below 0.01
//   2 "Corner"  below 0.80 normal; [0.80, 0.84) every sample NaN; [0.84, 0.88) amplitude x 4 (clips);
//               [0.88, 0.92) exact zeros; [0.92, 0.96) never returns from processReplacing;
//               [0.96, 1] raises SIGSEGV inside processReplacing
// The synth's sine sounds on every output from note-on to note-off (or all-notes-off), with no release,
// its phase continuous across blocks; the effect (FS_SYNTH=0) passes its inputs through x Level. With
// FS_RAMP_CHANNELS output c (0-based) of N carries that sound x (c + 1) / N.
//
// Plug-ins that fix their rate and block when opened (FS_ASK_AT_ENTRY: inside the entry point, with a null
// record, as DPF's do; FS_ASK_AT_OPEN: at effOpen, with their record) ask the host for both and keep the
// answers: the rate (44100 when the answer is not positive) whatever effSetSampleRate says later, and the
// block, beyond which a processReplacing call gives only silence. Their sound is a click instead of the
// sine: one sample of Level kClickSeconds after each note-on, on every output.
//
// With FS_CRASH_RESUMED a parameter value or a chunk arriving between effMainsChanged 1 and 0 raises
// SIGSEGV.
//
// When OXL_FIXTURE_LOG names a file, these lines are appended to it:
//   dispatcher OPCODE INDEX VALUE PTR OPT   every request, as FixturePlugin.cpp writes them (not 25)
//   setParameter INDEX VALUE
//   note-on NOTE VELOCITY FRAME | note-off NOTE FRAME | cc CONTROLLER VALUE FRAME
//                                           each MIDI event received, FRAME = frames processed before the
//                                           coming block + the event's delta
//   time SAMPLEPOS RATE FLAGS | time null   audioMasterGetTime asked when a note-on arrives
//   host OPCODE TEXT -> ANSWER              what the synth asks the host once at effStartProcess: version,
//                                           process level, rate, block and canDo texts (not FS_ASK_AT_*:
//                                           they log their rate and block questions instead)
//   entry                                   the entry point was called (FS_ASK_AT_*)
//
// Chunks (FS_CHUNKS=1), all integers and floats 32-bit big-endian:
//   program record: name length, name bytes, one float per parameter
//   program chunk (index 1): "SyPC", the current program's record
//   bank chunk (index 0):    "SyBC", program count, every program's record
// effSetChunk reads both back; a chunk it cannot read changes nothing and is answered 0. With FS_NO_CHUNK
// effGetChunk hands out nothing.

#include "FixtureCommon.h"
#include "host/Vst2Abi.h"

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef FS_UNIQUE_ID
#define FS_UNIQUE_ID "SyNt"
#endif
#ifndef FS_EFFECT_NAME
#define FS_EFFECT_NAME "OxlSynth"
#endif
#ifndef FS_SYNTH
#define FS_SYNTH 1
#endif
#ifndef FS_CHUNKS
#define FS_CHUNKS 0
#endif
#ifndef FS_NUM_PROGRAMS
#define FS_NUM_PROGRAMS 0
#endif
#ifndef FS_REPLACING
#define FS_REPLACING 1
#endif
// Known work for the benchmarks: this many quiet partials computed for every frame, sounding or not.
#ifndef FS_WORK
#define FS_WORK 0
#endif
// Keeps its programs as chunks but hands out none: effGetChunk answers 0.
#ifndef FS_NO_CHUNK
#define FS_NO_CHUNK 0
#endif
#ifndef FS_NUM_OUTPUTS
#define FS_NUM_OUTPUTS 2
#endif
#ifndef FS_RAMP_CHANNELS
#define FS_RAMP_CHANNELS 0
#endif
#ifndef FS_ASK_AT_ENTRY
#define FS_ASK_AT_ENTRY 0
#endif
#ifndef FS_ASK_AT_OPEN
#define FS_ASK_AT_OPEN 0
#endif
#ifndef FS_CRASH_RESUMED
#define FS_CRASH_RESUMED 0
#endif

namespace {

using fixture::appendInt;
using fixture::idFromText;
using fixture::integer;
using fixture::logLine;
using fixture::real;

constexpr int kNumParams = 3;
constexpr int kInputs = FS_SYNTH ? 0 : 2;
constexpr int kOutputs = FS_NUM_OUTPUTS;
constexpr bool kFixesRate = FS_ASK_AT_ENTRY || FS_ASK_AT_OPEN;
constexpr double kUnansweredRate = 44100.0;
constexpr double kClickSeconds = 0.05;
static_assert(sizeof(FS_UNIQUE_ID) == 5, "FS_UNIQUE_ID has four characters");
constexpr std::size_t kNameLimit = 24;
const char* const kParamNames[kNumParams] = {"Freq", "Level", "Corner"};
constexpr float kDefaults[kNumParams] = {0.5f, 0.5f, 0.0f};

constexpr double kBaseFrequency = 100.0;
constexpr double kOctaves = 6.0;
constexpr float kSilentLevel = 0.01f;
constexpr float kNanCorner = 0.80f;
constexpr float kClipCorner = 0.84f;
constexpr float kZeroCorner = 0.88f;
constexpr float kHangCorner = 0.92f;
constexpr float kCrashCorner = 0.96f;
constexpr float kClipGain = 4.0f;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPartialLevel = 1e-4;

const char* const kCanDoAsked[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                                   "offline",       "supplyIdle",       "receiveVstEvents"};

struct Program {
    std::string name;
    float values[kNumParams] = {kDefaults[0], kDefaults[1], kDefaults[2]};
};

// A MIDI message waiting for its frame in the coming block.
struct Pending {
    int delta;
    unsigned char status, data1, data2;
};

struct Instance {
    vst2::AEffect record{};
    vst2::HostCallback host = nullptr;
    std::size_t current = 0;
    std::vector<Program> programs;
    std::vector<unsigned char> chunk;
    std::vector<Pending> pending;
    double rate = 44100.0;
    double phase = 0.0;
    // The known work's own phase: it runs whether a note sounds or not.
    double workPhase = 0.0;
    bool gate = false;
    long long framesDone = 0;
    // Fixed when opened (FS_ASK_AT_*): the largest block served; the frame of the next click, or -1.
    long long block = 0;
    long long clickAt = -1;
    bool resumed = false;
};

// What the entry point was told (FS_ASK_AT_ENTRY), for the instance it creates.
struct Answers {
    double rate = kUnansweredRate;
    long long block = 0;
};

Answers askRateAndBlock(vst2::HostCallback host, vst2::AEffect* record) {
    Answers answers;
    const vst2::VstIntPtr rate = host(record, vst2::kHostGetSampleRate, 0, 0, nullptr, 0.0f);
    logLine("host 16 null -> " + integer(static_cast<long long>(rate)));
    const vst2::VstIntPtr block = host(record, vst2::kHostGetBlockSize, 0, 0, nullptr, 0.0f);
    logLine("host 17 null -> " + integer(static_cast<long long>(block)));
    if (rate > 0)
        answers.rate = static_cast<double>(rate);
    answers.block = block;
    return answers;
}

// A plug-in that takes its state only while suspended.
void checkSuspended(const Instance& fx) {
    if (FS_CRASH_RESUMED && fx.resumed)
        std::raise(SIGSEGV);
}

std::map<vst2::AEffect*, std::unique_ptr<Instance>>& instances() {
    static std::map<vst2::AEffect*, std::unique_ptr<Instance>> all;
    return all;
}

Instance* find(vst2::AEffect* effect) {
    auto found = instances().find(effect);
    return found == instances().end() ? nullptr : found->second.get();
}

void appendProgram(std::vector<unsigned char>& out, const Program& program) {
    appendInt(out, static_cast<std::uint32_t>(program.name.size()));
    out.insert(out.end(), program.name.begin(), program.name.end());
    for (float value : program.values) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        appendInt(out, bits);
    }
}

// Reads big-endian words from a chunk, refusing to run past its end.
struct ChunkReader {
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;

    bool word(std::uint32_t* value) {
        if (size - at < 4)
            return false;
        *value = (std::uint32_t(data[at]) << 24) | (std::uint32_t(data[at + 1]) << 16) |
                 (std::uint32_t(data[at + 2]) << 8) | std::uint32_t(data[at + 3]);
        at += 4;
        return true;
    }
    bool program(Program* program) {
        std::uint32_t length = 0;
        if (!word(&length) || length > kNameLimit || size - at < length)
            return false;
        program->name.assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
        for (float& value : program->values) {
            std::uint32_t bits = 0;
            if (!word(&bits))
                return false;
            std::memcpy(&value, &bits, sizeof value);
        }
        return true;
    }
};

vst2::VstIntPtr getChunk(Instance& fx, std::int32_t index, void* ptr) {
    if (!FS_CHUNKS || FS_NO_CHUNK || ptr == nullptr)
        return 0;
    fx.chunk.clear();
    if (index == vst2::kChunkBank) {
        fx.chunk.insert(fx.chunk.end(), {'S', 'y', 'B', 'C'});
        appendInt(fx.chunk, static_cast<std::uint32_t>(fx.programs.size()));
        for (const Program& program : fx.programs)
            appendProgram(fx.chunk, program);
    } else {
        fx.chunk.insert(fx.chunk.end(), {'S', 'y', 'P', 'C'});
        appendProgram(fx.chunk, fx.programs[fx.current]);
    }
    *static_cast<void**>(ptr) = fx.chunk.data();
    return static_cast<vst2::VstIntPtr>(fx.chunk.size());
}

vst2::VstIntPtr setChunk(Instance& fx, std::int32_t index, vst2::VstIntPtr size, const void* ptr) {
    checkSuspended(fx);
    if (!FS_CHUNKS || ptr == nullptr || size < 4)
        return 0;
    ChunkReader reader{static_cast<const unsigned char*>(ptr), static_cast<std::size_t>(size)};
    const char* magic = index == vst2::kChunkBank ? "SyBC" : "SyPC";
    if (std::memcmp(ptr, magic, 4) != 0)
        return 0;
    reader.at = 4;
    if (index != vst2::kChunkBank) {
        Program program;
        if (!reader.program(&program))
            return 0;
        fx.programs[fx.current] = program;
        return 1;
    }
    std::uint32_t count = 0;
    if (!reader.word(&count) || count != fx.programs.size())
        return 0;
    std::vector<Program> programs(count);
    for (Program& program : programs) {
        if (!reader.program(&program))
            return 0;
    }
    fx.programs = programs;
    return 1;
}

void askHostOnStart(Instance& fx) {
    const std::int32_t plain[] = {vst2::kHostVersion, vst2::kHostGetCurrentProcessLevel,
                                  vst2::kHostGetSampleRate, vst2::kHostGetBlockSize};
    for (std::int32_t opcode : plain) {
        const vst2::VstIntPtr answer = fx.host(&fx.record, opcode, 0, 0, nullptr, 0.0f);
        logLine("host " + integer(opcode) + " null -> " + integer(static_cast<long long>(answer)));
    }
    for (const char* text : kCanDoAsked) {
        const vst2::VstIntPtr answer =
            fx.host(&fx.record, vst2::kHostCanDo, 0, 0, const_cast<char*>(text), 0.0f);
        logLine("host 37 " + std::string(text) + " -> " + integer(static_cast<long long>(answer)));
    }
}

void logTime(Instance& fx) {
    const auto* time =
        reinterpret_cast<const vst2::TimeInfo*>(fx.host(&fx.record, vst2::kHostGetTime, 0, 0, nullptr, 0.0f));
    if (time == nullptr)
        logLine("time null");
    else
        logLine("time " + real(time->samplePos) + " " + real(time->sampleRate) + " " + integer(time->flags));
}

void receiveEvents(Instance& fx, const vst2::Events* events) {
    if (events == nullptr)
        return;
    for (std::int32_t i = 0; i < events->numEvents; ++i) {
        const vst2::MidiEvent* event = events->events[i];
        if (event == nullptr || event->type != vst2::kEventTypeMidi)
            continue;
        const Pending message{event->deltaFrames, static_cast<unsigned char>(event->midiData[0]),
                              static_cast<unsigned char>(event->midiData[1]),
                              static_cast<unsigned char>(event->midiData[2])};
        const std::string frame = integer(fx.framesDone + message.delta);
        const unsigned char kind = message.status & 0xF0;
        if (kind == vst2::kMidiNoteOn && message.data2 > 0) {
            logLine("note-on " + integer(message.data1) + " " + integer(message.data2) + " " + frame);
            logTime(fx);
            fx.clickAt = fx.framesDone + message.delta + std::lround(kClickSeconds * fx.rate);
        } else if (kind == vst2::kMidiNoteOn || kind == vst2::kMidiNoteOff) {
            logLine("note-off " + integer(message.data1) + " " + frame);
        } else if (kind == vst2::kMidiControlChange) {
            logLine("cc " + integer(message.data1) + " " + integer(message.data2) + " " + frame);
        }
        fx.pending.push_back(message);
    }
}

void applyEvent(Instance& fx, const Pending& message) {
    const unsigned char kind = message.status & 0xF0;
    if (kind == vst2::kMidiNoteOn && message.data2 > 0)
        fx.gate = true;
    else if (kind == vst2::kMidiNoteOn || kind == vst2::kMidiNoteOff ||
             (kind == vst2::kMidiControlChange && message.data1 == vst2::kMidiAllNotesOff))
        fx.gate = false;
}

vst2::VstIntPtr dispatcher(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                           vst2::VstIntPtr value, void* ptr, float opt) {
    if (opcode != vst2::kEffProcessEvents)
        logLine("dispatcher " + integer(opcode) + " " + integer(index) + " " +
                integer(static_cast<long long>(value)) + " " + (ptr != nullptr ? "ptr" : "null") + " " +
                real(static_cast<double>(opt)));
    Instance* fx = find(effect);
    if (fx == nullptr)
        return 0;
    switch (opcode) {
    case vst2::kEffOpen:
        if (FS_ASK_AT_OPEN) {
            const Answers answers = askRateAndBlock(fx->host, effect);
            fx->rate = answers.rate;
            fx->block = answers.block;
        }
        return 0;
    case vst2::kEffClose:
        instances().erase(effect);
        return 0;
    case vst2::kEffMainsChanged:
        fx->resumed = value != 0;
        return 0;
    case vst2::kEffSetProgram:
        if (value >= 0 && static_cast<std::size_t>(value) < fx->programs.size())
            fx->current = static_cast<std::size_t>(value);
        return 0;
    case vst2::kEffSetProgramName:
        if (ptr != nullptr)
            fx->programs[fx->current].name = std::string(static_cast<const char*>(ptr)).substr(0, kNameLimit);
        return 0;
    case vst2::kEffGetProgramName:
        if (ptr != nullptr)
            std::strcpy(static_cast<char*>(ptr), fx->programs[fx->current].name.c_str());
        return 1;
    case vst2::kEffGetParamName:
        if (ptr != nullptr && index >= 0 && index < kNumParams)
            std::strcpy(static_cast<char*>(ptr), kParamNames[index]);
        return 0;
    case vst2::kEffSetSampleRate:
        if (opt > 0.0f && !kFixesRate)
            fx->rate = static_cast<double>(opt);
        return 0;
    case vst2::kEffGetChunk:
        return getChunk(*fx, index, ptr);
    case vst2::kEffSetChunk:
        return setChunk(*fx, index, value, ptr);
    case vst2::kEffProcessEvents:
        receiveEvents(*fx, static_cast<const vst2::Events*>(ptr));
        return 1;
    case vst2::kEffStartProcess:
        if (!kFixesRate)
            askHostOnStart(*fx);
        return 0;
    case vst2::kEffGetEffectName:
        if (ptr != nullptr)
            std::strcpy(static_cast<char*>(ptr), FS_EFFECT_NAME);
        return 1;
    case vst2::kEffGetVendorVersion:
        return 1;
    default:
        return 0;
    }
}

void setParameter(vst2::AEffect* effect, std::int32_t index, float value) {
    logLine("setParameter " + integer(index) + " " + real(static_cast<double>(value)));
    Instance* fx = find(effect);
    if (fx != nullptr)
        checkSuspended(*fx);
    if (fx != nullptr && index >= 0 && index < kNumParams)
        fx->programs[fx->current].values[index] = value;
}

float getParameter(vst2::AEffect* effect, std::int32_t index) {
    Instance* fx = find(effect);
    if (fx == nullptr || index < 0 || index >= kNumParams)
        return 0.0f;
    return fx->programs[fx->current].values[index];
}

[[noreturn]] void hang() {
    volatile unsigned long long spin = 0;
    for (;;)
        spin = spin + 1;
}

void processReplacing(vst2::AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
    Instance* fx = find(effect);
    if (fx == nullptr || frames <= 0)
        return;
    const float* values = fx->programs[fx->current].values;
    const float corner = values[2];
    if (corner >= kCrashCorner)
        std::raise(SIGSEGV);
    if (corner >= kHangCorner)
        hang();
    const bool nan = corner >= kNanCorner && corner < kClipCorner;
    const bool zero = (corner >= kZeroCorner && corner < kHangCorner) || values[1] < kSilentLevel;
    const float gain = values[1] * (corner >= kClipCorner && corner < kZeroCorner ? kClipGain : 1.0f);
    const double step = kTwoPi * kBaseFrequency * std::pow(2.0, kOctaves * values[0]) / fx->rate;

    // A block beyond the one it was told when opened gives silence (a real one would write past its buffers).
    const bool overBlock = kFixesRate && frames > fx->block;
    std::size_t next = 0;
    for (std::int32_t frame = 0; frame < frames; ++frame) {
        while (next < fx->pending.size() && fx->pending[next].delta <= frame)
            applyEvent(*fx, fx->pending[next++]);
        double partials = 0.0;
        for (int k = 2; k < FS_WORK + 2; ++k)
            partials += kPartialLevel * std::sin(fx->workPhase * k) / k;
        const bool click = fx->framesDone + frame == fx->clickAt;
        for (int channel = 0; channel < kOutputs; ++channel) {
            float sample = 0.0f;
            if (kFixesRate)
                sample = click && !overBlock ? gain : 0.0f;
            else if (FS_SYNTH)
                sample = fx->gate ? static_cast<float>(std::sin(fx->phase) + partials) * gain : 0.0f;
            else
                sample = inputs[channel][frame] * gain;
            if (FS_RAMP_CHANNELS)
                sample *= static_cast<float>(channel + 1) / kOutputs;
            if (zero)
                sample = 0.0f;
            if (nan)
                sample = std::nanf("");
            outputs[channel][frame] = sample;
        }
        // At one pace for every program, so the work does not depend on the program either.
        fx->workPhase += kTwoPi * kBaseFrequency / fx->rate;
        if (fx->workPhase >= kTwoPi)
            fx->workPhase -= kTwoPi;
        if (FS_SYNTH && fx->gate) {
            fx->phase += step;
            if (fx->phase >= kTwoPi)
                fx->phase -= kTwoPi;
        }
    }
    while (next < fx->pending.size())
        applyEvent(*fx, fx->pending[next++]);
    fx->pending.clear();
    fx->framesDone += frames;
}

vst2::AEffect* createEffect(vst2::HostCallback host) {
    auto fx = std::make_unique<Instance>();
    fx->host = host;
    if (FS_ASK_AT_ENTRY) {
        const Answers answers = askRateAndBlock(host, nullptr);
        fx->rate = answers.rate;
        fx->block = answers.block;
    }
    fx->record.magic = vst2::kVstMagic;
    fx->record.dispatcher = &dispatcher;
    fx->record.setParameter = &setParameter;
    fx->record.getParameter = &getParameter;
    fx->record.processReplacing = FS_REPLACING ? &processReplacing : nullptr;
    fx->record.numPrograms = FS_NUM_PROGRAMS;
    fx->record.numParams = kNumParams;
    fx->record.numInputs = kInputs;
    fx->record.numOutputs = kOutputs;
    fx->record.flags = (FS_SYNTH ? vst2::kFlagIsSynth : 0) | (FS_REPLACING ? vst2::kFlagCanReplacing : 0) |
                       (FS_CHUNKS ? vst2::kFlagProgramChunks : 0);
    fx->record.uniqueID = idFromText(FS_UNIQUE_ID);
    fx->programs.assign(FS_NUM_PROGRAMS > 0 ? FS_NUM_PROGRAMS : 1, Program{});
    vst2::AEffect* record = &fx->record;
    instances()[record] = std::move(fx);
    return record;
}

} // namespace

extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback host) {
    if (kFixesRate)
        logLine("entry");
    return createEffect(host);
}
