#pragma once

#include <QStringList>

class CommandLine;
struct CommandSpec;
class QTextStream;
class VstPluginHost;

// oxlumen-batch dataset LIBRARY -o DIR --count C [--seed S] [--shard K/N] [--keep ...] [recipe options]
// [render options], and oxlumen-batch dataset --merge -o OUT DIR...
class DatasetCommand {
public:
    DatasetCommand(QTextStream& out, QTextStream& err, VstPluginHost& host);
    static const CommandSpec& spec();
    int run(const CommandLine& line);

private:
    int fail(const QString& text);

    QTextStream& out;
    QTextStream& err;
    VstPluginHost& host;
};
