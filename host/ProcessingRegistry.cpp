/*
 * Answers a plug-in's calls to the host with offline rendering values, kept for each effect record
 * in one map. A record enters with its rate and block size, setPosition moves its sample position,
 * and answer() looks it up at each callback. One spare loading state serves records that are not
 * in the map yet. A single mutex guards both, and each public function holds it from start to end.
 */
#include "host/ProcessingRegistry.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Texts an offline host says yes to, besides the window's.
const char* const kRenderingCanDoTexts[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "offline",
                                            "supplyIdle"};
constexpr double kTempo = 120.0;
constexpr double kSecondsPerMinute = 60.0;
constexpr std::int32_t kBeatsPerBar = 4;
constexpr std::int32_t kBeatUnit = 4;

struct State {
    double rate = 0.0;
    int block = 0;
    std::int64_t position = 0;
    // Handed to the plug-in by audioMasterGetTime; it stays valid until the record leaves.
    vst2::TimeInfo time{};
};

// Plug-ins may call the host from threads of their own.
std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}

std::map<vst2::AEffect*, State>& states() {
    // Map nodes stay where they are while other records come and go, so the address of a State's
    // time can be handed out.
    static std::map<vst2::AEffect*, State> all;
    return all;
}

// The answers for records not yet known while a library loads to render; none otherwise.
std::unique_ptr<State>& loading() {
    static std::unique_ptr<State> state;
    return state;
}

State makeState(double rate, int block) {
    State state;
    state.rate = rate;
    state.block = block;
    return state;
}

void fillTime(State& state) {
    vst2::TimeInfo& time = state.time;
    // Clearing first leaves the fields not set below at zero; the flags tell the plug-in which
    // ones count.
    time = vst2::TimeInfo{};
    time.samplePos = static_cast<double>(state.position);
    time.sampleRate = state.rate;
    time.tempo = kTempo;
    // The rate must not be 0, as it divides here. At rate 44100 and position 132300, 3 seconds at
    // tempo 120 give ppqPos 6; the bar start below is then 4, the first beat of the second bar.
    time.ppqPos = time.samplePos / state.rate * kTempo / kSecondsPerMinute;
    time.barStartPos =
        static_cast<double>(static_cast<std::int64_t>(time.ppqPos / kBeatsPerBar) * kBeatsPerBar);
    time.timeSigNumerator = kBeatsPerBar;
    time.timeSigDenominator = kBeatUnit;
    time.flags = vst2::kTimeTransportPlaying | vst2::kTimePpqPosValid | vst2::kTimeTempoValid |
                 vst2::kTimeBarsValid | vst2::kTimeSigValid;
}

bool canDo(const void* ptr) {
    if (ptr == nullptr)
        return false;
    for (const char* text : kRenderingCanDoTexts) {
        if (std::strcmp(static_cast<const char*>(ptr), text) == 0)
            return true;
    }
    return false;
}

} // namespace

namespace ProcessingRegistry {

// Entering a record again replaces its state, which puts the position back to 0.
void enter(vst2::AEffect* effect, double rate, int block) {
    std::lock_guard<std::mutex> guard(lock());
    states()[effect] = makeState(rate, block);
}

void enterLoading(double rate, int block) {
    std::lock_guard<std::mutex> guard(lock());
    loading() = std::make_unique<State>(makeState(rate, block));
}

void endLoading(vst2::AEffect* effect) {
    std::lock_guard<std::mutex> guard(lock());
    if (effect != nullptr && loading() != nullptr)
        states()[effect] = makeState(loading()->rate, loading()->block);
    loading().reset();
}

void leave(vst2::AEffect* effect) {
    std::lock_guard<std::mutex> guard(lock());
    states().erase(effect);
}

void setPosition(vst2::AEffect* effect, std::int64_t samplePos) {
    std::lock_guard<std::mutex> guard(lock());
    // An unknown record is ignored; indexing the map instead would add one with rate 0.
    auto found = states().find(effect);
    if (found != states().end())
        found->second.position = samplePos;
}

bool answer(vst2::AEffect* effect, std::int32_t opcode, void* ptr, vst2::VstIntPtr* result) {
    std::lock_guard<std::mutex> guard(lock());
    auto found = effect != nullptr ? states().find(effect) : states().end();
    if (found == states().end() && loading() == nullptr)
        return false;
    // A record's own state goes before the loading one. It has to be a reference, since the time
    // request returns an address inside it.
    State& state = found != states().end() ? found->second : *loading();
    switch (opcode) {
    case vst2::kHostVersion:
        *result = vst2::kHostRenderingVersion;
        return true;
    case vst2::kHostGetTime:
        fillTime(state);
        *result = reinterpret_cast<vst2::VstIntPtr>(&state.time);
        return true;
    case vst2::kHostGetSampleRate:
        *result = static_cast<vst2::VstIntPtr>(state.rate);
        return true;
    case vst2::kHostGetBlockSize:
        *result = state.block;
        return true;
    case vst2::kHostGetCurrentProcessLevel:
        *result = vst2::kHostProcessLevelOffline;
        return true;
    case vst2::kHostCanDo:
        *result = canDo(ptr) ? 1 : 0;
        return true;
    default:
        // Other requests get no answer here, even for a record that has entered.
        return false;
    }
}

} // namespace ProcessingRegistry
