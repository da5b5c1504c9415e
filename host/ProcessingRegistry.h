#pragma once

#include "host/Vst2Abi.h"

#include <cstdint>

// The effect records being rendered offline, with the rate, block size and sample position in use, so
// that the host callback (which gets only the record) answers them as an offline host. Records not
// entered here get the window's answers.
namespace ProcessingRegistry {

void enter(vst2::AEffect* effect, double rate, int block);
void leave(vst2::AEffect* effect);
// While a library is being loaded to render, its entry point calls the host before the host knows its
// record (with a null record, or with the one it is about to return): from enterLoading until endLoading,
// every record not entered gets the rendering answers. endLoading enters effect (the record the entry
// point returned; none when the load failed) with the same rate and block. One load at a time.
void enterLoading(double rate, int block);
void endLoading(vst2::AEffect* effect);
void setPosition(vst2::AEffect* effect, std::int64_t samplePos);

// The callback's answer for a registered record; false (answer untouched) for any other record.
bool answer(vst2::AEffect* effect, std::int32_t opcode, void* ptr, vst2::VstIntPtr* result);

} // namespace ProcessingRegistry
