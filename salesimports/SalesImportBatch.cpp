/*
 * Carries a set of files from pre-import to created imports in one call. RunSalesImportBatch
 * checks the distributor and the file list first, runs the pre-import, and goes on to
 * ValidateImport when that ended well without a line error. Both steps work on the same `files`
 * vector and share the definition name and sale date. Failures leave as exceptions, with the
 * collected line errors joined into the message where there are some.
 */
#include "salesimports/SalesImportBatch.h"

#include "salesimports/SalesDistributors.h"
#include "salesimports/SalesImportError.h"
#include "salesimports/SalesPreImport.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace zelmo::salesimports
{

QString definitionName(const QString &definitionFile)
{
    QFile file(definitionFile);
    if (file.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&file);
        // Each turn enters the next start tag without skipping, so the search goes down through
        // first children and ends at the first end tag. Without a named `filter` the file name
        // serves: "shop.v2.xml" gives "shop.v2".
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("filter")) {
                const QString name = xml.attributes().value(QLatin1String("name")).toString();
                if (!name.isEmpty())
                    return name;
                break;
            }
        }
    }
    return QFileInfo(definitionFile).completeBaseName();
}

namespace
{

// Every error of the run's lines and files, one a line, then `last` unless
// a file's error already said it.
QString errorReport(const std::vector<SalesLineError> &errors, const QString &last = QString())
{
    QStringList lines;
    bool said = last.isEmpty();
    for (const SalesLineError &e : errors) {
        lines << e.text();
        said = said || (e.line == 0 && e.message == last);
    }
    if (!said)
        lines << last;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

std::vector<CreatedSalesImport>
RunSalesImportBatch(db::Connection &connection, const SalesImportBatchSettings &settings, QStringList *log)
{
    const std::vector<SalesDistributor> distributors = readSalesDistributors(connection);
    const SalesDistributor *distributor = nullptr;
    // The pointer aims into `distributors`, which is const and lives until the function returns.
    for (const SalesDistributor &d : distributors)
        if (d.iddistributeur == settings.iddistributeur)
            distributor = &d;
    if (!distributor)
        throw SalesImportError(QStringLiteral("Distributeur %1 inconnu").arg(settings.iddistributeur));
    if (distributor->signature.isEmpty())
        throw SalesImportError(QStringLiteral("Le distributeur choisi n'a pas de signature associée"));
    if (settings.files.isEmpty())
        throw SalesImportError(QStringLiteral("Aucun fichier à traiter"));

    SalesPreImportSettings pre;
    pre.definitionFile = settings.definitionFile;
    pre.definitionName = definitionName(settings.definitionFile);
    // The clock is read when no valid sale date is given, and must be set in that case. Validation
    // reuses this value, so both steps agree even across midnight.
    pre.saleDate = settings.saleDate.isValid() ? settings.saleDate : settings.clock->now().date();
    pre.iddistributeur = distributor->iddistributeur;
    pre.adjustments = distributor->adjustments();

    std::vector<SalesImportFile> files;
    int id = 0;
    for (const QString &f : settings.files) {
        SalesImportFile file;
        file.idfile = ++id;
        file.Filename = f;
        files.push_back(file);
    }
    SalesPreImportHost host;
    SalesPreImport preImport(connection, host);
    importengine::impProcessResultStatus result;
    try {
        result = preImport.RunPreImport(pre, files);
    } catch (const SalesImportError &e) {
        // preImport ends with this function, so its log is copied out before each throw that
        // follows the run.
        if (log)
            *log = preImport.log();
        throw SalesImportError(errorReport(preImport.lineErrors(), e.message()));
    } catch (...) {
        if (log)
            *log = preImport.log();
        throw;
    }
    if (log)
        *log = preImport.log();
    // A run can also fail by its result alone; the last status then gives the message, or a
    // general text when it is empty.
    if (result != importengine::prsOk) {
        const QString status = preImport.lastStatus();
        throw SalesImportError(errorReport(
            preImport.lineErrors(), status.isEmpty() ? QStringLiteral("Le pré-import a échoué") : status));
    }
    // A value left empty or a file left unread would be lost without a word.
    if (!preImport.lineErrors().empty())
        throw SalesImportError(errorReport(preImport.lineErrors()));

    SalesValidationSettings validation;
    validation.iddistributeur = distributor->iddistributeur;
    validation.definitionName = pre.definitionName;
    validation.saleDate = pre.saleDate;
    validation.mergeAllFiles = settings.merge;
    // These two values are taken from the pre-import object, so the validation settings are filled
    // after its run.
    validation.tmpTableToken = preImport.tmpTableToken();
    validation.importsAtStart = preImport.importsAtStart();
    validation.whenImportedBefore = SalesValidationSettings::ImportedBefore::Refuse;
    std::vector<CreatedSalesImport> created = ValidateImport(connection, validation, files);
    // An empty list counts as a failure, so a normal return holds at least one import.
    if (created.empty())
        throw SalesImportError(QStringLiteral("Validation abandonnée"));
    return created;
}

} // namespace zelmo::salesimports
