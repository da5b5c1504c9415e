#pragma once

#include "curate/FingerprintSet.h"
#include "worker/RenderReply.h"

#include <QString>
#include <QVector>

// Which tests a drawn program must pass to enter a curated bank or a dataset (--keep audible,finite,...).
struct KeepRules {
    enum class Reason { None, Silent, NotFinite, Clipped, NearCopy };

    bool audible = false;
    bool finite = false;
    bool unclipped = false;
    bool distinct = false;

    bool any() const { return audible || finite || unclipped || distinct; }
    // The words, comma-separated, in a fixed order.
    QString toString() const;
    // False with a one-line error for an empty list or an unknown word.
    static bool parse(const QString& text, KeepRules* rules, QString* error);

    // The first test the program fails; kept holds the fingerprints of the programs kept so far.
    Reason rejection(const RenderReply& reply, const FingerprintSet& kept) const;
};
