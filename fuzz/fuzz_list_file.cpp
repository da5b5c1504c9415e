// Feeds arbitrary bytes to the VST list parser, then writes what it read and parses that again: every
// list the program accepts must survive its own save and reopen unchanged.
#include "vstlist/OxlListFile.h"

#include <cstdint>
#include <cstdlib>

namespace {
bool same(const FxHeaderStruct& a, const FxHeaderStruct& b) {
    return a.name == b.name && a.fxId == b.fxId && a.fxVersion == b.fxVersion && a.numParams == b.numParams &&
           a.isChunk == b.isChunk && a.fxPath == b.fxPath;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    OxlListFile::ParseResult first = OxlListFile::parse(bytes);
    if (first.status != OxlListFile::Status::Ok)
        return 0;
    QList<FxHeaderStruct*> entries;
    for (FxHeaderStruct& entry : first.entries)
        entries.append(&entry);
    const OxlListFile::ParseResult again = OxlListFile::parse(OxlListFile::serialize(entries));
    if (again.status != OxlListFile::Status::Ok || again.foreignNodes ||
        again.entries.size() != first.entries.size())
        std::abort();
    for (int i = 0; i < first.entries.size(); ++i) {
        if (!same(first.entries.at(i), again.entries.at(i)))
            std::abort();
    }
    return 0;
}
