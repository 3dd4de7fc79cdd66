#pragma once

#include "appcore/core/Money.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zelmo
{

// Asks for one amount: the caller sets the caption and the prompt `l1`,
// runs exec() and, when accepted, reads amount().
// No Q_OBJECT: moc cannot parse the C++20 headers Money.h pulls in, and
// the dialog declares no signal or slot.
class TFAskAmount : public QDialog
{
public:
    explicit TFAskAmount(QWidget *parent = nullptr);

    // The amount typed in EMontant ("1 234,56", "-3.5"); nullopt when the
    // text is not an amount.
    std::optional<Money> amount() const;
    void setAmount(Money value);

    QLabel *l1 = nullptr;
    QLineEdit *EMontant = nullptr;
    QPushButton *bValidate = nullptr;
};

} // namespace zelmo
