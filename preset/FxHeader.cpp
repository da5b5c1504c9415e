/*
 * Copies a received plug-in description into the current one, then announces whether it is usable.
 */
#include "preset/FxHeader.h"

FxHeader::FxHeader(QObject* parent) : QObject(parent) {}

bool FxHeader::isValid(const FxHeaderStruct& description) {
    // Text starting with a zero character counts as empty, as it would in a C string.
    const auto firstByteSet = [](const QString& text) {
        const QByteArray local = text.toLocal8Bit();
        return !local.isEmpty() && local.at(0) != 0;
    };
    return firstByteSet(description.name) && firstByteSet(description.fxId) && description.numParams >= 1 &&
           description.numParams <= kMaxParameterCount;
}

void FxHeader::receiveParameters(FxHeaderStruct* dat) {
    // An unusable description replaces the current one too.
    current.name = dat->name;
    current.fxId = dat->fxId;
    current.fxVersion = dat->fxVersion;
    current.numParams = dat->numParams;
    current.isChunk = dat->isChunk;
    current.fxPath = dat->fxPath;
    emit headerIsValid(isValid(current));
}
