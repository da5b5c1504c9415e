// A VST 2 synth with stepped parameters for the parameter-structure sweep and the search, built into several
// libraries with different DEFINES (see CMakeLists.txt beside it). It uses the program's own layout,
// host/Vst2Abi.h. Every parameter starts at 0.5, except Level at 0.8.
//
// FT_TRANSPOSE=0, the switch coupled to a continuous parameter:
//   0 "Shape"  a switch: below 0.5 "Sine", from 0.5 "Square"
//   1 "Pitch"  continuous, "%.1f Hz": the sine at 200 x 4^value Hz, the square at 200 x 4^(1 - value) Hz,
//              so that with Shape on the wrong side no Pitch gives the sound, and the best Pitch of one
//              side is the worst of the other
//   2 "Level"  continuous, "%.3f": the amplitude
// FT_TRANSPOSE=1, a parameter of 25 levels:
//   0 "Transpose"  round(24 x value) - 12 semitones, "-12" .. "0" .. "+12"
//   1 "Fine"       continuous, "%+.1f ct": -50 to +50 cents
//   2 "Level"      continuous, "%.3f": the amplitude
//   a sine at 220 x 2^((Transpose + Fine) / 12) Hz
// The sound lasts from note-on to note-off (or all-notes-off) on both outputs, with no release, whatever the
// note. With FT_PROPERTIES=1 effGetParameterProperties answers its stepped parameter (a switch; a whole
// number from -12 to 12 in steps of 1) and 0 for the others; without it, 0 for every one. With
// FT_NUMBER_DISPLAY=1 every display is the value with three decimals, so only the properties tell the steps.

#include "host/Vst2Abi.h"

#include "FixtureCommon.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#ifndef FT_UNIQUE_ID
#define FT_UNIQUE_ID "StSw"
#endif
#ifndef FT_EFFECT_NAME
#define FT_EFFECT_NAME "OxlStepped"
#endif
#ifndef FT_TRANSPOSE
#define FT_TRANSPOSE 0
#endif
#ifndef FT_PROPERTIES
#define FT_PROPERTIES 0
#endif
#ifndef FT_NUMBER_DISPLAY
#define FT_NUMBER_DISPLAY 0
#endif

namespace {

constexpr int kNumParams = 3;
constexpr int kOutputs = 2;
constexpr int kStepped = 0;
constexpr int kContinuous = 1;
constexpr int kLevel = 2;
constexpr float kDefaults[kNumParams] = {0.5f, 0.5f, 0.8f};
const char* const kSwitchNames[kNumParams] = {"Shape", "Pitch", "Level"};
const char* const kTransposeNames[kNumParams] = {"Transpose", "Fine", "Level"};
static_assert(sizeof(FT_UNIQUE_ID) == 5, "FT_UNIQUE_ID has four characters");

constexpr float kSwitchPoint = 0.5f;
constexpr double kLowestPitch = 200.0;
constexpr double kPitchRange = 4.0; // two octaves
constexpr double kTransposeBase = 220.0;
constexpr int kSemitones = 12;
constexpr double kFineCents = 50.0;
constexpr double kCentsPerSemitone = 100.0;
constexpr double kTwoPi = 6.283185307179586;

struct Instance {
    vst2::AEffect record{};
    float values[kNumParams] = {kDefaults[0], kDefaults[1], kDefaults[2]};
    double rate = 44100.0;
    double phase = 0.0;
    bool gate = false;
};

std::map<vst2::AEffect*, std::unique_ptr<Instance>>& instances() {
    static std::map<vst2::AEffect*, std::unique_ptr<Instance>> all;
    return all;
}

Instance* find(vst2::AEffect* effect) {
    auto found = instances().find(effect);
    return found == instances().end() ? nullptr : found->second.get();
}

int transposeOf(float value) {
    return static_cast<int>(std::lround(2.0 * kSemitones * value)) - kSemitones;
}

bool squareOf(float value) {
    return value >= kSwitchPoint;
}

double frequencyOf(const float* values) {
    if (FT_TRANSPOSE) {
        const double cents = (2.0 * values[kContinuous] - 1.0) * kFineCents;
        return kTransposeBase *
               std::pow(2.0, (transposeOf(values[kStepped]) + cents / kCentsPerSemitone) / kSemitones);
    }
    const double pitch = squareOf(values[kStepped]) ? 1.0 - values[kContinuous] : values[kContinuous];
    return kLowestPitch * std::pow(kPitchRange, pitch);
}

void display(const float* values, std::int32_t index, char* out) {
    const float value = values[index];
    const std::size_t size = 64;
    if (FT_NUMBER_DISPLAY || index == kLevel)
        std::snprintf(out, size, "%.3f", static_cast<double>(value));
    else if (index == kContinuous && FT_TRANSPOSE)
        std::snprintf(out, size, "%+.1f ct", (2.0 * value - 1.0) * kFineCents);
    else if (index == kContinuous)
        std::snprintf(out, size, "%.1f Hz", frequencyOf(values));
    else if (FT_TRANSPOSE && transposeOf(value) == 0)
        std::snprintf(out, size, "0");
    else if (FT_TRANSPOSE)
        std::snprintf(out, size, "%+d", transposeOf(value));
    else
        std::snprintf(out, size, "%s", squareOf(value) ? "Square" : "Sine");
}

vst2::VstIntPtr properties(std::int32_t index, void* ptr) {
    if (!FT_PROPERTIES || index != kStepped || ptr == nullptr)
        return 0;
    auto* record = static_cast<vst2::ParameterProperties*>(ptr);
    if (FT_TRANSPOSE) {
        record->flags = vst2::kParameterUsesIntegerMinMax | vst2::kParameterUsesIntStep;
        record->minInteger = -kSemitones;
        record->maxInteger = kSemitones;
        record->stepInteger = 1;
        record->largeStepInteger = kSemitones;
    } else {
        record->flags = vst2::kParameterIsSwitch;
    }
    return 1;
}

void receiveEvents(Instance& fx, const vst2::Events* events) {
    for (std::int32_t i = 0; events != nullptr && i < events->numEvents; ++i) {
        const vst2::MidiEvent* event = events->events[i];
        if (event == nullptr || event->type != vst2::kEventTypeMidi)
            continue;
        const unsigned char kind = static_cast<unsigned char>(event->midiData[0]) & 0xF0;
        const unsigned char data1 = static_cast<unsigned char>(event->midiData[1]);
        const unsigned char data2 = static_cast<unsigned char>(event->midiData[2]);
        if (kind == vst2::kMidiNoteOn && data2 > 0)
            fx.gate = true;
        else if (kind == vst2::kMidiNoteOn || kind == vst2::kMidiNoteOff ||
                 (kind == vst2::kMidiControlChange && data1 == vst2::kMidiAllNotesOff))
            fx.gate = false;
    }
}

vst2::VstIntPtr dispatcher(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index, vst2::VstIntPtr,
                           void* ptr, float opt) {
    Instance* fx = find(effect);
    if (fx == nullptr)
        return 0;
    const bool named = ptr != nullptr && index >= 0 && index < kNumParams;
    switch (opcode) {
    case vst2::kEffClose:
        instances().erase(effect);
        return 0;
    case vst2::kEffGetParamName:
        if (named)
            std::strcpy(static_cast<char*>(ptr), (FT_TRANSPOSE ? kTransposeNames : kSwitchNames)[index]);
        return 0;
    case vst2::kEffGetParamDisplay:
        if (named)
            display(fx->values, index, static_cast<char*>(ptr));
        return 0;
    case vst2::kEffGetParameterProperties:
        return properties(index, ptr);
    case vst2::kEffSetSampleRate:
        if (opt > 0.0f)
            fx->rate = static_cast<double>(opt);
        return 0;
    case vst2::kEffProcessEvents:
        receiveEvents(*fx, static_cast<const vst2::Events*>(ptr));
        return 1;
    case vst2::kEffGetEffectName:
        if (ptr != nullptr)
            std::strcpy(static_cast<char*>(ptr), FT_EFFECT_NAME);
        return 1;
    case vst2::kEffGetVendorVersion:
        return 1;
    default:
        return 0;
    }
}

void setParameter(vst2::AEffect* effect, std::int32_t index, float value) {
    Instance* fx = find(effect);
    if (fx != nullptr && index >= 0 && index < kNumParams)
        fx->values[index] = value;
}

float getParameter(vst2::AEffect* effect, std::int32_t index) {
    Instance* fx = find(effect);
    return fx != nullptr && index >= 0 && index < kNumParams ? fx->values[index] : 0.0f;
}

// A sine, or a square of the same phase, at the program's frequency while the note sounds.
void processReplacing(vst2::AEffect* effect, float**, float** outputs, std::int32_t frames) {
    Instance* fx = find(effect);
    if (fx == nullptr || frames <= 0)
        return;
    const bool square = !FT_TRANSPOSE && squareOf(fx->values[kStepped]);
    const double step = kTwoPi * frequencyOf(fx->values) / fx->rate;
    for (std::int32_t frame = 0; frame < frames; ++frame) {
        const double wave = std::sin(fx->phase);
        const double shaped = square ? (wave >= 0.0 ? 1.0 : -1.0) : wave;
        const float sample = fx->gate ? static_cast<float>(shaped) * fx->values[kLevel] : 0.0f;
        for (int channel = 0; channel < kOutputs; ++channel)
            outputs[channel][frame] = sample;
        if (fx->gate) {
            fx->phase += step;
            if (fx->phase >= kTwoPi)
                fx->phase -= kTwoPi;
        }
    }
}

vst2::AEffect* createEffect() {
    auto fx = std::make_unique<Instance>();
    fx->record.magic = vst2::kVstMagic;
    fx->record.dispatcher = &dispatcher;
    fx->record.setParameter = &setParameter;
    fx->record.getParameter = &getParameter;
    fx->record.processReplacing = &processReplacing;
    fx->record.numParams = kNumParams;
    fx->record.numOutputs = kOutputs;
    fx->record.flags = vst2::kFlagIsSynth | vst2::kFlagCanReplacing;
    fx->record.uniqueID = fixture::idFromText(FT_UNIQUE_ID);
    vst2::AEffect* record = &fx->record;
    instances()[record] = std::move(fx);
    return record;
}

} // namespace

extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback) {
    return createEffect();
}
