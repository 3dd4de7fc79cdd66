/*
 * Reads a distributor's sales statements through the import engine and loads their lines into the
 * temporary table tmpventes. RunPreImport drives it: the engine calls back for log lines, progress
 * and records, OnImporterPost turns sales records into spooled rows, and once the reading has
 * succeeded the spool is copied to the server in one go. There the lines of invalid zones are
 * deleted, the totals computed and the user's adjustments applied, while a second thread
 * fingerprints the spooled records. Zone identifiers tie the steps together: a line carries one in
 * tmpzoneid, m_zonesAVirer lists those to delete and m_zoneOwners maps them to file and sheet.
 */
#include "salesimports/SalesPreImport.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/db/Connection.h"
#include "appcore/db/CopyIn.h"
#include "appcore/db/DbError.h"
#include "appcore/db/Query.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/translation/ResourceStrings.h"
#include "importengine/model/TImporter.h"
#include "importengine/run/RunDetailLines.h"
#include "importengine/run/SalesRecordDeclaration.h"
#include "importengine/run/TImporterRunState.h"
#include "importengine/script/ImportScriptCompiler.h"
#include "salesimports/RecordsFingerprint.h"
#include "salesimports/SalesImportError.h"
#include "salesimports/SalesImportGuard.h"
#include "salesimports/StatementHashes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <exception>
#include <map>
#include <thread>

namespace zelmo::salesimports
{

using namespace importengine;

// A width of 0 or less means no limit. The length is counted in UTF-16 units, so a cut text fits a
// column of that many characters: "Feuille" at width 4 gives "Feui".
QString cutToWidth(const QString &text, int width)
{
    return width > 0 && text.size() > width ? text.left(width) : text;
}

namespace
{

QString text(const char *name)
{
    return resourceString(QStringLiteral("ImportVentes"), QString::fromLatin1(name));
}

QStringList validZoneNames(const TImporter &imp)
{
    QStringList names;
    for (const TImpZone *z : imp.Zones)
        if (z->isvalid)
            names << z->fname;
    return names;
}

// A DbError gives its own message; any other exception falls back to what(), read as UTF-8.
QString dbMessage(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const db::DbError *>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

// The engine's own messages join the run's log: the window shows the error
// that ends a run once, and the log keeps the rest. Questions still reach
// the user.
class LogNotifier : public UserInteraction
{
public:
    // Both references are kept, not copied: the log and the host's interaction must outlive the
    // notifier.
    LogNotifier(QStringList &log, UserInteraction &questions) : m_log(log), m_questions(questions) {}
    void showMessage(const QString &text, MessageKind, const QString &) override { m_log << text; }
    Answer ask(const QString &question, Buttons buttons, const QString &caption) override
    {
        return m_questions.ask(question, buttons, caption);
    }
    bool askPassword(const QString &caption, const QString &prompt, QString *answer) override
    {
        return m_questions.askPassword(caption, prompt, answer);
    }
    void toast(const QString &title, const QString &text, ToastLength length) override
    {
        m_questions.toast(title, text, length);
    }

private:
    QStringList &m_log;
    UserInteraction &m_questions;
};

// "%d|%s|%d|%s": file number, sheet name, sub-sheet index and zone name, in
// one substitution so that a '%' in a name stays as it is.
QString zoneIdOf(int fileNumber, const QString &sheet, int subSheet, const QString &zone)
{
    // File 0, sheet "Feuil1", sub-sheet 0 and zone "Main" give "0|Feuil1|0|Main". The file number
    // must stay first, since recordFingerprints reads it back from the text before the first bar.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(QString::number(fileNumber), sheet, QString::number(subSheet), zone);
}

// The engine's line for a value it could not read in the type of its field
// ("Ligne 12, champ amount : ..."): the value was left empty.
int readErrorLine(const QString &message)
{
    // The prefix test spares the regular expression for the many messages that cannot match, as
    // this runs on each non-debug line the engine logs.
    if (!message.startsWith(QLatin1String("Ligne ")))
        return 0;
    // The comma tells this form from a check failure: "Ligne 12, champ amount : ..." gives 12,
    // while "Ligne 12: Échec ..." does not match, gives 0 and is left to checkFailure.
    static const QRegularExpression form(QStringLiteral("^Ligne (\\d+), champ "));
    const QRegularExpressionMatch m = form.match(message);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The engine's line for a value its definition's check refused ("Ligne 12:
// Échec sur le champ amount : ..."), as a line error in the form of the
// others; line 0 when the message is not one.
SalesLineError checkFailure(const QString &file, const QString &message)
{
    if (!message.startsWith(QLatin1String("Ligne ")))
        return {};
    static const QRegularExpression form(QStringLiteral("^Ligne (\\d+): Échec sur le champ (\\S+) : (.*)$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(message);
    if (!m.hasMatch())
        return {};
    return {file, m.captured(1).toInt(),
            QStringLiteral("Ligne %1, champ %2 : %3").arg(m.captured(1), m.captured(2), m.captured(3))};
}

} // namespace

QString SalesLineError::text() const
{
    return file + QStringLiteral(": ") + message;
}

// Builds an empty tmpventes with the columns of ventes. A temporary table is visible to its own
// session alone, so the load, the deletions, the totals and the adjustments must all use this same
// connection.
void PrepareTmpDb(db::Connection &connection, const QString &ownerRole)
{
    // SET LOCAL lasts until the end of the transaction, so the role and the table creation must
    // share one; after the commit the connection is back to its own role.
    db::TransactionGuard transaction(connection);
    if (!ownerRole.isEmpty()) {
        try {
            connection.execText(QStringLiteral("SET LOCAL ROLE ") + ownerRole);
        } catch (const std::exception &e) {
            throw SalesImportError(QStringLiteral("Erreur sur SET ROLE ") + ownerRole +
                                   QStringLiteral(" : ") + dbMessage(e));
        }
    }
    // The idvente copied from ventes is dropped and added again as a serial, which gives the
    // temporary lines numbers of their own, from 1, without drawing on the sequence of the real
    // table.
    try {
        // Without the indexes of `ventes`: nothing looks a pre-imported line up
        // by them, and keeping them up to date doubled the cost of the load.
        for (const char *statement :
             {"DROP TABLE IF EXISTS tmpventes",
              "CREATE TEMP TABLE tmpventes (LIKE ventes INCLUDING ALL EXCLUDING INDEXES)",
              "ALTER TABLE tmpventes DROP idvente", "ALTER TABLE tmpventes ADD idvente SERIAL PRIMARY KEY"})
            connection.execText(QString::fromLatin1(statement));
        transaction.commit();
    } catch (const std::exception &e) {
        throw SalesImportError(QStringLiteral("PrepareTmpDb exception: ") + dbMessage(e));
    }
}

SalesPreImport::SalesPreImport(db::Connection &connection, SalesPreImportHost &host)
    : m_connection(connection), m_host(host)
{
}

SalesPreImport::~SalesPreImport() = default;

// Status texts pass through here so that m_lastStatus matches what the host was last given.
void SalesPreImport::status(const QString &text)
{
    m_lastStatus = text;
    m_host.status(text);
}

// The callbacks reach settings and files through pointers, so both must stay alive for the whole
// run. An engine result other than prsOk is returned before anything is loaded, and tmpventes
// stays empty; failures of the later steps are thrown.
impProcessResultStatus SalesPreImport::RunPreImport(const SalesPreImportSettings &settings,
                                                    std::vector<SalesImportFile> &files)
{
    // Held until the function returns, by whatever path.
    SalesImportRunLock lock;
    m_settings = &settings;
    m_files = &files;
    m_definitionName = settings.definitionName;
    m_log.clear();
    m_tabs.clear();
    m_zonesAVirer.clear();
    m_lineErrors.clear();
    m_fatalCheckFailure = {};
    m_currentFile.clear();
    m_zoneOwners.clear();
    m_spool.clear();
    m_amountFile = m_amountTab = 0;
    m_currentTab = -1;
    m_currentSerial = -1;
    // Forces zoneIdentifier to work out its first identifier afresh: a zone of this run could sit
    // at the address of one from an earlier run and pass for it.
    m_lastZone = nullptr;
    m_linesLoaded = 0;
    m_clock.start();

    // Whatever happens, the spool and the engine's declaration go with the run.
    struct Cleanup {
        SalesPreImport &p;
        ~Cleanup()
        {
            p.m_spool.clear();
            p.m_currentRow.clear();
            p.m_fieldColumns.clear();
            p.m_declaration.reset();
        }
    } cleanup{*this};

    // Taken before any file is read, so an import recorded while this run is going on is not in
    // the list.
    m_importsAtStart.clear();
    {
        db::Query q(m_connection);
        q.setSql(QStringLiteral("SELECT idimport FROM imports WHERE type='VENTES' AND iddistributeur=:d"));
        q.bind(QStringLiteral("d"), settings.iddistributeur);
        q.open();
        for (int r = 0; r < q.result().rowCount(); ++r)
            m_importsAtStart << q.result().value(r, 0).toInt();
    }

    // The owner is set to 0 before the table is rebuilt and gets this run's token as the last
    // step. A run that fails or is stopped in between therefore leaves a table that no token
    // claims.
    setTmpTableOwner(m_connection, 0);
    PrepareTmpDb(m_connection, settings.ownerRole);
    m_token = newTmpTableToken();

    installImportScriptCompiler();
    TImporter imp;
    LogNotifier notifier(m_log, m_host.interaction());
    imp.setNotifier(&notifier);
    // Must come before the reading: OnImporterPost ignores records as long as m_declaration is not
    // set, and finds its columns through the map built here.
    DeclareSalesFields(imp);

    status(text("Msg_LoadingFilter"));
    m_host.processEvents();
    imp.LoadFilter(settings.definitionFile);
    // Detail lines the log would drop are not even written.
    SetDetailLines(imp, settings.debugMessages);

    status(text("Msg_LoadingFile"));
    m_host.processEvents();
    imp.ResetFileNames();
    QStringList paths;
    for (const SalesImportFile &f : files) {
        imp.AddFileName(f.Filename);
        paths << f.Filename;
    }
    // Clears the results of an earlier run on the same list, so that a run stopped halfway does
    // not show old amounts or errors.
    for (SalesImportFile &f : files) {
        f.Montant = 0;
        f.nbLines = 0;
        f.ErrorMessage.clear();
        f.ActiveZones.clear();
        f.sha256.clear();
        f.recordsHash.clear();
    }
    // Started before the reading and waited for after it. The hashes come back in the order of
    // paths, which is the order of files, so the list must not be reordered or resized in between.
    StatementHashes hashes(paths);

    m_clock.start();
    OnImporterLog(nullptr,
                  QStringLiteral("Filtre: %1 (%2)").arg(settings.definitionName, settings.definitionFile),
                  false);

    // The callbacks run inside this call and share the m_current members. Progress events set the
    // current file and sheet, a post stores a record under its serial, and a reload followed by a
    // resave changes a record already stored.
    const impProcessResultStatus result = imp.DoImport(
        false, -1,
        [this](TImporter *sender, const QString &message, bool isDebug, int) {
            OnImporterLog(sender, message, isDebug);
        },
        [this](TImporter *sender, impProgressEventType pet) { OnImporterProgress(sender, pet); },
        [this](TImporter *sender, TImpZone *zone) { OnImporterPost(sender, zone); },
        [this](TImporter *sender, TImpZone *zone, int serial) {
            return OnImporterReload(sender, zone, serial);
        },
        [this](TImporter *sender, TImpZone *zone) { OnImporterResave(sender, zone); });
    if (result != prsOk) {
        // A check of the definition that stops the run names its line.
        if (result == prsFatalError && m_fatalCheckFailure.line > 0)
            m_lineErrors.push_back(m_fatalCheckFailure);
        status(imp.Status().status_action());
        return result;
    }
    // Hashes are set after a successful reading; on the earlier return the files keep the empty
    // ones.
    const std::vector<QString> &sha256 = hashes.wait();
    for (size_t i = 0; i < files.size(); ++i)
        files[i].sha256 = sha256[i];

    status(text("Msg_TransferingToServer"));
    m_host.processEvents();
    // Must be finished before the thread below starts and before the deletions, which work on the
    // server's copy of the lines.
    loadLines();
    // The records' fingerprints are read from the spool on a thread of their
    // own while the server removes, totals and adjusts the lines.
    std::map<int, QString> fingerprints;
    // An exception that left the thread's function would end the program, so it is carried over
    // and thrown again on this thread after the join.
    std::exception_ptr fingerprintFailure;
    // Until the join, this thread must change neither m_spool nor m_zonesAVirer, which the other
    // one reads. If a step below throws, the destructor of the jthread waits for it before the
    // maps it writes to are destroyed and before cleanup empties the spool.
    std::jthread fingerprinting([this, &fingerprints, &fingerprintFailure] {
        try {
            fingerprints = recordFingerprints();
        } catch (...) {
            fingerprintFailure = std::current_exception();
        }
    });
    removeInvalidZones();
    // Comes after the deletions, so lines of invalid zones do not count, and before the
    // adjustments, so the totals are those of the statement as read.
    computeTotals(files);
    m_host.progress(100, 100);

    status(text("Msg_ApplyingDealerSpecifics"));
    m_host.processEvents();
    ApplyUserAdjustments(m_connection, settings.adjustments);
    // Needed before fingerprints is read and before the spool is cleared.
    fingerprinting.join();
    if (fingerprintFailure)
        std::rethrow_exception(fingerprintFailure);
    for (SalesImportFile &f : files) {
        const auto it = fingerprints.find(f.filenumber);
        // A file that kept no record has no entry and gets an empty fingerprint.
        f.recordsHash = it == fingerprints.end() ? QString() : it->second;
    }
    m_spool.clear();

    status(text("Msg_LoadingData"));
    m_host.processEvents();
    // The events processed just above, or during the earlier steps, may have moved the window to
    // another state; the loaded lines are then not handed over.
    if (!m_host.stillPreimporting())
        throw SalesImportError(QStringLiteral("Unknown state ") + m_host.stateText());
    setTmpTableOwner(m_connection, m_token);
    status(text("Msg_ImportCompleted"));
    return prsOk;
}

// Resolves each field definition to its column once, so that posting a line needs no search by
// name. A field without a column gets -1, the same value the lookups give for a definition missing
// from the map, and is skipped when rows are filled.
void SalesPreImport::DeclareSalesFields(TImporter &imp)
{
    m_declaration = std::make_unique<SalesRecordDeclaration>(imp);
    m_fieldColumns.clear();
    for (const TImpFieldDef *def : imp.FieldDefs)
        m_fieldColumns.insert(def, def->fFieldName.isEmpty() ? -1 : salesLineColumn(def->fFieldName));
}

// A message without a sender belongs to the run and is logged as it stands. One with a sender gets
// the engine's current line in front, counted from 1: currligne 11 gives "12: ...". Debug messages
// never become line errors.
void SalesPreImport::OnImporterLog(TImporter *sender, const QString &message, bool isDebug)
{
    if (isDebug && !(m_settings && m_settings->debugMessages))
        return;
    if (!sender) {
        m_log << message;
        return;
    }
    m_log << QStringLiteral("%1: %2").arg(QString::number(sender->Status().currligne() + 1), message);
    // Unreadable values go to the line errors at once. A failed check is kept aside, the latest
    // replacing the one before, because RunPreImport reports it as a line error only when the
    // engine ends with prsFatalError.
    if (!isDebug) {
        if (const int line = readErrorLine(message))
            m_lineErrors.push_back({m_currentFile, line, message});
        else if (SalesLineError failure = checkFailure(m_currentFile, message); failure.line > 0)
            m_fatalCheckFailure = std::move(failure);
    }
}

// Records an error that does not stop the run. The caller gives the line, counted from 1, because
// the engine may already have moved past the record being posted.
void SalesPreImport::lineError(int line, const QString &message)
{
    m_log << QStringLiteral("%1: %2").arg(QString::number(line), message);
    m_lineErrors.push_back({m_currentFile, line, message});
}

// Gives the first entry with exactly this name, or null, which callers must test for.
SalesImportFile *SalesPreImport::fileRow(const QString &fileName)
{
    for (SalesImportFile &f : *m_files)
        if (f.Filename == fileName)
            return &f;
    return nullptr;
}

// Follows the engine through files and sheets. The order of events matters: a new file clears
// m_fileHeadersFound, a new sheet sets m_currentTab for the lines posted from it, and the end of a
// file reads what its sheets left behind.
void SalesPreImport::OnImporterProgress(TImporter *sender, impProgressEventType pet)
{
    TImporter &imp = *sender;
    // The number is checked because an event can come while no file is current; the name is then
    // empty.
    const QString currentFile =
        imp.Status().currFilenumber() >= 0 && imp.Status().currFilenumber() < imp.FFilenames.size()
            ? imp.FFilenames.at(imp.Status().currFilenumber())
            : QString();
    switch (pet) {
    case petStatusupdate:
        status(imp.Status().status_action());
        break;
    case petNewfile:
        m_currentFile = currentFile;
        m_fileHeadersFound = false;
        OnImporterLog(nullptr, QString(), false);
        OnImporterLog(nullptr, QStringLiteral("Fichier: \"%1\"").arg(currentFile), false);
        m_host.fileLabel(QStringLiteral("%1/%2 - %3")
                             .arg(QString::number(imp.Status().currFilenumber() + 1),
                                  QString::number(imp.FFilenames.size()), currentFile));
        // The end of the previous file ("Import terminé", a full bar) is not this one's.
        status(QStringLiteral("Analyse du fichier"));
        m_host.progress(0, 0);
        break;
    case petNewtab: {
        m_currentLine = 0;
        m_lastLine = imp.Status().MaxLigne();
        m_host.progress(0, std::max(imp.Status().MaxLigne(), 0));
        status(imp.Status().status_action());
        m_host.tabLabel(imp.Status().status_tabname());
        OnImporterLog(nullptr, QStringLiteral("Onglet: \"%1\"").arg(imp.Status().status_tabname()), false);
        // The sheet's running amount restarts here, while the file's restarts at the end of each
        // file.
        m_amountTab = 0;
        // A source without a sheet name gets no tab entry. Its lines are then owned by tab -1,
        // which computeTotals leaves out of the totals by sheet.
        if (!imp.Status().status_tabname().isEmpty()) {
            SalesImportTab tab;
            tab.idtab = ++m_idTabAutoInc;
            const SalesImportFile *file = fileRow(currentFile);
            tab.idFile = file ? file->idfile : -1;
            tab.name = cutToWidth(imp.Status().status_tabname(), 64);
            tab.filenumber = imp.Status().currFilenumber();
            tab.SubSheetIndex = imp.Status().SubSheetIndex();
            m_tabs.push_back(tab);
            m_currentTab = tab.idtab;
        } else {
            m_currentTab = -1;
        }
        break;
    }
    case petNewline:
        m_currentLine = imp.Status().currligne();
        break;
    case petHeadersFound:
        imp.DumpZones();
        OnImporterLog(sender,
                      QStringLiteral("En-têtes trouvés, zones: \"%1\"").arg(validZoneNames(imp).join(',')),
                      false);
        break;
    case petNetworkTransfer:
        break;
    case petEndFile: {
        // A file none of whose sheets found its headers brought nothing: an
        // error of the batch, even when the other files were read.
        const bool fileFailed = !m_fileHeadersFound && !imp.Status().Stopping();
        if (fileFailed)
            m_lineErrors.push_back({currentFile, 0,
                                    imp.Status().status_lasterror().isEmpty()
                                        ? QStringLiteral("En-têtes non trouvés")
                                        : imp.Status().status_lasterror()});
        if (SalesImportFile *file = fileRow(currentFile)) {
            // A provisional amount that still includes the invalid zones; computeTotals replaces
            // it once their lines are gone.
            file->Montant = m_amountFile;
            file->nbLines = imp.Status().currligne();
            // The engine's last error comes first; without one, the loop takes the earliest line
            // error recorded for this file.
            QString error = imp.Status().status_lasterror();
            // The report names the first value of the file that could not be read.
            for (const SalesLineError &e : m_lineErrors)
                if (error.isEmpty() && e.file == currentFile)
                    error = e.message;
            file->ErrorMessage = cutToWidth(error, 100);
            file->ActiveZones = cutToWidth(validZoneNames(imp).join(QStringLiteral(", ")), 200);
            // Ties the entry to the engine's numbering, by which the totals and the fingerprints
            // are handed out at the end of the run.
            file->filenumber = imp.Status().currFilenumber();
        }
        OnImporterLog(nullptr, QString(), false);
        m_amountFile = 0;
        break;
    }
    case petEndTab: {
        // One sheet with its headers is enough for the whole file to count as read.
        if (imp.Status().status_lastresult() != prsHeadersNotFound)
            m_fileHeadersFound = true;
        // Stays null for a source without a sheet name; its invalid zones are still collected
        // below.
        SalesImportTab *tab = nullptr;
        for (SalesImportTab &t : m_tabs)
            if (t.idtab == m_currentTab)
                tab = &t;
        QStringList active;
        for (TImpZone *z : imp.Zones) {
            if (z->isvalid) {
                active << z->fname;
                continue;
            }
            // Text files lose the lines of their invalid zones too.
            const QString id = zoneIdOf(imp.Status().currFilenumber(), imp.Status().status_tabname(),
                                        imp.Status().SubSheetIndex(), z->fname);
            // The lines of these zones may already be in the spool, so the identifier is noted and
            // removeInvalidZones deletes them after the load. Each identifier is listed once.
            OnImporterLog(nullptr, QStringLiteral("  Zone à virer : ") + id, false);
            if (!m_zonesAVirer.contains(id))
                m_zonesAVirer << id;
        }
        if (tab) {
            tab->lasterror = cutToWidth(imp.Status().status_lasterror(), 20);
            tab->activezones = cutToWidth(active.join(QStringLiteral(", ")), 20);
            tab->filenumber = imp.Status().currFilenumber();
            tab->amount = m_amountTab;
            tab->SubSheetIndex = imp.Status().SubSheetIndex();
        }
        OnImporterLog(nullptr, QString(), false);
        OnImporterLog(nullptr, QString(), false);
        break;
    }
    }
    // Each event gives the window a chance to react. An abort is passed on as a request, and the
    // engine ends the reading itself.
    m_host.processEvents();
    if (m_host.abortRequested())
        imp.Status().AskToStop();
}

// Called for each posted line, so the last identifier is kept and rebuilt when the zone, file,
// sub-sheet or sheet name changes. The first line under an identifier also records its file and
// tab, so m_zoneOwners holds just the zones that posted something; the deletions and totals rely
// on that.
QString SalesPreImport::zoneIdentifier(TImporter &imp, TImpZone *zone)
{
    if (zone != m_lastZone || imp.Status().currFilenumber() != m_lastZoneFile ||
        imp.Status().SubSheetIndex() != m_lastZoneSub || imp.Status().status_tabname() != m_lastZoneTab) {
        m_lastZone = zone;
        m_lastZoneFile = imp.Status().currFilenumber();
        m_lastZoneSub = imp.Status().SubSheetIndex();
        m_lastZoneTab = imp.Status().status_tabname();
        m_lastZoneId = zoneIdOf(imp.Status().currFilenumber(), imp.Status().status_tabname(),
                                imp.Status().SubSheetIndex(), zone->fname);
        if (!m_zoneOwners.contains(m_lastZoneId))
            m_zoneOwners.insert(m_lastZoneId, {imp.Status().currFilenumber(), m_currentTab});
    }
    return m_lastZoneId;
}

// Converts a value to the type of its column. A value that cannot be converted is logged and
// thrown as SalesImportError; a text that is too long does not stop the run.
void SalesPreImport::setColumn(SalesLineSpool::Row &row, int column, const Variant &value,
                               const QString &field)
{
    const SalesColumn &c = salesLineColumns()[size_t(column)];
    bool ok = true;
    switch (c.type) {
    case SalesColumnType::Integer:
        row[size_t(column)] = Variant(value.toInt(&ok));
        break;
    case SalesColumnType::Float: {
        const double number = value.toDouble(&ok);
        // Infinity and NaN convert without error but are refused here, as one of them would spoil
        // any sum it enters.
        ok = ok && std::isfinite(number);
        row[size_t(column)] = Variant(number);
        break;
    }
    case SalesColumnType::Date:
        row[size_t(column)] = Variant::fromDate(value.toDateTime(&ok));
        break;
    case SalesColumnType::Boolean:
        row[size_t(column)] = Variant(value.toBool(&ok));
        break;
    case SalesColumnType::Text: {
        QString s = value.toString();
        // With a width of 20, a text of 23 characters loses its last 3 without notice in an
        // ordinary column, but is dropped whole and reported in a code column. A width of 0 means
        // no limit.
        if (c.width > 0 && s.size() > c.width) {
            if (c.isCode) {
                // Cut, a code could name another release or title: the line
                // keeps no code and the error says why.
                lineError(
                    m_currentLine + 1,
                    QStringLiteral("Ligne %1, champ %2 : \"%3\" dépasse les %4 caractères de la colonne %5")
                        .arg(QString::number(m_currentLine + 1), field, s, QString::number(c.width), c.name));
                row[size_t(column)] = Variant::null();
                break;
            }
            s.truncate(c.width);
        }
        row[size_t(column)] = Variant(std::move(s));
        break;
    }
    }
    if (!ok) {
        const QString message =
            QStringLiteral("Post: Erreur sur le champ %1 : %2")
                .arg(field, QStringLiteral("valeur \"%1\" invalide").arg(value.toString()));
        m_log << message;
        throw SalesImportError(message);
    }
}

// Turns a sales record into a row: fields first, then the columns derived from them, then the
// spool. The derived columns read the row, so they must stay after the field loop.
void SalesPreImport::OnImporterPost(TImporter *sender, TImpZone *zone)
{
    // Records of the other levels of the declaration are not sales lines and are ignored.
    if (!m_declaration || zone->fLevel != m_declaration->sales)
        return;
    TImporter &imp = *sender;
    const int serial = zone->fLevel->Serial;
    // The record keeps the line it began on: it is posted once the next one starts.
    m_currentLine = zone->RecordLine >= 0 ? zone->RecordLine : imp.Status().currligne();
    // A column that no field fills stays null.
    SalesLineSpool::Row row(salesLineColumns().size(), Variant::null());
    // Lines are counted from 0 by the engine and from 1 for the user: RecordLine 11 is stored as
    // 12.
    row[size_t(salescol::linenumber)] = Variant(m_currentLine + 1);
    // A debug line per sales line: formatted only when the log keeps it.
    if (m_settings->debugMessages)
        OnImporterLog(sender, QStringLiteral("POST/sales : %1 #%2").arg(zone->fname, QString::number(serial)),
                      true);

    for (const TImpZoneField *f : zone->fFields) {
        if (!f->fFieldDef)
            continue;
        const QString &name = f->fFieldDef->fname;
        const bool hasValue = !f->Value.isEmptyOrNull();
        const int column = m_fieldColumns.value(f->fFieldDef, -1);
        if (hasValue && column >= 0)
            setColumn(row, column, f->Value, name);
        if (!f->fCodeType.isEmpty()) {
            // The type of a code goes to a column beside it, for these four fields; other fields
            // have no such column.
            int typeColumn = -1;
            if (name == QLatin1String("rcode1"))
                typeColumn = salescol::rcode1type;
            else if (name == QLatin1String("rcode2"))
                typeColumn = salescol::rcode2type;
            else if (name == QLatin1String("rcode3"))
                typeColumn = salescol::rcode3type;
            else if (name == QLatin1String("tcode1"))
                typeColumn = salescol::tcode1type;
            if (typeColumn >= 0)
                row[size_t(typeColumn)] = Variant(cutToWidth(f->fCodeType, 20));
        }
        if (hasValue && name == QLatin1String("amount")) {
            // Running totals for display during the reading, added up before any zone is removed.
            const double amount = f->Value.toDouble();
            m_amountFile += amount;
            m_amountTab += amount;
        }
    }
    // Both the server deletions and the fingerprints recognise a line's zone by this text.
    row[size_t(salescol::tmpzoneid)] = Variant(cutToWidth(zoneIdentifier(imp, zone), 200));
    // Keeps the values as read beside columns that may be changed later, such as by the user's
    // adjustments.
    row[size_t(salescol::originalppd)] = row[size_t(salescol::ppd)];
    row[size_t(salescol::originalamount)] = row[size_t(salescol::montant)];
    row[size_t(salescol::originalsource)] = row[size_t(salescol::source)];

    // A date before 1950 is taken as not read: 31/12/1949 is replaced, 01/01/1950 stays. The
    // replacement is the date from the settings and, if that one is not valid, null, which also
    // holds when dates are forced.
    static const double firstValidDay = datetime::fromDate(QDate(1950, 1, 1));
    const Variant &sold = row[size_t(salescol::datevente)];
    if (sold.isNull() || m_settings->forceSalesDates || sold.toDateTime() < firstValidDay)
        row[size_t(salescol::datevente)] = m_settings->saleDate.isValid()
                                               ? Variant::fromDate(datetime::fromDate(m_settings->saleDate))
                                               : Variant::null();

    const auto emptyText = [&row](int column) {
        const Variant &v = row[size_t(column)];
        return v.isNull() || v.toString().isEmpty();
    };
    // Title and release texts fill in for each other when one side is empty. On an "S" line the
    // title and its artists complete the release; on any other line the release completes the
    // title. Texts already present are kept.
    if (row[size_t(salescol::tors)].toString() != QLatin1String("S")) {
        if (emptyText(salescol::title))
            row[size_t(salescol::title)] = row[size_t(salescol::releasetitle)];
        if (emptyText(salescol::artists))
            row[size_t(salescol::artists)] = row[size_t(salescol::releaseartists)];
    } else {
        if (emptyText(salescol::releasetitle))
            row[size_t(salescol::releasetitle)] = row[size_t(salescol::title)];
        if (emptyText(salescol::releaseartists))
            row[size_t(salescol::releaseartists)] = row[size_t(salescol::artists)];
    }
    // A type of 0 stands for none and is stored as null.
    if (!row[size_t(salescol::idtypedistributeur)].isNull() &&
        row[size_t(salescol::idtypedistributeur)].toInt() == 0)
        row[size_t(salescol::idtypedistributeur)] = Variant::null();

    if (m_host.stillPreimporting()) {
        // Appended before the move, which empties row. The copy kept in m_currentRow lets a reload
        // or resave of the latest record do without reading the spool.
        m_spool.append(serial, row);
        m_currentRow = std::move(row);
        m_currentSerial = serial;
    } else {
        OnImporterLog(sender, QStringLiteral("POST/abort : ids=%1 idt=%2").arg(serial).arg(m_currentTab),
                      false);
        // The window has left the pre-import: this line is not stored and the engine is asked to
        // end.
        imp.Status().AskToStop();
    }
}

// Puts a stored record back into the zone's fields and makes it the current one, so that the
// resave that follows writes to the same serial. False means that the serial is unknown, and the
// zone is then left as it was.
bool SalesPreImport::OnImporterReload(TImporter *, TImpZone *zone, int serial)
{
    SalesLineSpool::Row row;
    if (serial == m_currentSerial)
        row = m_currentRow;
    else if (!m_spool.find(serial, &row))
        return false;
    for (TImpZoneField *f : zone->fFields) {
        const int column = f->fFieldDef ? m_fieldColumns.value(f->fFieldDef, -1) : -1;
        // Null columns are copied too, so no value of another record stays behind in the zone.
        if (column >= 0)
            f->Value = row[size_t(column)];
    }
    m_currentRow = std::move(row);
    m_currentSerial = serial;
    return true;
}

// Writes the zone's values over the current record. An empty field leaves the stored value alone,
// so a resave can replace a value but not erase it.
void SalesPreImport::OnImporterResave(TImporter *, TImpZone *zone)
{
    // Nothing has been posted or reloaded yet, so there is no record to change.
    if (m_currentSerial < 0)
        return;
    for (const TImpZoneField *f : zone->fFields) {
        const int column = f->fFieldDef ? m_fieldColumns.value(f->fFieldDef, -1) : -1;
        if (column >= 0 && !f->Value.isEmptyOrNull())
            setColumn(m_currentRow, column, f->Value, f->fFieldDef->fname);
    }
    // The values kept as read must follow the change, or they would still show those of the first
    // post.
    m_currentRow[size_t(salescol::originalppd)] = m_currentRow[size_t(salescol::ppd)];
    m_currentRow[size_t(salescol::originalamount)] = m_currentRow[size_t(salescol::montant)];
    m_currentRow[size_t(salescol::originalsource)] = m_currentRow[size_t(salescol::source)];
    m_spool.replace(m_currentSerial, m_currentRow);
}

void SalesPreImport::SalesLoaderProgress(int percent)
{
    // The COPY holds the connection: only the bar repaints, no event runs.
    m_host.loadProgress(percent);
}

void SalesPreImport::loadLines()
{
    // The column names must come in the order in which the spool writes its values, since COPY
    // matches them by position.
    db::CopyIn copy(m_connection, QStringLiteral("tmpventes"), salesLineColumnNames());
    m_spool.writeTo(copy, [this](int percent) { SalesLoaderProgress(percent); });
    m_linesLoaded = copy.finish();
}

// Gives one fingerprint per file number, computed from the lines as spooled: without the invalid
// zones, and before anything the server or the user changes. It runs on its own thread, so it must
// not touch the connection or the host.
std::map<int, QString> SalesPreImport::recordFingerprints()
{
    // Zone identifiers as the spool writes them.
    QSet<QByteArray> removed;
    // Encoding the identifiers like the rows lets them be compared byte for byte, even where a
    // name holds characters that the spool escapes. The chop removes the end-of-row character that
    // encode adds.
    for (const QString &id : std::as_const(m_zonesAVirer)) {
        QByteArray encoded;
        SalesLineSpool::encode(encoded, {Variant(cutToWidth(id, 200))});
        encoded.chop(1);
        removed.insert(encoded);
    }
    std::map<int, RecordsFingerprint> byFile;
    QByteArray record;
    m_spool.forEachRow([&](const char *data, qint64 size) {
        // Where the record stood (its line, its file and zone) is no part of
        // what it holds.
        record.clear();
        QByteArrayView zone;
        int column = 0;
        // Walks the row from separator to separator, column counting the fields in the order of
        // the spool.
        for (qint64 from = 0; from < size; ++column) {
            qint64 end = from;
            while (end < size && data[end] != '\t' && data[end] != '\n')
                ++end;
            const QByteArrayView value(data + from, end - from);
            if (column == salescol::tmpzoneid)
                zone = value;
            else if (column != salescol::linenumber)
                record.append(value).append('\t');
            from = end + 1;
        }
        if (removed.contains(zone.toByteArray()))
            return;
        // In "2|Feuil1|0|Main" the bar is at 1 and the file is 2. Without a bar or a number the
        // conversion fails and the row is left out.
        const qsizetype bar = zone.indexOf('|');
        bool ok = false;
        const int file = zone.first(bar < 0 ? 0 : bar).toInt(&ok);
        if (ok)
            byFile[file].add(record);
    });
    std::map<int, QString> fingerprints;
    for (auto &[file, fingerprint] : byFile)
        fingerprints.emplace(file, fingerprint.result());
    return fingerprints;
}

// Must run after the load, which brings the lines of all zones, and before the totals.
void SalesPreImport::removeInvalidZones()
{
    db::Query q(m_connection);
    q.setSql(QStringLiteral("DELETE FROM tmpventes WHERE tmpzoneid=:id"));
    for (const QString &id : std::as_const(m_zonesAVirer)) {
        status(text("Msg_CleaningImport").replace(QStringLiteral("%s"), id));
        m_host.processEvents();
        OnImporterLog(nullptr, QStringLiteral("Suppression de la zone \"%1\"").arg(id), false);
        // A zone that posted nothing has no line to delete.
        if (!m_zoneOwners.contains(id))
            continue;
        q.bind(QStringLiteral("id"), id);
        q.execute();
    }
}

// Has the server add up the lines still in tmpventes and puts the results over the running totals
// of the reading.
void SalesPreImport::computeTotals(std::vector<SalesImportFile> &files)
{
    // Reset first, so that a file or sheet left without lines shows 0.
    for (SalesImportFile &f : files)
        f.Montant = 0;
    for (SalesImportTab &t : m_tabs)
        t.amount = 0;
    // No zone posted a line, so the zeros set above are already the answer.
    if (m_zoneOwners.isEmpty())
        return;
    // Two JSON maps go from zone identifier to file number and to tab id, for example
    // "0|Feuil1|0|Main" to "0" and to "3". Joining on them sends a single query, however many
    // zones there are.
    QJsonObject fileOf;
    QJsonObject tabOf;
    for (auto it = m_zoneOwners.cbegin(); it != m_zoneOwners.cend(); ++it) {
        fileOf.insert(it.key(), QString::number(it->first));
        if (it->second >= 0)
            tabOf.insert(it.key(), QString::number(it->second));
    }
    db::Query q(m_connection);
    // Each row holds a kind, a key and an amount. If two zones of file 0 hold 10.00 and 5.50, they
    // come back as one 'f' row with key 0, summed before arrondis is applied.
    q.setSql(QStringLiteral(
        "SELECT 'f' AS kind, m.value::INTEGER AS k, arrondis(SUM(v.montant)) AS amount FROM tmpventes v "
        "JOIN json_each_text(:files::JSON) m ON m.key=v.tmpzoneid GROUP BY 2 "
        "UNION ALL "
        "SELECT 't', m.value::INTEGER, arrondis(SUM(v.montant)) FROM tmpventes v "
        "JOIN json_each_text(:tabs::JSON) m ON m.key=v.tmpzoneid GROUP BY 2"));
    q.bind(QStringLiteral("files"), QString::fromUtf8(QJsonDocument(fileOf).toJson(QJsonDocument::Compact)));
    q.bind(QStringLiteral("tabs"), QString::fromUtf8(QJsonDocument(tabOf).toJson(QJsonDocument::Compact)));
    q.open();
    const db::ResultSet &r = q.result();
    for (int i = 0; i < r.rowCount(); ++i) {
        const int key = r.value(i, 1).toInt();
        const double amount = r.value(i, 2).toDouble();
        // The kind decides which list the key belongs to, since a file number and a tab id can be
        // equal.
        if (r.value(i, 0).toString() == QLatin1String("f")) {
            for (SalesImportFile &f : files)
                if (f.filenumber == key)
                    f.Montant = amount;
        } else {
            for (SalesImportTab &t : m_tabs)
                if (t.idtab == key)
                    t.amount = amount;
        }
    }
}

} // namespace zelmo::salesimports
