#pragma once

#include "kavro_config.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

// What the command-line programs share: one parser (QCommandLineParser), one line out, and one
// error style, "PROGRAM: message", with status 2 for a bad command line.
namespace kavro::cli {

// The name every error line starts with; each program's main sets it first.
inline QString& programName() {
    static QString name;
    return name;
}

inline void out(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// A job that failed: one line on standard error.
inline int error(const QString& message, int status = 1) {
    const QString line =
        programName().isEmpty() ? message : programName() + QStringLiteral(": ") + message;
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    return status;
}

// A bad command line: status 2.
inline int usageError(const QString& message) {
    return error(message + QStringLiteral(" (see --help)"), 2);
}

inline QCommandLineOption helpOption() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Show this help and exit."));
}

inline QCommandLineOption versionOption() {
    return QCommandLineOption(QStringLiteral("version"),
                              QStringLiteral("Show the version and exit."));
}

inline void printVersion() {
    out(programName() + QLatin1Char(' ') + QString::fromLatin1(config::version));
}

// Parses `arguments` (without the program's name); a word after one dash is one option. Nothing
// when they parse; otherwise the parser's complaint in our words ("Unknown option 'x'." becomes
// "unknown option 'x'").
inline std::optional<QString> parse(QCommandLineParser& parser, const QStringList& arguments) {
    // "-reverse" is one (unknown) option, not seven; "-h" is still help.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (parser.parse(QStringList{programName()} + arguments)) {
        return std::nullopt;
    }
    QString complaint = parser.errorText().trimmed();
    if (complaint.endsWith(QLatin1Char('.'))) {
        complaint.chop(1);
    }
    if (!complaint.isEmpty()) {
        complaint[0] = complaint[0].toLower();
    }
    return complaint;
}

// The parser's help under our own usage line (Qt's names the binary by its path), followed by
// `more` (lists of kinds, exit statuses).
inline QString helpText(const QCommandLineParser& parser, const QString& usage,
                        const QString& more = {}) {
    const QString generated = parser.helpText();
    QString text = QStringLiteral("Usage: ") + usage + generated.mid(generated.indexOf('\n'));
    if (!more.isEmpty()) {
        text += QLatin1Char('\n') + more;
        if (!text.endsWith(QLatin1Char('\n'))) {
            text += QLatin1Char('\n');
        }
    }
    return text;
}

// The words after the program's name.
inline QStringList arguments(int argc, char** argv) {
    QStringList words;
    for (int i = 1; i < argc; ++i) {
        words << QString::fromLocal8Bit(argv[i]);
    }
    return words;
}

// A program's own command line: parses `arguments` with `parser`, which holds `help` and
// `version` among its options. The exit status when the command line is already dealt with
// (help or version shown: 0, bad: 2), nothing when the program should run.
inline std::optional<int> parseProgram(QCommandLineParser& parser, const QStringList& arguments,
                                       const QCommandLineOption& help,
                                       const QCommandLineOption& version, const QString& usage,
                                       const QString& more = {}) {
    if (const auto complaint = parse(parser, arguments)) {
        return usageError(*complaint);
    }
    if (parser.isSet(help)) {
        std::fputs(helpText(parser, usage, more).toUtf8().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        printVersion();
        return 0;
    }
    return std::nullopt;
}

// A subcommand's command line ("PROGRAM COMMAND SYNTAX"): parses `arguments` with `parser`,
// which gets -h/--help. The exit status when the command line is already dealt with (help
// shown: 0, bad: 2), nothing when the command should run.
inline std::optional<int> parseCommand(QCommandLineParser& parser, const QStringList& arguments,
                                       const QString& command, const QString& syntax,
                                       const QString& more = {}) {
    const QCommandLineOption help = helpOption();
    parser.addOption(help);
    if (const auto complaint = parse(parser, arguments)) {
        return usageError(command + QStringLiteral(": ") + *complaint);
    }
    if (parser.isSet(help)) {
        const QString usage =
            programName() + QLatin1Char(' ') + command + QLatin1Char(' ') + syntax;
        std::fputs(helpText(parser, usage, more).toUtf8().constData(), stdout);
        return 0;
    }
    return std::nullopt;
}

// For a command that takes no arguments: the complaint about the first one given (status 2),
// nothing when there is none.
inline std::optional<int> refuseArguments(const QCommandLineParser& parser,
                                          const QString& command) {
    if (parser.positionalArguments().isEmpty()) {
        return std::nullopt;
    }
    return usageError(
        command +
        QStringLiteral(": unexpected argument '%1'").arg(parser.positionalArguments().front()));
}

// Qt's application objects take options of their own from argv (-platform, -title, -reverse,
// and the same with two dashes), which would take a share's --title for the window title. They
// are made from the program's name alone; our options stay ours. Keep this alive as long as the
// application object.
struct QtArguments {
    explicit QtArguments(char* program) : argv{program, nullptr} {}
    int argc = 1;
    char* argv[2];
};

}  // namespace kavro::cli
