// Placeholder until the host lands.
#include "host/VstPluginHost.h"

#include <QLibrary>

VstPluginHost::VstPluginHost() : effect(nullptr), library(new QLibrary) {}
VstPluginHost::~VstPluginHost() { delete library; }
int VstPluginHost::load(const QString&) { return 1; }
void VstPluginHost::unload() {}
bool VstPluginHost::isLoaded() const { return false; }
QString VstPluginHost::fileName() const { return library->fileName(); }
int VstPluginHost::uniqueId() const { return 0; }
int VstPluginHost::numParams() const { return 0; }
int VstPluginHost::numPrograms() const { return 0; }
bool VstPluginHost::programsAreChunks() const { return false; }
int VstPluginHost::vendorVersion() { return 0; }
QString VstPluginHost::effectName() { return {}; }
QString VstPluginHost::paramName(int) { return {}; }
void VstPluginHost::setParameter(int, float) {}
std::intptr_t VstPluginHost::getProgramChunk(void**) { return 0; }
std::intptr_t VstPluginHost::getBankChunk(void**) { return 0; }
void VstPluginHost::setProgramName(const char*, int) {}
void VstPluginHost::setProgram(int) {}
std::intptr_t hostCallback(vst2::AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float) { return 0; }
