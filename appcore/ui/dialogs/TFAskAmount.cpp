/*
 * Keeps the amount as plain text in EMontant, limits typing with a validator and converts only
 * when amount() is called.
 */
#include "appcore/ui/dialogs/TFAskAmount.h"

#include "appcore/ui/dialogs/SmallDialogLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace zelmo
{

TFAskAmount::TFAskAmount(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAskAmount"));
    setWindowTitle(QStringLiteral("Amount input"));
    EMontant = new QLineEdit(this);
    EMontant->setAlignment(Qt::AlignRight);
    // The pattern also matches an empty text, so amount() has to deal with that case itself.
    EMontant->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\s*[-+]?[0-9 \\x{00A0}\\x{202F}]*([.,][0-9]{0,4})?\\s*€?\\s*$")),
        EMontant));
    layOutSmallDialog(this, &l1, EMontant, &bValidate);
}

std::optional<Money> TFAskAmount::amount() const
{
    QString text = EMontant->text();
    // Grouping spaces and the euro sign go, the decimal comma stays: "1 234,56 €" reaches
    // Money::parse as "1234,56".
    static const QRegularExpression separators(QStringLiteral("[\\s\\x{00A0}\\x{202F}€]"));
    text.remove(separators);
    if (text.isEmpty())
        return std::nullopt;
    return Money::parse(text.toStdString());
}

void TFAskAmount::setAmount(Money value)
{
    EMontant->setText(QString::fromStdString(value.toString(2)).replace(QLatin1Char('.'), QLatin1Char(',')));
}

} // namespace zelmo
