#include "salesimports/SalesImportValidation.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"
#include "appcore/db/TransactionGuard.h"
#include "salesimports/SalesAdjustments.h"
#include "salesimports/SalesImportError.h"
#include "salesimports/SalesImportGuard.h"

#include <QDate>
#include <QFileInfo>

namespace zelmo::salesimports
{

namespace
{

const QString kColumns = QStringLiteral(
    "idsupport,qte,montant,datevente,idpays,iddistributeur,idtitre,idimport,isstream,issynchro,ispub,"
    "idtypedistributeur,drm,codeclient,country_text,upc,isrc,ref,tors,originalamount,rcode1,rcode1type,"
    "tcode1,"
    "tcode1type,title,releasetitle,artists,releaseartists,label,tmpzoneid,currency,source,ppd,originalppd,"
    "originalsource,idcode,rcode2,rcode2type,rcode3,rcode3type,dateorigin,ratepaid,linenumber");

QString valuesList()
{
    QString values = kColumns;
    values.replace(QStringLiteral(",iddistributeur,"), QStringLiteral(",:iddistributeur,"));
    values.replace(QStringLiteral(",idimport,"), QStringLiteral(",:idimport,"));
    return values;
}

QString baseName(const QString &path)
{
    // Statements chosen on Windows workstations keep their backslashes.
    QString name = QFileInfo(path).fileName();
    const qsizetype slash = name.lastIndexOf(QLatin1Char('\\'));
    return slash >= 0 ? name.mid(slash + 1) : name;
}

// Another workstation validated the same file of this distributor while the
// user looked at the pre-import: ask before importing it twice.
bool confirmNoDoubleImport(db::Connection &connection, const SalesValidationSettings &settings,
                           const QStringList &fileNames)
{
    db::Query q(connection);
    q.setSql(
        QStringLiteral("SELECT idimport, filename FROM imports WHERE type='VENTES' AND iddistributeur=:d "
                       "ORDER BY idimport"));
    q.bind(QStringLiteral("d"), settings.iddistributeur);
    q.open();
    QStringList already;
    for (int r = 0; r < q.result().rowCount(); ++r) {
        const int id = q.result().value(r, 0).toInt();
        const QString name = q.result().value(r, 1).toString();
        if (!settings.importsAtStart.contains(id) && fileNames.contains(name) && !already.contains(name))
            already << name;
    }
    if (already.isEmpty())
        return true;
    return userInteraction().ask(
               QStringLiteral("Depuis ce pré-import, un autre poste a validé pour ce distributeur "
                              "le(s) fichier(s) : %1.\nValider quand même ?")
                   .arg(already.join(QStringLiteral(", "))),
               Buttons::YesNo) == Answer::Yes;
}

CreatedSalesImport copyLines(db::Connection &connection, const SalesValidationSettings &settings,
                             const QString &fileName, const QString *zoneFile)
{
    CreatedSalesImport created;
    created.filename = fileName.left(200);
    created.idimport = AddImportRecord(connection, fileName, settings);
    // The count and total come from the rows inserted: `ventes` has no index on idimport.
    db::Query q(connection);
    QString sql = QStringLiteral("WITH copied AS (INSERT INTO ventes (") + kColumns +
                  QStringLiteral(") SELECT ") + valuesList() + QStringLiteral(" FROM tmpventes ");
    if (zoneFile)
        sql += QStringLiteral("WHERE tmpzoneid like :zid::TEXT ||'|%' ");
    q.setSql(sql + QStringLiteral("RETURNING montant) "
                                  "SELECT COUNT(*), COALESCE(arrondis(SUM(montant)),0) FROM copied"));
    q.bind(QStringLiteral("iddistributeur"), settings.iddistributeur);
    q.bind(QStringLiteral("idimport"), created.idimport);
    if (zoneFile)
        q.bind(QStringLiteral("zid"), *zoneFile);
    q.open();
    created.lines = q.result().value(0, 0).toInt64();
    created.amount = q.result().value(0, 1).toDouble();
    return created;
}

} // namespace

int AddImportRecord(db::Connection &connection, const QString &fileName,
                    const SalesValidationSettings &settings)
{
    db::Query q(connection);
    q.setSql(QStringLiteral("INSERT INTO imports (type,dateimport,subtype,iddistributeur,filename,datevente) "
                            "VALUES ('VENTES',CURRENT_DATE,:subtype,:iddistributeur,:filename,:datevente) "
                            "RETURNING idimport"));
    q.bind(QStringLiteral("subtype"), settings.definitionName.left(30));
    q.bind(QStringLiteral("iddistributeur"), settings.iddistributeur);
    q.bind(QStringLiteral("filename"), fileName.left(200));
    q.bind(QStringLiteral("datevente"), settings.saleDate.isValid()
                                            ? Variant::fromDate(datetime::fromDate(settings.saleDate))
                                            : Variant::null());
    q.open();
    return q.firstValue().toInt();
}

std::vector<CreatedSalesImport> ValidateImport(db::Connection &connection,
                                               const SalesValidationSettings &settings,
                                               const std::vector<SalesImportFile> &files)
{
    SalesImportRunLock lock;
    if (!ownsTmpTable(connection, settings.tmpTableToken))
        throw SalesImportError(QStringLiteral("Les lignes pré-importées ne sont plus celles de cet import : "
                                              "relancez le pré-import."));
    db::TransactionGuard transaction(connection);
    // Two workstations validating for one distributor take turns.
    connection.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('zelmo.ventes.distributeur'), :d)"),
                    {{QStringLiteral("d"), Variant(settings.iddistributeur)}});

    QStringList names;
    if (settings.mergeAllFiles) {
        const int focused = std::clamp(settings.focusedFile, 0, std::max(0, int(files.size()) - 1));
        const QString first = files.empty() ? QString() : baseName(files[size_t(focused)].Filename);
        names << first + QStringLiteral(" + ") + QString::number(std::max(0, int(files.size()) - 1));
    } else {
        for (const SalesImportFile &f : files)
            names << baseName(f.Filename).left(200);
    }
    if (!confirmNoDoubleImport(connection, settings, names))
        return {};

    std::vector<CreatedSalesImport> created;
    if (settings.mergeAllFiles) {
        if (settings.contreValeurGlobale) {
            const double coeff = counterValueCoefficient(connection, *settings.contreValeurGlobale);
            db::Query q(connection);
            q.setSql(
                QStringLiteral("UPDATE tmpventes v SET ppd=v.originalppd*:coeff, "
                               "montant=v.originalamount * COALESCE(cr.rate,1) * :coeff FROM tmpventes o "
                               "LEFT JOIN ") +
                storedRatesRelation() +
                QStringLiteral(" cr ON cr.currency=TRIM(COALESCE(o.currency,'')) WHERE o.idvente=v.idvente"));
            q.bind(QStringLiteral("coeff"), coeff);
            q.execute();
        }
        created.push_back(copyLines(connection, settings, names.first(), nullptr));
    } else {
        for (size_t i = 0; i < files.size(); ++i) {
            const QString zid = QString::number(files[i].filenumber);
            created.push_back(copyLines(connection, settings, names[qsizetype(i)], &zid));
        }
    }
    transaction.commit();
    return created;
}

} // namespace zelmo::salesimports
