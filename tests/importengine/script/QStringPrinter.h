#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Lets GoogleTest show texts and lists of texts as text in its failure reports.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{';
    for (const QString &s : l)
        *os << "\n  \"" << s.toStdString() << '"';
    *os << "\n}";
}
