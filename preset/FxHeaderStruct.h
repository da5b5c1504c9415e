#pragma once

#include <QString>

// Largest parameter count a description may carry; anything above comes from a damaged file.
constexpr int kMaxParameterCount = 100000;

// The parameter count a table may be sized from: a damaged file may carry any number, which then counts as 0.
inline int usableParamCount(int numParams) {
    return (numParams >= 0 && numParams <= kMaxParameterCount) ? numParams : 0;
}

// Everything the program knows about one plug-in.
struct FxHeaderStruct {
    QString name;
    QString fxId;
    int fxVersion = 0;
    int numParams = 0;
    bool isChunk = false;
    QString fxPath;
};

// The always-invalid description that clears the current plug-in.
extern const FxHeaderStruct emptyDescription;

// Writes the four bytes of id, most significant first, and a terminating zero into out.
void idToChars(int id, char out[5]);

// The ID text of four ID bytes: the bytes up to the first zero, decoded as UTF-8.
QString fxIdFromBytes(const char bytes[4]);

// The big-endian 32-bit integer at p, each byte taken as unsigned.
int readInt32BE(const char* p);
