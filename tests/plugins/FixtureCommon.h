#pragma once

// What the fixture plug-ins share: their request log (OXL_FIXTURE_LOG), the way they write numbers into it,
// and their ID and chunk words.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fixture {

// The file OXL_FIXTURE_LOG names, or nothing; a plug-in asked millions of times reads it once.
inline std::string logPathNow() {
    const char* path = std::getenv("OXL_FIXTURE_LOG");
    return path != nullptr ? std::string(path) : std::string();
}

// Appends one line to the log file at path, if there is one.
inline void logLineTo(const std::string& path, const std::string& line) {
    if (path.empty())
        return;
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr)
        return;
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

inline void logLine(const std::string& line) {
    logLineTo(logPathNow(), line);
}

inline std::string integer(long long value) {
    return std::to_string(value);
}

// %.9g, so 44100 reads "44100" and 0.5 reads "0.5".
inline std::string real(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// The four ID characters as a big-endian number.
inline std::int32_t idFromText(const char* text) {
    std::uint32_t id = 0;
    for (int i = 0; i < 4; ++i)
        id = (id << 8) | static_cast<unsigned char>(text[i]);
    return static_cast<std::int32_t>(id);
}

inline void appendInt(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
}

} // namespace fixture
