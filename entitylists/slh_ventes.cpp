/*
 * Describes the columns of the sales lists and turns computed field names into SQL expressions
 * with the joins they read. Fields whose join serves them alone are handled through a table of
 * entries; those that draw on titles, releases or projects go through AddTitres, AddSupports and
 * AddProjets, which several fields share. Three static flags remember which shared joins the
 * current statement already has, so Reset must run before another statement is built. The order in
 * which fields are asked for does not matter, since each one requests its own joins.
 */
#include "entitylists/slh_ventes.h"

#include "entitylists/CatalogueBuilding.h"
#include "entitylists/SLStatementBuilder.h"

namespace zelmo::entitylists
{

TSLTablePtr slh_ventes::BuildSLTable()
{
    return buildCatalogue("slh_ventes", "idvente",
                          {"idvente",
                           "datevente",
                           "date_saisie",
                           "nomdistributeur",
                           "nompays",
                           "nomtitre",
                           "source",
                           "nomsupport",
                           "refsupport",
                           "nomprojet",
                           "qte",
                           "ppd",
                           "montant",
                           "idimport",
                           "isstream",
                           "issync",
                           "ispub",
                           "libelletd",
                           "interprete",
                           "tors",
                           "matchedcode",
                           "drm",
                           "codeclient",
                           "country_text",
                           "upc",
                           "isrc",
                           "ref",
                           "originalamount",
                           "rcode1",
                           "rcode1type",
                           "tcode1",
                           "tcode1type",
                           "title",
                           "artists",
                           "releasetitle",
                           "releaseartists",
                           "label",
                           "tmpzoneid",
                           "currency",
                           "originalppd",
                           "originalsource",
                           "idcode",
                           "rcode2",
                           "rcode2type",
                           "rcode3",
                           "rcode3type",
                           "dateorigin",
                           "ratepaid",
                           "titleisrc",
                           "titleversion"});
}

bool TSmartListHelper_Ventes::s_titres = false;
bool TSmartListHelper_Ventes::s_supports = false;
bool TSmartListHelper_Ventes::s_projets = false;

// Without this, a flag left over from the previous statement would suppress a join, and the new
// SQL would name alias t, s, pr1 or pr2 without defining it. The three are cleared together
// because s_projets being set implies that the other two are set.
void TSmartListHelper_Ventes::Reset()
{
    s_titres = false;
    s_supports = false;
    s_projets = false;
}

// The flag records only that the join exists, not where it was put: after a first call with
// AddToWith true, a later call with false leaves the join as it is.
void TSmartListHelper_Ventes::AddTitres(TSLStatementBuilder &Sender, bool AddToWith)
{
    if (s_titres)
        return;
    Sender.AddJoin(QStringLiteral("LEFT JOIN titres t ON t.idtitre=v.idtitre"), AddToWith);
    s_titres = true;
}

void TSmartListHelper_Ventes::AddSupports(TSLStatementBuilder &Sender, bool AddToWith)
{
    if (s_supports)
        return;
    Sender.AddJoin(QStringLiteral("LEFT JOIN supports s ON s.idsupport=v.idsupport"), AddToWith);
    s_supports = true;
}

void TSmartListHelper_Ventes::AddProjets(TSLStatementBuilder &Sender, bool AddToWith)
{
    if (s_projets)
        return;
    // The two project joins read s.idprojet and t.idprojet, so aliases t and s must be joined
    // before them. Both calls add nothing when the join is already there.
    AddTitres(Sender, AddToWith);
    AddSupports(Sender, AddToWith);
    // The projects table is joined twice, under two aliases, because a sale can reach a project
    // through its release (pr1) as well as through its title (pr2).
    Sender.AddJoin(QStringLiteral("LEFT JOIN projets pr1 ON pr1.idprojet=s.idprojet"), AddToWith);
    Sender.AddJoin(QStringLiteral("LEFT JOIN projets pr2 ON pr2.idprojet=t.idprojet"), AddToWith);
    s_projets = true;
}

void TSmartListHelper_Ventes::SetupColumnCallback(QObject *, const QString &)
{
}

void TSmartListHelper_Ventes::AddFieldCallback(TSLStatementBuilder &Sender, QString &fieldname)
{
    // No other field of this method uses the joins listed here, so they need no flag. A true
    // result ends the work; otherwise the name is compared with the fields that share joins, and a
    // name that matches none of them is left unchanged.
    if (rewriteComputedField(
            Sender, fieldname,
            {
                {"nomdistributeur", "di.nom AS nomdistributeur",
                 "LEFT JOIN distributeurs di ON di.iddistributeur=v.iddistributeur", nullptr},
                {"nompays", "p.pays AS nompays", "LEFT JOIN pays p ON p.idpays=v.idpays", nullptr},
                {"issync", "v.issynchro AS issync", nullptr, nullptr},
                {"libelletd", "td.libelle AS libelletd",
                 "LEFT JOIN typesdistributeurs td ON td.idtypedistributeur=v.idtypedistributeur", nullptr},
                {"matchedcode", "codes.codetype||':'||codes.code AS matchedcode",
                 "LEFT JOIN codes ON codes.idcode=v.idcode", nullptr},
            }))
        return;
    if (fieldname == QLatin1String("nomtitre") || fieldname == QLatin1String("titleisrc") ||
        fieldname == QLatin1String("titleversion")) {
        AddTitres(Sender, false);
        // The whole right-hand side is evaluated before the assignment, so both comparisons still
        // see the requested name.
        fieldname = fieldname == QLatin1String("nomtitre")    ? QStringLiteral("t.nom AS nomtitre")
                    : fieldname == QLatin1String("titleisrc") ? QStringLiteral("t.isrc AS titleisrc")
                                                              : QStringLiteral("t.version AS titleversion");
    } else if (fieldname == QLatin1String("nomsupport") || fieldname == QLatin1String("refsupport")) {
        AddSupports(Sender, false);
        fieldname = fieldname == QLatin1String("nomsupport") ? QStringLiteral("s.nom AS nomsupport")
                                                             : QStringLiteral("s.ref AS refsupport");
    } else if (fieldname == QLatin1String("nomprojet")) {
        AddProjets(Sender, false);
        // The release's project wins over the title's: with project A on the release and B on the
        // title the sale shows A, and a sale without a release shows B. If both are missing the
        // column is NULL.
        fieldname = QStringLiteral("COALESCE(pr1.nom,pr2.nom) AS nomprojet");
    } else if (fieldname == QLatin1String("interprete")) {
        AddTitres(Sender, false);
        AddSupports(Sender, false);
        // The release's performer comes first and the title's is used only when that one is NULL;
        // an empty text on the release is not NULL and is therefore kept.
        fieldname = QStringLiteral("COALESCE(s.interprete,t.interprete) AS interprete");
    }
}

} // namespace zelmo::entitylists
