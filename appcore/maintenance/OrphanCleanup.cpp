#include "appcore/maintenance/OrphanCleanup.h"

#include "appcore/maintenance/StatementSequence.h"

namespace zelmo
{

QStringList CleanupOrphans(QueryHelpers &helpers)
{
    static const QList<LabelledStatement> statements = {
        {QStringLiteral("titrecontrat"),
         QStringLiteral("DELETE FROM titrecontrat WHERE idtitre not in (select idtitre from titres) or "
                        "idcontrat not in (select idcontrat from contrats); ")},
        {QStringLiteral("benefcontrats"),
         QStringLiteral("DELETE FROM benefcontrats WHERE idbeneficiaire not in (select idbeneficiaire from "
                        "beneficiaires) or idcontrat not in (select idcontrat from contrats); ")},
        {QStringLiteral("titresupport"),
         QStringLiteral("DELETE FROM titresupport WHERE idtitre not in (select idtitre from titres) or "
                        "idsupport not in (select idsupport from supports); ")},
        {QStringLiteral("codes"),
         QStringLiteral("DELETE from codes WHERE (idsupport not in (select idsupport from supports)) or "
                        "(idtitre not in (select idtitre from titres)); ")},
        {QStringLiteral("castings"),
         QStringLiteral("DELETE FROM castings WHERE idsupport NOT IN (SELECT idsupport FROM supports)")},
        {QStringLiteral("ventesprojets"),
         QStringLiteral("DELETE FROM ventesprojets WHERE idprojet NOT IN (SELECT idprojet FROM projets) OR "
                        "idcontrat NOT IN (SELECT idcontrat FROM contrats)")},
        {QStringLiteral("canauxvente"),
         QStringLiteral("DELETE FROM canauxvente WHERE idcontrat NOT IN (SELECT idcontrat FROM contrats)")},
        {QStringLiteral("coffrets"),
         QStringLiteral("DELETE FROM coffrets WHERE idcoffret NOT IN (SELECT idsupport FROM supports) OR "
                        "idsupport NOT IN (SELECT idsupport FROM supports)")},
    };
    const QStringList failed = runEachStatement(helpers, statements);
    toastOutcome(QStringLiteral("Nettoyage"), QStringLiteral("Nettoyage effectué"), failed);
    return failed;
}

} // namespace zelmo
