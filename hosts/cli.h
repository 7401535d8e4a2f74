#pragma once

#include <QString>
#include <cstdio>

// Small helpers shared by the command-line tools: one line out, one line of error.
namespace kavro::cli {

inline void out(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

inline int error(const QString& line, int status = 1) {
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    return status;
}

// A bad command line: status 2.
inline int usageError(const QString& line) {
    return error(line + QStringLiteral(" (see --help)"), 2);
}

}  // namespace kavro::cli
