#include "importengine/readers/Workbook.h"
#include "salesimports/catalogue/CatalogueFeedback.h"
#include "salesimports/catalogue/CatalogueImport.h"
#include "salesimports/catalogue/CatalogueLine.h"
#include "salesimports/catalogue/CatalogueReaders.h"
#include "salesimports/catalogue/CatalogueText.h"
#include "salesimports/catalogue/ColumnSlots.h"
#include "salesimports/catalogue/SheetAccess.h"

#include "appcore/core/FieldExtraction.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <future>
#include <vector>

namespace zelmo::salesimports
{

namespace
{

const QString kBelieve = QStringLiteral("BELIEVE");

// Slot numbers, shared by both Believe readers (the text export adds the reference).
enum BelieveSlot {
    UPC,
    ReleaseTitle,
    ReleaseArtist,
    ReleaseLabel,
    ISRC,
    TrackTitle,
    TrackArtist,
    TrackVersion,
    DisplayUPC,
    PhysicalISRC,
    NumberOfTracks,
    RefAlbum
};

ColumnSlots workbookSlots()
{
    ColumnSlots columns;
    columns.add(QStringLiteral("UPC"), true, QStringLiteral("^(UPC)$"));
    columns.add(QStringLiteral("ReleaseTitle"), true, QStringLiteral("^(Title|Release name)$"));
    columns.add(QStringLiteral("ReleaseArtist"), true, QStringLiteral("^(Artist|Release artist)$"));
    columns.add(QStringLiteral("ReleaseLabel"), true, QStringLiteral("^(Label|Release label)$"));
    columns.add(QStringLiteral("ISRC"), true, QStringLiteral("^(ISRC)$"));
    columns.add(QStringLiteral("TrackTitle"), true, QStringLiteral("^(Track title|Track name)$"));
    columns.add(QStringLiteral("TrackArtist"), true, QStringLiteral("^(Track artist name|Track artist)$"));
    columns.add(QStringLiteral("TrackVersion"), true, QStringLiteral("^(Track version)$"));
    columns.add(QStringLiteral("DisplayUPC"), false, QStringLiteral("^(Display UPC)$"));
    columns.add(QStringLiteral("PhysicalISRC"), false, QStringLiteral("^Physical ISRC$"));
    columns.add(QStringLiteral("NumberOfTracks"), false, QStringLiteral("^(# Tracks)$"));
    return columns;
}

ColumnSlots textSlots()
{
    ColumnSlots columns;
    columns.add(QStringLiteral("UPC"), true,
                QStringLiteral("^UPC|DATA_ALBUM::CV_DIGITAL_UPC|D_ALBUM_DIGITAL_BARCODE_EX$"));
    columns.add(QStringLiteral("ReleaseTitle"), true,
                QStringLiteral("^(Title|Release name|DATA_ALBUM::D_ALBUM_TITLE_EN|D_ALBUM_TITLE_EX)$"));
    columns.add(
        QStringLiteral("ReleaseArtist"), true,
        QStringLiteral("^(Artist|Release artist|DATA_ALBUM::SLU_ARTISTS_NAME_FULL|D_ALBUM_ARTIST_EX)$"));
    columns.add(QStringLiteral("Release label"), true,
                QStringLiteral("^(Label|Release label|DATA_ALBUM::LU_LABEL_NAME|D_TRACK_LABEL_EX)$"));
    columns.add(QStringLiteral("ISRC"), true, QStringLiteral("^(ISRC|D_ISRC|D_TRACK_ISRC_EX)$"));
    columns.add(QStringLiteral("TrackTitle"), true,
                QStringLiteral("^(Track title|Track name|D_COMPLETE_TITLE|D_TRACK_TITLE_EX)$"));
    columns.add(QStringLiteral("TrackArtist"), true,
                QStringLiteral("^(Track artist name|Track artist|D_ARTIST|D_TRACK_ARTIST_EX)$"));
    columns.add(QStringLiteral("TrackVersion"), true,
                QStringLiteral("^(Track version|DATA_TRACK::D_TRACK_VERSION|EMPTY_02)$"));
    columns.add(QStringLiteral("Display UPC"), false,
                QStringLiteral("^(Display UPC|DATA_ALBUM::D_EAN_UPC)$"));
    columns.add(QStringLiteral("PhysicalISRC"), false, QStringLiteral("^Physical ISRC$"));
    columns.add(QStringLiteral("NumberOfTracks"), false,
                QStringLiteral("^(# Tracks|DATA_ALBUM::D_TRACK_AMOUNT|D_ALBUM_TRACK_AMOUNT_EX)$"));
    columns.add(QStringLiteral("Réf album"), false, QStringLiteral("^(D_ALBUM_CAT_NO_EX)$"));
    return columns;
}

// Where the first line of a text ends (at CR or LF).
qsizetype endOfFirstLine(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\r' || bytes.at(i) == '\n')
            return i;
    }
    return bytes.size();
}

// The lines of a text, cut at CR, LF or CR LF.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

// The fields both Believe exports have, read through `text` (a column's
// text on the line); a physical ISRC or display UPC column left out takes
// the plain one.
template <typename Text>
void readCommonFields(CatalogueLine &line, const ColumnSlots &columns, const Text &text)
{
    line.isrc = CleanIsrc(text(ISRC));
    line.physicalIsrc = columns.column(PhysicalISRC) >= 0 ? CleanIsrc(text(PhysicalISRC)) : line.isrc;
    line.upc = UnquoteField(text(UPC));
    line.displayUpc = columns.column(DisplayUPC) >= 0 ? UnquoteField(text(DisplayUPC)) : line.upc;
    line.releaseName = text(ReleaseTitle);
    line.releaseArtist = text(ReleaseArtist);
    line.label = text(ReleaseLabel);
    line.titleName = text(TrackTitle);
    line.titleArtist = text(TrackArtist);
    line.version = text(TrackVersion);
}

// A line of a text export cut into fields, or the error met doing so.
struct TextLine {
    CatalogueLine line;
    QString error;
};

// Cuts the lines of a text export (after the header) into fields in the
// background, so that this overlaps reading the catalogue and importing the
// first lines, then lets go of the lines imported. A line's error is raised
// when its turn comes, so that "Interrompre" still keeps the lines before it.
class TextLineCutter
{
public:
    TextLineCutter(QStringList lines, const ColumnSlots &columns)
        : m_lines(std::move(lines)), m_columns(columns),
          m_rows(size_t(std::max<qsizetype>(m_lines.size() - 1, 0)))
    {
        m_running = std::async(std::launch::async, [this] { cutAll(); });
    }
    ~TextLineCutter()
    {
        m_stop = true;
        m_released.store(count(), std::memory_order_release);
        m_released.notify_one();
        m_running.wait();
    }

    int count() const { return int(m_rows.size()); }
    // Waits until the line is cut.
    TextLine &line(int index)
    {
        for (int cut = m_cut.load(std::memory_order_acquire); cut <= index;
             cut = m_cut.load(std::memory_order_acquire))
            m_cut.wait(cut, std::memory_order_acquire);
        return m_rows[size_t(index)];
    }
    // The caller is done with the lines up to this one: their texts are let
    // go in the background rather than all at once at the end.
    void release(int index)
    {
        m_released.store(index + 1, std::memory_order_release);
        if ((index + 1) % 256 == 0)
            m_released.notify_one();
    }

private:
    void cutAll()
    {
        for (int i = 0; i < count() && !m_stop; ++i) {
            cut(m_lines[i + 1], m_rows[size_t(i)]);
            // Each text is let go while it is at hand, not all at the end.
            m_lines[i + 1] = QString();
            m_cut.store(i + 1, std::memory_order_release);
            // A reader that caught up is woken for a batch of lines, not for each.
            if ((i + 1) % 256 == 0 || i + 1 == count())
                m_cut.notify_one();
        }
        for (int freed = 0; freed < count();) {
            const int released = m_released.load(std::memory_order_acquire);
            for (; freed < released; ++freed)
                m_rows[size_t(freed)] = TextLine();
            if (freed < count())
                m_released.wait(released, std::memory_order_acquire);
        }
    }

    void cut(const QString &text, TextLine &row) const
    {
        const QChar sep = QLatin1Char(';');
        const QChar quote = QLatin1Char('"');
        const auto field = [&](BelieveSlot s) {
            const int n = m_columns.column(s);
            return n < 0 ? QString() : icwq(text, n, sep, quote);
        };
        CatalogueLine &line = row.line;
        try {
            readCommonFields(line, m_columns, field);
            line.ref = UnquoteField(field(RefAlbum));
            line.trackCount = trackCountFromText(field(NumberOfTracks));
        } catch (const std::exception &e) {
            row.error = QString::fromUtf8(e.what());
        }
    }

    QStringList m_lines;
    const ColumnSlots &m_columns;
    std::vector<TextLine> m_rows;
    std::atomic<int> m_cut{0};
    std::atomic<int> m_released{0};
    std::atomic<bool> m_stop{false};
    std::future<void> m_running;
};

} // namespace

void ImportBelieveSpreadsheet(CatalogueImport &import, const QString &path)
{
    FirstSheet sheet(path);
    ColumnSlots columns = workbookSlots();
    sheet.readHeader(columns, QStringLiteral("\n"));

    import.PrepareCatalogueImport(kBelieve);
    // Rows below the header are numbered from 1, as the lines are.
    importCatalogueLines(import, sheet.lastRow(), 10, [&](int row, CatalogueLine &line) {
        const auto text = [&](BelieveSlot s) { return sheet.text(row, columns.column(s)); };
        readCommonFields(line, columns, text);
        line.trackCount = sheet.trackCount(row, columns.column(NumberOfTracks));
        importCatalogueLine(import, kBelieve, line, false, line.displayUpc, line.displayUpc);
    });
}

void ImportBelieveText(CatalogueImport &import, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileRefused(
            QStringLiteral("Impossible de lire le fichier %1 : %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.isEmpty())
        throw FileRefused(QStringLiteral("Le fichier %1 ne contient aucune ligne").arg(path));

    // The header is checked alone, so that the catalogue is read in the
    // background while the rest of the file is decoded and cut into fields.
    const QChar sep = QLatin1Char(';');
    const QChar quote = QLatin1Char('"');
    const QString header = QString::fromUtf8(bytes.left(endOfFirstLine(bytes)));
    ColumnSlots columns = textSlots();
    for (int n = 1; n <= 50; ++n)
        columns.offer(icwq(header, n, sep, quote), n);
    if (!columns.complete())
        throw FileRefused(columns.missingMessage(QStringLiteral(",")));

    import.beginPreparing(kBelieve);
    TextLineCutter cutter(splitLines(QString::fromUtf8(bytes)), columns);
    import.finishPreparing();

    importCatalogueLines(import, cutter.count(), 1, [&](int n, CatalogueLine &line) {
        const TextLine &row = cutter.line(n - 1);
        line = row.line;
        if (!row.error.isEmpty())
            throw LineFailed(row.error, line);
        importCatalogueLine(import, kBelieve, line, true, line.displayUpc, line.displayUpc);
        cutter.release(n - 1);
    });
}

} // namespace zelmo::salesimports
