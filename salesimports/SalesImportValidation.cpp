/*
 * Turns the pre-imported lines waiting in `tmpventes` into sales in `ventes`, under one `imports`
 * row for the whole set or one per file. The run lock and the token check come first, then a
 * single transaction: the distributor's advisory lock, the question on file names, the check of
 * each file's content and the copy. Nothing stands until the final commit. The hashes stored with
 * each import are what later validations compare their files against.
 */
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

#include <algorithm>

namespace zelmo::salesimports
{

namespace
{

// Serves as the insert list and, through valuesList(), as the select list of copyLines(), so
// source and target positions match. A column missing here is not copied to `ventes`, whatever
// salesLineColumns() holds.
const QString kColumns = QStringLiteral(
    "idsupport,qte,montant,datevente,idpays,iddistributeur,idtitre,idimport,isstream,issynchro,ispub,"
    "idtypedistributeur,drm,codeclient,country_text,upc,isrc,ref,tors,originalamount,rcode1,rcode1type,"
    "tcode1,"
    "tcode1type,title,releasetitle,artists,releaseartists,label,tmpzoneid,currency,source,ppd,originalppd,"
    "originalsource,idcode,rcode2,rcode2type,rcode3,rcode3type,dateorigin,ratepaid,linenumber");

// Swaps two columns for bound parameters, so that the copied lines take the distributor and the
// new import's key rather than what `tmpventes` holds. The commas keep the match to whole names;
// they also mean that neither column may stand first or last in the list.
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

// The files' hashes as an array literal (hex digits need no quoting).
QString hashArray(const QStringList &hashes)
{
    // Two files of which one has no hash give "{ab12}"; with no hash at all the result is "{}", an
    // empty array that overlaps with nothing, and not NULL.
    QStringList kept;
    for (const QString &h : hashes)
        if (!h.isEmpty())
            kept << h;
    return QLatin1Char('{') + kept.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Another workstation validated the same file of this distributor while the
// user looked at the pre-import: ask before importing it twice. An import
// holding the same bytes as one of the files is left to the question on the
// file's content.
bool confirmNoDoubleImport(db::Connection &connection, const SalesValidationSettings &settings,
                           const QStringList &fileNames, const QStringList &fileHashes)
{
    db::Query q(connection);
    // An import without `filehashes` makes the overlap NULL, which COALESCE turns to FALSE, so it
    // stays in the list and is compared by name.
    q.setSql(
        QStringLiteral("SELECT idimport, filename FROM imports WHERE type='VENTES' AND iddistributeur=:d "
                       "AND NOT COALESCE(filehashes && :hashes::TEXT[], FALSE) ORDER BY idimport"));
    q.bind(QStringLiteral("d"), settings.iddistributeur);
    q.bind(QStringLiteral("hashes"), hashArray(fileHashes));
    q.open();
    QStringList already;
    for (int r = 0; r < q.result().rowCount(); ++r) {
        const int id = q.result().value(r, 0).toInt();
        const QString name = q.result().value(r, 1).toString();
        // Imports already there when the pre-import began are left to keepFile(); a name that
        // several new imports share is shown once.
        if (!settings.importsAtStart.contains(id) && fileNames.contains(name) && !already.contains(name))
            already << name;
    }
    if (already.isEmpty())
        return true;
    return settings.interaction->ask(
               QStringLiteral("Depuis ce pré-import, un autre poste a validé pour ce distributeur "
                              "le(s) fichier(s) : %1.\nValider quand même ?")
                   .arg(already.join(QStringLiteral(", "))),
               Buttons::YesNo) == Answer::Yes;
}

// The distributor's sales import that already holds this file: one that
// kept the same bytes or the same records (the statement saved again or
// sorted otherwise) or, made before the hashes were kept, one with the same
// file name whose lines have the same count and original total.
// Returns the question's opening ("Le fichier ... (import n).") or nothing.
QString importedBefore(db::Connection &connection, const SalesValidationSettings &settings,
                       const SalesImportFile &file, const QString &name)
{
    db::Query q(connection);
    // Matches on the same bytes, the same records or, only where `filehashes` is NULL, the same
    // name, line count and total within 0.005. The bar in the LIKE pattern keeps file 1 ('1|%')
    // from taking the lines of file 12 ('12|...'). `o.n > 0` stops an import without lines from
    // matching a file without lines.
    q.setSql(QStringLiteral(
        "SELECT i.idimport, COALESCE(to_char(i.dateimport, 'DD/MM/YYYY'), '?') FROM imports i "
        "WHERE i.type='VENTES' AND i.iddistributeur=:d AND (:hash = ANY(i.filehashes) "
        "OR :records = ANY(i.recordhashes) "
        "OR (i.filehashes IS NULL AND i.filename=:name AND EXISTS ("
        "SELECT 1 FROM (SELECT COUNT(*) AS n, COALESCE(SUM(originalamount),0) AS t FROM ventes v "
        "WHERE v.idimport=i.idimport) o, (SELECT COUNT(*) AS n, COALESCE(SUM(originalamount),0) AS t "
        "FROM tmpventes WHERE tmpzoneid LIKE :zid::TEXT ||'|%') f "
        "WHERE o.n > 0 AND o.n=f.n AND abs(o.t-f.t) < 0.005))) "
        "ORDER BY i.idimport LIMIT 1"));
    q.bind(QStringLiteral("d"), settings.iddistributeur);
    // No hash (not a regular file) matches no import.
    q.bind(QStringLiteral("hash"), file.sha256.isEmpty() ? Variant::null() : Variant(file.sha256));
    // Nor does a file that brought no record.
    q.bind(QStringLiteral("records"),
           file.recordsHash.isEmpty() ? Variant::null() : Variant(file.recordsHash));
    // Cut as AddImportRecord() cuts it, or a long name would never equal the stored one.
    q.bind(QStringLiteral("name"), name.left(200));
    q.bind(QStringLiteral("zid"), QString::number(file.filenumber));
    q.open();
    if (q.result().rowCount() == 0)
        return {};
    return QStringLiteral("Le fichier %1 a déjà été importé le %2 (import %3).")
        .arg(name, q.result().value(0, 1).toString(), q.result().value(0, 0).toString());
}

// Whether a file goes into this validation: one imported before, or with
// the bytes or the records of a file `kept` already holds, is refused or
// asked about (No by default).
bool keepFile(db::Connection &connection, const SalesValidationSettings &settings,
              const SalesImportFile &file, const std::vector<const SalesImportFile *> &kept)
{
    QString earlier;
    // The files kept so far are compared first: in a merged import they have no `imports` row yet,
    // and in separate imports the row just inserted would make importedBefore() report an earlier
    // import. Empty hashes are passed over, as two files without one would otherwise look
    // identical.
    for (const SalesImportFile *k : kept)
        if (earlier.isEmpty() && ((!file.sha256.isEmpty() && k->sha256 == file.sha256) ||
                                  (!file.recordsHash.isEmpty() && k->recordsHash == file.recordsHash)))
            earlier =
                QStringLiteral("Le fichier %1 a le même contenu que le fichier %2, importé en même temps.")
                    .arg(baseName(file.Filename), baseName(k->Filename));
    if (earlier.isEmpty())
        earlier = importedBefore(connection, settings, file, baseName(file.Filename));
    if (earlier.isEmpty())
        return true;
    if (settings.whenImportedBefore == SalesValidationSettings::ImportedBefore::Refuse)
        throw SalesImportError(earlier);
    return settings.interaction->ask(earlier + QStringLiteral(" L'importer de nouveau ?"),
                                     Buttons::YesNoDefaultNo) == Answer::Yes;
}

// `zoneFile` holds a file number to copy that file's lines alone; null copies everything in
// `tmpventes`, which is why a merged import first deletes the lines of the files left out. The
// `imports` row goes in first because its key is bound into each copied line.
CreatedSalesImport copyLines(db::Connection &connection, const SalesValidationSettings &settings,
                             const QString &fileName, const QString *zoneFile, const QStringList &fileHashes,
                             const QStringList &recordHashes)
{
    CreatedSalesImport created;
    created.filename = fileName.left(200);
    created.idimport = AddImportRecord(connection, fileName, settings, fileHashes, recordHashes);
    // The count and total come from the rows inserted: `ventes` has no index on idimport.
    db::Query q(connection);
    // The insert sits in a WITH clause so that one statement both copies the lines and sums up
    // what it returned; PostgreSQL runs it in full although only the totals are read.
    QString sql = QStringLiteral("WITH copied AS (INSERT INTO ventes (") + kColumns +
                  QStringLiteral(") SELECT ") + valuesList() + QStringLiteral(" FROM tmpventes ");
    if (zoneFile)
        sql += QStringLiteral("WHERE tmpzoneid like :zid::TEXT ||'|%' ");
    // The lines keep the order they were read in: `idvente` follows the
    // files and their lines (the adjustments moved rows within tmpventes).
    q.setSql(sql + QStringLiteral("ORDER BY idvente RETURNING montant) "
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

// Both arrays are written even when empty, never as NULL, so importedBefore() does not fall back
// to comparing name, count and total for a row made here.
int AddImportRecord(db::Connection &connection, const QString &fileName,
                    const SalesValidationSettings &settings, const QStringList &fileHashes,
                    const QStringList &recordHashes)
{
    db::Query q(connection);
    q.setSql(QStringLiteral(
        "INSERT INTO imports (type,dateimport,subtype,iddistributeur,filename,datevente,filehashes,"
        "recordhashes) VALUES ('VENTES',CURRENT_DATE,:subtype,:iddistributeur,:filename,:datevente,"
        ":hashes::TEXT[],:records::TEXT[]) RETURNING idimport"));
    q.bind(QStringLiteral("hashes"), hashArray(fileHashes));
    q.bind(QStringLiteral("records"), hashArray(recordHashes));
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
    // Declared before the transaction and so destroyed after it: the run stays held until the
    // transaction is over.
    SalesImportRunLock lock;
    // A later pre-import on this connection replaces the owner's token, so lines other than those
    // the user saw are refused; so is the default token 0.
    if (!ownsTmpTable(connection, settings.tmpTableToken))
        throw SalesImportError(QStringLiteral("Les lignes pré-importées ne sont plus celles de cet import : "
                                              "relancez le pré-import."));
    db::TransactionGuard transaction(connection);
    // Two workstations validating for one distributor take turns.
    connection.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('zelmo.ventes.distributeur'), :d)"),
                    {{QStringLiteral("d"), Variant(settings.iddistributeur)}});

    // With three files a focus of 7 becomes 2. Without files the upper bound is held at 0, since
    // std::clamp needs it not below the lower one.
    const int focused = std::clamp(settings.focusedFile, 0, std::max(0, int(files.size()) - 1));
    // Three files with the second, b.csv, in focus give "b.csv + 2".
    const auto mergedName = [&files](size_t named, size_t count) {
        return (files.empty() ? QString() : baseName(files[named].Filename)) + QStringLiteral(" + ") +
               QString::number(std::max(0, int(count) - 1));
    };
    // Separate imports get one name per file, so names[i] belongs to files[i] in the copy loop
    // below; a merged import is looked up under its single name.
    QStringList names;
    QStringList hashes;
    if (settings.mergeAllFiles)
        names << mergedName(size_t(focused), files.size());
    for (const SalesImportFile &f : files) {
        if (!settings.mergeAllFiles)
            names << baseName(f.Filename).left(200);
        hashes << f.sha256;
    }
    if (!confirmNoDoubleImport(connection, settings, names, hashes))
        return {};

    std::vector<CreatedSalesImport> created;
    if (settings.mergeAllFiles) {
        // A file left out takes its lines with it, before the counter value
        // is spread over the others.
        std::vector<const SalesImportFile *> kept;
        QStringList keptHashes;
        QStringList keptRecords;
        db::Query leaveOut(connection);
        leaveOut.setSql(QStringLiteral("DELETE FROM tmpventes WHERE tmpzoneid LIKE :zid::TEXT ||'|%'"));
        for (const SalesImportFile &f : files) {
            if (keepFile(connection, settings, f, kept)) {
                kept.push_back(&f);
                keptHashes << f.sha256;
                keptRecords << f.recordsHash;
            } else {
                leaveOut.bind(QStringLiteral("zid"), QString::number(f.filenumber));
                leaveOut.execute();
            }
        }
        if (kept.empty())
            return {};
        // If the focused file was left out, the first one kept gives the name; subtracting
        // files.data() turns its pointer back into an index. For a, b, c with b in focus but
        // declined, the name is "a + 1".
        const bool focusedKept = std::find(kept.begin(), kept.end(), &files[size_t(focused)]) != kept.end();
        const QString name =
            mergedName(focusedKept ? size_t(focused) : size_t(kept.front() - files.data()), kept.size());
        if (settings.contreValeurGlobale) {
            const double coeff = counterValueCoefficient(connection, *settings.contreValeurGlobale);
            db::Query q(connection);
            // Starts from the original amounts, so an earlier conversion is not multiplied in: 100
            // at a rate of 0.9 with a coefficient of 1.1 gives 99. A currency without a stored
            // rate counts as 1. `tmpventes` is read again as `o` because PostgreSQL does not let
            // the join condition refer to the table being updated.
            q.setSql(
                QStringLiteral("UPDATE tmpventes v SET ppd=v.originalppd*:coeff, "
                               "montant=v.originalamount * COALESCE(cr.rate,1) * :coeff FROM tmpventes o "
                               "LEFT JOIN ") +
                storedRatesRelation() +
                QStringLiteral(" cr ON cr.currency=TRIM(COALESCE(o.currency,'')) WHERE o.idvente=v.idvente"));
            q.bind(QStringLiteral("coeff"), coeff);
            q.execute();
        }
        created.push_back(copyLines(connection, settings, name, nullptr, keptHashes, keptRecords));
    } else {
        std::vector<const SalesImportFile *> kept;
        // Each file is checked just before its own copy; the lines of a declined file are simply
        // not copied.
        for (size_t i = 0; i < files.size(); ++i) {
            if (!keepFile(connection, settings, files[i], kept))
                continue;
            kept.push_back(&files[i]);
            const QString zid = QString::number(files[i].filenumber);
            created.push_back(copyLines(connection, settings, names[qsizetype(i)], &zid, {files[i].sha256},
                                        {files[i].recordsHash}));
        }
        if (created.empty())
            return {};
    }
    transaction.commit();
    return created;
}

} // namespace zelmo::salesimports
