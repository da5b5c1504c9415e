#pragma once

#include "core/Result.h"

#include <QJsonObject>
#include <QString>

// The page of a render or dataset folder, written from what the run left there: run.json says which, the
// lines of programs.jsonl become the rows (number, name, WAV, peak, loudness, flags, seed) and each contact
// sheet comes with the rectangles of its cells, taken from the sheet's own geometry.
class FolderPage {
public:
    static Status write(const QString& dir);

    // The page's view of one contact sheet (file) drawn for capacity programs: its size and the
    // rectangles of its first count cells, the first of which shows row first.
    static QJsonObject sheetJson(const QString& file, int capacity, int first, int count);
};
