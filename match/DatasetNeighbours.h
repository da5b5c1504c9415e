#pragma once

#include <QString>
#include <QVector>

// The programs of a dataset folder whose fingerprints are nearest a target's, for a search to start from.
class DatasetNeighbours {
public:
    // The values of the count programs of dir nearest fingerprint, nearest first. False with one line for a
    // folder that is no dataset, or a dataset of another plug-in (ID fxId, numParams parameters).
    static bool find(const QString& dir, const QString& fxId, int numParams,
                     const QVector<float>& fingerprint, int count, QVector<QVector<float>>* values,
                     QString* error);
};
