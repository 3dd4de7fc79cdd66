/*
 * Carries what a sales line says of its release over to a release chosen by hand. One path turns
 * the line's codes into a list and registers them through the code caches; the other fills gaps in
 * the release row with a single UPDATE.
 */
#include "entitylists/ReleaseIdentification.h"

#include "appcore/db/Connection.h"
#include "appcore/db/ResultSet.h"
#include "appcore/services/CodeCaches.h"

#include <QStringList>

namespace zelmo::entitylists
{

QString identificationCodeList(const ReleaseLineFacts &line)
{
    QStringList entries;
    if (!line.ean.isEmpty())
        entries << QStringLiteral("UPC:") + line.ean;
    // A type without a code, or a code without a type, is left out. UPC "123" with type "REF" and
    // code "A1" gives "UPC:123,REF:A1".
    if (!line.codeType.isEmpty() && !line.code.isEmpty())
        entries << line.codeType + QLatin1Char(':') + line.code;
    return entries.join(QLatin1Char(','));
}

void registerIdentifiedRelease(CodeCaches &codes, qint64 idsupport, const QString &signature,
                               const ReleaseLineFacts &line)
{
    codes.AddCodesForSupport(int(idsupport), -1, signature, line.title, line.artists,
                             identificationCodeList(line));
}

bool documentRelease(db::Connection &connection, qint64 idsupport, const ReleaseLineFacts &line)
{
    // Any other code type leaves this empty, and the UPDATE then keeps `ref` as it is.
    const QString ref = line.codeType == QLatin1String("REF") ? line.code : QString();
    const db::ResultSet r = connection.exec(
        QStringLiteral(
            "UPDATE supports SET "
            "ref = CASE WHEN coalesce(ref,'')='' AND :ref<>'' THEN :ref ELSE ref END, "
            "codeean = CASE WHEN coalesce(codeean,'')='' AND :ean<>'' THEN :ean ELSE codeean END, "
            "nom = CASE WHEN coalesce(nom,'')='' AND :nom<>'' THEN :nom ELSE nom END, "
            "interprete = CASE WHEN coalesce(interprete,'')='' AND :interprete<>'' THEN :interprete "
            "ELSE interprete END "
            "WHERE idsupport=:idsupport RETURNING idsupport"),
        {{QStringLiteral("ref"), Variant(ref)},
         {QStringLiteral("ean"), Variant(line.ean)},
         {QStringLiteral("nom"), Variant(line.title)},
         {QStringLiteral("interprete"), Variant(line.artists)},
         {QStringLiteral("idsupport"), Variant(idsupport)}});
    // RETURNING gives a row even when every column kept its value, so no row means no such
    // release.
    return r.rowCount() > 0;
}

} // namespace zelmo::entitylists
