#pragma once

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>

#include <vector>

namespace zelmo::salesimports
{

// What a statement holds, whatever the order of its lines or how they end:
// a digest of each record (the values as read, without where they stood),
// then the SHA-256 of those digests sorted. A statement saved again by an
// editor or sorted otherwise gives the same fingerprint as the original.
class RecordsFingerprint
{
public:
    // One record: the text of its values, the same for the same values.
    void add(QByteArrayView record);
    qsizetype count() const { return qsizetype(m_digests.size()); }
    // Lower-case hex; empty when no record was added (an empty statement
    // resembles no other).
    QString result();

private:
    std::vector<quint64> m_digests;
    QCryptographicHash m_md5{QCryptographicHash::Md5};
};

} // namespace zelmo::salesimports
