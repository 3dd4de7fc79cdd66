#pragma once

#include <QString>
#include <QStringView>

#include <stdexcept>

namespace zelmo::readers
{

// A file that cannot be read, or a read the engine cannot serve.
class SourceReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The lines of a text file, whichever engine holds them.
class TextSource
{
public:
    virtual ~TextSource() = default;
    // Number of lines. The stream engine reads to the end to count them and
    // then starts again from the first line.
    virtual int lineCount() = 0;
    // Line `number` (0-based); a line past the end is empty.
    virtual QString line(int number) = 0;
    // The same line without a copy where the engine can: the view lives as
    // long as the source and `scratch` are unchanged.
    virtual QStringView lineView(int number, QString &scratch)
    {
        scratch = line(number);
        return scratch;
    }
};

} // namespace zelmo::readers
