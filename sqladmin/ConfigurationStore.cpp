/*
 * Holds the operations behind the configuration pages that are more than editing a row: choosing a
 * statements script, copying a distributor, exchanging price categories with a workbook, linking
 * tags and storing the SMTP overrides. The functions keep no state between calls and work on the
 * connection, helpers or file passed in. Export and import share one header layout, and both
 * password paths go through protectedPassword.
 */
#include "sqladmin/ConfigurationStore.h"

#include "appcore/core/TypedNumber.h"
#include "appcore/db/Connection.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/export/QelExporter.h"
#include "appcore/secrets/DatabaseSecrets.h"
#include "importengine/readers/Workbook.h"

#include <QDir>
#include <QRegularExpression>

#include <optional>
#include <stdexcept>
#include <utility>

namespace zelmo::sqladmin
{

QStringList statementsVersions(const QString &programDir)
{
    // Static, so the expression is compiled once and not at each call. It is not anchored:
    // "old-decomptes-1.12.sql.bak" matches too.
    static const QRegularExpression pattern(QStringLiteral(R"(decomptes-1\.\d+\.sql)"));
    QStringList out;
    for (const QString &name : QDir(programDir).entryList(QDir::Files, QDir::Unsorted))
        if (pattern.match(name).hasMatch())
            out << name;
    return out;
}

int statementsVersionIndex(const QStringList &versions, const QString &stored)
{
    // With the list "decomptes-1.2.sql", "decomptes-1.0.sql" and nothing stored, the result is 1.
    // The comparison is exact, so a name with other text around it has to be stored in full.
    return int(versions.indexOf(stored.isEmpty() ? QStringLiteral("decomptes-1.0.sql") : stored));
}

void duplicateDistributor(db::Connection &connection, qint64 iddistributeur)
{
    // One INSERT ... SELECT copies the row on the server. An id that does not exist selects
    // nothing, so no row is added and no error is raised.
    connection.exec(
        QStringLiteral(
            "INSERT INTO distributeurs (idtypedistributeur,nom,signature,modeleprovenance,tauxagarder,"
            "isrcisunique,isdigital,forcestream) SELECT idtypedistributeur,nom||' (copie)',signature,"
            "modeleprovenance,tauxagarder,isrcisunique,isdigital,forcestream FROM distributeurs "
            "WHERE iddistributeur=:id"),
        {{QStringLiteral("id"), Variant(iddistributeur)}});
}

void exportPriceCategories(const QString &file, const std::vector<PriceCategory> &rows)
{
    TQelExporter x;
    x.FWantExcel = true;
    x.FFileName = file;
    // The first name is the key SetValue uses below, the second the column title. The titles must
    // stay equal to those importPriceCategories checks, or an exported file would be read back as
    // 0 rows.
    x.AddInteger(QStringLiteral("id"), QStringLiteral("idcatprix"));
    x.AddString(QStringLiteral("name"), QStringLiteral("name"));
    x.AddFloat(QStringLiteral("prix"), QStringLiteral("price"));
    x.WriteHeader();
    for (const PriceCategory &r : rows) {
        x.SetValue(QStringLiteral("id"), r.id);
        x.SetValue(QStringLiteral("name"), Variant(r.name));
        x.SetValue(QStringLiteral("prix"), r.price);
        x.NewLine();
    }
    x.SaveFile();
}

int importPriceCategories(const QString &file,
                          const std::function<void(const QString &, const Variant &)> &append)
{
    // Opened as any statement workbook is, so that a damaged file is refused with its name.
    const auto book = readers::openWorkbook(file);
    if (book->sheetCount() < 1)
        return 0;
    const readers::SheetStore &sheet = book->sheet(0);
    auto text = [&sheet](int row, int column) {
        readers::CellValue v;
        sheet.cell(row, column, v);
        return v.kind == readers::CellValue::Kind::Blank ? QString() : v.toText();
    };
    // A workbook with another header is not an error: it yields 0 and append is not called.
    if (text(0, 0) != QLatin1String("idcatprix") || text(0, 1) != QLatin1String("name") ||
        text(0, 2) != QLatin1String("price"))
        return 0;
    // Every price is read before the first row is handed on: a price that
    // is no number stops the import before anything is written.
    std::vector<std::pair<QString, double>> rows;
    for (int row = 1; row <= sheet.lastRow(); ++row) {
        const QString name = text(row, 1);
        // A row without a name is skipped before its price is looked at, so a bad price there
        // stops nothing.
        if (name.isEmpty())
            continue;
        readers::CellValue price;
        sheet.cell(row, 2, price);
        // Stays empty for a blank cell, for a text that is no number and for any other kind of
        // cell; all of these are refused below.
        std::optional<double> value;
        if (price.kind == readers::CellValue::Kind::Number)
            value = price.number;
        else if (price.kind == readers::CellValue::Kind::Text)
            value = readTypedNumber(price.text);
        if (!value) {
            const QString written = text(row, 2);
            const QString why =
                written.trimmed().isEmpty()
                    ? QStringLiteral("la catégorie « %1 » n'a pas de prix").arg(name)
                    : QStringLiteral("le prix « %1 » de la catégorie « %2 » n'est pas un nombre")
                          .arg(written, name);
            // Rows count from 0 here and from 1 in a spreadsheet, hence the + 1: the first row
            // under the header, index 1, is reported as "Ligne 2".
            throw std::runtime_error(QStringLiteral("Ligne %1 : %2 ; aucune catégorie n'a été importée.")
                                         .arg(QString::number(row + 1), why)
                                         .toStdString());
        }
        rows.emplace_back(name, *value);
    }
    for (const auto &[name, price] : rows)
        append(name, Variant(price));
    return int(rows.size());
}

int linkTagToRows(db::Connection &connection, qint64 idtag, const QVector<Variant> &titles,
                  const QVector<Variant> &releases)
{
    int statements = 0;
    auto link = [&](const QString &sql, const QString &param, const QVector<Variant> &keys) {
        // Keys go one statement at a time, so a failure leaves the rest of the list unlinked.
        // Titles 5, null, 7 and release 9 give a result of 3.
        for (const Variant &key : keys) {
            if (key.isEmptyOrNull())
                continue; // a row without a key has nothing to link
            connection.exec(sql, {{QStringLiteral("idtag"), Variant(idtag)}, {param, key}});
            // Counts a statement even when ON CONFLICT made it add nothing, so the total can
            // exceed the number of new links.
            ++statements;
        }
    };
    link(QStringLiteral(
             "INSERT INTO taglinks (idtag, idtitre) VALUES (:idtag, :idtitre) ON CONFLICT DO NOTHING"),
         QStringLiteral("idtitre"), titles);
    link(QStringLiteral(
             "INSERT INTO taglinks (idtag, idsupport) VALUES (:idtag, :idsupport) ON CONFLICT DO NOTHING"),
         QStringLiteral("idsupport"), releases);
    return statements;
}

QStringList loadSmtpOverrides(QueryHelpers &helpers)
{
    QStringList values;
    // The result is matched to the tokens by position, and saveSmtpOverrides reads it back the
    // same way; reordering the list between the two would mix up the settings.
    for (const QString &token : kSmtpOverrideTokens)
        values << helpers.GetSetting(token);
    return values;
}

QString protectedPassword(db::Connection &connection, const QString &typed)
{
    // Protecting a value twice would leave a password that one unprotect step no longer recovers.
    // An empty value stays empty, so a cleared password remains recognisable as none.
    if (typed.isEmpty() || DatabaseSecrets::isProtected(typed))
        return typed;
    return DatabaseSecrets(connection).protect(typed);
}

void saveSmtpOverrides(QueryHelpers &helpers, db::Connection &connection, const QStringList &values)
{
    // The four settings are written together: commit is reached only once each SetSetting has
    // returned, so a failure midway does not leave a new host with an old password.
    db::TransactionGuard transaction(connection);
    for (int i = 0; i < kSmtpOverrideTokens.size(); ++i) {
        // value(i) gives an empty string past the end of the list, so a list that is too short
        // blanks the remaining settings.
        const QString value = values.value(i);
        helpers.SetSetting(kSmtpOverrideTokens[i], kSmtpOverrideTokens[i] == kSmtpOverridePassword
                                                       ? protectedPassword(connection, value)
                                                       : value);
    }
    transaction.commit();
}

} // namespace zelmo::sqladmin
