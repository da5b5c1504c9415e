#include "batch/CommandReport.h"

#include "texts/WindowTexts.h"

#include <QSaveFile>
#include <QTextStream>
#include <QtGlobal>

#include <cstdio>

namespace {
constexpr int kFailure = 1;
constexpr int kSuccess = 0;
} // namespace

QString CommandReport::oneLine(const QString& text) {
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

void CommandReport::note(QTextStream& err, const QString& text) {
    if (text.isEmpty())
        return;
    err << oneLine(text) << '\n';
    err.flush();
}

QString CommandReport::aboutFile(const QString& text, const QString& path) {
    return text + QStringLiteral(": ") + path;
}

int CommandReport::commitPreset(QSaveFile& file, bool written, std::optional<int> seed, QTextStream& out,
                                QTextStream& err) {
    if (!written)
        file.cancelWriting();
    if (!written || !file.commit()) {
        err << oneLine(aboutFile(WindowTexts::presetCreateFailure().text, file.fileName())) << '\n';
        err.flush();
        return kFailure;
    }
    if (seed) {
        err << QStringLiteral("seed: ") << *seed << '\n';
        err.flush();
    }
    out << oneLine(WindowTexts::presetCreatedText(file.fileName())) << '\n';
    out.flush();
    return kSuccess;
}

void CommandReport::keepQtQuiet() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
}
