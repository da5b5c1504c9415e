/*
 * Declares and checks the options that say where presets go and how many programs they hold.
 * read() validates the output, then the count, then whether the file's extension agrees with them,
 * and hands over the result only when all three pass.
 */
#include "batch/PresetOptions.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"

#include <QFileInfo>

namespace {
const QString kOutput = QStringLiteral("output");
const QString kBank = QStringLiteral("bank");
const QString kProgramSuffix = QStringLiteral("fxp");
const QString kBankSuffix = QStringLiteral("fxb");

// A preset's extension that contradicts the kind written; empty when it agrees or says nothing. A command
// that writes banks alone (morph) cannot leave out --bank.
QString kindMismatch(const QString& output, int bankPrograms, bool banksAlone) {
    const QString suffix = QFileInfo(output).suffix();
    // Comes before the general tests, whose advice to leave out --bank would be wrong for a
    // command that needs it.
    if (banksAlone && suffix.compare(kProgramSuffix, Qt::CaseInsensitive) == 0)
        return QStringLiteral("-o %1 names a program: write the bank to a .fxb file.").arg(output);
    // A count of 0 stands for a single program. Case is ignored, so OUT.FXB is caught as well; a
    // folder ending in a slash or another extension matches no test and passes.
    if (bankPrograms == 0 && suffix.compare(kBankSuffix, Qt::CaseInsensitive) == 0)
        return QStringLiteral("-o %1 names a bank: give --bank N, or write the program to a .fxp file.")
            .arg(output);
    if (bankPrograms > 0 && suffix.compare(kProgramSuffix, Qt::CaseInsensitive) == 0)
        return QStringLiteral("-o %1 names a program: leave out --bank %2, or write the bank to a .fxb file.")
            .arg(output)
            .arg(bankPrograms);
    return QString();
}
} // namespace

void PresetOptions::add(CommandSpec& spec, const QString& output, const QString& bank) {
    spec.add({{QStringLiteral("o"), kOutput}, output, QStringLiteral("OUT")});
    spec.add({kBank, bank, QStringLiteral("N")});
}

bool PresetOptions::read(const CommandLine& line, bool banksAlone, PresetOptions* options, QString* error) {
    PresetOptions read;
    read.output = line.value(kOutput);
    if (read.output.isEmpty()) {
        *error = QStringLiteral("%1 needs an output file: -o OUT.").arg(line.command().name);
        return false;
    }
    if (line.isSet(kBank)) {
        bool ok = false;
        read.bankPrograms = line.value(kBank).toInt(&ok);
        if (!ok || read.bankPrograms < 1 || read.bankPrograms > kMaxBankPrograms) {
            *error = QStringLiteral("--bank takes a number of programs from 1 to %1, not '%2'.")
                         .arg(kMaxBankPrograms)
                         .arg(line.value(kBank));
            return false;
        }
    }
    // A count of 1 is in range above but refused here, as a command that writes banks alone needs
    // at least two programs.
    if (banksAlone && read.bankPrograms < 2) {
        *error = QStringLiteral("%1 writes a bank: give --bank N with N from 2 to %2.")
                     .arg(line.command().name)
                     .arg(kMaxBankPrograms);
        return false;
    }
    *error = kindMismatch(read.output, read.bankPrograms, banksAlone);
    // *error is assigned either way, so a successful read leaves it empty.
    if (!error->isEmpty())
        return false;
    *options = read;
    return true;
}
