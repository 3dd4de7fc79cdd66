/*
 * Copies key texts into blocks of UTF-16 units by moving a fill mark forward, so adding a key
 * seldom allocates. take hands out the room; add and addUtf8 fill it and return views into it,
 * which clear leaves dangling.
 */
#include "salesimports/catalogue/KeyStore.h"

#include <QString>

#include <algorithm>

namespace zelmo::salesimports
{

namespace
{

constexpr qsizetype kBlockSize = 64 * 1024;

} // namespace

char16_t *KeyStore::take(qsizetype size)
{
    if (size == 0)
        return nullptr;
    // Only the last block is filled, so its unused tail is given up: with 65,530 of 65,536 units
    // used, a request for 10 opens a new block.
    if (m_capacity - m_used < size) {
        m_capacity = std::max(size, kBlockSize);
        m_blocks.push_back(std::make_unique<char16_t[]>(size_t(m_capacity)));
        m_used = 0;
    }
    char16_t *start = m_blocks.back().get() + m_used;
    m_used += size;
    return start;
}

QStringView KeyStore::add(QStringView text)
{
    char16_t *copy = take(text.size());
    std::copy_n(text.utf16(), text.size(), copy);
    return QStringView(copy, text.size());
}

QStringView KeyStore::addUtf8(QByteArrayView text)
{
    // Codes are nearly always ASCII, which widens byte by byte.
    if (std::any_of(text.begin(), text.end(), [](char c) { return uchar(c) >= 0x80; }))
        return add(QString::fromUtf8(text));
    char16_t *copy = take(text.size());
    std::transform(text.begin(), text.end(), copy, [](char c) { return char16_t(uchar(c)); });
    return QStringView(copy, text.size());
}

void KeyStore::clear()
{
    m_blocks.clear();
    m_used = m_capacity = 0;
}

} // namespace zelmo::salesimports
