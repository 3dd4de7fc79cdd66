/*
 * Reads three kinds of workbook into the database: two of titles and one of artists, contracts and
 * payees. Each import passes its work to runInSession, which opens the file and a session of its
 * own, and turns exceptions into a message and false. The work walks the rows below the header,
 * skips those without their essential cell, looks up what already exists, inserts the rest and
 * commits once at the end, so a failure on a late row undoes the earlier ones. Lookups also cover
 * what the run itself has written, so a repeat further down can be recognised.
 */
#include "salesimports/catalogue/SpreadsheetImports.h"

#include "appcore/core/FieldExtraction.h"
#include "appcore/core/LenientNumbers.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/services/CodeCaches.h"
#include "salesimports/catalogue/CatalogueFeedback.h"
#include "salesimports/catalogue/CatalogueIsrcs.h"
#include "salesimports/catalogue/CatalogueRun.h"
#include "salesimports/catalogue/CatalogueText.h"
#include "salesimports/catalogue/ColumnSlots.h"
#include "salesimports/catalogue/ImportSession.h"
#include "salesimports/catalogue/PayeesImportRows.h"
#include "salesimports/catalogue/SheetAccess.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace zelmo::salesimports
{

namespace
{

using CellKind = readers::CellValue::Kind;

Variant textOrNull(const QString &text)
{
    return text.isEmpty() ? Variant::null() : Variant(text);
}

// A text cell typed by the user (not a formula's result) whose text is not blank.
bool isTypedText(const readers::CellValue &cell)
{
    return cell.kind == CellKind::Text && !cell.formula && !cell.text.trimmed().isEmpty();
}

// Runs `work` on a fresh session and shows what ends it; `work` commits.
bool runInSession(db::Connection &main, const QString &path, UserInteraction &interaction,
                  const std::function<void(FirstSheet &, ImportSession &)> &work)
{
    // The file is opened first, so a refused one costs no connection. On an exception the session
    // is destroyed before the handler runs, so uncommitted rows are already rolled back when the
    // message appears.
    try {
        FirstSheet sheet(path);
        ImportSession session(main, interaction);
        work(sheet, session);
        return true;
    } catch (const FileRefused &e) {
        interaction.showMessage(QString::fromUtf8(e.what()), MessageKind::Warning);
    } catch (const std::exception &e) {
        interaction.showMessage(QString::fromUtf8(e.what()) + QStringLiteral("\n") + nothingWrittenNote(),
                                MessageKind::Error);
    }
    return false;
}

// The payee's address cell split into its five lines: LF becomes CR, a
// doubled CR one, and a CR after a backslash stays inside its line.
QStringList addressLines(const QString &cell)
{
    QString text = cell;
    // Order matters: a CR LF pair first turns into two CRs, then into one, so A, CR, LF, B gives
    // two lines. A blank line made by two LFs disappears in the same way.
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    text.replace(QStringLiteral("\r\r"), QStringLiteral("\r"));
    QStringList lines;
    for (int n = 1; n <= 5; ++n)
        lines << ExtractEscapedField(text, n, QLatin1Char('\r'));
    return lines;
}

} // namespace

// Columns are fixed by position: performer in 0, title in 1, ISRC in 2, duration in 3 and the rest
// in 5 to 8. Existing titles are not changed; a row whose ISRC is known is logged and skipped.
bool ImportTitresFromSpreadsheet(db::Connection &main, const QString &path, CatalogueFeedback &feedback)
{
    return runInSession(main, path, feedback.interaction(), [&](FirstSheet &sheet, ImportSession &session) {
        db::Connection &c = session.connection();
        CatalogueIsrcs known;
        known.readTitles(c);
        known.addCodes(CatalogueIsrcs::readCodes(c));

        db::Query insert(c);
        insert.setSql(QStringLiteral(
            "INSERT INTO titres (nom, interprete, isrc, minutage, projet, notes) "
            "VALUES (:nom, :interprete, :isrc, :minutage, :projet, :notes) RETURNING idtitre"));
        const int lastRow = sheet.lastRow();
        feedback.setProgressMaximum(lastRow);
        // The first used row is taken as the header: if it is row 2, data starts at row 3. An
        // empty sheet gives -1, and the loop then meets no title.
        for (int row = sheet.firstUsedRow() + 1; row <= lastRow; ++row) {
            feedback.progress(row, QString::number(row));
            feedback.pump();
            const readers::CellValue title = sheet.cell(row, 1);
            if (!isTypedText(title))
                continue;
            const QString isrc = wholeCode(CleanIsrc(sheet.text(row, 2)), 15, QStringLiteral("ISRC"));
            if (const int found = known.find(isrc)) {
                feedback.log(CatalogueIsrcs::foundLine(isrc, found));
                continue;
            }
            const QString nom = cutToWidth(title.text, 200);
            const QString interprete = cutToWidth(sheet.text(row, 0), 200);
            const readers::CellValue duration = sheet.cell(row, 3);
            insert.bind(QStringLiteral("nom"), nom);
            insert.bind(QStringLiteral("interprete"), textOrNull(interprete));
            insert.bind(QStringLiteral("isrc"), textOrNull(isrc));
            insert.bind(QStringLiteral("minutage"),
                        duration.kind == CellKind::Number ? Variant(duration.number) : Variant::null());
            insert.bind(QStringLiteral("projet"), textOrNull(cutToWidth(sheet.text(row, 7), 60)));
            insert.bind(QStringLiteral("notes"), QStringLiteral("Type: ") + sheet.text(row, 6) +
                                                     QStringLiteral("\r\nRéf agrégateur: ") +
                                                     sheet.text(row, 5) + QStringLiteral("\r\n") +
                                                     sheet.text(row, 8));
            insert.execute();
            const int idtitre = insert.firstValue().toInt();
            // The code is recorded after the insert because it needs the new idtitre. Adding it to
            // known makes a second row with this ISRC a reuse instead of a second title.
            if (!isrc.isEmpty()) {
                session.codes().AddCodesForTitre(idtitre, -1, QString(), nom, interprete,
                                                 codeEntry(QStringLiteral("ISRC"), isrc));
                known.addCode(isrc, idtitre);
            }
        }
        // Committing before the closing message keeps a failed commit from being announced as
        // done.
        session.commit();
        feedback.progress(-1, QStringLiteral("Import terminé"));
        feedback.interaction().showMessage(QStringLiteral("Import terminé"));
    });
}

// Finds its columns by their headings, then matches rows to titles by ISRC, first through the
// registered codes, then through the ISRC on the title itself. An unknown ISRC creates a title; a
// known one is touched only with update, which fills blank names and registers codes but leaves
// names already there.
bool ImportTitresSppf(db::Connection &main, const QString &path, bool update, CatalogueFeedback &feedback)
{
    // These values index the slots, so they must follow the order of the add calls below.
    enum { Isrc, Key, Title, Name1, First1, Name2, First2, Duration };
    ColumnSlots columns;
    columns.add(QStringLiteral("ISRC"), true, QStringLiteral("^EXISRC$|^ISRC\\s*Phonogramme"));
    columns.add(QStringLiteral("Clé interne SPPF"), true,
                QStringLiteral("^BP1CHR$|Clé interne SPPF du phonogramme"));
    columns.add(QStringLiteral("Titre"), true, QStringLiteral("^EXTITR$|^Titre du phonogramme"));
    columns.add(QStringLiteral("Nom artiste 1"), true, QStringLiteral("^EXNAR1$|^Nom Artiste 1"));
    columns.add(QStringLiteral("Prénom artiste 1"), true, QStringLiteral("^EXPAR1$|^Prénom Artiste 1"));
    columns.add(QStringLiteral("Nom artiste 2"), true, QStringLiteral("^EXNAR2$|^Nom Artiste 2"));
    columns.add(QStringLiteral("Prénom artiste 2"), true, QStringLiteral("^EXPAR2$|^Prénom Artiste 2"));
    columns.add(QStringLiteral("Durée"), true, QStringLiteral("^EXDUR3$|^Durée/Timing"));

    return runInSession(main, path, feedback.interaction(), [&](FirstSheet &sheet, ImportSession &session) {
        // The header may span several rows: slots keep what earlier rows found.
        int headerRow = -1;
        // Only rows 0 to 9 are searched. If row 1 holds half of the headings and row 3 the rest,
        // row 3 becomes the header row and data starts at row 4.
        for (int row = 0; row < 10 && row <= sheet.lastRow() && headerRow < 0; ++row) {
            for (int c = 0; c <= sheet.lastColumn(); ++c)
                columns.offer(sheet.text(row, c), c);
            if (columns.complete())
                headerRow = row;
        }
        if (headerRow < 0)
            throw FileRefused(columns.missingMessage(QStringLiteral(",")));

        db::Connection &c = session.connection();
        QHash<QString, int> vtCodes;
        const db::ResultSet codes = CatalogueIsrcs::readCodes(c);
        for (int r = 0; r < codes.rowCount(); ++r) {
            if (!vtCodes.contains(codes.text(r, 0)))
                vtCodes.insert(codes.text(r, 0), codes.value(r, 1).toInt());
        }
        // Titles whose ISRC is on the title only, entered by hand.
        CatalogueIsrcs ownIsrcs;
        ownIsrcs.readTitles(c);
        struct Stored {
            QString nom;
            QString interprete;
        };
        // A copy of every title's names, kept in step with the writes below: it shows which names
        // are blank and supplies the names registerCodes passes on.
        QHash<int, Stored> titres;
        c.forEachRow(QStringLiteral("SELECT idtitre, nom, interprete FROM titres"), {},
                     [&titres](const db::ResultSet &row) {
                         titres.insert(row.value(0, 0).toInt(), {row.text(0, 1), row.text(0, 2)});
                         return true;
                     });

        db::Query insert(c);
        insert.setSql(QStringLiteral("INSERT INTO titres (nom, isrc, interprete) VALUES (:nom, :isrc, "
                                     ":interprete) RETURNING idtitre"));
        int created = 0;
        int updated = 0;
        const auto registerCodes = [&](int idtitre, const QString &isrc, const QString &key) {
            QString list = codeEntry(QStringLiteral("ISRC"), isrc);
            if (!key.isEmpty())
                list += QLatin1Char(',') + codeEntry(QStringLiteral("SPPFKEY"), key);
            // The title must already be in titres with its final names: operator[] would otherwise
            // add an empty entry, and the codes would be registered with blank names.
            const Stored &t = titres[idtitre];
            session.codes().AddCodesForTitre(idtitre, -1, QStringLiteral("SPPF"), t.nom, t.interprete, list);
        };
        const int lastRow = sheet.lastRow();
        feedback.setProgressMaximum(lastRow);
        for (int row = headerRow + 1; row <= lastRow; ++row) {
            feedback.progress(row, QString::number(row));
            feedback.pump();
            const auto cell = [&](int slot) { return sheet.text(row, columns.column(slot)).trimmed(); };
            const QString isrc = wholeCode(CleanIsrc(cell(Isrc)), 15, QStringLiteral("ISRC"));
            if (isrc.isEmpty())
                continue;
            // Builds one text from up to four cells: N1, F1, N2 and F2 give "N1 F1, N2 F2", and
            // empty cells bring no separator. The result is cut to 60 characters.
            QString artist = cell(Name1);
            if (!cell(First1).isEmpty())
                artist += QLatin1Char(' ') + cell(First1);
            if (!cell(Name2).isEmpty())
                artist += QStringLiteral(", ") + cell(Name2);
            if (!cell(First2).isEmpty())
                artist += QLatin1Char(' ') + cell(First2);
            artist = artist.left(60);
            const QString title = cell(Title).left(60);
            const QString key = wholeCode(cell(Key), 40, QStringLiteral("Clé interne SPPF"));

            int known = vtCodes.value(isrc);
            if (!known) {
                known = ownIsrcs.find(isrc);
                if (known) {
                    feedback.log(CatalogueIsrcs::foundLine(isrc, known));
                    // Remembering the match means that later rows with this ISRC skip the second
                    // lookup and are not logged again.
                    vtCodes.insert(isrc, known);
                }
            }
            if (known) {
                const int idtitre = known;
                const auto stored = titres.find(idtitre);
                // A code may point to a title missing from titres; such a row is skipped too,
                // since there are no stored names to complete.
                if (!update || stored == titres.end())
                    continue;
                bool changed = false;
                // Only blank names are filled. A stored title made of spaces counts as blank,
                // while a stored performer must be quite empty.
                if (stored->nom.trimmed().isEmpty() && !title.isEmpty() && stored->nom != title) {
                    stored->nom = title;
                    changed = true;
                }
                if (stored->interprete.isEmpty() && !artist.isEmpty()) {
                    stored->interprete = artist;
                    changed = true;
                }
                if (changed) {
                    c.exec(QStringLiteral(
                               "UPDATE titres SET nom = :nom, interprete = :interprete WHERE idtitre = :id"),
                           {{QStringLiteral("nom"), textOrNull(stored->nom)},
                            {QStringLiteral("interprete"), textOrNull(stored->interprete)},
                            {QStringLiteral("id"), idtitre}});
                    ++updated;
                }
                // Runs even if no name changed, so a known title still gets its SPPF key.
                registerCodes(idtitre, isrc, key);
                continue;
            }
            insert.bind(QStringLiteral("nom"), textOrNull(title));
            insert.bind(QStringLiteral("isrc"), isrc);
            insert.bind(QStringLiteral("interprete"), textOrNull(artist));
            insert.execute();
            const int idtitre = insert.firstValue().toInt();
            // Goes before registerCodes, which takes the names from here.
            titres.insert(idtitre, {title, artist});
            registerCodes(idtitre, isrc, key);
            // A later row with the same ISRC now counts as known: with update it can still fill a
            // name this one left blank, and the title is then counted in updated too.
            vtCodes.insert(isrc, idtitre);
            ++created;
        }
        session.commit();
        feedback.interaction().toast(QStringLiteral("Import titres SPPF"),
                                     QStringLiteral("Import terminé, %1 nouveau(x) titre(s), %2 mis à jour")
                                         .arg(created)
                                         .arg(updated));
    });
}

// Consecutive rows with the same contract number form a group and add their payees to one artist,
// which idad carries from row to row. With separateContracts each row stands alone instead.
bool ImportBeneficiaires(db::Connection &main, const QString &path, bool separateContracts,
                         CatalogueFeedback &feedback)
{
    return runInSession(main, path, feedback.interaction(), [&](FirstSheet &sheet, ImportSession &session) {
        db::Connection &c = session.connection();
        PayeesImportRows rows(c, feedback);
        // Needed because an empty number is a valid group: comparing with the initial empty
        // groupNumber alone would treat a first row without a number as a continuation, with idad
        // still 0.
        bool groupOpen = false;
        QString groupNumber;
        int idad = 0;
        const int lastRow = sheet.lastRow();
        feedback.setProgressMaximum(lastRow);
        for (int row = sheet.firstUsedRow() + 1; row <= lastRow; ++row) {
            feedback.progress(row, QString::number(row));
            feedback.pump();
            const readers::CellValue name = sheet.cell(row, 3);
            if (!isTypedText(name))
                continue;
            const QString number = cutToWidth(sheet.text(row, 1), 100);
            const QString artistName = cutToWidth(name.text, 100);
            const QString accountNumber = cutToWidth(sheet.text(row, 2), 40);
            const QString payeeName = cutToWidth(sheet.text(row, 4), 100);
            if (separateContracts) {
                // Each row has its own artist and contract: a row finds them
                // again only through its own payee.
                idad = rows.artistOfPayee(number, artistName, accountNumber, payeeName);
                if (!idad)
                    idad = rows.createArtistAndContract(artistName, number);
            } else if (!groupOpen || sheet.text(row, 1) != groupNumber) {
                // For numbers A, A, B, A the second row keeps the first row's artist even if it
                // names another, while the fourth starts a new group, searches again and finds a
                // contract numbered A.
                groupNumber = sheet.text(row, 1);
                groupOpen = true;
                idad = rows.artistOfContract(number, artistName);
                if (!idad) {
                    idad = rows.artistNamed(artistName);
                    idad = idad ? rows.createContract(idad, number)
                                : rows.createArtistAndContract(artistName, number);
                }
            }
            // Tested in both modes: the same payee twice under one artist is written once, because
            // the query sees this session's own inserts.
            if (rows.payeeOf(idad, accountNumber, payeeName))
                continue;
            const QStringList address = addressLines(sheet.text(row, 6));
            const readers::CellValue share = sheet.cell(row, 9);
            // The share is expected as a fraction: 0.25 becomes a proratan of 25 below. A text
            // cell is parsed instead of being refused.
            const double fraction =
                share.kind == CellKind::Number ? share.number : StrToFloatOrZero(share.toText());
            // Any text in column 5 sets enanglais, while charges needs exactly the word OUI, in
            // upper or lower case. The names are those createPayee binds.
            db::Params payee{
                {QStringLiteral("idad"), idad},
                {QStringLiteral("numerocomptable"), textOrNull(accountNumber)},
                {QStringLiteral("nom"), textOrNull(payeeName)},
                {QStringLiteral("enanglais"), !sheet.text(row, 5).isEmpty()},
                {QStringLiteral("objetdecompte"), textOrNull(cutToWidth(sheet.text(row, 7), 200))},
                {QStringLiteral("proratan"), fraction * 100},
                {QStringLiteral("charges"),
                 sheet.text(row, 10).compare(QStringLiteral("OUI"), Qt::CaseInsensitive) == 0}};
            for (int i = 0; i < 5; ++i)
                payee.push_back(
                    {QStringLiteral("adr%1").arg(i + 1), textOrNull(cutToWidth(address.at(i), 40))});
            rows.createPayee(payee);
        }
        session.commit();
        feedback.progress(-1, QStringLiteral("Import terminé"));
        feedback.interaction().showMessage(QStringLiteral("Import terminé"));
    });
}

} // namespace zelmo::salesimports
