#include "appcore/ui/dialogs/TDMGlyphs.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <functional>

namespace zelmo
{

TDMGlyphs *DMGlyphs = nullptr;

namespace
{

// A picture the style lacks, drawn at 16 and 24 pixels by `draw`, which
// works in sixteenths of the side (`u`).
QIcon drawnIcon(const std::function<void(QPainter &p, qreal u)> &draw)
{
    QIcon icon;
    for (int size : {16, 24}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, size / 16.0);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// A small key: the style has no password picture.
QIcon keyIcon()
{
    return drawnIcon([](QPainter &p, qreal u) {
        p.setPen(QPen(QColor(0xB8, 0x86, 0x0B), 1.6 * u));
        p.setBrush(QColor(0xFF, 0xD7, 0x00));
        p.drawEllipse(QRectF(1 * u, 4 * u, 7 * u, 7 * u));
        p.drawLine(QPointF(8 * u, 7.5 * u), QPointF(15 * u, 7.5 * u));
        p.drawLine(QPointF(13 * u, 7.5 * u), QPointF(13 * u, 11 * u));
        p.drawLine(QPointF(11 * u, 7.5 * u), QPointF(11 * u, 10 * u));
    });
}

// A closed padlock: the style has none, and a character from an emoji font
// shows as a box where that font is missing.
QIcon padlockIcon()
{
    return drawnIcon([](QPainter &p, qreal u) {
        p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.8 * u));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4.5 * u, 1.5 * u, 7 * u, 9 * u), 0, 180 * 16);
        p.drawLine(QPointF(4.5 * u, 6 * u), QPointF(4.5 * u, 7.5 * u));
        p.drawLine(QPointF(11.5 * u, 6 * u), QPointF(11.5 * u, 7.5 * u));
        p.setPen(QPen(QColor(0x8B, 0x6B, 0x00), 1.0 * u));
        p.setBrush(QColor(0xE8, 0xB8, 0x20));
        p.drawRoundedRect(QRectF(2.5 * u, 7 * u, 11 * u, 8 * u), 1.2 * u, 1.2 * u);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x5A, 0x45, 0x00));
        p.drawEllipse(QRectF(7 * u, 9.5 * u, 2 * u, 2 * u));
        p.drawRect(QRectF(7.6 * u, 10.5 * u, 0.8 * u, 2.8 * u));
    });
}

} // namespace

TDMGlyphs::TDMGlyphs() : m_icons(Count)
{
    const QStyle *style = QApplication::style();
    m_icons[Ok] = style->standardIcon(QStyle::SP_DialogOkButton);
    m_icons[Cancel] = style->standardIcon(QStyle::SP_DialogCancelButton);
    m_icons[Password] = keyIcon();
    m_icons[Locked] = padlockIcon();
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
