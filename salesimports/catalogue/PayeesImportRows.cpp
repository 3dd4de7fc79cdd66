/*
 * Finds or inserts the artists, contracts and payees of an import through SQL on the caller's
 * connection. The finders take the lowest key among duplicates, log a reuse and give 0 or false
 * when nothing matches; the caller then picks the create method to call. Nothing here commits, so
 * the rows stand or fall with the caller's transaction.
 */
#include "salesimports/catalogue/PayeesImportRows.h"

#include "salesimports/catalogue/CatalogueFeedback.h"

namespace zelmo::salesimports
{

namespace
{

// An empty cell is searched as NULL, so whoever writes the row must make the same conversion: a
// payee saved with a NULL name is found only when the search passes NULL too.
Variant textOrNull(const QString &text)
{
    return text.isEmpty() ? Variant::null() : Variant(text);
}

} // namespace

PayeesImportRows::PayeesImportRows(db::Connection &connection, CatalogueFeedback &feedback)
    : m_connection(connection), m_feedback(feedback)
{
}

void PayeesImportRows::log(const QString &line)
{
    m_feedback.log(line);
}

int PayeesImportRows::artistOfContract(const QString &number, const QString &artist)
{
    // A non-empty number decides alone: number C7 matches whatever artist the row names. With an
    // empty number the condition falls back to the name, or every contract with an empty number
    // would match.
    const db::ResultSet found = m_connection.exec(
        QStringLiteral("SELECT c.idad, c.idcontrat FROM contrats c JOIN artists a ON a.idad = c.idad "
                       "WHERE c.numero = :numero AND (:numero <> '' OR a.nom = :nom) "
                       "ORDER BY c.idcontrat LIMIT 1"),
        {{QStringLiteral("numero"), number}, {QStringLiteral("nom"), artist}});
    if (found.rowCount() == 0)
        return 0;
    log(QStringLiteral("Contrat %1 déjà existant, réutilisé (idcontrat %2)")
            .arg(number, found.value(0, 1).toString()));
    return found.value(0, 0).toInt();
}

int PayeesImportRows::artistNamed(const QString &artist)
{
    const Variant idad = m_connection.selectValue(
        QStringLiteral("SELECT idad FROM artists WHERE nom = :nom ORDER BY idad LIMIT 1"),
        {{QStringLiteral("nom"), artist}});
    if (idad.isEmptyOrNull())
        return 0;
    log(QStringLiteral("Artiste %1 déjà existant, réutilisé (idad %2)").arg(artist, idad.toString()));
    return idad.toInt();
}

int PayeesImportRows::artistOfPayee(const QString &number, const QString &artist,
                                    const QString &accountNumber, const QString &payee)
{
    // Number, artist and payee must all match, since several artists can share a number and a name
    // when each row has its own. IS NOT DISTINCT FROM lets NULL equal NULL, where a plain = would
    // never match a payee without an accounting number; the casts give a NULL parameter its type.
    const db::ResultSet found = m_connection.exec(
        QStringLiteral("SELECT c.idad, c.idcontrat FROM contrats c JOIN artists a ON a.idad = c.idad "
                       "JOIN beneficiaires b ON b.idad = a.idad "
                       "WHERE c.numero = :numero AND a.nom = :nom "
                       "AND b.numerocomptable IS NOT DISTINCT FROM CAST(:numerocomptable AS text) "
                       "AND b.nom IS NOT DISTINCT FROM CAST(:payee AS text) "
                       "ORDER BY c.idcontrat LIMIT 1"),
        {{QStringLiteral("numero"), number},
         {QStringLiteral("nom"), artist},
         {QStringLiteral("numerocomptable"), textOrNull(accountNumber)},
         {QStringLiteral("payee"), textOrNull(payee)}});
    if (found.rowCount() == 0)
        return 0;
    log(QStringLiteral("Contrat %1 déjà existant, réutilisé (idcontrat %2)")
            .arg(number, found.value(0, 1).toString()));
    return found.value(0, 0).toInt();
}

bool PayeesImportRows::payeeOf(int idad, const QString &accountNumber, const QString &payee)
{
    // The search stays within one artist, so the same payee under another artist does not count.
    const Variant id = m_connection.selectValue(
        QStringLiteral("SELECT idbeneficiaire FROM beneficiaires WHERE idad = :idad "
                       "AND numerocomptable IS NOT DISTINCT FROM CAST(:numerocomptable AS text) "
                       "AND nom IS NOT DISTINCT FROM CAST(:nom AS text) ORDER BY idbeneficiaire LIMIT 1"),
        {{QStringLiteral("idad"), idad},
         {QStringLiteral("numerocomptable"), textOrNull(accountNumber)},
         {QStringLiteral("nom"), textOrNull(payee)}});
    if (id.isEmptyOrNull())
        return false;
    log(QStringLiteral("Bénéficiaire %1 déjà existant, réutilisé (idbeneficiaire %2)")
            .arg(payee, id.toString()));
    return true;
}

int PayeesImportRows::createArtistAndContract(const QString &artist, const QString &number)
{
    const int idad = m_connection
                         .selectValue(QStringLiteral("INSERT INTO artists (nom, date_saisie, ensommeil) "
                                                     "VALUES (:nom, localtimestamp, false) RETURNING idad"),
                                      {{QStringLiteral("nom"), artist}})
                         .toInt();
    return createContract(idad, number);
}

int PayeesImportRows::createContract(int idad, const QString &number)
{
    // The number is stored as given, so a missing one stays an empty string and artistOfContract
    // can find it again with =; as NULL it would never match.
    m_connection.exec(QStringLiteral("INSERT INTO contrats (idad, numero, baseredevance, date_saisie) "
                                     "VALUES (:idad, :numero, 100, localtimestamp)"),
                      {{QStringLiteral("idad"), idad}, {QStringLiteral("numero"), number}});
    return idad;
}

void PayeesImportRows::createPayee(const db::Params &values)
{
    // proratad is fixed at 100, so proratan is a share in hundredths: 25 means 25/100. The names
    // in values must be those of the placeholders.
    m_connection.exec(
        QStringLiteral(
            "INSERT INTO beneficiaires (idad, numerocomptable, nom, enanglais, adr1, adr2, adr3, "
            "adr4, adr5, objetdecompte, proratan, proratad, calcchargessociales) VALUES (:idad, "
            ":numerocomptable, :nom, :enanglais, :adr1, :adr2, :adr3, :adr4, :adr5, :objetdecompte, "
            ":proratan, 100, :charges)"),
        values);
}

} // namespace zelmo::salesimports
