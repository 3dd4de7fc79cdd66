/*
 * Runs a catalogue import chosen by name and turns its effects into lists of text that tests can
 * compare. runImportCase picks the import function and passes the caller's feedback on,
 * catalogueDump reads back the resulting rows, and shown lists what the user was told. The dump
 * leaves out keys and actual dates, so that two databases filled in the same way give the same
 * lines.
 */
#pragma once

#include "appcore/db/Connection.h"
#include "salesimports/catalogue/CatalogueRun.h"
#include "salesimports/catalogue/SpreadsheetImports.h"
#include "tests/support/RecordingInteraction.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace zelmo::test
{

// Every row the catalogue imports create, one sorted line each, with no key
// or date: owners are named by their title, release or artist.
inline QStringList catalogueDump(db::Connection &c)
{
    // concat_ws drops nulls, so most nullable fields are coalesced to 'NULL' to keep their place
    // in the line. Line breaks in notes are written as \r and \n because callers store and split
    // dumps by line. File names lose their folder and dateimport is only compared with today, so
    // neither the machine nor the day changes the result. UNION ALL keeps duplicates, so a row
    // created twice shows twice, and the "C" collation sorts by bytes whatever the server's
    // locale.
    const QString sql = QStringLiteral(R"(
SELECT line FROM (
  SELECT 'supports|' || concat_ws('|', coalesce(nom,'NULL'), coalesce(codeean,'NULL'), coalesce(label,'NULL'),
         coalesce(interprete,'NULL'), coalesce(nbtitres::text,'NULL'), coalesce(ref,'NULL'),
         (SELECT i.subtype FROM imports i WHERE i.idimport = s.idimport)) AS line FROM supports s
  UNION ALL
  SELECT 'titres|' || concat_ws('|', coalesce(nom,'NULL'), coalesce(isrc,'NULL'), coalesce(interprete,'NULL'),
         coalesce(version,'NULL'), coalesce(label,'NULL'), coalesce(upc,'NULL'), coalesce(minutage::text,'NULL'),
         coalesce(projet,'NULL'), coalesce(replace(replace(notes, E'\r', '\r'), E'\n', '\n'),'NULL'),
         coalesce((SELECT i.subtype FROM imports i WHERE i.idimport = t.idimport),'NULL')) FROM titres t
  UNION ALL
  SELECT 'titresupport|' || concat_ws('|', (SELECT nom FROM titres t WHERE t.idtitre = ts.idtitre),
         (SELECT nom FROM supports s WHERE s.idsupport = ts.idsupport)) FROM titresupport ts
  UNION ALL
  SELECT 'codes|' || concat_ws('|', coalesce(codetype,'NULL'), coalesce(code,'NULL'), coalesce(provider,'NULL'),
         coalesce(title,'NULL'), coalesce(artist,'NULL'),
         CASE WHEN idtitre IS NOT NULL THEN 'titre:' || (SELECT nom FROM titres t WHERE t.idtitre = c.idtitre)
              ELSE 'support:' || (SELECT nom FROM supports s WHERE s.idsupport = c.idsupport) END,
         coalesce((SELECT i.subtype FROM imports i WHERE i.idimport = c.idimport),'NULL')) FROM codes c
  UNION ALL
  SELECT 'imports|' || concat_ws('|', type, subtype, regexp_replace(filename, '^.*/', ''),
         dateimport = current_date, iddistributeur IS NULL) FROM imports
  UNION ALL
  SELECT 'artists|' || concat_ws('|', nom, ensommeil, date_saisie IS NOT NULL) FROM artists
  UNION ALL
  SELECT 'contrats|' || concat_ws('|', (SELECT a.nom FROM artists a WHERE a.idad = k.idad), coalesce(numero,'NULL'),
         baseredevance) FROM contrats k
  UNION ALL
  SELECT 'beneficiaires|' || concat_ws('|', (SELECT a.nom FROM artists a WHERE a.idad = b.idad),
         coalesce(numerocomptable,'NULL'), coalesce(nom,'NULL'), enanglais, coalesce(adr1,'NULL'),
         coalesce(adr2,'NULL'), coalesce(adr3,'NULL'), coalesce(adr4,'NULL'), coalesce(adr5,'NULL'),
         coalesce(objetdecompte,'NULL'), proratan, proratad, calcchargessociales) FROM beneficiaires b
) d ORDER BY line COLLATE "C")");
    QStringList lines;
    // The query returns a single text column, hence column 0 for each row.
    const db::ResultSet rows = c.exec(sql);
    for (int r = 0; r < rows.rowCount(); ++r)
        lines << rows.text(r, 0);
    return lines;
}

// One import case: `format` is a catalogue format ("Believe", "Idol",
// "Universal") or "Titres", "Sppf", "Beneficiaires".
inline bool runImportCase(db::Connection &c, const QString &format, const QString &path, bool update,
                          salesimports::CatalogueFeedback &feedback, bool separate = false)
{
    using salesimports::CatalogueFormat;
    // Each import takes only the flags it knows: this one ignores both `update` and `separate`.
    if (format == QLatin1String("Titres"))
        return salesimports::ImportTitresFromSpreadsheet(c, path, feedback);
    if (format == QLatin1String("Sppf"))
        return salesimports::ImportTitresSppf(c, path, update, feedback);
    // The fourth argument is `separate` here; `update` has no effect on this import.
    if (format == QLatin1String("Beneficiaires"))
        return salesimports::ImportBeneficiaires(c, path, separate, feedback);
    // A name that matches no format becomes None and is still passed to runCatalogueImport, so a
    // misspelt format is not caught here.
    const CatalogueFormat f = format == QLatin1String("Believe")     ? CatalogueFormat::Believe
                              : format == QLatin1String("Idol")      ? CatalogueFormat::Idol
                              : format == QLatin1String("Universal") ? CatalogueFormat::Universal
                                                                     : CatalogueFormat::None;
    return salesimports::runCatalogueImport(c, f, path, update, feedback);
}

// What a run showed: messages, then toasts as "title: text".
inline QStringList shown(const RecordingInteraction &interaction)
{
    // Messages come first and toasts after them, whatever order they appeared in, so this list
    // cannot tell which of the two was shown first.
    QStringList lines = interaction.messages;
    for (const auto &t : interaction.toasts)
        lines << t.title + QStringLiteral(": ") + t.text;
    return lines;
}

} // namespace zelmo::test
