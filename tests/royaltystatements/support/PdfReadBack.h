/*
 * Runs the poppler command line programs on a PDF and turns their printed text into values a test
 * can compare. The other helpers go through popplerOutput, which hands back either the standard
 * output or a text describing the failure, and then pick out what they need by pattern or by
 * column. Nothing is kept between calls, so each helper starts its program afresh.
 */
#pragma once

// Reads a PDF back with poppler-utils, as a reader of the statement would.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace zelmo::test
{

inline QString popplerOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished is also false when the program could not be started. The failure comes back
    // as text, so a failed comparison in the test shows what poppler reported.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfText(const QString &pdf, bool layout = true)
{
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    // The "-" as output file makes pdftotext write to standard output, where popplerOutput reads
    // it.
    args << pdf << QStringLiteral("-");
    return popplerOutput(QStringLiteral("pdftotext"), args);
}

inline QString pdfInfo(const QString &pdf, const QStringList &extra = {})
{
    return popplerOutput(QStringLiteral("pdfinfo"), extra + QStringList{pdf});
}

// One "Name:   value" line of pdfinfo's output.
inline QString pdfInfoField(const QString &info, const QString &name)
{
    // With the multiline option ^ and $ match at each line, and the name is escaped so that its
    // characters count literally. For "Pages:" followed by spaces and 3, the field "Pages" gives
    // "3"; an absent field gives a null string.
    const auto m = QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(name) +
                                          QStringLiteral(":\\s+(.*)$"),
                                      QRegularExpression::MultilineOption)
                       .match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

inline int pdfPageCount(const QString &pdf)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(pdfInfo(pdf));
    // -1 marks output without a page count, which no real document can have.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// "P" or "L" for each page, from the page sizes pdfinfo prints.
inline QString pdfOrientations(const QString &pdf)
{
    // The page range makes pdfinfo print one numbered size line per page instead of a single "Page
    // size" line, which the pattern below would not match; 9999 stands above the length of the
    // documents read here.
    const QString info = pdfInfo(
        pdf, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("9999")});
    QString out;
    auto it =
        QRegularExpression(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)")).globalMatch(info);
    while (it.hasNext()) {
        const auto m = it.next();
        // A page of 792 x 612 gives L and one of 612 x 792 gives P; a square page counts as P.
        out += m.captured(1).toDouble() > m.captured(2).toDouble() ? QLatin1Char('L') : QLatin1Char('P');
    }
    return out;
}

// The font rows of pdffonts whose "emb" column is not "yes".
inline QStringList pdfFontsNotEmbedded(const QString &pdf)
{
    QStringList bad;
    const QStringList lines = popplerOutput(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'));
    // Starts at 2 to pass over the heading and the line of dashes that pdffonts prints first.
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList cols = lines[i].simplified().split(QLatin1Char(' '));
        if (cols.size() >= 5 && !lines[i].contains(QLatin1String(" yes ")))
            bad << lines[i];
    }
    return bad;
}

} // namespace zelmo::test
