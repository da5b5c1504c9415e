/*
 * Holds the lookups and text helpers behind a command's declaration, shared by its parsing, its
 * help and its error messages.
 */
#include "batch/CommandSpec.h"

namespace {
constexpr int kLineWidth = 79;
} // namespace

void CommandSpec::add(const QCommandLineOption& option, const QStringList& needs) {
    options.append({option, needs});
}

void CommandSpec::addArgument(const QString& argumentName, const QString& description) {
    arguments.append({argumentName, description});
}

bool CommandSpec::declares(const QString& optionName) const {
    for (const Option& entry : options) {
        // Matches any of an option's names, so "o" and "output" both find the same entry.
        if (entry.option.names().contains(optionName))
            return true;
    }
    return false;
}

QStringList CommandSpec::optionList() const {
    QStringList list;
    for (const Option& entry : options)
        list << typed(entry.option.names().constFirst());
    return list;
}

QString CommandSpec::typed(const QString& optionName) {
    return (optionName.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + optionName;
}

QString CommandSpec::wrapped(const QString& text, int indent) {
    const QString margin(indent, QLatin1Char(' '));
    QString lines;
    QString line = margin;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the blank before the word: a line of 70 takes a word of 8 (79) but not one of
        // 9. A word too long for any line still gets one to itself, because a line holding just
        // its margin is never broken.
        if (line.size() > indent && line.size() + 1 + word.size() > kLineWidth) {
            lines += line + QLatin1Char('\n');
            line = margin;
        }
        if (line.size() > indent)
            line += QLatin1Char(' ');
        line += word;
    }
    return lines + line + QLatin1Char('\n');
}
