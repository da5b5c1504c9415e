#pragma once

#include <QString>
#include <QVector>

// One evaluated program: its values (every parameter), distance and fingerprint.
struct MatchProgram {
    QVector<float> values;
    double distance = 0.0;
    QVector<float> fingerprint;
};

// Every program a search evaluated, in order, and the renders lost among them.
class MatchPrograms {
public:
    void add(const MatchProgram& program);
    // A program whose render gave no distance: kept at the distance it was counted at.
    void addLost(const MatchProgram& program, const QString& reason);

    const QVector<MatchProgram>& all() const { return programs; }
    int lost() const { return lostCount; }
    const QString& firstLoss() const { return firstLossReason; }

    // The k best no two of which are near-copies by the --keep distinct rule, best first; a lost render is
    // never one of them.
    QVector<MatchProgram> bestDistinct(int k) const;

private:
    QVector<MatchProgram> programs;
    int lostCount = 0;
    QString firstLossReason;
};
