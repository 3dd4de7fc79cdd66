#include "salesimports/sppf/SppfRepairs.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/services/CodeCaches.h"
#include "salesimports/sppf/XlsxCellPatcher.h"

#include <QFileInfo>

namespace zelmo::salesimports
{

namespace
{

// ExecRequeteP has shown the server's error already ("Erreur SQL"); the
// repair then stops there.
bool runShown(QueryHelpers &helpers, const QString &sql, const QueryHelpers::ParamNames &names,
              const QueryHelpers::ParamValues &values)
{
    try {
        helpers.ExecRequeteP(sql, names, values);
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

void noticeSaved(QueryHelpers &helpers)
{
    helpers.interaction().toast(QStringLiteral("Correspondance SPPF"),
                                QStringLiteral("Correspondance enregistrée !"), ToastLength::ShortAlert);
}

// Column T of the titles workbook.
constexpr int IsrcColumn = 19;

} // namespace

void SppfUpcCodes::load(db::Connection &connection)
{
    m_releaseOfCode.clear();
    const db::ResultSet rows = connection.exec(
        QStringLiteral("SELECT idsupport, code FROM codes WHERE codetype = 'UPC' AND idsupport IS NOT NULL"));
    for (int r = 0; r < rows.rowCount(); ++r)
        m_releaseOfCode.insert(rows.text(r, 1), rows.value(r, 0).toInt());
}

bool copySppfEanToRelease(QueryHelpers &helpers, CodeCaches &codes, SppfUpcCodes &upcCodes, int idsupport,
                          const QString &ean, const QString &sppfNom)
{
    if (upcCodes.contains(ean)) {
        helpers.interaction().showMessage(QStringLiteral("Un support lié à ce code UPC existe déjà"),
                                          MessageKind::Warning);
        return false;
    }
    helpers.ExecRequeteP(QStringLiteral("UPDATE supports SET codeean=:code WHERE idsupport=:idsupport"),
                         {QStringLiteral("code"), QStringLiteral("idsupport")},
                         {Variant(ean), Variant(idsupport)});
    codes.AddCodesForSupport(idsupport, -1, QStringLiteral("SPPF"), sppfNom, QString(),
                             QStringLiteral("UPC:") + ean);
    upcCodes.load(helpers.connection());
    return true;
}

void copySppfCodeToRelease(QueryHelpers &helpers, int idsupport, const QString &codesppf)
{
    if (runShown(
            helpers,
            QStringLiteral("UPDATE supports SET uniqueSPPFidgood = :uniqueid WHERE idsupport = :idsupport"),
            {QStringLiteral("uniqueid"), QStringLiteral("idsupport")},
            {Variant(codesppf), Variant(idsupport)}))
        noticeSaved(helpers);
}

void addSppfIsrcToTitle(CodeCaches &codes, int idtitre, const QString &sppfNom, const QString &sppfArtist,
                        const QString &codeisrc)
{
    codes.AddCodesForTitre(idtitre, -1, QStringLiteral("SPPF"), sppfNom, sppfArtist,
                           QStringLiteral("ISRC:") + codeisrc);
}

void copySppfCodeToTitle(QueryHelpers &helpers, int idtitre, const QString &codesppf)
{
    if (runShown(
            helpers, QStringLiteral("UPDATE titres SET uniqueSPPFid = :uniqueid WHERE idtitre = :idtitre"),
            {QStringLiteral("uniqueid"), QStringLiteral("idtitre")}, {Variant(codesppf), Variant(idtitre)}))
        noticeSaved(helpers);
}

QString sppfXlsRefusedMessage(const QString &path)
{
    return QStringLiteral("Le fichier %1 n'est pas un classeur .xlsx : je ne peux pas y écrire. "
                          "Enregistrez-le au format .xlsx puis recommencez.")
        .arg(QFileInfo(path).fileName());
}

bool copyIsrcToTitresWorkbook(db::Connection &connection, const QString &titresWorkbook, int ligne,
                              const QString &isrc, const QString &sppfIsrc, UserInteraction &interaction)
{
    if (!sppfIsrc.isEmpty()) {
        interaction.showMessage(
            QStringLiteral(
                "Il y a déjà un code ISRC enregistré pour ce titre, je ne peux pas en ajouter un autre."),
            MessageKind::Warning);
        return false;
    }
    if (!XlsxCellPatcher::isXlsxPackage(titresWorkbook) && QFileInfo::exists(titresWorkbook)) {
        interaction.showMessage(sppfXlsRefusedMessage(titresWorkbook), MessageKind::Warning);
        return false;
    }
    XlsxCellPatcher workbook(titresWorkbook);
    workbook.setText(ligne - 1, IsrcColumn, isrc);
    workbook.save();
    connection.exec(
        QStringLiteral("UPDATE tmpTitresSppf SET codeisrc=:isrc WHERE ligne=:ligne"),
        {{QStringLiteral("isrc"), Variant(isrc.left(12))}, {QStringLiteral("ligne"), Variant(ligne)}});
    return true;
}

} // namespace zelmo::salesimports
