/*
 * Loads a VST 2 library, keeps the effect record its entry point returns, and passes requests on
 * through that record. Both ways of loading meet in open, which stores the record only once it has
 * been checked; from then on most requests go through dispatch, which answers 0 while no record is
 * held. In the other direction the plug-in calls hostCallback, which asks ProcessingRegistry first
 * and otherwise gives fixed answers. The registry links the two directions, so unload closes the
 * plug-in, takes it out of the registry and only then releases the library.
 */
#include "host/VstPluginHost.h"

#include "host/ProcessingRegistry.h"
#include "host/Vst2Abi.h"

#include <QLibrary>

#include <cstring>
#include <type_traits>

namespace {

// Names are cut at this many bytes; the buffer is larger so that a plug-in writing past the usual
// limits cannot reach beyond it.
constexpr int kNameLimit = 64;
constexpr int kNameBufferSize = 256;
static_assert(kNameBufferSize > kNameLimit, "the cut byte lies inside the buffer");

const char* const kEntryMain = "main";
const char* const kEntryPluginMain = "VSTPluginMain";

// Texts the host says yes to when asked whether it can do something.
const char* const kHostCanDoTexts[] = {"sendVstEvents", "sendVstMidiEvent", "supplyIdle"};

// A record the callback may send requests to: one that exists, carries the magic and has a dispatcher.
bool usableRecord(const vst2::AEffect* effect) {
    // The null test comes first because a plug-in may call back from inside its entry point,
    // before it has a record to pass.
    return effect != nullptr && effect->magic == vst2::kVstMagic && effect->dispatcher != nullptr;
}

} // namespace

VstPluginHost::VstPluginHost() : effect(nullptr), library(new QLibrary) {}

VstPluginHost::~VstPluginHost() {
    // Deleting a QLibrary does not unload what it loaded, and effClose needs the plug-in's code
    // still in memory, so this has to run before the delete.
    unload();
    delete library;
}

int VstPluginHost::load(const QString& fileName) {
    return open(fileName, false, 0.0, 0);
}

int VstPluginHost::loadForRendering(const QString& fileName, double rate, int block) {
    return open(fileName, true, rate, block);
}

int VstPluginHost::open(const QString& fileName, bool rendering, double rate, int block) {
    library->setFileName(fileName);
    if (!library->load())
        return 1;

    // VSTPluginMain is looked up only when main is missing, so a library exporting both is entered
    // through main.
    auto entry = reinterpret_cast<vst2::EntryPoint>(library->resolve(kEntryMain));
    if (entry == nullptr)
        entry = reinterpret_cast<vst2::EntryPoint>(library->resolve(kEntryPluginMain));
    if (entry == nullptr)
        return 2;

    // The rate and block must be registered before the entry point runs, since the plug-in may
    // call hostCallback from inside it, when no record has come back yet.
    if (rendering)
        ProcessingRegistry::enterLoading(rate, block);
    vst2::AEffect* record = entry(&hostCallback);
    // A record without the functions every request goes through would crash the first call into it.
    const bool usable = record != nullptr && record->magic == vst2::kVstMagic &&
                        record->dispatcher != nullptr && record->setParameter != nullptr;
    // Reached on failure too, with null in place of the record, so that each enterLoading is
    // matched by an endLoading.
    if (rendering)
        ProcessingRegistry::endLoading(usable ? record : nullptr);
    if (!usable) {
        effect = nullptr;
        return record == nullptr ? 3 : 4;
    }
    static_assert(std::is_same<SetParameterFunction, vst2::SetParameterProc>::value,
                  "the inline setParameter calls the record's own slot type");
    // Stored before effOpen is sent, because dispatch sends through effect and would answer 0
    // without it.
    effect = record;
    // When rendering, this flag alone makes a later unload take the plug-in out of the registry;
    // enterProcessing need not have been called.
    processing = rendering;
    // Addresses inside the plug-in's record, not copies, so the inline setParameter sees a count
    // the plug-in changes later. unload leaves them as they are; setParameter tests effect before
    // it follows them.
    recordParamCount = &record->numParams;
    recordSetParameter = &record->setParameter;
    // Plug-ins build their programs and chunks only once opened.
    dispatch(vst2::kEffOpen, 0, 0, nullptr);
    return 0;
}

void VstPluginHost::unload() {
    // A plug-in rendered offline is still answered as such while it closes.
    if (effect != nullptr)
        dispatch(vst2::kEffClose, 0, 0, nullptr);
    // Hands effect to the registry, so it must run before effect is cleared. After that a second
    // unload finds neither a record nor a loaded library and does nothing.
    leaveProcessing();
    effect = nullptr;
    if (library->isLoaded())
        library->unload();
}

bool VstPluginHost::isLoaded() const {
    // Both are tested because an open that ends with 2, 3 or 4 leaves the library loaded although
    // it stored no record.
    return library->isLoaded() && effect != nullptr;
}

QString VstPluginHost::fileName() const {
    return library->fileName();
}

int VstPluginHost::uniqueId() const {
    return effect != nullptr ? effect->uniqueID : 0;
}

int VstPluginHost::numParams() const {
    return effect != nullptr ? effect->numParams : 0;
}

int VstPluginHost::numPrograms() const {
    return effect != nullptr ? effect->numPrograms : 0;
}

bool VstPluginHost::programsAreChunks() const {
    return effect != nullptr && (effect->flags & vst2::kFlagProgramChunks) != 0;
}

int VstPluginHost::vendorVersion() {
    const vst2::VstIntPtr version = dispatch(vst2::kEffGetVendorVersion, 0, 0, nullptr);
    // The answer is as wide as a pointer and only its low 32 bits are kept: 0x1000003E8 on a
    // 64-bit build gives 1000.
    return static_cast<int>(static_cast<std::uint32_t>(version));
}

QString VstPluginHost::askName(std::int32_t opcode, std::int32_t index) {
    if (effect == nullptr)
        return {};
    char buffer[kNameBufferSize];
    // A plug-in that ignores the opcode writes nothing; the leading zero then yields an empty name
    // instead of whatever was on the stack.
    buffer[0] = 0;
    dispatch(opcode, index, 0, buffer);
    // Ends the text even if the plug-in wrote no terminator: of a 70-byte name bytes 0 to 63
    // remain, and strlen stops at byte 64 at the latest.
    buffer[kNameLimit] = 0;
    return QString::fromUtf8(buffer, static_cast<int>(std::strlen(buffer)));
}

QString VstPluginHost::effectName() {
    return askName(vst2::kEffGetEffectName, 0);
}

QString VstPluginHost::paramName(int index) {
    return hasParameter(index) ? askName(vst2::kEffGetParamName, index) : QString();
}

int VstPluginHost::numInputs() const {
    return effect != nullptr ? effect->numInputs : 0;
}

int VstPluginHost::numOutputs() const {
    return effect != nullptr ? effect->numOutputs : 0;
}

bool VstPluginHost::isSynth() const {
    return effect != nullptr && (effect->flags & vst2::kFlagIsSynth) != 0;
}

bool VstPluginHost::hasParameter(int index) const {
    // The count is read from the record anew each time; with numParams 10 the indices 0 to 9 pass.
    // The null test has to stay first, as callers use this check as their only test for a loaded
    // plug-in.
    return effect != nullptr && index >= 0 && index < effect->numParams;
}

bool VstPluginHost::hasProgram(int index) const {
    return effect != nullptr && index >= 0 && index < effect->numPrograms;
}

float VstPluginHost::getParameter(int index) {
    // open does not require a getParameter slot, unlike setParameter, so a loaded record may still
    // lack it.
    if (!hasParameter(index) || effect->getParameter == nullptr)
        return 0.0f;
    return effect->getParameter(effect, index);
}

QString VstPluginHost::paramLabel(int index) {
    return hasParameter(index) ? askName(vst2::kEffGetParamLabel, index) : QString();
}

QString VstPluginHost::paramDisplay(int index) {
    return hasParameter(index) ? askName(vst2::kEffGetParamDisplay, index) : QString();
}

std::optional<ParamProperties> VstPluginHost::paramProperties(int index) {
    if (!hasParameter(index))
        return std::nullopt;
    vst2::ParameterProperties record;
    // Fields the plug-in leaves unwritten then read as flags off and numbers 0.
    std::memset(&record, 0, sizeof record);
    if (dispatch(vst2::kEffGetParameterProperties, index, 0, &record) == 0)
        return std::nullopt;
    ParamProperties properties;
    properties.isSwitch = (record.flags & vst2::kParameterIsSwitch) != 0;
    properties.usesIntegerRange = (record.flags & vst2::kParameterUsesIntegerMinMax) != 0;
    // The integers are copied whether or not their flags are set, so a caller has to look at
    // usesIntegerRange or usesIntegerStep before relying on them.
    properties.minInteger = record.minInteger;
    properties.maxInteger = record.maxInteger;
    properties.usesIntegerStep = (record.flags & vst2::kParameterUsesIntStep) != 0;
    properties.stepInteger = record.stepInteger;
    properties.largeStepInteger = record.largeStepInteger;
    return properties;
}

std::intptr_t VstPluginHost::setProgramChunk(const void* data, std::intptr_t size) {
    // The chunk's kind travels as the index and its byte count as the value. The cast is there
    // because the dispatcher takes a pointer to non-const.
    return dispatch(vst2::kEffSetChunk, vst2::kChunkProgram, size, const_cast<void*>(data));
}

std::intptr_t VstPluginHost::setBankChunk(const void* data, std::intptr_t size) {
    return dispatch(vst2::kEffSetChunk, vst2::kChunkBank, size, const_cast<void*>(data));
}

bool VstPluginHost::canReplace() const {
    // The flag is only the plug-in's claim; the slot is tested as well because processReplacing
    // calls through it on the strength of this answer.
    return effect != nullptr && (effect->flags & vst2::kFlagCanReplacing) != 0 &&
           effect->processReplacing != nullptr;
}

QString VstPluginHost::programName() {
    return askName(vst2::kEffGetProgramName, 0);
}

void VstPluginHost::enterProcessing(double rate, int block) {
    // Without a record processing stays false, which also turns setProcessingPosition and
    // leaveProcessing into no-ops.
    if (effect == nullptr)
        return;
    ProcessingRegistry::enter(effect, rate, block);
    processing = true;
}

bool VstPluginHost::isProcessing() const {
    return processing;
}

void VstPluginHost::setProcessingPosition(std::int64_t samplePos) {
    if (processing)
        ProcessingRegistry::setPosition(effect, samplePos);
}

void VstPluginHost::leaveProcessing() {
    if (processing)
        ProcessingRegistry::leave(effect);
    processing = false;
}

void VstPluginHost::setSampleRate(float rate) {
    // The rate goes in the trailing float argument, whereas setBlockSize sends its count in value.
    dispatch(vst2::kEffSetSampleRate, 0, 0, nullptr, rate);
}

void VstPluginHost::setBlockSize(int block) {
    dispatch(vst2::kEffSetBlockSize, 0, block, nullptr);
}

void VstPluginHost::setMainsOn(bool on) {
    dispatch(vst2::kEffMainsChanged, 0, on ? 1 : 0, nullptr);
}

void VstPluginHost::startProcess() {
    dispatch(vst2::kEffStartProcess, 0, 0, nullptr);
}

void VstPluginHost::stopProcess() {
    dispatch(vst2::kEffStopProcess, 0, 0, nullptr);
}

void VstPluginHost::processEvents(vst2::Events* events) {
    dispatch(vst2::kEffProcessEvents, 0, 0, events);
}

void VstPluginHost::processReplacing(float** inputs, float** outputs, int frames) {
    // When this test fails nothing is written, so the output buffers keep what they held before
    // the call.
    if (canReplace() && frames > 0)
        effect->processReplacing(effect, inputs, outputs, frames);
}

std::intptr_t VstPluginHost::getProgramChunk(void** data) {
    // The plug-in writes the address of its chunk to data and answers with its size in bytes; the
    // memory remains the plug-in's. Without a record the answer is 0 and data is untouched.
    return dispatch(vst2::kEffGetChunk, vst2::kChunkProgram, 0, data);
}

std::intptr_t VstPluginHost::getBankChunk(void** data) {
    return dispatch(vst2::kEffGetChunk, vst2::kChunkBank, 0, data);
}

void VstPluginHost::setProgramName(const char* name, int index) {
    if (hasProgram(index))
        dispatch(vst2::kEffSetProgramName, index, 0, const_cast<char*>(name));
}

void VstPluginHost::setProgram(int program) {
    // effSetProgram takes the program number in value, not in index as effSetProgramName does.
    if (hasProgram(program))
        dispatch(vst2::kEffSetProgram, 0, static_cast<std::intptr_t>(program), nullptr);
}

std::intptr_t VstPluginHost::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                      float opt) {
    if (effect == nullptr || effect->dispatcher == nullptr)
        return 0;
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::intptr_t hostCallback(vst2::AEffect* effect, std::int32_t opcode, std::int32_t, std::intptr_t, void* ptr,
                           float) {
    vst2::VstIntPtr rendering = 0;
    // A plug-in being rendered gets its offline answers here; a request the registry does not take
    // goes on to the fixed answers below.
    if (ProcessingRegistry::answer(effect, opcode, ptr, &rendering))
        return rendering;
    switch (opcode) {
    case vst2::kHostVersion:
        return vst2::kHostInterfaceVersion;
    // This re-enters the plug-in while it is still waiting for its own request to return. With no
    // usable record yet, nothing is sent and it just gets 0.
    case vst2::kHostGetSampleRate:
        // The host does not report a rate; it sets its own on the plug-in instead.
        if (usableRecord(effect))
            effect->dispatcher(effect, vst2::kEffSetSampleRate, 0, 0, nullptr, vst2::kHostSampleRate);
        return 0;
    case vst2::kHostGetBlockSize:
        if (usableRecord(effect))
            effect->dispatcher(effect, vst2::kEffSetBlockSize, 0, vst2::kHostBlockSize, nullptr, 0.0f);
        return 0;
    case vst2::kHostCanDo:
        if (ptr == nullptr)
            return 0;
        // The whole text must match, case included; anything else is answered with 0.
        for (const char* text : kHostCanDoTexts) {
            if (std::strcmp(static_cast<const char*>(ptr), text) == 0)
                return 1;
        }
        return 0;
    case vst2::kHostGetLanguage:
        return vst2::kHostLanguageEnglish;
    default:
        return 0;
    }
}
