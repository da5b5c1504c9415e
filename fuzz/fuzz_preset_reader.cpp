// Feeds arbitrary bytes to the preset reader, the code that takes a plug-in's description from an
// .fxp / .fxb file. A description it accepts must carry at most four ID characters.
#include "preset/PresetReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const PresetReader::Result result = PresetReader::read(bytes);
    if (result.status == PresetReader::Status::Ok && result.fxId.size() > 4)
        std::abort();
    return 0;
}
