#pragma once

#include "core/Result.h"

#include <QString>
#include <QVector>

// The programs of a dataset folder whose fingerprints are nearest a target's, for a search to start from.
class DatasetNeighbours {
public:
    // The values of the count programs of dir nearest fingerprint, nearest first. Fails for a folder that
    // is no dataset, or a dataset of another plug-in (ID fxId, numParams parameters).
    static Result<QVector<QVector<float>>> find(const QString& dir, const QString& fxId, int numParams,
                                                const QVector<float>& fingerprint, int count);
};
