#pragma once

#include "host/ParamProperties.h"

#include <QString>

#include <cstdint>
#include <optional>

class QLibrary;
namespace vst2 {
struct AEffect;
struct Events;
} // namespace vst2

// The program's only contact with a VST 2 plug-in: loads its library and wraps every request sent to it.
class VstPluginHost {
public:
    VstPluginHost();
    ~VstPluginHost();
    VstPluginHost(const VstPluginHost&) = delete;
    VstPluginHost& operator=(const VstPluginHost&) = delete;

    // 0 loaded, 1 library not loadable, 2 no entry point, 3 no effect record, 4 wrong magic or a record
    // without dispatcher or setParameter.
    int load(const QString& fileName);
    // Loads as load does, for offline rendering at rate and block: the plug-in gets the rendering answers
    // from its entry point's first callback on (at effOpen too) until it is unloaded.
    int loadForRendering(const QString& fileName, double rate, int block);
    void unload();
    bool isLoaded() const;
    QString fileName() const;

    int uniqueId() const;
    int numParams() const;
    int numPrograms() const;
    bool programsAreChunks() const;
    int vendorVersion();
    QString effectName();
    // A null string, nothing sent, for an index outside the plug-in's own parameters.
    QString paramName(int index);

    // Asked by the batch tool only; an index outside the plug-in's own count is never sent.
    int numInputs() const;
    int numOutputs() const;
    bool isSynth() const;
    float getParameter(int index);
    QString paramLabel(int index);
    QString paramDisplay(int index);
    // effGetParameterProperties: nothing when the plug-in does not answer (returns 0) or the index lies
    // outside its own parameters, which is never sent.
    std::optional<ParamProperties> paramProperties(int index);
    // Hands a program chunk (to the current program) or a bank chunk to the plug-in; its answer.
    std::intptr_t setProgramChunk(const void* data, std::intptr_t size);
    std::intptr_t setBankChunk(const void* data, std::intptr_t size);

    // Offline processing, asked by the renderer only. While processing is entered the callback answers
    // this plug-in as an offline host (rate, block, time at the position set).
    bool canReplace() const;
    QString programName();
    void enterProcessing(double rate, int block);
    bool isProcessing() const;
    void setProcessingPosition(std::int64_t samplePos);
    void leaveProcessing();
    void setSampleRate(float rate);
    void setBlockSize(int block);
    void setMainsOn(bool on);
    void startProcess();
    void stopProcess();
    void processEvents(vst2::Events* events);
    // Buffers hold at least frames samples, one per input and output the record reports.
    void processReplacing(float** inputs, float** outputs, int frames);

    // Inline: a chunk bank sends millions. An index outside the plug-in's own count is never sent; the count
    // and the function are read from the record at every call, as the other requests read it.
    void setParameter(int index, float value) {
        if (effect == nullptr || index < 0 || index >= *recordParamCount)
            return;
        const SetParameterFunction function = *recordSetParameter;
        if (function != nullptr)
            function(effect, index, value);
    }
    std::intptr_t getProgramChunk(void** data);
    std::intptr_t getBankChunk(void** data);
    // Nothing is sent for a program outside the plug-in's own count.
    void setProgramName(const char* name, int index);
    void setProgram(int program);

private:
    // load's and loadForRendering's road; rendering answers from the first callback on when rendering.
    int open(const QString& fileName, bool rendering, double rate, int block);

    // The record's setParameter slot, of the type Vst2Abi.h gives it; only host/ knows the record's layout.
    using SetParameterFunction = void (*)(vst2::AEffect* effect, std::int32_t index, float value);

    // Sends one request to the plug-in's dispatcher; 0 without a plug-in.
    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                           float opt = 0.0f);
    // Whether index names one of the loaded plug-in's own parameters.
    bool hasParameter(int index) const;
    // Whether index names one of the loaded plug-in's own programs.
    bool hasProgram(int index) const;
    // Asks for a name with opcode and index; at most 64 bytes of UTF-8.
    QString askName(std::int32_t opcode, std::int32_t index);

    vst2::AEffect* effect;
    QLibrary* library;
    bool processing = false;
    // Where the loaded record keeps its parameter count and its setParameter; valid while effect is set.
    const std::int32_t* recordParamCount = nullptr;
    const SetParameterFunction* recordSetParameter = nullptr;
};

// Answers the plug-in's own requests; handed to the library's entry point.
std::intptr_t hostCallback(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                           std::intptr_t value, void* ptr, float opt);
