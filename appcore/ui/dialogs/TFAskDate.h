#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

namespace zelmo
{

// Asks for one date: the caller sets the caption and the prompt `l1`, runs
// exec() and, when accepted, reads EDate->date().
class TFAskDate : public QDialog
{
    Q_OBJECT
public:
    explicit TFAskDate(QWidget *parent = nullptr);
    // Refused while the date's text is no date.
    void accept() override;

    QLabel *l1 = nullptr;
    QDateEdit *EDate = nullptr;
    QPushButton *bValidate = nullptr;
};

} // namespace zelmo
