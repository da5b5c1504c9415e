/*
 * Declares and reads the seed option, falling back to a seed from the time of day when it is
 * absent.
 */
#include "batch/SeedOption.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"
#include "params/ParamManager.h"
#include "params/RandomGenerator.h"

namespace {
const QString kSeed = QStringLiteral("seed");
} // namespace

void addSeedOption(CommandSpec& spec, const QString& description) {
    spec.add({kSeed, description, QStringLiteral("S")});
}

QString seedRange() {
    return QStringLiteral("0 to %1").arg(RandomGenerator::kMaxSeed);
}

bool readSeed(const CommandLine& line, Seed* seed, QString* error) {
    if (!line.isSet(kSeed)) {
        *seed = Seed{ParamManager::timeOfDaySeed(), false};
        return true;
    }
    const QString text = line.value(kSeed);
    bool ok = false;
    // Parsed as 64 bits so that a number just above the int range, such as 2147483648, is still
    // read and then fails the limit. This check also makes the cast to int below lossless.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < 0 || value > RandomGenerator::kMaxSeed) {
        *error = QStringLiteral("--seed takes a whole number from %1, not '%2'.").arg(seedRange(), text);
        return false;
    }
    *seed = Seed{int(value), true};
    return true;
}
