#pragma once

#include "render/ContactSheet.h"
#include "render/Spectrogram.h"

#include <QString>

#include <memory>

class DatasetFolder;
struct DatasetLine;
struct RenderReply;
struct RenderedAudio;

// The contact sheets of a dataset directory, sheet-000.png, sheet-001.png, ... of
// DatasetFolder::kSheetPrograms programs each, in the order the programs are added. Each sheet is drawn as
// its programs come and written as soon as it is full, so that one sheet is held, whatever the count.
class SheetSeries {
public:
    // total is how many programs are expected in all, which sizes the last sheet.
    SheetSeries(const DatasetFolder& folder, int total);
    ~SheetSeries();
    SheetSeries(const SheetSeries&) = delete;
    SheetSeries& operator=(const SheetSeries&) = delete;

    // How many programs the index-th sheet of total is drawn for.
    static int programsOn(int index, int total);

    // A program just rendered, from the worker's answer.
    bool add(int number, const RenderReply& reply, QString* error);
    // A program already in the directory, from its line of programs.jsonl and its WAV read back.
    bool addLine(const DatasetLine& line, const RenderedAudio& audio, QString* error);
    // Writes the sheet in hand and removes sheets an earlier run left beyond it.
    bool finish(QString* error);

private:
    bool add(int number, const Measures& measures, const QByteArray& levels, int rate, QString* error);
    bool save(QString* error);

    const DatasetFolder& folder;
    int total;
    int index = 0;
    std::unique_ptr<ContactSheet> sheet;
    Spectrogram spectrogram;
};
