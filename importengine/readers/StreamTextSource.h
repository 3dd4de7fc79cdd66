#pragma once

#include "importengine/readers/TextEncoding.h"
#include "importengine/readers/TextSource.h"

#include <QFile>

namespace zelmo::readers
{

// eeStreamReader: the file read forward only, one line at a time. The line
// last read can be asked for again, and the next one; any other line stops
// the run (it would otherwise hand out the wrong line).
class StreamTextSource : public TextSource
{
public:
    // Throws SourceReadError when the file cannot be opened.
    StreamTextSource(const QString &path, const TextEncoding &encoding);

    int lineCount() override;
    QString line(int number) override;

    // Back to the start of the file; the next line read is line 0.
    void rewind();
    int lastLineNumber() const { return m_lastNumber; }
    bool atEnd() const;

private:
    qsizetype findBreak(qsizetype from, qsizetype &scanned) const;
    // Throws SourceReadError naming line `lineNumber` when it runs past MaxTextLineBytes.
    bool readRawLine(int lineNumber, qsizetype &start, qsizetype &length);
    // Throws SourceReadError when the line's bytes cannot be read in the encoding.
    void checkLine(int number, qsizetype start, qsizetype length) const;
    bool fill();

    QFile m_file;
    TextEncoding m_encoding;
    TextDecoder m_decoder;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = false;
    int m_lastNumber = -1;
    QString m_lastLine;
    int m_lineCount = -1; // once counted
};

} // namespace zelmo::readers
