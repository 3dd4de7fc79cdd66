/*
 * Derives the adjusted columns of `tmpventes` from its original ones inside the database, at the
 * rates stored in `currencyrates`. ApplyUserAdjustments builds one UPDATE text and runs it twice,
 * for lines with a stored rate and for the rest. The counter-value coefficient comes from a total
 * over the same originals and rates, so both must go through storedRatesRelation. As the original
 * columns are not written, running again with other settings does not pile adjustments up.
 */
#include "salesimports/SalesAdjustments.h"

#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"
#include "appcore/db/TransactionGuard.h"
#include "salesimports/SalesImportError.h"

namespace zelmo::salesimports
{

QString storedRatesRelation()
{
    // DISTINCT ON keeps the first row of each code in the ORDER BY. Without it, a code stored as
    // both "EUR" and " EUR" would match a line twice and count its amount twice in the total.
    return QStringLiteral("(SELECT DISTINCT ON (TRIM(COALESCE(currency,''))) TRIM(COALESCE(currency,'')) AS "
                          "currency, rate FROM currencyrates ORDER BY TRIM(COALESCE(currency,'')), "
                          "idcurrencyrate)");
}

namespace
{

QString ratesJoin(const QString &lineAlias)
{
    return QStringLiteral("LEFT JOIN %1 cr ON cr.currency=TRIM(COALESCE(%2.currency,'')) ")
        .arg(storedRatesRelation(), lineAlias);
}

} // namespace

Money originalAmountTotal(db::Connection &connection)
{
    // The sum travels as text with four decimals, so it reaches Money without passing through a
    // double.
    const Variant total = connection.selectValue(
        QStringLiteral("SELECT COALESCE(SUM(originalamount * COALESCE(cr.rate,1)),0)::NUMERIC(20,4)::TEXT "
                       "FROM tmpventes v ") +
        ratesJoin(QStringLiteral("v")));
    return Money::parse(total.toString().toStdString()).value_or(Money());
}

double counterValueCoefficient(db::Connection &connection, Money counterValue)
{
    const Money total = originalAmountTotal(connection);
    if (total == Money())
        throw SalesImportError(QStringLiteral("Le montant original est nul, opération impossible."));
    return counterValue.toDouble() / total.toDouble();
}

void ApplyUserAdjustments(db::Connection &connection, const SalesAdjustmentSettings &settings)
{
    const QString model = settings.sourceModel.isEmpty() ? QStringLiteral("*") : settings.sourceModel;
    const bool withCounterValue = settings.contreValeur && *settings.contreValeur != Money();
    const double tauxAGarder = settings.tauxAGarder.value_or(100.0);

    // Each adjusted column and its new value; a line whose values do not
    // change is not written again.
    QList<std::pair<QString, QString>> assignments;
    db::Query q(connection);
    QString debutSource = model;
    QString finSource;
    const qsizetype star = model.indexOf(QLatin1Char('*'));
    if (star < 0) {
        assignments.append(
            {QStringLiteral("source"), QStringLiteral("SUBSTRING(:debutsource||:finsource FROM 1 FOR 60)")});
    } else {
        // The first star stands for the original source: "Web * FR" over "Shop" gives "Web Shop
        // FR". A further star stays plain text.
        debutSource = model.left(star);
        finSource = model.mid(star + 1);
        assignments.append(
            {QStringLiteral("source"),
             QStringLiteral("SUBSTRING(:debutsource||v.originalsource||:finsource FROM 1 FOR 60)")});
    }
    if (settings.forceStream)
        assignments.append({QStringLiteral("isstream"), QStringLiteral("TRUE")});
    assignments.append({QStringLiteral("currency"), QStringLiteral("NULLIF(TRIM(v.currency),'')")});
    double coeff = 1;
    if (withCounterValue) {
        coeff = counterValueCoefficient(connection, *settings.contreValeur);
        assignments.append({QStringLiteral("ppd"), QStringLiteral("v.originalppd*:coeff")});
    }
    // An original 100 at rate 0.9, with coefficient 1.2 and 80 percent kept, gives 100 * 0.9 * 1.2
    // * 0.8 = 86.4. The percentage comes on top of the counter value, so the lines then add up to
    // 80 percent of it.
    QString montant = QStringLiteral("v.originalamount * COALESCE(cr.rate,1)");
    if (withCounterValue)
        montant += QStringLiteral("*:coeff");
    if (tauxAGarder != 100.0)
        montant += QStringLiteral("*(:tauxagarder::FLOAT/100)");
    assignments.append({QStringLiteral("montant"), montant});

    // The three lists must stay in step, since the ROW comparison pairs columns with values by
    // position. IS DISTINCT FROM takes two NULLs as equal, so an absent currency is no change.
    QStringList set, columns, values;
    for (const auto &[column, value] : assignments) {
        set << column + QLatin1Char('=') + value;
        columns << QStringLiteral("v.") + column;
        values << value;
    }
    // Every expression reads the line as it was before the statement. Lines
    // with a stored rate, then the others at rate 1: two joins on the small
    // rates relation instead of the table joined to itself.
    const QString update = QStringLiteral("UPDATE tmpventes v SET ") + set.join(QLatin1Char(',')) +
                           QStringLiteral(" FROM %1 cr WHERE %2 AND ROW(") + columns.join(QLatin1Char(',')) +
                           QStringLiteral(") IS DISTINCT FROM ROW(") + values.join(QLatin1Char(',')) +
                           QLatin1Char(')');
    const QString matches = QStringLiteral("cr.currency=TRIM(COALESCE(v.currency,''))");
    db::TransactionGuard transaction(connection);
    // The second pass supplies one NULL rate so that the same expressions fall back to 1. The
    // passes share no line: trimming the currency in the first does not alter the trimmed code
    // that both compare.
    for (const QString &sql : {update.arg(storedRatesRelation(), matches),
                               update.arg(QStringLiteral("(SELECT NULL::DOUBLE PRECISION AS rate)"),
                                          QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 cr WHERE %2)")
                                              .arg(storedRatesRelation(), matches))}) {
        q.setSql(sql);
        q.bind(QStringLiteral("debutsource"), debutSource);
        q.bind(QStringLiteral("finsource"), finSource);
        // Bound under the same condition that put the placeholder in the text.
        if (withCounterValue)
            q.bind(QStringLiteral("coeff"), coeff);
        if (tauxAGarder != 100.0)
            q.bind(QStringLiteral("tauxagarder"), tauxAGarder);
        q.execute();
    }
    transaction.commit();
}

} // namespace zelmo::salesimports
