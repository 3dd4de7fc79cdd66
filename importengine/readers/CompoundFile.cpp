/*
 * Opens an OLE compound file held in memory and extracts streams from it by name. The constructor
 * checks the header, then loads the FAT, the directory, the mini FAT and the mini stream in that
 * order, since each step reads through the earlier ones. readStream finds a directory entry and
 * readChain follows its sectors through one of the two tables. Damage found on the way raises
 * SourceReadError.
 */
#include "importengine/readers/CompoundFile.h"

#include "importengine/readers/TextSource.h"

#include <QtEndian>

#include <cstring>

namespace zelmo::readers
{

namespace
{
// Values above MaxRegular are markers, not sector numbers, so they must not be turned into
// offsets.
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 MaxRegular = 0xFFFFFFFA;
} // namespace

// Offsets are 64-bit so that a large sector number, once shifted, still compares correctly with
// the file size.
quint32 CompoundFile::u32(qint64 offset) const
{
    if (offset < 0 || offset + 4 > m_bytes.size())
        throw SourceReadError("classeur endommagé : un secteur est au-delà de la fin du fichier");
    return qFromLittleEndian<quint32>(m_bytes.constData() + offset);
}

CompoundFile::CompoundFile(QByteArray bytes) : m_bytes(std::move(bytes))
{
    // The 512 bytes cover every header field read below: the last of the 109 FAT entries ends at
    // 0x4C + 4 * 109 = 512.
    if (m_bytes.size() < 512 || std::memcmp(m_bytes.constData(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
        throw SourceReadError("ce n'est pas un fichier composé (OLE) : le classeur est endommagé");
    const auto *h = reinterpret_cast<const uchar *>(m_bytes.constData());
    m_sectorShift = qFromLittleEndian<quint16>(h + 0x1E);
    m_miniShift = qFromLittleEndian<quint16>(h + 0x20);
    // Sectors are thus 512 or 4096 bytes and mini sectors 64; the shifts below rely on these
    // values.
    if ((m_sectorShift != 9 && m_sectorShift != 12) || m_miniShift != 6)
        throw SourceReadError("classeur endommagé : taille de secteur inconnue");
    m_miniCutoff = u32(0x38);
    const qint64 sectorSize = qint64(1) << m_sectorShift;
    // Rounded up so that a partial last sector counts. It bounds the loops and tables below.
    const qint64 sectorCount = (m_bytes.size() + sectorSize - 1) / sectorSize;

    // The sectors of the FAT: 109 in the header, the rest in the DIFAT chain.
    std::vector<quint32> fatSectors;
    const quint32 fatCount = u32(0x2C);
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(0x4C + 4 * i));
    quint32 difat = u32(0x44);
    const qint64 perSector = sectorSize / 4;
    // The last entry of each DIFAT sector links to the next one, which leaves 127 FAT sectors per
    // 512-byte sector. The guard ends a chain that loops.
    for (qint64 guard = 0; difat <= MaxRegular && fatSectors.size() < fatCount; ++guard) {
        if (guard > sectorCount)
            throw SourceReadError("classeur endommagé : la table DIFAT boucle sur elle-même");
        const qint64 base = (qint64(difat) + 1) << m_sectorShift;
        for (qint64 i = 0; i < perSector - 1 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(base + 4 * i));
        difat = u32(base + 4 * (perSector - 1));
    }
    // Checked before the tables are copied, so a false count in the header cannot make m_fat
    // outgrow the file.
    if (fatSectors.size() > static_cast<size_t>(sectorCount))
        throw SourceReadError("classeur endommagé : la table FAT dépasse la taille du fichier");
    for (quint32 s : fatSectors) {
        if (s > MaxRegular)
            throw SourceReadError("classeur endommagé : secteur de table FAT invalide");
        // The header occupies the place before sector 0, hence the + 1: with 512-byte sectors,
        // sector 0 starts at byte 512. Tables are appended in order, so that m_fat[n] is the
        // successor of sector n.
        const qint64 base = (qint64(s) + 1) << m_sectorShift;
        for (qint64 i = 0; i < perSector; ++i)
            m_fat.push_back(u32(base + 4 * i));
    }

    m_directory = readChain(u32(0x30), -1, false);
    // The root entry, read below at fixed offsets, needs these 128 bytes.
    if (m_directory.size() < 128)
        throw SourceReadError("classeur endommagé : pas de répertoire");
    const quint32 miniFatStart = u32(0x3C);
    // A marker here means the file has no mini FAT; m_miniFat then stays empty.
    if (miniFatStart <= MaxRegular) {
        const QByteArray miniFat = readChain(miniFatStart, -1, false);
        for (qsizetype i = 0; i + 4 <= miniFat.size(); i += 4)
            m_miniFat.push_back(qFromLittleEndian<quint32>(miniFat.constData() + i));
    }
    // The root entry holds the mini stream.
    const auto *root = reinterpret_cast<const uchar *>(m_directory.constData());
    const quint32 rootStart = qFromLittleEndian<quint32>(root + 0x74);
    const quint32 rootSize = qFromLittleEndian<quint32>(root + 0x78);
    // Read through the ordinary FAT. Mini chains can be read only once this is filled.
    if (rootStart <= MaxRegular && rootSize > 0)
        m_miniStream = readChain(rootStart, rootSize, false);
}

// A negative size means reading up to the end-of-chain marker. Otherwise the result has exactly
// `size` bytes: 1000 bytes in 512-byte sectors reads two sectors, 1024 bytes, and cuts the rest.
QByteArray CompoundFile::readChain(quint32 start, qint64 size, bool mini) const
{
    const std::vector<quint32> &fat = mini ? m_miniFat : m_fat;
    const int shift = mini ? m_miniShift : m_sectorShift;
    const qint64 sectorSize = qint64(1) << shift;
    const QByteArray &source = mini ? m_miniStream : m_bytes;
    // The mini stream has no header: mini sector 2 is at byte 128 there, while ordinary sector 2
    // of 512 bytes is at byte 1536.
    const qint64 offsetBase = mini ? 0 : 1;
    QByteArray out;
    quint32 sector = start;
    for (size_t guard = 0; sector != EndOfChain; ++guard) {
        // A chain with more links than the table has entries must loop, so the guard stops it.
        if (sector > MaxRegular || sector >= fat.size() || guard > fat.size())
            throw SourceReadError("classeur endommagé : chaîne de secteurs rompue");
        const qint64 offset = (qint64(sector) + offsetBase) << shift;
        if (offset >= source.size())
            throw SourceReadError("classeur endommagé : un secteur est au-delà de la fin du fichier");
        // The last sector of a file may be cut short; what is there is taken, and the size check
        // after the loop decides whether it is enough.
        out.append(source.constData() + offset, std::min(sectorSize, source.size() - offset));
        // Leaves before following the next link, so a stream that is already complete does not
        // depend on it.
        if (size >= 0 && out.size() >= size)
            break;
        sector = fat[sector];
        if (sector == FreeSector)
            throw SourceReadError("classeur endommagé : chaîne de secteurs rompue");
    }
    if (size >= 0) {
        if (out.size() < size)
            throw SourceReadError("classeur endommagé : un flux est plus court que sa taille");
        out.truncate(size);
    }
    return out;
}

// Scans the directory as a flat table. The first entry that matches any of the names wins,
// whatever their order in the list. Without a match, `out` is untouched and the answer is false.
bool CompoundFile::readStream(const QStringList &names, QByteArray &out) const
{
    for (qsizetype e = 0; e + 128 <= m_directory.size(); e += 128) {
        const auto *d = reinterpret_cast<const uchar *>(m_directory.constData() + e);
        const quint16 nameBytes = qFromLittleEndian<quint16>(d + 0x40);
        // Type 2 marks a stream; storages, the root and unused entries are passed over. A name has
        // at most 64 bytes, the room before its length field.
        if (d[0x42] != 2 || nameBytes < 2 || nameBytes > 64)
            continue;
        // The length counts the closing null character: 18 bytes give the 8 letters of "Workbook".
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(d), nameBytes / 2 - 1);
        bool match = false;
        for (const QString &n : names)
            match = match || name.compare(n, Qt::CaseInsensitive) == 0;
        if (!match)
            continue;
        const quint32 start = qFromLittleEndian<quint32>(d + 0x74);
        const quint32 size = qFromLittleEndian<quint32>(d + 0x78);
        // Streams smaller than the cutoff from the header live in the mini stream, so their start
        // is a mini sector number.
        out = size < m_miniCutoff ? readChain(start, size, true) : readChain(start, size, false);
        return true;
    }
    return false;
}

} // namespace zelmo::readers
