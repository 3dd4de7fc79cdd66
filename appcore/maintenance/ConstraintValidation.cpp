/*
 * Finds the constraints PostgreSQL still marks as not validated in one schema and, if the user
 * agrees, validates them one by one. The count behind the question and the list of statements
 * share the same FROM and WHERE text, so both select by the same rule. CheckUnvalidatedConstraints
 * drives the sequence: count, ask, validate, report. Each step can also be called separately.
 */
#include "appcore/maintenance/ConstraintValidation.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/translation/ResourceStrings.h"

#include <QStringList>

namespace zelmo
{

namespace
{

// Table constraints only (domain constraints have no table to alter).
const QString kUnvalidatedFrom = QStringLiteral(
    " FROM pg_constraint co JOIN pg_class cl ON cl.oid=co.conrelid "
    "JOIN pg_namespace ns ON ns.oid=cl.relnamespace WHERE NOT co.convalidated AND ns.nspname=:schemaname");

// The interface texts carry "%d" for each number, in order.
QString withNumbers(QString text, std::initializer_list<int> numbers)
{
    // Each pass replaces the first "%d" left, and inserted digits cannot form a new one: "%d of
    // %d" with 5 and 3 becomes "5 of 3". Numbers beyond the last placeholder are ignored.
    for (int n : numbers) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(n));
    }
    return text;
}

} // namespace

int CountUnvalidatedConstraints(QueryHelpers &helpers, const QString &schema)
{
    bool ok = true;
    const Variant count = helpers.SelectValue(QStringLiteral("SELECT COUNT(*) AS cnt") + kUnvalidatedFrom,
                                              {QStringLiteral("schemaname")}, {Variant(schema)}, &ok);
    return ok ? int(count.toInt64()) : -1;
}

ConstraintValidationReport ValidateConstraints(QueryHelpers &helpers, const QString &schema)
{
    ConstraintValidationReport report;
    QStringList statements;
    if (helpers.OpenRequeteP(
            QStringLiteral(
                "SELECT format('ALTER TABLE %I.%I VALIDATE CONSTRAINT %I', ns.nspname, cl.relname, "
                "co.conname) AS statement") +
                kUnvalidatedFrom + QStringLiteral(" ORDER BY cl.relname, co.conname"),
            {QStringLiteral("schemaname")}, {Variant(schema)})) {
        const db::ResultSet &rows = helpers.qAlter().result();
        for (int r = 0; r < rows.rowCount(); ++r)
            statements << rows.text(r, 0);
    }
    // The statements have been copied out by now, so the query is closed before the same helpers'
    // connection runs them.
    helpers.qAlter().close();

    report.toValidate = int(statements.size());
    for (const QString &statement : statements) {
        // A DbError is caught per statement, so the loop goes on to the next one. With three
        // statements of which one fails, the report holds 3, 2 and 1.
        try {
            helpers.connection().exec(statement);
            ++report.validated;
        } catch (const db::DbError &) {
            // Rows that break the constraint: the verification tool finds them.
            ++report.failed;
        }
    }
    return report;
}

QString constraintValidationReportText(const ConstraintValidationReport &report)
{
    // The numbers fill the placeholders by position, so the resource text must mention them in
    // this order: to validate, validated, failed.
    QString text =
        withNumbers(resourceString(QStringLiteral("Main"), QStringLiteral("Msg_ReportConstraintValidation")),
                    {report.toValidate, report.validated, report.failed});
    if (report.failed > 0)
        text +=
            QStringLiteral("\r\n\r\nPour identifier et corriger le(s) problème(s) qui empêche(nt) de valider "
                           "toutes les contraintes, choisissez \"Utilitaires/Vérifier les contraintes de "
                           "base de données\"");
    return text;
}

void CheckUnvalidatedConstraints(QueryHelpers &helpers, const QString &schema, bool unattended)
{
    if (unattended)
        return;
    const int count = CountUnvalidatedConstraints(helpers, schema);
    // Covers both nothing to validate and -1 from a failed count; neither leads to a question.
    if (count <= 0)
        return;
    const QString question = withNumbers(
        resourceString(QStringLiteral("Main"), QStringLiteral("Ask_UnvalidatedConstraint")), {count});
    if (helpers.interaction().ask(question, Buttons::YesNo, QStringLiteral("Database conformity")) !=
        Answer::Yes)
        return;
    // The validation runs while the argument is evaluated, so the message appears once it has
    // finished. The list is queried afresh, so its total can differ from the number in the
    // question.
    helpers.interaction().showMessage(constraintValidationReportText(ValidateConstraints(helpers, schema)));
}

} // namespace zelmo
