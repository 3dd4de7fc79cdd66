#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace zelmo::ui
{

// The shared text styles of grids and labels.
enum class TextStyle {
    None,
    NewVersion,  // cxsNewVersion: bold red
    GridError,   // cxsGridError: bold with red text
    GridIgnore,  // CxsGridIgnore: italic grey
    Bold,        // csBold
    Grise,       // csGrise: italic grey
    DisableLine, // cxsDisableLine: struck out
    Highlight,   // cxsHighlight1: olive background
    GreyOut,     // cxsGreyOut: italic grey text
    Error,       // cxsError: bold red text
    Strong,      // cxsStrong: bold
    Disabled     // cxsDisabled: italic grey, a cell that cannot be changed
};

// By the style's component name ("cxsGridError", "csGrise", ...), case
// ignored; None for an unknown name.
TextStyle textStyleFromName(const QString &name);
QString textStyleName(TextStyle style);

QFont styledFont(TextStyle style, QFont base);
// Invalid colours leave the view's own.
QColor styleForeground(TextStyle style);
QColor styleBackground(TextStyle style);

// Gives a label or button the style's font and colours (None restores the
// widget's own).
void applyTextStyle(QWidget *widget, TextStyle style);

} // namespace zelmo::ui
