#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace zelmo::ui
{
class GridView;
}

namespace zelmo::sqladmin
{

// A4, margins 12.7 mm, header and footer 6.35 mm from the paper's edge.
void setupConsolePage(QPrinter &printer);

// Prints the grid as it is shown (captions, visible rows and groups,
// footer), shrunk to the page's width; `title` heads every page.
void printResultGrid(const ui::GridView &grid, const QString &title, QPrinter &printer);

// "Aperçu": the print preview of the grid.
void previewResultGrid(const ui::GridView &grid, const QString &title, QWidget *parent);

} // namespace zelmo::sqladmin
