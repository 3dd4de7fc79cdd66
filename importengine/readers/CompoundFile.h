#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace zelmo::readers
{

// Reads one named stream out of an OLE2 compound file (the container of
// .xls workbooks): sectors, the FAT and its DIFAT extension, the directory,
// the mini stream for small streams. Every chain is bounded, so a damaged
// file ends in SourceReadError, never in a loop.
class CompoundFile
{
public:
    // Throws SourceReadError when `bytes` is not a compound file.
    explicit CompoundFile(QByteArray bytes);

    // The stream whose name matches one of `names` (ASCII case ignored);
    // false when none exists.
    bool readStream(const QStringList &names, QByteArray &out) const;

private:
    QByteArray readChain(quint32 start, qint64 size, bool mini) const;
    quint32 u32(qint64 offset) const;

    QByteArray m_bytes;
    int m_sectorShift = 9;
    int m_miniShift = 6;
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    QByteArray m_directory;
    QByteArray m_miniStream;
};

} // namespace zelmo::readers
