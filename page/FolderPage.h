#pragma once

#include "core/Result.h"

#include <QString>

// The page of a render or dataset folder, written from what the run left there: run.json says which, the
// lines of programs.jsonl become the rows (number, name, WAV, peak, loudness, flags, seed) and each contact
// sheet comes with the rectangles of its cells, taken from the sheet's own geometry.
class FolderPage {
public:
    static Status write(const QString& dir);
};
