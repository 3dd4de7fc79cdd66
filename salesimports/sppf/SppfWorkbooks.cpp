#include "salesimports/sppf/SppfWorkbooks.h"

#include "salesimports/catalogue/SheetAccess.h"

#include <QRegularExpression>

namespace zelmo::salesimports
{

namespace
{

// Widths of the work tables' text columns.
constexpr int EanWidth = 13;
constexpr int CodeWidth = 50;
constexpr int NomWidth = 60;
constexpr int RefWidth = 40;
constexpr int IsrcWidth = 12;
constexpr int ArtistWidth = 60;

} // namespace

const std::array<QString, SppfSupportsColumnCount> &sppfSupportsPatterns()
{
    static const std::array<QString, SppfSupportsColumnCount> patterns{
        QStringLiteral("REFER1"),
        QStringLiteral("CEAN13"),
        QStringLiteral("TSUPPO"),
        QStringLiteral("NBTISU"),
        QStringLiteral("ISUPPO"),
        QStringLiteral("EXIDSU"),
        QStringLiteral("^(QTESV1|QTASV1)$"),
        QStringLiteral("^(QTESV2|QTASV2)$"),
        QStringLiteral("^(QTEVN1|QTAVN1)$"),
        QStringLiteral("^(QTEVN2|QTAVN2)$"),
    };
    return patterns;
}

QStringList SppfSupportsColumns::missing() const
{
    QStringList names;
    for (int i = 0; i < SppfSupportsColumnCount; ++i)
        if (column[size_t(i)] < 0)
            names << sppfSupportsPatterns()[size_t(i)];
    return names;
}

SppfSupportsColumns findSupportsColumns(const FirstSheet &sheet)
{
    static const std::vector<QRegularExpression> expressions = [] {
        std::vector<QRegularExpression> list;
        for (const QString &pattern : sppfSupportsPatterns())
            list.emplace_back(pattern);
        return list;
    }();
    SppfSupportsColumns found;
    for (int c = 0; c <= sheet.lastColumn(); ++c) {
        const QString header = sheet.text(SppfSupportsHeaderRow, c);
        for (size_t i = 0; i < expressions.size(); ++i)
            if (expressions[i].match(header).hasMatch())
                found.column[i] = c;
    }
    return found;
}

int findTitresHeader(const FirstSheet &sheet)
{
    for (int r = 0; r < SppfTitresHeaderRows; ++r)
        if (sheet.text(r, 0) == QLatin1String("EXTITR") && sheet.text(r, 4) == QLatin1String("BP1CHR") &&
            sheet.text(r, 19) == QLatin1String("EXISRC"))
            return r;
    return -1;
}

QString sppfEan(const QString &cell)
{
    return cell.size() >= EanWidth ? cell.left(EanWidth) : cell.rightJustified(EanWidth, QLatin1Char('0'));
}

QString sppfIsrc(const QString &cell)
{
    QString code;
    for (const QChar c : cell.toUpper())
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            code += c;
    return code.left(IsrcWidth);
}

QString sppfArtist(const QString &h, const QString &i, const QString &j, const QString &k)
{
    QString first = h;
    if (!i.isEmpty())
        first += QLatin1Char(' ') + i;
    QString second = j;
    if (!k.isEmpty())
        second += QLatin1Char(' ') + k;
    QString artist =
        !first.isEmpty() && !second.isEmpty() ? first + QStringLiteral(" / ") + second : first + second;
    return artist.left(ArtistWidth);
}

std::vector<SppfSupportRow> readSupportsRows(const FirstSheet &sheet, const SppfSupportsColumns &columns,
                                             const SppfRowProgress &progress)
{
    std::vector<SppfSupportRow> rows;
    const int last = sheet.lastRow();
    for (int r = SppfSupportsHeaderRow + 1; r <= last; ++r) {
        SppfSupportRow row;
        row.ref = sheet.text(r, columns.column[SppfRef]).left(RefWidth);
        row.codeean = sppfEan(sheet.text(r, columns.column[SppfEan]));
        row.nom = sheet.text(r, columns.column[SppfNom]).left(NomWidth);
        row.codesppf = sheet.text(r, columns.column[SppfCode]).left(CodeWidth);
        row.ligne = r + 1;
        rows.push_back(std::move(row));
        if (progress)
            progress(r, last);
    }
    return rows;
}

std::vector<SppfTitreRow> readTitresRows(const FirstSheet &sheet, int headerRow,
                                         const SppfRowProgress &progress)
{
    std::vector<SppfTitreRow> rows;
    const int last = sheet.lastRow();
    for (int r = headerRow + 1; r <= last; ++r) {
        SppfTitreRow row;
        row.codeisrc = sppfIsrc(sheet.text(r, 19));
        row.nom = sheet.text(r, 0).left(NomWidth);
        row.codesppf = sheet.text(r, 4).left(CodeWidth);
        row.artist = sppfArtist(sheet.text(r, 7), sheet.text(r, 8), sheet.text(r, 9), sheet.text(r, 10));
        row.ligne = r + 1;
        rows.push_back(std::move(row));
        if (progress)
            progress(r, last);
    }
    return rows;
}

} // namespace zelmo::salesimports
