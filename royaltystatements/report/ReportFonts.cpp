/*
 * Registers the Liberation font files with Qt once per process and turns a ReportFont into a
 * QFont. reportQFont only names a family and loads nothing, so ensureReportFonts has to succeed
 * before text is measured or painted.
 */
#include "royaltystatements/report/ReportFonts.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QMutex>
#include <QStringList>

#include <stdexcept>

namespace zelmo::royaltystatements::report
{

namespace
{

const char *const kFontFolder = "/usr/share/fonts/truetype/liberation/";

QString &narrowFamily()
{
    static QString f = QStringLiteral("Liberation Sans Narrow");
    return f;
}

QString &sansFamily()
{
    static QString f = QStringLiteral("Liberation Sans");
    return f;
}

} // namespace

void ensureReportFonts()
{
    static QMutex mutex;
    // Guarded by the mutex, so two threads cannot both register the files.
    static bool loaded = false;
    QMutexLocker lock(&mutex);
    if (loaded)
        return;
    const QStringList files = {
        QStringLiteral("LiberationSans-Regular.ttf"),
        QStringLiteral("LiberationSans-Bold.ttf"),
        QStringLiteral("LiberationSans-Italic.ttf"),
        QStringLiteral("LiberationSans-BoldItalic.ttf"),
        QStringLiteral("LiberationSansNarrow-Regular.ttf"),
        QStringLiteral("LiberationSansNarrow-Bold.ttf"),
        QStringLiteral("LiberationSansNarrow-Italic.ttf"),
        QStringLiteral("LiberationSansNarrow-BoldItalic.ttf"),
    };
    for (const QString &file : files) {
        const QString path = QString::fromLatin1(kFontFolder) + file;
        // addApplicationFont returns -1 for a file Qt cannot read, which counts as missing here.
        if (!QFileInfo::exists(path) || QFontDatabase::addApplicationFont(path) < 0)
            throw std::runtime_error(
                QStringLiteral("Police manquante : %1 (paquet Debian fonts-liberation à installer)")
                    .arg(path)
                    .toStdString());
    }
    // Set only after the last file: a call that threw leaves it false, and the next call tries the
    // whole list again.
    loaded = true;
}

QFont reportQFont(const ReportFont &font)
{
    QFont f(font.face == ReportFace::Narrow ? narrowFamily() : sansFamily());
    f.setPointSizeF(font.pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    // Exact outlines in the PDF and the same metrics on every screen.
    f.setHintingPreference(QFont::PreferNoHinting);
    // A glyph absent from the face is not borrowed from another font, whose widths would differ.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

} // namespace zelmo::royaltystatements::report
