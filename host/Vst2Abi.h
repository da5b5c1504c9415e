#pragma once

// Our own description of the VST 2 binary interface: the effect record as far as the program reads it,
// the request numbers it sends and answers, and the function types at the boundary. The one definition
// of this layout; the fixture plug-ins of the tests include it too.

#include <cstddef>
#include <cstdint>

namespace vst2 {

// Pointer-sized integer of the interface (4 bytes on 32-bit processors, 8 on 64-bit ones).
using VstIntPtr = std::intptr_t;

struct AEffect;

using HostCallback = VstIntPtr (*)(AEffect* effect, std::int32_t opcode, std::int32_t index, VstIntPtr value,
                                   void* ptr, float opt);
using DispatcherProc = VstIntPtr (*)(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                     VstIntPtr value, void* ptr, float opt);
using SetParameterProc = void (*)(AEffect* effect, std::int32_t index, float value);
using GetParameterProc = float (*)(AEffect* effect, std::int32_t index);
using ProcessReplacingProc = void (*)(AEffect* effect, float** inputs, float** outputs, std::int32_t frames);
using EntryPoint = AEffect* (*)(HostCallback callback);

// The plug-in's effect record as far as the host reads it; the unused slots only keep the others at their
// offsets. The window reads magic, dispatcher, setParameter, numPrograms, numParams, flags and uniqueID;
// the batch tool also getParameter, numInputs, numOutputs and processReplacing.
struct AEffect {
    std::int32_t magic;
    DispatcherProc dispatcher;
    void* unusedProc1;
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    std::int32_t flags;
    VstIntPtr unusedWord1;
    VstIntPtr unusedWord2;
    std::int32_t unusedInt1;
    std::int32_t unusedInt2;
    std::int32_t unusedInt3;
    float unusedFloat;
    void* unusedPointer1;
    void* unusedPointer2;
    std::int32_t uniqueID;
    std::int32_t unusedVersion;
    ProcessReplacingProc processReplacing;
};

constexpr bool kPointers8 = sizeof(void*) == 8;
constexpr std::size_t byArch(std::size_t offset32, std::size_t offset64) {
    return kPointers8 ? offset64 : offset32;
}
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "only 4- and 8-byte pointers are laid out");
static_assert(sizeof(VstIntPtr) == sizeof(void*), "the interface's integers are pointer-sized");
static_assert(offsetof(AEffect, magic) == 0, "magic");
static_assert(offsetof(AEffect, dispatcher) == byArch(4, 8), "dispatcher");
static_assert(offsetof(AEffect, setParameter) == byArch(12, 24), "setParameter");
static_assert(offsetof(AEffect, getParameter) == byArch(16, 32), "getParameter");
static_assert(offsetof(AEffect, numPrograms) == byArch(20, 40), "numPrograms");
static_assert(offsetof(AEffect, numParams) == byArch(24, 44), "numParams");
static_assert(offsetof(AEffect, numInputs) == byArch(28, 48), "numInputs");
static_assert(offsetof(AEffect, numOutputs) == byArch(32, 52), "numOutputs");
static_assert(offsetof(AEffect, flags) == byArch(36, 56), "flags");
static_assert(offsetof(AEffect, uniqueID) == byArch(72, 112), "uniqueID");
static_assert(offsetof(AEffect, processReplacing) == byArch(80, 120), "processReplacing");

// "VstP" read as a big-endian number.
constexpr std::int32_t kVstMagic = 0x56737450;
// flags bit 4: the plug-in has processReplacing.
constexpr std::int32_t kFlagCanReplacing = 16;
// flags bit 5: the plug-in keeps its programs as opaque chunks.
constexpr std::int32_t kFlagProgramChunks = 32;
// flags bit 8: the plug-in is an instrument.
constexpr std::int32_t kFlagIsSynth = 256;

// Requests to the plug-in's dispatcher.
constexpr std::int32_t kEffOpen = 0;
constexpr std::int32_t kEffClose = 1;
constexpr std::int32_t kEffSetProgram = 2;
constexpr std::int32_t kEffSetProgramName = 4;
constexpr std::int32_t kEffGetParamLabel = 6;
constexpr std::int32_t kEffGetParamDisplay = 7;
constexpr std::int32_t kEffGetParamName = 8;
constexpr std::int32_t kEffGetProgramName = 5;
constexpr std::int32_t kEffSetSampleRate = 10;
constexpr std::int32_t kEffSetBlockSize = 11;
constexpr std::int32_t kEffMainsChanged = 12;
constexpr std::int32_t kEffGetChunk = 23;
constexpr std::int32_t kEffSetChunk = 24;
constexpr std::int32_t kEffProcessEvents = 25;
constexpr std::int32_t kEffStartProcess = 71;
constexpr std::int32_t kEffStopProcess = 72;
constexpr std::int32_t kEffGetEffectName = 45;
constexpr std::int32_t kEffGetVendorVersion = 49;
constexpr std::int32_t kEffGetParameterProperties = 56;

// effGetChunk's and effSetChunk's index: the whole bank or the current program.
constexpr std::int32_t kChunkBank = 0;
constexpr std::int32_t kChunkProgram = 1;

// What effGetParameterProperties fills for one parameter; 152 bytes, no pointers, so one layout for every
// processor. The plug-in sets in flags which of the other fields it gives.
constexpr int kParameterLabelSize = 64;
constexpr int kParameterShortLabelSize = 8;
constexpr int kParameterCategoryLabelSize = 24;
constexpr int kParameterFutureSize = 16;
struct ParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kParameterLabelSize];
    std::int32_t flags;
    std::int32_t minInteger;
    std::int32_t maxInteger;
    std::int32_t stepInteger;
    std::int32_t largeStepInteger;
    char shortLabel[kParameterShortLabelSize];
    std::int16_t displayIndex;
    std::int16_t category;
    std::int16_t numParametersInCategory;
    std::int16_t reserved;
    char categoryLabel[kParameterCategoryLabelSize];
    char future[kParameterFutureSize];
};
static_assert(sizeof(ParameterProperties) == 152, "parameter properties");
static_assert(offsetof(ParameterProperties, smallStepFloat) == 4, "smallStepFloat");
static_assert(offsetof(ParameterProperties, largeStepFloat) == 8, "largeStepFloat");
static_assert(offsetof(ParameterProperties, label) == 12, "label");
static_assert(offsetof(ParameterProperties, flags) == 76, "flags");
static_assert(offsetof(ParameterProperties, minInteger) == 80, "minInteger");
static_assert(offsetof(ParameterProperties, maxInteger) == 84, "maxInteger");
static_assert(offsetof(ParameterProperties, stepInteger) == 88, "stepInteger");
static_assert(offsetof(ParameterProperties, largeStepInteger) == 92, "largeStepInteger");
static_assert(offsetof(ParameterProperties, shortLabel) == 96, "shortLabel");
static_assert(offsetof(ParameterProperties, displayIndex) == 104, "displayIndex");
static_assert(offsetof(ParameterProperties, category) == 106, "category");
static_assert(offsetof(ParameterProperties, numParametersInCategory) == 108, "numParametersInCategory");
static_assert(offsetof(ParameterProperties, reserved) == 110, "reserved");
static_assert(offsetof(ParameterProperties, categoryLabel) == 112, "categoryLabel");
static_assert(offsetof(ParameterProperties, future) == 136, "future");
// ParameterProperties flags: the parameter is a switch; minInteger and maxInteger, stepInteger and
// largeStepInteger, or the float steps are given.
constexpr std::int32_t kParameterIsSwitch = 1;
constexpr std::int32_t kParameterUsesIntegerMinMax = 2;
constexpr std::int32_t kParameterUsesFloatStep = 4;
constexpr std::int32_t kParameterUsesIntStep = 8;

// Requests from the plug-in to the host callback.
constexpr std::int32_t kHostAutomate = 0;
constexpr std::int32_t kHostVersion = 1;
constexpr std::int32_t kHostGetTime = 7;
constexpr std::int32_t kHostGetSampleRate = 16;
constexpr std::int32_t kHostGetBlockSize = 17;
constexpr std::int32_t kHostGetCurrentProcessLevel = 23;
constexpr std::int32_t kHostCanDo = 37;
constexpr std::int32_t kHostGetLanguage = 38;

// Answers of the host callback.
constexpr VstIntPtr kHostInterfaceVersion = 2;
constexpr VstIntPtr kHostLanguageEnglish = 1;
// While a record is being rendered offline.
constexpr VstIntPtr kHostRenderingVersion = 2400;
constexpr VstIntPtr kHostProcessLevelOffline = 4;

// What the host sets on a plug-in that asks for them.
constexpr float kHostSampleRate = 44100.0f;
constexpr VstIntPtr kHostBlockSize = 512;

// One MIDI message as an event of effProcessEvents; 32 bytes.
struct MidiEvent {
    std::int32_t type;        // kEventTypeMidi
    std::int32_t byteSize;    // sizeof(MidiEvent)
    std::int32_t deltaFrames; // frame of the coming block at which it takes effect
    std::int32_t flags;
    std::int32_t noteLength;
    std::int32_t noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};
static_assert(sizeof(MidiEvent) == 32, "MIDI event");
static_assert(offsetof(MidiEvent, deltaFrames) == 8, "deltaFrames");
static_assert(offsetof(MidiEvent, midiData) == 24, "midiData");
constexpr std::int32_t kEventTypeMidi = 1;

// The events record of effProcessEvents: a count, a reserved word, then pointers to the events. The host
// keeps room for a few events; a plug-in reads only the first `numEvents`.
constexpr int kMaxEventsPerBlock = 8;
struct Events {
    std::int32_t numEvents;
    VstIntPtr reserved;
    MidiEvent* events[kMaxEventsPerBlock];
};
static_assert(offsetof(Events, reserved) == byArch(4, 8), "reserved");
static_assert(offsetof(Events, events) == byArch(8, 16), "events");

// MIDI status bytes and controllers the renderer sends.
constexpr unsigned char kMidiNoteOn = 0x90;
constexpr unsigned char kMidiNoteOff = 0x80;
constexpr unsigned char kMidiControlChange = 0xB0;
constexpr unsigned char kMidiAllNotesOff = 123;

// The time record of audioMasterGetTime, as far as the host fills it.
struct TimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    std::int32_t timeSigNumerator;
    std::int32_t timeSigDenominator;
    std::int32_t smpteOffset;
    std::int32_t smpteFrameRate;
    std::int32_t samplesToNextClock;
    std::int32_t flags;
};
static_assert(sizeof(TimeInfo) == 88, "time record");
static_assert(offsetof(TimeInfo, tempo) == 32, "tempo");
static_assert(offsetof(TimeInfo, timeSigNumerator) == 64, "timeSigNumerator");
static_assert(offsetof(TimeInfo, flags) == 84, "time flags");
// TimeInfo flags: the transport runs; ppqPos, tempo, barStartPos and the time signature are valid.
constexpr std::int32_t kTimeTransportPlaying = 1 << 1;
constexpr std::int32_t kTimePpqPosValid = 1 << 9;
constexpr std::int32_t kTimeTempoValid = 1 << 10;
constexpr std::int32_t kTimeBarsValid = 1 << 11;
constexpr std::int32_t kTimeSigValid = 1 << 13;

} // namespace vst2
