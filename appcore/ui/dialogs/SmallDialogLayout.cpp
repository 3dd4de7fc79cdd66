/*
 * Fills a dialog that has no layout yet with a prompt, the caller's editor and a default button
 * that accepts the dialog, and returns the new label and button through the two pointers, which
 * must not be null.
 */
#include "appcore/ui/dialogs/SmallDialogLayout.h"

#include "appcore/ui/dialogs/TDMGlyphs.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zelmo
{

void layOutSmallDialog(QDialog *dialog, QLabel **prompt, QWidget *editor, QPushButton **validate)
{
    dialog->resize(270, 124);
    auto *layout = new QVBoxLayout(dialog);
    *prompt = new QLabel(dialog);
    (*prompt)->setObjectName(QStringLiteral("l1"));
    (*prompt)->setWordWrap(true);
    (*prompt)->setAlignment(Qt::AlignCenter);
    (*prompt)->setAutoFillBackground(true);
    QPalette pal = (*prompt)->palette();
    // This colour is painted only because autoFillBackground is set above.
    pal.setColor(QPalette::Window, QColor(0xF2, 0xF8, 0xFF)); // $FFF8F2 in BGR order
    (*prompt)->setPalette(pal);
    layout->addWidget(*prompt);
    // Adding the editor makes the dialog its parent, so the dialog deletes it.
    layout->addWidget(editor);
    *validate = new QPushButton(QStringLiteral("Validate"), dialog);
    (*validate)->setIcon(glyph(TDMGlyphs::Ok));
    (*validate)->setDefault(true);
    layout->addWidget(*validate);
    QObject::connect(*validate, &QPushButton::clicked, dialog, &QDialog::accept);
}

} // namespace zelmo
