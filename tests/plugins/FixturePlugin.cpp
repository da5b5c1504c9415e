// One configurable VST 2 plug-in for the tests, built into several libraries with different DEFINES
// (see CMakeLists.txt beside it). It uses the program's own layout, host/Vst2Abi.h, so the fixtures and the
// host share one definition of the effect record.
//
// When the environment variable OXL_FIXTURE_LOG names a file, every request received is appended to it,
// one line each (setParameter lines to the file it named when the instance was made):
//   entry main | entry VSTPluginMain                 the entry point was called
//   dispatcher OPCODE INDEX VALUE PTR OPT            PTR is null or ptr; for opcode 4 the name in quotes
//   setParameter INDEX VALUE
//   getParameter INDEX -> VALUE
//   host EFFECT OPCODE INDEX VALUE PTR OPT -> ANSWER a request this plug-in made to the host; EFFECT is
//                                                    null or self, PTR null or the text asked about
// Floats are written with %.9g, so 44100 reads "44100" and 0.5 reads "0.5".
//
// Chunks (FX_CHUNKS=1), all integers and floats 32-bit big-endian. Empty (size 0) until effOpen.
//   program record: index, name length, name bytes (no terminator), one float per parameter
//   program chunk (effGetChunk index 1): "OxPC", the current program's record
//   bank chunk (effGetChunk index 0):    "OxBC", program count, current program, every program's record
// A plug-in without programs keeps one program, index 0, and reports 0 programs. Parameters start at 0
// (FX_INITIAL_VALUES: parameter i at (i + 1) / 8), program names empty; effSetProgramName names the current
// program, as plug-ins do. effSetChunk (index 1 a program chunk, 0 a bank chunk) restores what the chunk
// encodes: a program chunk into the current program, a bank chunk every program it holds and the current
// program; a chunk that does not decode whole changes nothing and is answered 0, one that does 1.
//
// Parameter names are "p0", "p1", ... or FX_PARAM_NAMES (comma-separated); labels "L" and the index
// (opcode 6), displays the value with three decimals (opcode 7). The record reports FX_NUM_INPUTS and
// FX_NUM_OUTPUTS, and the synth flag with FX_SYNTH=1.
//
// Misbehaviours, for the hostile-input tests: counts in the record other than those it keeps
// (FX_REPORTED_PARAMS, FX_REPORTED_PROGRAMS), names that fill FX_NAME_FILL bytes with no terminator, chunks
// given as a null pointer (FX_CHUNK_NULL) or with a fixed size such as a negative one (FX_CHUNK_SIZE), a
// record without dispatcher or setParameter (FX_NULL_DISPATCHER, FX_NULL_SET_PARAMETER), and a host storm
// (FX_HOST_STORM): from inside every request (not nested ones), every host opcode from 0 to 100 with a
// null ptr, each logged as a "host" line.
//
// FX_FACTORY=1 keeps its programs as some real synths do: program p starts named "factory p" with parameter
// i at (p + i + 1) / 32; effSetProgram loads the factory program afresh (edits to the program left are
// forgotten); effSetProgramName is ignored; the bank chunk is the current program's chunk ("OxPC"), and a
// bank chunk given back loads into the current program only; a program record without a name loads with
// parameter 0 at 0 (as a text format that takes the next word for the missing name).

#include "FixtureCommon.h"
#include "host/Vst2Abi.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef FX_UNIQUE_ID
#define FX_UNIQUE_ID "OxFx"
#endif
#ifndef FX_EFFECT_NAME
#define FX_EFFECT_NAME "OxlFixture"
#endif
#ifndef FX_NUM_PARAMS
#define FX_NUM_PARAMS 3
#endif
#ifndef FX_NUM_PROGRAMS
#define FX_NUM_PROGRAMS 0
#endif
#ifndef FX_CHUNKS
#define FX_CHUNKS 0
#endif
#ifndef FX_VENDOR_VERSION
#define FX_VENDOR_VERSION 1
#endif
// Exports: "main" and/or "VSTPluginMain".
#ifndef FX_EXPORT_MAIN
#define FX_EXPORT_MAIN 1
#endif
#ifndef FX_EXPORT_PLUGIN_MAIN
#define FX_EXPORT_PLUGIN_MAIN 0
#endif
// The entry point returns no record.
#ifndef FX_ENTRY_NULL
#define FX_ENTRY_NULL 0
#endif
#ifndef FX_MAGIC
#define FX_MAGIC vst2::kVstMagic
#endif
// Names of this many bytes ("\xC3\xA9" then letters) instead of FX_EFFECT_NAME and "p0", "p1", ...
#ifndef FX_NAME_LENGTH
#define FX_NAME_LENGTH 0
#endif
// Names are never written.
#ifndef FX_SILENT_NAMES
#define FX_SILENT_NAMES 0
#endif
// Calls the host with a null record from inside the entry point, before the record exists.
#ifndef FX_PROBE_IN_ENTRY
#define FX_PROBE_IN_ENTRY 0
#endif
// On receiving this opcode, asks the host for sample rate and block size, and/or asks it canDo texts.
#ifndef FX_PROBE_OPCODE
#define FX_PROBE_OPCODE (-1)
#endif
#ifndef FX_PROBE_RATE
#define FX_PROBE_RATE 0
#endif
#ifndef FX_PROBE_CANDO
#define FX_PROBE_CANDO 0
#endif

// What the record reports, when it differs from what the plug-in keeps.
#ifndef FX_REPORTED_PARAMS
#define FX_REPORTED_PARAMS FX_NUM_PARAMS
#endif
#ifndef FX_REPORTED_PROGRAMS
#define FX_REPORTED_PROGRAMS FX_NUM_PROGRAMS
#endif
// Names fill this many bytes of the host's buffer, none of them zero.
#ifndef FX_NAME_FILL
#define FX_NAME_FILL 0
#endif
// effGetChunk answers a size but stores a null pointer.
#ifndef FX_CHUNK_NULL
#define FX_CHUNK_NULL 0
#endif
// effGetChunk answers this size (when set) whatever the chunk holds.
#ifndef FX_CHUNK_SIZE
#define FX_CHUNK_SIZE 0
#define FX_CHUNK_SIZE_SET 0
#else
#define FX_CHUNK_SIZE_SET 1
#endif
#ifndef FX_NULL_DISPATCHER
#define FX_NULL_DISPATCHER 0
#endif
#ifndef FX_NULL_SET_PARAMETER
#define FX_NULL_SET_PARAMETER 0
#endif
#ifndef FX_HOST_STORM
#define FX_HOST_STORM 0
#endif
#ifndef FX_INITIAL_VALUES
#define FX_INITIAL_VALUES 0
#endif
#ifndef FX_PARAM_NAMES
#define FX_PARAM_NAMES ""
#endif
#ifndef FX_FACTORY
#define FX_FACTORY 0
#endif
#ifndef FX_NUM_INPUTS
#define FX_NUM_INPUTS 2
#endif
#ifndef FX_NUM_OUTPUTS
#define FX_NUM_OUTPUTS 2
#endif
#ifndef FX_SYNTH
#define FX_SYNTH 0
#endif

namespace {

using fixture::idFromText;
using fixture::integer;
using fixture::logLine;
using fixture::logLineTo;
using fixture::logPathNow;
using fixture::real;

constexpr std::size_t kIdLength = 4;
constexpr std::int32_t kStormLastOpcode = 100;
constexpr char kFillByte = 'F';
constexpr std::size_t kNameFill = FX_NAME_FILL;
constexpr std::size_t kRecordsNameLimit = 63;
static_assert(sizeof(FX_UNIQUE_ID) == kIdLength + 1, "FX_UNIQUE_ID has four characters");

const char* const kCanDoProbes[] = {"sendVstEvents",  "sendVstMidiEvent", "supplyIdle", "sendVstEvent",
                                    "sendVstEventss", "SendVstEvents",    "supplyidle", "receiveVstEvents"};

struct Program {
    std::string name;
    std::vector<float> values;
};

struct Instance {
    vst2::AEffect record{};
    vst2::HostCallback host = nullptr;
    // OXL_FIXTURE_LOG as it was when the instance was made: setParameter, sent millions of times for a
    // bank, then costs no environment lookup.
    std::string logPath;
    bool opened = false;
    std::size_t current = 0;
    std::vector<Program> programs;
    std::vector<unsigned char> programChunk;
    std::vector<unsigned char> bankChunk;
};

// The program a factory fixture holds before anything is pushed into it.
Program factoryProgram(std::size_t index) {
    Program program{"factory " + integer(static_cast<long long>(index)), std::vector<float>(FX_NUM_PARAMS)};
    for (std::size_t i = 0; i < program.values.size(); ++i)
        program.values[i] = static_cast<float>(index + i + 1) / 32.0f;
    return program;
}

std::map<vst2::AEffect*, std::unique_ptr<Instance>>& instances() {
    static std::map<vst2::AEffect*, std::unique_ptr<Instance>> all;
    return all;
}

std::string patternName(std::size_t length) {
    std::string name = "\xC3\xA9";
    while (name.size() < length)
        name.push_back(static_cast<char>('a' + name.size() % 26));
    name.resize(length);
    return name;
}

void writeName(void* ptr, const std::string& name) {
    if (ptr == nullptr || FX_SILENT_NAMES)
        return;
    if (kNameFill > 0)
        std::fill_n(static_cast<char*>(ptr), kNameFill, kFillByte);
    else
        std::memcpy(ptr, name.c_str(), name.size() + 1);
}

constexpr std::size_t kWordSize = 4;
constexpr char kProgramChunkMagic[] = "OxPC";
constexpr char kBankChunkMagic[] = "OxBC";

// Chunks are written in place into a buffer sized once, each value copied once.
unsigned char* putInt(unsigned char* out, std::uint32_t value) {
    out[0] = static_cast<unsigned char>((value >> 24) & 0xFF);
    out[1] = static_cast<unsigned char>((value >> 16) & 0xFF);
    out[2] = static_cast<unsigned char>((value >> 8) & 0xFF);
    out[3] = static_cast<unsigned char>(value & 0xFF);
    return out + kWordSize;
}

unsigned char* putMagic(unsigned char* out, const char* magic) {
    std::memcpy(out, magic, kWordSize);
    return out + kWordSize;
}

std::size_t programRecordSize(const Program& program) {
    return 2 * kWordSize + program.name.size() + program.values.size() * kWordSize;
}

unsigned char* putProgram(unsigned char* out, const Instance& fx, std::size_t index) {
    const Program& program = fx.programs[index];
    out = putInt(out, static_cast<std::uint32_t>(index));
    out = putInt(out, static_cast<std::uint32_t>(program.name.size()));
    std::memcpy(out, program.name.data(), program.name.size());
    out += program.name.size();
    for (float value : program.values) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        out = putInt(out, bits);
    }
    return out;
}

// Reads what putProgram and the chunk builders wrote; false once the bytes run out.
class ChunkReader {
public:
    ChunkReader(const void* data, std::size_t size)
        : bytes(static_cast<const unsigned char*>(data)), size(size) {}
    bool magic(const char* expected) {
        if (size - at < kIdLength || std::memcmp(bytes + at, expected, kIdLength) != 0)
            return false;
        at += kIdLength;
        return true;
    }
    bool integer(std::uint32_t* value) {
        if (size - at < 4)
            return false;
        *value = 0;
        for (int i = 0; i < 4; ++i)
            *value = (*value << 8) | bytes[at++];
        return true;
    }
    bool real(float* value) {
        std::uint32_t bits = 0;
        if (!integer(&bits))
            return false;
        std::memcpy(value, &bits, sizeof bits);
        return true;
    }
    bool program(Program* program) {
        std::uint32_t index = 0;
        std::uint32_t length = 0;
        if (!integer(&index) || !integer(&length) || length > size - at)
            return false;
        program->name.assign(reinterpret_cast<const char*>(bytes + at), length);
        at += length;
        program->values.assign(FX_NUM_PARAMS, 0.0f);
        for (float& value : program->values) {
            if (!real(&value))
                return false;
        }
        return true;
    }
    bool atEnd() const { return at == size; }

private:
    const unsigned char* bytes;
    std::size_t size;
    std::size_t at = 0;
};

// Decodes a chunk of this plug-in whole before anything changes.
vst2::VstIntPtr setChunk(Instance& fx, std::int32_t index, vst2::VstIntPtr size, void* ptr) {
    if (!FX_CHUNKS || ptr == nullptr || size < 0)
        return 0;
    ChunkReader reader(ptr, static_cast<std::size_t>(size));
    if (index == vst2::kChunkProgram || FX_FACTORY) {
        Program program;
        if (!reader.magic("OxPC") || !reader.program(&program) || !reader.atEnd())
            return 0;
        if (FX_FACTORY && program.name.empty())
            program.values[0] = 0.0f;
        fx.programs[fx.current] = program;
        return 1;
    }
    std::uint32_t count = 0;
    std::uint32_t current = 0;
    if (!reader.magic("OxBC") || !reader.integer(&count) || !reader.integer(&current) ||
        count != fx.programs.size() || current >= count)
        return 0;
    std::vector<Program> programs(count);
    for (Program& program : programs) {
        if (!reader.program(&program))
            return 0;
    }
    if (!reader.atEnd())
        return 0;
    fx.programs = programs;
    fx.current = current;
    return 1;
}

std::string paramName(std::int32_t index) {
    if (FX_NAME_LENGTH > 0)
        return patternName(FX_NAME_LENGTH);
    const std::string names = FX_PARAM_NAMES;
    if (names.empty())
        return "p" + integer(index);
    std::size_t start = 0;
    for (std::int32_t i = 0; i < index && start != std::string::npos; ++i) {
        start = names.find(',', start);
        if (start != std::string::npos)
            ++start;
    }
    if (start == std::string::npos)
        return "p" + integer(index);
    return names.substr(start, names.find(',', start) - start);
}

vst2::VstIntPtr askHost(Instance* fx, vst2::HostCallback host, std::int32_t opcode, std::int32_t index,
                        vst2::VstIntPtr value, const char* text, float opt) {
    vst2::AEffect* self = fx != nullptr ? &fx->record : nullptr;
    const vst2::VstIntPtr answer = host(self, opcode, index, value, const_cast<char*>(text), opt);
    logLine("host " + std::string(self != nullptr ? "self" : "null") + " " + integer(opcode) + " " +
            integer(index) + " " + integer(static_cast<long long>(value)) + " " +
            std::string(text != nullptr ? text : "null") + " " + real(opt) + " -> " +
            integer(static_cast<long long>(answer)));
    return answer;
}

void probeHost(Instance* fx, vst2::HostCallback host) {
    if (FX_PROBE_RATE || fx == nullptr) {
        askHost(fx, host, vst2::kHostGetSampleRate, 0, 0, nullptr, 0.0f);
        askHost(fx, host, vst2::kHostGetBlockSize, 0, 0, nullptr, 0.0f);
    }
    if (FX_PROBE_CANDO) {
        for (const char* text : kCanDoProbes)
            askHost(fx, host, vst2::kHostCanDo, 0, 0, text, 0.0f);
    }
}

// Every host opcode from 0 to 100 with a null ptr; requests the host sends back meanwhile do not storm again.
void stormHost(Instance* fx) {
    static int depth = 0;
    if (!FX_HOST_STORM || fx == nullptr || depth > 0)
        return;
    ++depth;
    for (std::int32_t opcode = 0; opcode <= kStormLastOpcode; ++opcode)
        askHost(fx, fx->host, opcode, 0, 0, nullptr, 0.0f);
    --depth;
}

vst2::VstIntPtr chunk(Instance& fx, std::int32_t index, void* ptr) {
    if (!FX_CHUNKS || !fx.opened || ptr == nullptr)
        return 0;
    std::vector<unsigned char>& out = index == vst2::kChunkBank ? fx.bankChunk : fx.programChunk;
    if (index == vst2::kChunkBank && !FX_FACTORY) {
        std::size_t size = 3 * kWordSize;
        for (const Program& program : fx.programs)
            size += programRecordSize(program);
        out.resize(size);
        unsigned char* at = putMagic(out.data(), kBankChunkMagic);
        at = putInt(at, static_cast<std::uint32_t>(fx.programs.size()));
        at = putInt(at, static_cast<std::uint32_t>(fx.current));
        for (std::size_t p = 0; p < fx.programs.size(); ++p)
            at = putProgram(at, fx, p);
    } else {
        out.resize(kWordSize + programRecordSize(fx.programs[fx.current]));
        putProgram(putMagic(out.data(), kProgramChunkMagic), fx, fx.current);
    }
    *static_cast<void**>(ptr) = FX_CHUNK_NULL ? nullptr : out.data();
    return FX_CHUNK_SIZE_SET ? static_cast<vst2::VstIntPtr>(FX_CHUNK_SIZE)
                             : static_cast<vst2::VstIntPtr>(out.size());
}

vst2::VstIntPtr dispatcher(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                           vst2::VstIntPtr value, void* ptr, float opt) {
    std::string shownPtr = ptr != nullptr ? "ptr" : "null";
    if (opcode == vst2::kEffSetProgramName && ptr != nullptr)
        shownPtr = "\"" + std::string(static_cast<const char*>(ptr)) + "\"";
    logLine("dispatcher " + integer(opcode) + " " + integer(index) + " " +
            integer(static_cast<long long>(value)) + " " + shownPtr + " " + real(opt));

    auto found = instances().find(effect);
    if (found == instances().end())
        return 0;
    Instance& fx = *found->second;
    if (opcode == FX_PROBE_OPCODE)
        probeHost(&fx, fx.host);
    stormHost(&fx);

    switch (opcode) {
    case vst2::kEffOpen:
        fx.opened = true;
        return 0;
    case vst2::kEffClose:
        instances().erase(found);
        return 0;
    case vst2::kEffSetProgram:
        if (value >= 0 && value < FX_NUM_PROGRAMS) {
            fx.current = static_cast<std::size_t>(value);
            if (FX_FACTORY)
                fx.programs[fx.current] = factoryProgram(fx.current);
        }
        return 0;
    case vst2::kEffSetProgramName:
        if (ptr != nullptr && !FX_FACTORY)
            fx.programs[fx.current].name =
                std::string(static_cast<const char*>(ptr)).substr(0, kRecordsNameLimit);
        return 0;
    case vst2::kEffGetParamName:
        writeName(ptr, paramName(index));
        return 0;
    case vst2::kEffGetParamLabel:
        writeName(ptr, "L" + integer(index));
        return 0;
    case vst2::kEffGetParamDisplay:
        if (index >= 0 && index < FX_NUM_PARAMS) {
            char text[32];
            std::snprintf(
                text, sizeof text, "%.3f",
                static_cast<double>(fx.programs[fx.current].values[static_cast<std::size_t>(index)]));
            writeName(ptr, text);
        }
        return 0;
    case vst2::kEffGetChunk:
        return chunk(fx, index, ptr);
    case vst2::kEffSetChunk:
        return setChunk(fx, index, value, ptr);
    case vst2::kEffGetEffectName:
        writeName(ptr, FX_NAME_LENGTH > 0 ? patternName(FX_NAME_LENGTH) : std::string(FX_EFFECT_NAME));
        return 1;
    case vst2::kEffGetVendorVersion:
        return FX_VENDOR_VERSION;
    default:
        return 0;
    }
}

void setParameter(vst2::AEffect* effect, std::int32_t index, float value) {
    auto found = instances().find(effect);
    if (found == instances().end()) {
        logLine("setParameter " + integer(index) + " " + real(value));
        return;
    }
    Instance& fx = *found->second;
    // The line is formed only when it is written: an unlogged request allocates nothing.
    if (!fx.logPath.empty())
        logLineTo(fx.logPath, "setParameter " + integer(index) + " " + real(value));
    if (index < 0 || index >= FX_NUM_PARAMS)
        return;
    stormHost(&fx);
    fx.programs[fx.current].values[static_cast<std::size_t>(index)] = value;
}

float getParameter(vst2::AEffect* effect, std::int32_t index) {
    float value = 0.0f;
    auto found = instances().find(effect);
    if (found != instances().end() && index >= 0 && index < FX_NUM_PARAMS) {
        const Instance& fx = *found->second;
        value = fx.programs[fx.current].values[static_cast<std::size_t>(index)];
    }
    logLine("getParameter " + integer(index) + " -> " + real(value));
    return value;
}

[[maybe_unused]] vst2::AEffect* createEffect(vst2::HostCallback host, const char* entryName) {
    logLine(std::string("entry ") + entryName);
    if (FX_PROBE_IN_ENTRY) {
        askHost(nullptr, host, vst2::kHostVersion, 0, 0, nullptr, 0.0f);
        probeHost(nullptr, host);
        askHost(nullptr, host, vst2::kHostCanDo, 0, 0, "supplyIdle", 0.0f);
        askHost(nullptr, host, vst2::kHostGetLanguage, 0, 0, nullptr, 0.0f);
    }
    if (FX_ENTRY_NULL)
        return nullptr;

    auto fx = std::make_unique<Instance>();
    fx->host = host;
    fx->logPath = logPathNow();
    fx->record.magic = FX_MAGIC;
    fx->record.dispatcher = FX_NULL_DISPATCHER ? nullptr : &dispatcher;
    fx->record.setParameter = FX_NULL_SET_PARAMETER ? nullptr : &setParameter;
    fx->record.getParameter = &getParameter;
    fx->record.numInputs = FX_NUM_INPUTS;
    fx->record.numOutputs = FX_NUM_OUTPUTS;
    fx->record.numPrograms = FX_REPORTED_PROGRAMS;
    fx->record.numParams = FX_REPORTED_PARAMS;
    fx->record.flags = (FX_CHUNKS ? vst2::kFlagProgramChunks : 0) | (FX_SYNTH ? vst2::kFlagIsSynth : 0);
    fx->record.uniqueID = idFromText(FX_UNIQUE_ID);
    const std::size_t programCount = FX_NUM_PROGRAMS > 0 ? FX_NUM_PROGRAMS : 1;
    std::vector<float> initial(FX_NUM_PARAMS, 0.0f);
    for (std::size_t i = 0; FX_INITIAL_VALUES && i < initial.size(); ++i)
        initial[i] = static_cast<float>(i + 1) / 8.0f;
    fx->programs.assign(programCount, Program{std::string(), initial});
    for (std::size_t p = 0; FX_FACTORY && p < programCount; ++p)
        fx->programs[p] = factoryProgram(p);
    // Like the synth it stands for, it starts on a program of its own that has no name yet.
    if (FX_FACTORY)
        fx->programs[0].name.clear();
    vst2::AEffect* record = &fx->record;
    instances()[record] = std::move(fx);
    return record;
}

} // namespace

#if FX_EXPORT_MAIN
// "main" cannot be declared as an ordinary C++ function of this type, so the export is named by label.
extern "C" __attribute__((visibility("default"))) vst2::AEffect*
oxlFixtureMain(vst2::HostCallback host) __asm__("main");
extern "C" vst2::AEffect* oxlFixtureMain(vst2::HostCallback host) {
    return createEffect(host, "main");
}
#endif

#if FX_EXPORT_PLUGIN_MAIN
extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback host) {
    return createEffect(host, "VSTPluginMain");
}
#endif
