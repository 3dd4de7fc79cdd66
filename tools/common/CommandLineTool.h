#pragma once

// What the command-line programs share: how they refuse a command line and
// how they report a failed run. Status 0 is success, 1 a failed run, 2 a
// wrong command line.

#include <QString>

#include <cstdio>

namespace zelmo::tools
{

// Prints `message` as one line on stderr.
inline void printFailure(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

// Prints why the run failed and gives its exit status, 1.
inline int fail(const QString &message)
{
    printFailure(message);
    return 1;
}

// Prints the usage text on stderr and gives the exit status of a wrong
// command line, 2.
inline int usage(const char *text)
{
    std::fputs(text, stderr);
    return 2;
}

} // namespace zelmo::tools
