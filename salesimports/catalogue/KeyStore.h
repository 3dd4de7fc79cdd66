#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <memory>
#include <vector>

namespace zelmo::salesimports
{

// Holds the texts that an import's caches use as keys, in large blocks that
// never move, so that a cache of many codes costs no allocation per code to
// fill or to empty. Used by one thread at a time.
class KeyStore
{
public:
    // A copy of the text that lives as long as the store.
    QStringView add(QStringView text);
    // The same from UTF-8.
    QStringView addUtf8(QByteArrayView text);
    void clear();

private:
    char16_t *take(qsizetype size);

    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
};

} // namespace zelmo::salesimports
