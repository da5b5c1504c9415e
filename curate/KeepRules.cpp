/*
 * Turns the words of --keep into flags and back, and applies the flags to a rendered program's
 * measures. parse() and toString() share the word constants, so a list written by one can be read
 * by the other.
 */
#include "curate/KeepRules.h"

#include <QStringList>

namespace {
const QString kAudible = QStringLiteral("audible");
const QString kFinite = QStringLiteral("finite");
const QString kUnclipped = QStringLiteral("unclipped");
const QString kDistinct = QStringLiteral("distinct");
} // namespace

QString KeepRules::toString() const {
    QStringList words;
    if (audible)
        words << kAudible;
    if (finite)
        words << kFinite;
    if (unclipped)
        words << kUnclipped;
    if (distinct)
        words << kDistinct;
    return words.join(QLatin1Char(','));
}

bool KeepRules::parse(const QString& text, KeepRules* rules, QString* error) {
    // Filled apart from *rules, so that "audible,foo" fails without having changed the caller's
    // rules.
    KeepRules parsed;
    const QStringList words = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        *error = QStringLiteral("--keep takes one or more of audible, finite, unclipped, distinct.");
        return false;
    }
    for (const QString& word : words) {
        // Empty parts are dropped before trimming: "audible,,finite" passes, while "audible,
        // ,finite" leaves an empty word, which is refused as unknown.
        const QString w = word.trimmed();
        if (w == kAudible) {
            parsed.audible = true;
        } else if (w == kFinite) {
            parsed.finite = true;
        } else if (w == kUnclipped) {
            parsed.unclipped = true;
        } else if (w == kDistinct) {
            parsed.distinct = true;
        } else {
            *error = QStringLiteral("--keep: unknown test '%1': use audible, finite, unclipped or distinct.")
                         .arg(w);
            return false;
        }
    }
    *rules = parsed;
    return true;
}

KeepRules::Reason KeepRules::rejection(const RenderReply& reply, const FingerprintSet& kept) const {
    // A program that is not finite is never audible in any useful sense, so audible rejects it too.
    if ((finite || audible) && !reply.finite)
        return Reason::NotFinite;
    // The order decides the one reason counted: with both tests on, a silent and clipped program
    // is Silent.
    if (audible && reply.silent)
        return Reason::Silent;
    if (unclipped && reply.clipped)
        return Reason::Clipped;
    // Last because it searches the kept fingerprints, where the tests above only read a flag.
    if (distinct && kept.hasNearCopy(reply.fingerprint))
        return Reason::NearCopy;
    return Reason::None;
}
