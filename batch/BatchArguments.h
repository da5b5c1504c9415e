#pragma once

#include "batch/KeepOptions.h"
#include "params/ParamSetting.h"
#include "recipe/RecipeOptions.h"
#include "render/RenderSettings.h"

#include <QString>
#include <QStringList>

class CommandLine;
struct CommandSpec;

// What the command line of info, generate, recipe, render, breed or morph asks of the batch tool.
struct BatchArguments {
    enum class Command { Info, Generate, Recipe, Render, Breed, Morph };

    // The largest bank a run writes, as in the window.
    static constexpr int kMaxBankPrograms = 1000;

    Command command = Command::Info;
    QString file;
    QString output;
    // 0 asks for a program file, 1 to kMaxBankPrograms for a bank of that many programs.
    int bankPrograms = 0;
    bool hasMethod = false;
    eRandomMode method = Uniform;
    bool hasSeed = false;
    int seed = 0;
    // Names a plug-in learnt from a preset; empty takes the window's fallback.
    QString name;
    // info: one JSON object instead of the window's label.
    bool json = false;
    RecipeOptions recipe;
    // render: the preset to render (file is the library) into output; generate: renders into audition.
    QString preset;
    // breed: the parent presets; morph: the presets A and B, their programs (from 0).
    QStringList parents;
    int programA = 0;
    int programB = 0;
    // breed: the deviation of the normal step added to every crossed-over value.
    double mutation = 0.05;
    QString audition;
    // render, generate --audition: replace an earlier render in the folder.
    bool overwrite = false;
    RenderSettings render;
    // generate --keep: the tests, draws and time limit; the render options as given, for the worker.
    KeepOptions keep;
    QStringList renderArguments;

    // Each command's options and arguments.
    static const CommandSpec& spec(Command command);
    // The command spec declares; false for a command that reads its own (dataset, worker).
    static bool commandOf(const CommandSpec& spec, Command* command);
    // Reads a command line parsed by spec(command); false with a one-line error for what it cannot do.
    static bool read(Command command, const CommandLine& line, BatchArguments* result, QString* error);
};
