#pragma once

#include <QString>

class CommandLine;
struct CommandSpec;

// Where a preset-writing command (generate, breed, morph) writes: -o OUT, a program (.fxp), a bank
// (.fxb) of --bank N programs, or a folder of N program files (an OUT that ends in a slash).
struct PresetOptions {
    // The largest bank a run writes, as in the window.
    static constexpr int kMaxBankPrograms = 1000;

    QString output;
    // 0 asks for a program file, 1 to kMaxBankPrograms for that many programs.
    int bankPrograms = 0;

    // bank describes --bank for the command.
    static void add(CommandSpec& spec, const QString& output, const QString& bank);
    // False with a one-line error for a missing output, a --bank out of range, or an output whose
    // extension contradicts the kind written. banksAlone: the command writes banks alone, of 2 programs or
    // more (morph).
    static bool read(const CommandLine& line, bool banksAlone, PresetOptions* options, QString* error);
};
