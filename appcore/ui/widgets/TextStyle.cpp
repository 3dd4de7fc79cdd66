/*
 * Turns a fixed set of text styles into fonts and colours. One table converts between styles and
 * their names in both directions, while separate functions give the font, text colour and
 * background of a style. applyTextStyle combines those three for a widget; nothing is stored
 * between calls.
 */
#include "appcore/ui/widgets/TextStyle.h"

#include <QPalette>
#include <QWidget>

#include <array>
#include <utility>

namespace zelmo::ui
{

namespace
{

// The row count is part of the type, so a new style needs both its row and a larger count. None
// has no row, which is why textStyleName gives a null string for it.
const std::array<std::pair<TextStyle, const char *>, 11> kNames{{
    {TextStyle::NewVersion, "cxsNewVersion"},
    {TextStyle::GridError, "cxsGridError"},
    {TextStyle::GridIgnore, "CxsGridIgnore"},
    {TextStyle::Bold, "csBold"},
    {TextStyle::Grise, "csGrise"},
    {TextStyle::DisableLine, "cxsDisableLine"},
    {TextStyle::Highlight, "cxsHighlight1"},
    {TextStyle::GreyOut, "cxsGreyOut"},
    {TextStyle::Error, "cxsError"},
    {TextStyle::Strong, "cxsStrong"},
    {TextStyle::Disabled, "cxsDisabled"},
}};

} // namespace

TextStyle textStyleFromName(const QString &name)
{
    for (const auto &[style, text] : kNames) {
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return style;
    }
    return TextStyle::None;
}

QString textStyleName(TextStyle style)
{
    for (const auto &[s, text] : kNames) {
        if (s == style)
            return QLatin1String(text);
    }
    return QString();
}

// Only one attribute is switched on in the copy, so the family, size and other attributes of the
// base font pass through.
QFont styledFont(TextStyle style, QFont base)
{
    switch (style) {
    case TextStyle::NewVersion:
    case TextStyle::GridError:
    case TextStyle::Bold:
    case TextStyle::Error:
    case TextStyle::Strong:
        base.setBold(true);
        break;
    case TextStyle::GridIgnore:
    case TextStyle::Grise:
    case TextStyle::GreyOut:
    case TextStyle::Disabled:
        base.setItalic(true);
        break;
    case TextStyle::DisableLine:
        base.setStrikeOut(true);
        break;
    default:
        break;
    }
    return base;
}

QColor styleForeground(TextStyle style)
{
    switch (style) {
    case TextStyle::NewVersion:
    case TextStyle::GridError:
    case TextStyle::Error:
        return QColor(Qt::red);
    case TextStyle::GridIgnore:
    case TextStyle::Grise:
    case TextStyle::GreyOut:
    case TextStyle::Disabled:
        return QColor(Qt::gray);
    default:
        return QColor();
    }
}

QColor styleBackground(TextStyle style)
{
    return style == TextStyle::Highlight ? QColor(128, 128, 0) : QColor();
}

void applyTextStyle(QWidget *widget, TextStyle style)
{
    // Font and palette start from the parent's, not from the widget's current ones, so styles do
    // not pile up: going from Error to Grise gives italic, not bold italic.
    widget->setFont(styledFont(style, widget->parentWidget() ? widget->parentWidget()->font() : QFont()));
    QPalette palette = widget->parentWidget() ? widget->parentWidget()->palette() : QPalette();
    const QColor fg = styleForeground(style);
    if (fg.isValid()) {
        // Labels draw with WindowText and buttons with ButtonText, so the colour is set on each
        // role.
        palette.setColor(QPalette::WindowText, fg);
        palette.setColor(QPalette::ButtonText, fg);
        palette.setColor(QPalette::Text, fg);
    }
    const QColor bg = styleBackground(style);
    if (bg.isValid()) {
        palette.setColor(QPalette::Window, bg);
        // A child widget does not normally paint its own Window colour, so the background would
        // stay unseen without this.
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

} // namespace zelmo::ui
