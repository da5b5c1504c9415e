#pragma once

#include "render/RenderSettings.h"

#include <QString>
#include <QStringList>

class QCommandLineParser;

// The render options of every command that renders: --note, --velocity, --length, --tail, --rate, --block
// and --input.
void addRenderOptions(QCommandLineParser& parser);
// Reads them over the defaults; false with a one-line error for a value that is no number or cannot be
// rendered.
bool readRenderOptions(const QCommandLineParser& parser, RenderSettings* settings, QString* error);
// The render options given on the command line, as arguments to pass on to a worker.
QStringList givenRenderArguments(const QCommandLineParser& parser);

// Whether a command line renders, and so draws a contact sheet (text needs a QGuiApplication); the program
// name first.
bool rendersPictures(const QStringList& arguments);
