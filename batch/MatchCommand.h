#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class CommandLine;
struct CommandSpec;
class QTextStream;
class VstPluginHost;

// match LIBRARY TARGET.wav -o BEST: searches the plug-in's parameters for the program that sounds most like
// the target, rendering the candidates in worker processes, and writes the best (or the best distinct
// programs as a bank), with a JSON report when asked.
class MatchCommand {
public:
    MatchCommand(QTextStream& out, QTextStream& err, bool showProgress, VstPluginHost& host);

    static const CommandSpec& spec();
    // The exit status.
    int run(const CommandLine& line);

private:
    int fail(const QString& text);

    QTextStream& out;
    QTextStream& err;
    bool showProgress;
    VstPluginHost& host;
};
