#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

// One command of the batch tool, declared once: its name, what it does, its arguments and the options it
// uses. Both the parsing of its command line (CommandLine) and its --help are built from this, so an option
// the command does not declare is refused, never ignored.
struct CommandSpec {
    struct Option {
        QCommandLineOption option;
        // Names of options of which one must be given too, for an option that only acts with them.
        QStringList needs;
    };
    struct Argument {
        QString name;
        QString description;
    };

    CommandSpec(const QString& name, const QString& summary, const QString& usage)
        : name(name), summary(summary), usage(usage) {}

    QString name;
    // One line in the tool's own --help, and the first line of the command's.
    QString summary;
    // What follows "oxlumen-batch NAME" in its usage line, as "FILE -o OUT [options]".
    QString usage;
    QList<Option> options;
    QList<Argument> arguments;
    // Whether a run draws pictures (a contact sheet's text needs a QGuiApplication): never, always, or
    // when displayOption is given.
    enum class Display { Never, Always, WithOption };
    Display display = Display::Never;
    QString displayOption;

    void add(const QCommandLineOption& option, const QStringList& needs = QStringList());
    void addArgument(const QString& argumentName, const QString& description);
    // Whether the command declares an option of this name.
    bool declares(const QString& optionName) const;
    // Every option as typed in its shortest form ("-o", "--bank"), in declaration order.
    QStringList optionList() const;
    // text's words wrapped into lines of at most 79 characters, each indented by indent blanks.
    static QString wrapped(const QString& text, int indent);
    // How an option is typed: "-o" for a one-letter name, "--bank" otherwise.
    static QString typed(const QString& optionName);
};
