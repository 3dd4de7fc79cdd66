#include "salesimports/RecordsFingerprint.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>

namespace zelmo::salesimports
{

void RecordsFingerprint::add(QByteArrayView record)
{
    // The first 64 bits of the record's MD5: two records of one statement
    // would share them only by a chance that does not matter here.
    m_md5.reset();
    m_md5.addData(record);
    m_digests.push_back(qFromBigEndian<quint64>(m_md5.resultView().data()));
}

QString RecordsFingerprint::result()
{
    if (m_digests.empty())
        return {};
    std::sort(m_digests.begin(), m_digests.end());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char bytes[8];
    for (const quint64 d : m_digests) {
        qToBigEndian(d, bytes);
        hash.addData(QByteArrayView(bytes, 8));
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace zelmo::salesimports
