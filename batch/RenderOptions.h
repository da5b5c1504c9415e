#pragma once

#include "render/RenderSettings.h"

#include <QString>
#include <QStringList>

class CommandLine;
struct CommandSpec;

// The render options of every command that renders: --note, --velocity, --length, --tail, --rate, --block
// and --input; needs names the options one of which they take effect with (none: always).
void addRenderOptions(CommandSpec& spec, const QStringList& needs = QStringList());
// Reads them over the defaults; false with a one-line error for a value that is no number or cannot be
// rendered.
bool readRenderOptions(const CommandLine& line, RenderSettings* settings, QString* error);
// The render options given on the command line, as arguments to pass on to a worker.
QStringList givenRenderArguments(const CommandLine& line);

// Whether a command line renders, and so draws a contact sheet (text needs a QGuiApplication); the program
// name first.
bool rendersPictures(const QStringList& arguments);
