#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

namespace zelmo::readers
{

// The lines of a block of UTF-8 bytes (CR, LF and CR LF end a line; a break
// at the very end adds no empty line), found with memchr and decoded only
// when read: decoding a whole statement at once would double its memory.
class Utf8LineIndex
{
public:
    // `data` must outlive the index. A leading UTF-8 byte-order mark is skipped.
    void build(const char *data, qint64 size);

    int count() const { return static_cast<int>(m_starts.size()); }
    QByteArrayView lineBytes(int number) const;
    // Line `number` decoded into `scratch`; the view lives as long as `scratch` is unchanged.
    QStringView decodeLine(int number, QString &scratch) const;

private:
    const char *m_data = nullptr;
    qint64 m_size = 0;
    std::vector<qint64> m_starts;
};

} // namespace zelmo::readers
