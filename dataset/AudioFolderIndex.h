#pragma once

#include "core/Result.h"

#include <QString>

// What Hugging Face's "audiofolder" loader reads beside programs.jsonl: metadata.jsonl, one row per
// program whose file_name is its WAV relative to the folder, with its number, seed, note, measures and one
// column per parameter (param_0, param_1, ...), the same columns in every row; and dataset.json, which
// names the plug-in, the note and each parameter column. Both are made from run.json and programs.jsonl,
// a line at a time, and leave them as they are.
class AudioFolderIndex {
public:
    static QString metadataFile();
    static QString descriptionFile();
    // The column of parameter index.
    static QString parameterColumn(int index);
    // Whether relative is one of the files write() makes, or the temporary name it writes one under.
    static bool owns(const QString& relative);
    // Writes both files into the dataset folder dir, whose programs played note.
    static Status write(const QString& dir, int note);
};
