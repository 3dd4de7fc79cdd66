#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace zelmo::readers
{

// Cuts one delimited line into all its fields in a single pass, with the
// quoting rules of `icwq`: a quote at the start of a field opens a quoted
// value, which a quote at the end of the line or before the separator closes;
// a doubled quote gives one quote. Asking for field n of a line with `icwq`
// rescans the line from its start, which the reader cannot afford on files of
// millions of lines, so the reader cuts each line once and keeps the fields.
class CsvFieldCutter
{
public:
    void cut(QStringView line, QChar separator, QChar quote);

    qsizetype count() const { return m_count; }
    // The field (0-based) whose quoted value the line ends inside, or -1:
    // that field and the ones after it cannot be told apart.
    qsizetype unclosedQuoteField() const { return m_unclosed; }
    // Field `index` (0-based); empty past the last field.
    QStringView field(qsizetype index) const
    {
        if (index < 0 || index >= count())
            return {};
        const Span &s = m_fields[static_cast<size_t>(index)];
        return s.inBuffer ? QStringView(m_buffer).mid(s.start, s.length) : m_line.mid(s.start, s.length);
    }

private:
    // A field without quotes is a piece of the line itself; only fields whose
    // quotes are removed are copied into the buffer.
    struct Span {
        qsizetype start;
        qsizetype length;
        bool inBuffer;
    };
    void add(qsizetype start, qsizetype length, bool inBuffer)
    {
        // Grown by hand: this runs for every field of millions of lines.
        if (static_cast<size_t>(m_count) == m_fields.size())
            m_fields.resize(m_fields.size() * 2 + 16);
        m_fields[static_cast<size_t>(m_count++)] = {start, length, inBuffer};
    }

    QStringView m_line;
    QString m_buffer;
    std::vector<Span> m_fields;
    qsizetype m_count = 0;
    qsizetype m_unclosed = -1;
};

// Number of columns of a delimited line: delimiters outside double-quoted
// values, plus one (an empty line has one column).
int countDelimitedColumns(QStringView line, QChar delimiter);

} // namespace zelmo::readers
