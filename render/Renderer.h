#pragma once

#include "host/Vst2Abi.h"
#include "preset/PresetContents.h"
#include "render/RenderSettings.h"
#include "render/RenderedAudio.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <random>

class VstPluginHost;

// Drives a loaded plug-in offline: prepares it once, makes each program of a preset current, plays the
// note (or feeds an effect its input signal) for the held time and the tail, and hands back the samples.
class Renderer {
public:
    Renderer(VstPluginHost& host, const RenderSettings& settings);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Refuses settings that cannot be rendered and a plug-in refused by cannotRender; then sends
    // effSetSampleRate and effSetBlockSize. The plug-in stays suspended until the first render.
    bool start(QString* error);
    // Why a loaded plug-in cannot be rendered (no processReplacing, input or output counts that cannot be
    // served), on one line; empty when it can.
    static QString cannotRender(const VstPluginHost& host);
    // Suspends a running plug-in (effStopProcess, effMainsChanged(0)); also done by the destructor after a
    // start.
    void stop();

    // Makes program `program` (0-based) of a parsed preset current while the plug-in is suspended: a running
    // one gets effStopProcess and effMainsChanged(0) first (value kinds: setParameter for every parameter;
    // chunk kinds: the program chunk with effSetChunk index 1, or the bank chunk once and then
    // effSetProgram). Nothing is sent for a program that cannot be set. The preset's ID is the caller's to
    // check.
    bool setProgram(const PresetContents& preset, int program, QString* error);
    // Values currently in the plug-in, read back with getParameter.
    QVector<float> currentValues();
    // Resumes the plug-in (effMainsChanged(1), effStartProcess) unless it runs, and renders the note and tail
    // (or the input signal and tail for an effect) into audio, reusing its storage; then sends all-notes-off
    // and runs the plug-in until it is quiet (for a bounded time), so that the next program does not hear
    // this one's tail. rendered, when given, is told after each block how many frames of audio are complete
    // (audio is sized before the first call and its storage stays put until render returns), so that the
    // frames can be measured and written while the plug-in renders the next ones.
    void render(RenderedAudio* audio, const std::function<void(int frames)>& rendered = {});

    // The input an effect gets at a frame of its program, for every input alike.
    static float inputSample(RenderSettings::Input input, int frame, int heldFrames, int rate,
                             std::minstd_rand* noise);

private:
    // One block of frames from the current position; outputs point at frames samples each.
    void processBlock(int frames, int programFrame, float** outputs);
    void addEvent(int delta, unsigned char status, unsigned char data1, unsigned char data2);
    void flush();
    void suspend();
    void resume();

    VstPluginHost& host;
    RenderSettings settings;
    bool started = false;
    bool resumed = false;
    // Whether start entered the host for processing, so that stop leaves it.
    bool enteredProcessing = false;
    std::int64_t position = 0;
    QVector<QVector<float>> inputs;
    QVector<QVector<float>> scratch;
    QVector<float*> inputPointers;
    QVector<float*> outputPointers;
    vst2::MidiEvent events[vst2::kMaxEventsPerBlock] = {};
    vst2::Events eventList = {};
    QByteArray bankSent;
    std::minstd_rand noise;
};
