#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Everything a preset file of any of the four kinds holds: the plug-in's ID and version, and its programs
// as values (value kinds) or the plug-in's opaque chunk (chunk kinds). The batch tool reads presets whole
// with it, to render, vary or learn from them; the window's own reader stays PresetReader.
struct PresetContents {
    enum class Kind { Program, ProgramChunk, Bank, BankChunk };
    enum class Status {
        Ok,
        NotPreset,   // does not begin with "CcnK"
        ForeignKind, // "CcnK" followed by another format magic
        Damaged,     // ends early, or a size or count does not fit the bytes
    };

    struct Program {
        QString name;
        QVector<float> values;
    };

    Kind kind = Kind::Program;
    QString fxId;
    int fxVersion = 0;
    // The parameter count field of a program record (the first one of a value bank); 0 for a chunk bank.
    int numParams = 0;
    // The program count field of a bank; 1 for a program file.
    int numPrograms = 1;
    // Value kinds: every program in file order. An "FPCh" program carries its name and no values.
    QVector<Program> programs;
    // Chunk kinds: the plug-in's bytes.
    QByteArray chunk;

    bool isChunk() const { return kind == Kind::ProgramChunk || kind == Kind::BankChunk; }
    bool isBank() const { return kind == Kind::Bank || kind == Kind::BankChunk; }

    static Status parse(const QByteArray& bytes, PresetContents* contents);
    // What is wrong with a file parse did not take, in the words every command shows after its name.
    static QString problem(Status status);
};
