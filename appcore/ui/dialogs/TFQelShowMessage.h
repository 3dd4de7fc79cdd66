#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zelmo
{

// The formatted notice box: one centred label that understands the inline
// markup [B]..[/B], [I]..[/I], [U]..[/U], [COLOR=name]..[/COLOR] and
// [URL=address]..[/URL], and one Ok button.
class TFQelShowMessage : public QDialog
{
    Q_OBJECT
public:
    explicit TFQelShowMessage(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QPushButton *BOk = nullptr;
};

// The markup as rich text; everything else in `text` is shown as written.
QString formattedLabelToHtml(const QString &text);

// Shows `text` (markup included) modally, under the main window's caption.
void ShowFormattedMessage(const QString &text);

} // namespace zelmo
