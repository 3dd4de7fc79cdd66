/*
 * Connects key columns to the functions that open their cards, through two separate registries:
 * one for existing records, one for new ones. Registration checks the column against
 * cardKeyColumns() and stores it in lower case; opening lowers the name the same way before the
 * lookup, so case never matters.
 */
#include "appcore/services/CardOpeners.h"

#include <QHash>

namespace zelmo
{

namespace
{

QHash<QString, CardOpener> &openers()
{
    // A function-local static is built on the first call, so registering works even while other
    // static objects are being initialised.
    static QHash<QString, CardOpener> registry;
    return registry;
}

QHash<QString, NewCardOpener> &newOpeners()
{
    static QHash<QString, NewCardOpener> registry;
    return registry;
}

QString checkedKeyColumn(const QString &keyColumn)
{
    const QString name = keyColumn.toLower();
    if (!cardKeyColumns().contains(name))
        throw std::invalid_argument("registerCardOpener: not a card key column: " + name.toStdString());
    return name;
}

} // namespace

const QStringList &cardKeyColumns()
{
    static const QStringList columns{QStringLiteral("idtitre"),        QStringLiteral("idsupport"),
                                     QStringLiteral("idcontrat"),      QStringLiteral("idad"),
                                     QStringLiteral("idbeneficiaire"), QStringLiteral("idvente"),
                                     QStringLiteral("idprojet")};
    return columns;
}

void registerCardOpener(const QString &keyColumn, CardOpener opener)
{
    const QString name = checkedKeyColumn(keyColumn);
    if (opener)
        openers().insert(name, std::move(opener));
    else
        openers().remove(name);
}

void OpenCardForField(const QString &fieldName, const Variant &value)
{
    const QString name = fieldName.toLower();
    if (!cardKeyColumns().contains(name) || value.isEmptyOrNull())
        return;
    // The value is converted before the opener is looked up, so a bad key throws even when no
    // opener is registered. A valid key without an opener does nothing.
    bool ok = false;
    const int key = value.toInt(&ok);
    if (!ok)
        throw CardKeyError(
            QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(value.toString()));
    const auto it = openers().constFind(name);
    if (it != openers().constEnd())
        it.value()(key);
}

void registerNewCardOpener(const QString &keyColumn, NewCardOpener opener)
{
    const QString name = checkedKeyColumn(keyColumn);
    if (opener)
        newOpeners().insert(name, std::move(opener));
    else
        newOpeners().remove(name);
}

bool OpenNewCard(const QString &keyColumn, const CardPresets &presets)
{
    // The column is not checked here: an unknown name simply has no entry and gives false.
    const auto it = newOpeners().constFind(keyColumn.toLower());
    if (it == newOpeners().constEnd())
        return false;
    it.value()(presets);
    return true;
}

} // namespace zelmo
