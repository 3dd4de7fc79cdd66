#include "appcore/ui/dialogs/TDMGlyphs.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace zelmo
{

TDMGlyphs *DMGlyphs = nullptr;

namespace
{

// A small key, drawn: the style has no password picture.
QIcon keyIcon()
{
    QIcon icon;
    for (int size : {16, 24}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal u = size / 16.0;
        p.setPen(QPen(QColor(0xB8, 0x86, 0x0B), 1.6 * u));
        p.setBrush(QColor(0xFF, 0xD7, 0x00));
        p.drawEllipse(QRectF(1 * u, 4 * u, 7 * u, 7 * u));
        p.drawLine(QPointF(8 * u, 7.5 * u), QPointF(15 * u, 7.5 * u));
        p.drawLine(QPointF(13 * u, 7.5 * u), QPointF(13 * u, 11 * u));
        p.drawLine(QPointF(11 * u, 7.5 * u), QPointF(11 * u, 10 * u));
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

TDMGlyphs::TDMGlyphs() : m_icons(Count)
{
    const QStyle *style = QApplication::style();
    m_icons[Ok] = style->standardIcon(QStyle::SP_DialogOkButton);
    m_icons[Cancel] = style->standardIcon(QStyle::SP_DialogCancelButton);
    m_icons[Password] = keyIcon();
    // The list frame's pictures: navigator, create button and menus.
    const std::pair<int, QStyle::StandardPixmap> listFrame[] = {
        {2, QStyle::SP_FileDialogNewFolder},     // add
        {3, QStyle::SP_DirOpenIcon},             // open / modify
        {4, QStyle::SP_TrashIcon},               // delete
        {5, QStyle::SP_BrowserReload},           // refresh
        {22, QStyle::SP_FileDialogListView},     // columns
        {48, QStyle::SP_DialogSaveButton},       // save the column layout
        {50, QStyle::SP_FileDialogContentsView}, // filter row
        {65, QStyle::SP_FileIcon},               // workbook export
        {69, QStyle::SP_TitleBarMaxButton},      // fit column widths
    };
    for (const auto &[index, pixmap] : listFrame)
        m_icons[index] = style->standardIcon(pixmap);
}

QIcon TDMGlyphs::general(int index) const
{
    return index >= 0 && index < m_icons.size() ? m_icons[index] : QIcon();
}

QIcon TDMGlyphs::large(int index) const
{
    return general(index);
}

QIcon glyph(int index)
{
    if (DMGlyphs)
        return DMGlyphs->general(index);
    static const TDMGlyphs standalone;
    return standalone.general(index);
}

} // namespace zelmo
