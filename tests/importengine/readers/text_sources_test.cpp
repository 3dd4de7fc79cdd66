/*
 * Checks that the three text sources, one loading the text with optional repairs, one streaming it
 * and one named for a memory map, deliver the same lines from the same bytes. Files come from
 * fixtures or are written to a temporary directory, then read through the shared TextSource
 * interface by line count and line index. The streaming source adds an order to respect: it serves
 * the current line or the next one, and needs a rewind to go back. The last tests place line
 * breaks around a read boundary and shorten a file during its reading.
 */
#include "importengine/readers/FileReadTextSource.h"
#include "importengine/readers/MemoryMapTextSource.h"
#include "importengine/readers/StreamTextSource.h"
#include "importengine/readers/TextEncoding.h"
#include "tests/importengine/readers/ReaderTestFiles.h"
#include "tests/support/PgTestServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo::readers;
using zelmo::test::fixturePath;

namespace
{

// Indexes rise by one from 0, the only order a StreamTextSource accepts. It also relies on
// lineCount() leaving a fresh stream at its first line.
QStringList allLines(TextSource &source)
{
    QStringList out;
    const int n = source.lineCount();
    for (int i = 0; i < n; ++i)
        out << source.line(i);
    return out;
}

} // namespace

TEST(TextEncodings, TheSameRecordsFromEveryEncoding)
{
    // The first title has no byte-order mark in front of it, so a mark in the file must not reach
    // the text. Œ exists in code page 1252 but not in Latin-1, so the two cannot be confused
    // unnoticed.
    const QStringList expected{QStringLiteral("Titre;Taux;Date"),
                               QStringLiteral("Été indien;12,5;2024-03-15"),
                               QStringLiteral("Œuvre «née»;7,25;2023-12-31")};
    struct Case {
        const char *file;
        const char *encoding;
    };
    // The same cp1252 file is read under two names, "ANSI" and "CP1252", which must decode alike.
    const Case cases[] = {{"readers/records_utf8_bom.csv", "UTF8"},
                          {"readers/records_utf16le.csv", "UNICODE"},
                          {"readers/records_cp1252.csv", "ANSI"},
                          {"readers/records_cp1252.csv", "CP1252"}};
    for (const Case &c : cases) {
        const TextEncoding enc = TextEncoding::fromDefinition(QString::fromUtf8(c.encoding));
        FileReadTextSource list(fixturePath(QString::fromUtf8(c.file)), enc, false, LineRepair::None);
        EXPECT_EQ(allLines(list), expected) << c.file << " list";
        StreamTextSource stream(fixturePath(QString::fromUtf8(c.file)), enc);
        EXPECT_EQ(allLines(stream), expected) << c.file << " stream";
    }
    // The memory map reads UTF-8 whatever the definition says.
    MemoryMapTextSource map(fixturePath(QStringLiteral("readers/records_utf8_bom.csv")));
    EXPECT_EQ(allLines(map), expected);
}

TEST(TextEncodings, NamesAndCodePages)
{
    EXPECT_EQ(TextEncoding::fromDefinition(QStringLiteral("UNICODE")).kind, TextEncoding::Kind::Utf16Le);
    // Names are case-sensitive: "unicode" is not "UNICODE" and falls back to UTF-8 as any unknown
    // word does.
    EXPECT_EQ(TextEncoding::fromDefinition(QStringLiteral("unicode")).kind, TextEncoding::Kind::Utf8);
    EXPECT_EQ(TextEncoding::fromDefinition(QStringLiteral("whatever")).kind, TextEncoding::Kind::Utf8);
    EXPECT_EQ(TextEncoding::fromDefinition(QStringLiteral("ASCII")).kind, TextEncoding::Kind::Ascii);
    const TextEncoding cp866 = TextEncoding::fromDefinition(QStringLiteral("CP866"));
    FileReadTextSource list(fixturePath(QStringLiteral("readers/cyrillic_cp866.csv")), cp866, false,
                            LineRepair::None);
    EXPECT_EQ(list.line(0), QStringLiteral("Привет;мир"));
    // A foreign byte-order mark is text: the definition decides.
    EXPECT_EQ(decodeText(QByteArray("\xEF\xBB\xBFx"), TextEncoding::fromDefinition(QStringLiteral("ANSI"))),
              QStringLiteral("ï»¿x"));
    // 0xE9 lies outside the 7 bits of ASCII and becomes a question mark instead of an error.
    EXPECT_EQ(decodeText(QByteArray("a\xE9"), TextEncoding::fromDefinition(QStringLiteral("ASCII"))),
              QStringLiteral("a?"));
    // Unlike an unknown name, a CP name with a number that no converter knows is an error, not a
    // fallback to UTF-8.
    EXPECT_THROW(TextDecoder(TextEncoding::fromDefinition(QStringLiteral("CP99999"))), std::runtime_error);
}

TEST(FileReadTextSource, RepairsAtLoadTime)
{
    const TextEncoding utf8;
    FileReadTextSource csv(fixturePath(QStringLiteral("readers/multiline.csv")), utf8, true, LineRepair::Csv);
    // The quoted value that spans two lines counts as one line, its break replaced by the
    // character \001, so the records after it keep their place.
    ASSERT_EQ(csv.lineCount(), 4);
    EXPECT_EQ(csv.line(1), QStringLiteral("1;\"first line\001second line\";10"));
    EXPECT_EQ(csv.line(3), QStringLiteral("3;plain;30"));
    EXPECT_EQ(csv.line(99), QString()); // past the end: an empty line

    FileReadTextSource fixed(fixturePath(QStringLiteral("readers/fixed_cut.txt")), utf8, false,
                             LineRepair::Fixed);
    // The first line sets the width, 20 characters. "DDDD3333" has 8, so the next line is joined
    // to it with one space for the break: 8 + 1 + 11 = 20.
    EXPECT_EQ(allLines(fixed),
              (QStringList{"AAAA1111BBBB2222CCCC", "DDDD3333 EEEE4444FFF", "GGGG5555HHHH6666IIII"}));

    EXPECT_THROW(FileReadTextSource(QStringLiteral("/nonexistent/file.csv"), utf8, false, LineRepair::None),
                 SourceReadError);
}

TEST(StreamTextSource, ReadsForwardOnlyAndRefusesOtherLines)
{
    QTemporaryDir dir;
    // Longer than one read chunk, with a CR LF pair that may straddle two chunks.
    QByteArray bytes;
    // Each line holds its own index, so a lost or doubled line shows at once. Even lines end in LF
    // and odd ones in CR LF; "last" has no break, which makes 150001 lines.
    for (int i = 0; i < 150000; ++i)
        bytes += QByteArray::number(i) + (i % 2 ? "\r\n" : "\n");
    bytes += "last";
    const QString path = zelmo::test::writeTestFile(dir, QStringLiteral("big.txt"), bytes);
    StreamTextSource stream(path, TextEncoding());
    EXPECT_EQ(stream.lineCount(), 150001);
    EXPECT_EQ(stream.line(0), QStringLiteral("0"));
    EXPECT_EQ(stream.line(0), QStringLiteral("0")); // the line last read again
    EXPECT_EQ(stream.line(1), QStringLiteral("1"));
    EXPECT_THROW(stream.line(0), SourceReadError);
    EXPECT_THROW(stream.line(5), SourceReadError);
    for (int i = 2; i < 150000; ++i)
        ASSERT_EQ(stream.line(i), QString::number(i));
    EXPECT_EQ(stream.line(150000), QStringLiteral("last"));
    EXPECT_EQ(stream.line(150001), QString()); // past the end: an empty line
    stream.rewind();
    EXPECT_EQ(stream.line(0), QStringLiteral("0"));
}

TEST(MemoryMapTextSource, EmptyFileAndNuls)
{
    QTemporaryDir dir;
    // An empty file has no lines at all, not one empty line.
    MemoryMapTextSource empty(zelmo::test::writeTestFile(dir, QStringLiteral("empty.txt"), QByteArray()));
    EXPECT_EQ(empty.lineCount(), 0);
    EXPECT_EQ(empty.line(0), QString());
    // The length 6 is given because the literal contains a NUL, where a plain conversion would
    // stop. The NUL is dropped from the line read.
    MemoryMapTextSource nuls(
        zelmo::test::writeTestFile(dir, QStringLiteral("nuls.txt"), QByteArray("a\0b\r\nc", 6)));
    EXPECT_EQ(allLines(nuls), (QStringList{"ab", "c"}));
}

TEST(StreamTextSource, LineBreaksAroundTheReadChunkGiveTheSameLinesAsTheWholeText)
{
    // Each break kind placed just before, on and just after the end of the
    // first read chunk (1 MiB), so that a break or a CR LF pair is cut by it.
    const int chunk = 1 << 20;
    const char *breaks[] = {"\n", "\r", "\r\n", "\r\r\n", "\n\r", "\n\n", "\r\n\r\n"};
    QTemporaryDir dir;
    for (const char *br : breaks) {
        // With shift -1 the break starts on the last byte of the chunk, so a CR LF is split in
        // two; with 0 it starts the next chunk; with 1 it comes one byte later.
        for (int shift = -1; shift <= 1; ++shift) {
            QByteArray bytes(chunk + shift, 'a');
            bytes += QByteArray(br) + "b" + br + "c";
            for (const bool trailingBreak : {false, true}) {
                const QByteArray file = trailingBreak ? bytes + br : bytes;
                const QString path = zelmo::test::writeTestFile(dir, QStringLiteral("chunk.txt"), file);
                StreamTextSource stream(path, TextEncoding());
                // The reference is the same text cut in one piece, so this test compares the two
                // sources and does not itself state how a sequence such as "\n\r" should be cut.
                FileReadTextSource whole(QString::fromLatin1(file));
                const QStringList expected = allLines(whole);
                EXPECT_EQ(allLines(stream), expected)
                    << "break " << QByteArray(br).toHex().constData() << " shift " << shift;
                // The count is the same after lines were read too.
                EXPECT_EQ(stream.lineCount(), expected.size());
            }
        }
    }
}

namespace
{

// A file that another program cuts to `keep` bytes once the first piece of
// it has been read.
class FileCutWhileRead : public QFile
{
public:
    FileCutWhileRead(const QString &path, qint64 keep) : QFile(path), m_keep(keep) {}

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The limit of 4096 bytes keeps the first read from taking the whole file, so there is
        // still something left to lose when the cut comes.
        const qint64 n = QFile::readData(data, std::min<qint64>(maxSize, 4096));
        if (!m_cut) {
            m_cut = true;
            // The static resize works on the path, as another program would; this object itself is
            // opened for reading only.
            QFile::resize(fileName(), m_keep);
        }
        return n;
    }

private:
    qint64 m_keep;
    bool m_cut = false;
};

} // namespace

TEST(MemoryMapTextSource, AFileCutByAnotherProgramIsAReadErrorNeverACrash)
{
    QTemporaryDir dir;
    QByteArray content;
    for (int i = 0; i < 200000; ++i)
        content += "FR" + QByteArray::number(i) + ";12,5;2024-03-15\n";
    const QString path = zelmo::test::writeTestFile(dir, QStringLiteral("s.txt"), content);
    {
        // Cut once loaded: the lines read are those of the file as it was.
        MemoryMapTextSource source(path);
        // About 4.9 MB shrink to 100 bytes, yet the last line must still be there: the source may
        // not depend on the file once constructed.
        QFile::resize(path, 100);
        EXPECT_EQ(source.lineCount(), 200000);
        EXPECT_EQ(source.line(199999), QStringLiteral("FR199999;12,5;2024-03-15"));
    }
    // The file was just cut to 100 bytes, so it is written whole again before the second case.
    zelmo::test::writeTestFile(dir, QStringLiteral("s.txt"), content);
    FileCutWhileRead file(path, 10000);
    // Unbuffered keeps QIODevice's read-ahead out of the way, so the source's reads go straight to
    // readData above.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    try {
        MemoryMapTextSource source(file, QStringLiteral("s.txt"));
        FAIL() << "a cut file was read whole";
    } catch (const SourceReadError &e) {
        // The message starts with the name given to the constructor, not with the path of the
        // file.
        EXPECT_STREQ(e.what(), "s.txt : le fichier a été raccourci pendant sa lecture");
    }
}
