#pragma once

#include <QStringList>

class QTextStream;
class VstPluginHost;

// oxlumen-batch dataset LIBRARY -o DIR --count C [--seed S] [--shard K/N] [--keep ...] [recipe options]
// [render options], and oxlumen-batch dataset --merge -o OUT DIR...
class DatasetCommand {
public:
    DatasetCommand(QTextStream& out, QTextStream& err, VstPluginHost& host);
    int run(const QStringList& arguments);

private:
    int fail(const QString& text);

    QTextStream& out;
    QTextStream& err;
    VstPluginHost& host;
};
