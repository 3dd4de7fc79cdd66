#include "royaltystatements/statement/StatementData.h"

#include "appcore/db/Connection.h"
#include "royaltystatements/closing/SettlementInputs.h"

#include <QMap>
#include <QSet>

#include <stdexcept>

namespace zelmo::royaltystatements
{

namespace
{

Money money(const db::ResultSet &rs, int r, int c)
{
    return rs.isNull(r, c) ? Money() : rs.value(r, c).toMoney();
}

std::optional<Money> optMoney(const db::ResultSet &rs, int r, int c)
{
    return rs.isNull(r, c) ? std::nullopt : std::optional<Money>(rs.value(r, c).toMoney());
}

bool flag(const db::ResultSet &rs, int r, int c)
{
    return !rs.isNull(r, c) && rs.text(r, c) == QStringLiteral("t");
}

int integer(const db::ResultSet &rs, int r, int c)
{
    return rs.isNull(r, c) ? 0 : rs.value(r, c).toInt();
}

QImage image(const db::ResultSet &rs, int r, int c)
{
    if (rs.isNull(r, c))
        return QImage();
    return QImage::fromData(QByteArray::fromBase64(rs.text(r, c).toLatin1()));
}

// Looks a result's columns up by name, so that a reordered SELECT still
// reads each field from its own column. Each reader resolves its indexes
// once, before its row loop.
struct Columns {
    const db::ResultSet &rs;
    int operator()(const char *name) const { return rs.requireColumn(QLatin1String(name)); }
};

// The payee's contracts in the run for the company (linked inactive masters included).
const char *const kRunContracts =
    "SELECT tc.idcontrat FROM tmpctr tc JOIN tmpbenef tb ON tb.idcontrat = tc.idcontrat"
    " WHERE tb.idbeneficiaire = :b AND tc.idsociete = :s";

void loadPayeeAndCompany(db::Connection &c, StatementData &d, const StatementRequest &q)
{
    const db::ResultSet b =
        c.exec(QStringLiteral(
                   "SELECT b.idbeneficiaire, coalesce(b.nom, '') AS nom, coalesce(a.nom, '') AS nomartiste,"
                   " b.adr1, b.adr2, b.adr3, b.adr4, b.adr5, b.numsecu, b.numerocomptable, b.numtvaintracomm,"
                   " b.objetdecompte, coalesce(b.enanglais, false) AS enanglais"
                   " FROM tmplistebenefs lb JOIN beneficiaires b ON b.idbeneficiaire = lb.idbeneficiaire"
                   " LEFT JOIN artists a ON a.idad = b.idad"
                   " WHERE lb.idbeneficiaire = :b LIMIT 1"),
               {{QStringLiteral("b"), q.idbeneficiaire}});
    if (b.rowCount() == 0)
        throw std::runtime_error(
            QStringLiteral("Le bénéficiaire %1 ne fait pas partie du dernier calcul de décomptes.")
                .arg(q.idbeneficiaire)
                .toStdString());
    const Columns bc{b};
    StatementPayee &p = d.payee;
    p.idbeneficiaire = integer(b, 0, bc("idbeneficiaire"));
    p.nom = b.text(0, bc("nom"));
    p.nomartiste = b.text(0, bc("nomartiste"));
    for (int i = 0; i < 5; ++i)
        p.adr[i] = b.text(0, b.requireColumn(QStringLiteral("adr%1").arg(i + 1)));
    p.numsecu = b.text(0, bc("numsecu"));
    p.numerocomptable = b.text(0, bc("numerocomptable"));
    p.numtvaintracomm = b.text(0, bc("numtvaintracomm"));
    p.objetdecompte = b.text(0, bc("objetdecompte"));
    p.enanglais = flag(b, 0, bc("enanglais"));

    const db::ResultSet s =
        c.exec(QStringLiteral("SELECT idsociete, coalesce(nom, '') AS nom, adr1, adr2, cp, ville,"
                              " encode(imgtop, 'base64') AS imgtop, encode(imgbottom, 'base64') AS imgbottom"
                              " FROM societes WHERE idsociete = :s"),
               {{QStringLiteral("s"), q.idsociete}});
    if (s.rowCount() == 0)
        throw std::runtime_error(
            QStringLiteral("La société %1 n'existe pas.").arg(q.idsociete).toStdString());
    const Columns sc{s};
    StatementCompany &co = d.company;
    co.idsociete = integer(s, 0, sc("idsociete"));
    co.nom = s.text(0, sc("nom"));
    co.adr1 = s.text(0, sc("adr1"));
    co.adr2 = s.text(0, sc("adr2"));
    co.cp = s.text(0, sc("cp"));
    co.ville = s.text(0, sc("ville"));
    co.imgtop = image(s, 0, sc("imgtop"));
    co.imgbottom = image(s, 0, sc("imgbottom"));
}

void loadConfig(db::Connection &c, StatementData &d)
{
    const db::ResultSet g = c.exec(QStringLiteral(
        "SELECT only2digits, hidepprsummary, hidedateonstatement, voirnetimposable, "
        "stmt_reverseorderforprojects,"
        " coalesce(tauxgsdrm, 0)::numeric AS tauxgsdrm, coalesce(tauxpdetail, 0)::numeric AS tauxpdetail,"
        " msgpolitesse, msgpolitesse_en, idcategorieanalytique_stream, idcategorieanalytique_synchro,"
        " coalesce(cotissalarialefretranger, 0)::numeric AS cotissalarialefretranger,"
        " coalesce(cotispatronalefretranger, 0)::numeric AS cotispatronalefretranger,"
        " msgseuil, msgseuil_en, msgdecetrangers, msgdecetrangers_en, msgdecsocietes, msgdecsocietes_en,"
        " msgdecautres, msgdecautres_en FROM config ORDER BY idconfig LIMIT 1"));
    if (g.rowCount() == 0)
        return;
    const Columns gc{g};
    StatementConfig &k = d.config;
    k.only2digits = flag(g, 0, gc("only2digits"));
    k.hidepprsummary = flag(g, 0, gc("hidepprsummary"));
    k.hidedateonstatement = flag(g, 0, gc("hidedateonstatement"));
    k.voirnetimposable = flag(g, 0, gc("voirnetimposable"));
    k.reverseProjects = flag(g, 0, gc("stmt_reverseorderforprojects"));
    k.tauxgsdrm = money(g, 0, gc("tauxgsdrm"));
    k.tauxpdetail = money(g, 0, gc("tauxpdetail"));
    k.msgpolitesse = g.text(0, gc("msgpolitesse"));
    k.msgpolitesseEn = g.text(0, gc("msgpolitesse_en"));
    k.idcategorieStream = integer(g, 0, gc("idcategorieanalytique_stream"));
    k.idcategorieSynchro = integer(g, 0, gc("idcategorieanalytique_synchro"));
    SettlementComputationInput &in = d.settlementInput;
    in.cotissalarialefretranger = money(g, 0, gc("cotissalarialefretranger"));
    in.cotispatronalefretranger = money(g, 0, gc("cotispatronalefretranger"));
    in.voirnetimposable = k.voirnetimposable;
    in.messages = {g.text(0, gc("msgseuil")),        g.text(0, gc("msgseuil_en")),
                   g.text(0, gc("msgdecetrangers")), g.text(0, gc("msgdecetrangers_en")),
                   g.text(0, gc("msgdecsocietes")),  g.text(0, gc("msgdecsocietes_en")),
                   g.text(0, gc("msgdecautres")),    g.text(0, gc("msgdecautres_en"))};
}

// `frxBenef2`: a child row folds into its master only when the payee has the
// master's own row; otherwise it stands as its own row.
void loadContractRows(db::Connection &c, StatementData &d, const StatementRequest &q)
{
    const db::ResultSet r = c.exec(
        QStringLiteral(
            "WITH own AS (SELECT * FROM tmpbenef WHERE idbeneficiaire = :b),"
            " mapped AS (SELECT o.*, CASE WHEN ct.idcontratparent IS NOT NULL AND EXISTS (SELECT 1 FROM own m"
            "   WHERE m.idcontrat = ct.idcontratparent) THEN ct.idcontratparent ELSE o.idcontrat END AS "
            "target"
            "  FROM own o LEFT JOIN contrats ct ON ct.idcontrat = o.idcontrat)"
            " SELECT f.target AS idcontrat, m.numctr, coalesce(m.lettrage, '') AS lettrage,"
            "  sum(coalesce(f.soldepre, 0))::numeric AS soldepre, sum(coalesce(f.mvts, 0))::numeric AS mvts,"
            "  sum(coalesce(f.droits, 0))::numeric AS droits, coalesce(m.partn, 0)::numeric AS partn,"
            "  coalesce(m.partd, 0)::numeric AS partd,"
            "  sum(coalesce(f.benefshare, 0))::numeric AS benefshare, sum(coalesce(f.solde, 0))::numeric AS "
            "solde,"
            "  sum(coalesce(f.nsolde, 0))::numeric AS nsolde, sum(coalesce(f.ret, 0))::numeric AS ret,"
            "  sum(coalesce(f.res, 0))::numeric AS res, sum(coalesce(f.sdrm, 0))::numeric AS sdrm,"
            "  coalesce(f.retenuesource, 0)::numeric AS retenuesource"
            " FROM mapped f JOIN own m ON m.idcontrat = f.target"
            " LEFT JOIN LATERAL (SELECT min(l.sortorder) AS sortorder FROM liencontratbenef l"
            "  WHERE l.idcontrat = f.target AND l.idbeneficiaire = :b) l ON true"
            " WHERE m.idsoc = :s"
            " GROUP BY f.target, f.retenuesource, m.idtmpbenef, m.numctr, m.lettrage, m.partn, m.partd, "
            "l.sortorder"
            " ORDER BY CASE WHEN left(m.lettrage, 1) = '*' THEN '*' ELSE m.lettrage END, l.sortorder NULLS "
            "LAST,"
            "  m.numctr, f.target"),
        {{QStringLiteral("b"), q.idbeneficiaire}, {QStringLiteral("s"), q.idsociete}});
    const Columns rc{r};
    const int cIdcontrat = rc("idcontrat"), cNumctr = rc("numctr"), cLettrage = rc("lettrage"),
              cSoldepre = rc("soldepre"), cMvts = rc("mvts"), cDroits = rc("droits"), cPartn = rc("partn"),
              cPartd = rc("partd"), cBenefshare = rc("benefshare"), cSolde = rc("solde"),
              cNsolde = rc("nsolde"), cRet = rc("ret"), cRes = rc("res"), cSdrm = rc("sdrm"),
              cRetenuesource = rc("retenuesource");
    for (int i = 0; i < r.rowCount(); ++i) {
        StatementContractRow row;
        row.idcontrat = integer(r, i, cIdcontrat);
        row.numctr = r.text(i, cNumctr);
        row.lettrage = r.text(i, cLettrage);
        row.soldepre = money(r, i, cSoldepre);
        row.mvts = money(r, i, cMvts);
        row.droits = money(r, i, cDroits);
        row.partn = money(r, i, cPartn);
        row.partd = money(r, i, cPartd);
        row.benefshare = money(r, i, cBenefshare);
        row.solde = money(r, i, cSolde);
        row.nsolde = money(r, i, cNsolde);
        row.ret = money(r, i, cRet);
        row.res = money(r, i, cRes);
        row.sdrm = money(r, i, cSdrm);
        row.retenuesource = money(r, i, cRetenuesource);
        d.contractRows.push_back(row);
    }
}

// Movements of the payee's run contracts from each contract's start in the
// run to the run's end, so that closing another payee moves no window.
void loadMovements(db::Connection &c, StatementData &d, const StatementRequest &q)
{
    const db::ResultSet r =
        c.exec(QStringLiteral(
                   "SELECT coalesce(m.isnet, false) AS isnet, to_char(m.dateope, 'DD/MM/YYYY') AS dateope,"
                   " coalesce(ct.numero, '') AS numero, coalesce(m.libelle, '') AS libelle,"
                   " coalesce(m.montant, 0)::numeric AS montant"
                   " FROM mvtsfin m JOIN tmpctr tc ON tc.idcontrat = m.idcontrat AND tc.idsociete = :s"
                   " JOIN contrats ct ON ct.idcontrat = m.idcontrat CROSS JOIN tmpcalcul k"
                   " WHERE m.idbeneficiaire = :b AND m.dateetat BETWEEN tc.datedebutdecompte AND k.datemax"
                   " ORDER BY m.dateope, m.idmvtfin"),
               {{QStringLiteral("b"), q.idbeneficiaire}, {QStringLiteral("s"), q.idsociete}});
    const Columns rc{r};
    const int cIsnet = rc("isnet"), cDateope = rc("dateope"), cNumero = rc("numero"),
              cLibelle = rc("libelle"), cMontant = rc("montant");
    for (int i = 0; i < r.rowCount(); ++i) {
        const StatementMovement m{r.text(i, cDateope), r.text(i, cNumero), r.text(i, cLibelle),
                                  money(r, i, cMontant)};
        (flag(r, i, cIsnet) ? d.netMovements : d.payments).push_back(m);
    }
}

// Both line queries return the same named columns; the compact one leaves
// NULL what it cannot sum.
const char *const kDetailedLines =
    " SELECT v.idcontrat, coalesce(v.idprojet, 0) AS idprojet, coalesce(v.uniqueobjectid, '') AS "
    "uniqueobjectid,"
    "  coalesce(v.provenance, '') AS provenance, coalesce(v.typedistrib, '') AS typedistrib,"
    "  coalesce(v.taux, 0)::numeric AS taux, coalesce(v.isstream, false) AS isstream,"
    "  coalesce(v.issynchro, false) AS issynchro, coalesce(v.qte, 0) AS qte,"
    "  CASE WHEN v.qteiszero THEN 0 ELSE coalesce(v.qte, 0) END AS qtenotignored,"
    "  coalesce(v.montant, 0)::numeric AS montant, coalesce(v.brutad, 0)::numeric AS brutad,"
    "  coalesce(v.retours, 0)::numeric AS retours, coalesce(v.pubindicator, false) AS pubindicator,"
    "  coalesce(v.refsupport, '') AS refsupport, coalesce(v.typesupport, '') AS typesupport,"
    "  coalesce(v.nomsupport, '') AS nomsupport, to_char(v.dateorigin, 'MM/YYYY') AS dateorigin,"
    "  coalesce(v.pays, '') AS pays, coalesce(v.libellecanal, '') AS libellecanal, v.prixu::numeric AS prixu,"
    "  coalesce(v.prorata, '') AS prorata, coalesce(v.ajustsup, 0)::numeric AS ajustsup,"
    "  coalesce(v.debug, '') AS debug, coalesce(v.titles, '') AS titles, coalesce(v.qteaj, 0) AS qteaj,"
    "  v.idtmpven, coalesce(v.baseprix, 0) AS baseprix, coalesce(v.qteinitiale, 0)::numeric AS qteinitiale,"
    "  coalesce(v.numpalier, 0) AS numpalier, coalesce(v.cumulventes, 0)::numeric AS cumulventes,"
    "  v.prix::numeric AS prix, coalesce(td.ignorequantities, false) AS ignorequantities,"
    "  coalesce(v.idtypedistributeur, 0) AS idtypedistributeur, coalesce(v.qteiszero, false) AS qteiszero"
    " FROM tmpven v LEFT JOIN typesdistributeurs td ON td.idtypedistributeur = v.idtypedistributeur"
    " WHERE v.idcontrat IN (%1) %2"
    " ORDER BY v.idcontrat, coalesce(v.idprojet, 0), v.uniqueobjectid, v.typedistrib, v.idtmpven";

const char *const kCompactLines =
    " SELECT g.idcontrat, g.idprojet, g.uniqueobjectid,"
    "  CASE WHEN g.issynchro THEN min(g.provenance) ELSE left(coalesce(g.dnom, '') || ' - ' ||"
    "   string_agg(DISTINCT coalesce(g.pays, '??'), ','), 200) END AS provenance,"
    "  g.typedistrib, g.taux, g.isstream, g.issynchro, sum(g.qte) AS qte,"
    "  sum(CASE WHEN g.ignorequantities OR g.qteiszero THEN 0 ELSE g.qte END) AS qtenotignored,"
    "  sum(g.montant) AS montant, sum(g.brutad) AS brutad, sum(g.retours) AS retours, g.pubindicator,"
    "  g.refsupport, g.typesupport, g.nomsupport, NULL AS dateorigin, NULL AS pays, g.libellecanal,"
    "  g.pu AS prixu, g.prorata, g.ajustsup, NULL AS debug, g.titles, 0 AS qteaj, NULL AS idtmpven,"
    "  g.baseprix, NULL AS qteinitiale, g.numpalier, NULL AS cumulventes, g.fixed AS prix,"
    "  g.ignorequantities, g.idtypedistributeur, g.qteiszero"
    " FROM (SELECT v.idcontrat, coalesce(v.idprojet, 0) AS idprojet, coalesce(v.uniqueobjectid, '') AS "
    "uniqueobjectid,"
    "   coalesce(v.provenance, '') AS provenance, d.nom AS dnom, v.pays, coalesce(v.typedistrib, '') AS "
    "typedistrib,"
    "   coalesce(v.taux, 0)::numeric AS taux, coalesce(v.isstream, false) AS isstream,"
    "   coalesce(v.issynchro, false) AS issynchro, coalesce(v.qte, 0) AS qte, coalesce(v.montant, "
    "0)::numeric AS montant,"
    "   coalesce(v.brutad, 0)::numeric AS brutad, coalesce(v.retours, 0)::numeric AS retours,"
    "   coalesce(v.pubindicator, false) AS pubindicator, coalesce(v.refsupport, '') AS refsupport,"
    "   coalesce(v.typesupport, '') AS typesupport, coalesce(v.nomsupport, '') AS nomsupport,"
    "   coalesce(v.libellecanal, '') AS libellecanal, coalesce(v.titles, '') AS titles,"
    "   coalesce(v.prorata, '') AS prorata, coalesce(v.ajustsup, 0)::numeric AS ajustsup,"
    "   coalesce(v.baseprix, 0) AS baseprix,"
    "   CASE WHEN v.baseprix = 4 THEN v.coeff WHEN coalesce(v.baseprix, 0) IN (0, 1, 3, 6) THEN v.prixu "
    "END::numeric AS pu,"
    "   CASE WHEN v.baseprix = 4 THEN v.prix END::numeric AS fixed, coalesce(v.numpalier, 0) AS numpalier,"
    "   coalesce(v.poidspays, 0) AS poidspays, CASE WHEN v.issynchro THEN v.idtmpven ELSE 0 END AS "
    "syncuniqueid,"
    "   coalesce(td.ignorequantities, false) AS ignorequantities, coalesce(v.idtypedistributeur, 0) AS "
    "idtypedistributeur,"
    "   coalesce(v.qteiszero, false) AS qteiszero, sign(coalesce(v.qte, 0)) AS qsign"
    "  FROM tmpven v LEFT JOIN typesdistributeurs td ON td.idtypedistributeur = v.idtypedistributeur"
    "  LEFT JOIN distributeurs d ON d.iddistributeur = v.iddistributeur"
    "  WHERE v.idcontrat IN (%1) %2) g"
    " GROUP BY g.idcontrat, g.idprojet, g.uniqueobjectid, g.dnom, g.typedistrib, g.taux, g.isstream, "
    "g.issynchro,"
    "  g.pubindicator, g.refsupport, g.typesupport, g.nomsupport, g.libellecanal, g.titles, g.prorata, "
    "g.ajustsup,"
    "  g.baseprix, g.pu, g.numpalier, g.fixed, g.poidspays, CASE WHEN g.issynchro THEN g.provenance END,"
    "  g.syncuniqueid, g.ignorequantities, g.qsign, g.idtypedistributeur, g.qteiszero"
    " ORDER BY g.idcontrat, g.idprojet, g.uniqueobjectid, g.typedistrib, g.dnom, g.isstream, g.poidspays "
    "DESC,"
    "  g.numpalier";

QString lineFilter(const StatementRequest &q)
{
    QString f;
    if (q.hideZeroPayLines)
        f += QStringLiteral(" AND coalesce(v.brutad, 0) <> 0");
    if (q.hideZeroRateLines)
        f += QStringLiteral(" AND coalesce(v.taux, 0) <> 0");
    return f;
}

void loadContracts(db::Connection &c, StatementData &d, const StatementRequest &q)
{
    const db::Params params{{QStringLiteral("b"), q.idbeneficiaire}, {QStringLiteral("s"), q.idsociete}};
    const db::ResultSet ctr = c.exec(
        QStringLiteral(
            "SELECT tc.idcontrat, coalesce(tc.nom, '') AS nom, coalesce(tc.memocontrat, '') AS memocontrat,"
            " coalesce(ct.libelleprovisions, '') AS libelleprovisions,"
            " coalesce(tc.pctretours, 0)::numeric AS pctretours,"
            " coalesce(tc.pctretourssupcourts, 0)::numeric AS pctretourssupcourts,"
            " coalesce(tc.retours, 0)::numeric AS retours, coalesce(tc.ppr, 0)::numeric AS ppr,"
            " coalesce(tc.tauxsdrmfr, 0)::numeric AS tauxsdrmfr, coalesce(tc.tauxsdrmetr, 0)::numeric AS "
            "tauxsdrmetr,"
            " coalesce(tc.baseredevance, 100)::numeric AS baseredevance"
            " FROM tmpctr tc JOIN contrats ct ON ct.idcontrat = tc.idcontrat"
            " JOIN LATERAL (SELECT min(l.sortorder) AS sortorder FROM liencontratbenef l"
            "  WHERE l.idcontrat = tc.idcontrat AND l.idbeneficiaire = :b HAVING count(*) > 0) l ON true"
            " WHERE tc.idsociete = :s AND tc.idcontrat IN (SELECT idcontrat FROM tmpbenef WHERE "
            "idbeneficiaire = :b)"
            " ORDER BY l.sortorder NULLS LAST, tc.nom, tc.idcontrat"),
        params);
    QHash<int, size_t> contractIndex;
    const Columns cc{ctr};
    const int kIdcontrat = cc("idcontrat"), kNom = cc("nom"), kMemocontrat = cc("memocontrat"),
              kLibelleprovisions = cc("libelleprovisions"), kPctretours = cc("pctretours"),
              kPctretourssupcourts = cc("pctretourssupcourts"), kRetours = cc("retours"), kPpr = cc("ppr"),
              kTauxsdrmfr = cc("tauxsdrmfr"), kTauxsdrmetr = cc("tauxsdrmetr"),
              kBaseredevance = cc("baseredevance");
    for (int i = 0; i < ctr.rowCount(); ++i) {
        StatementContract k;
        k.idcontrat = integer(ctr, i, kIdcontrat);
        k.nom = ctr.text(i, kNom);
        k.memocontrat = ctr.text(i, kMemocontrat);
        k.libelleprovisions = ctr.text(i, kLibelleprovisions);
        k.pctretours = money(ctr, i, kPctretours);
        k.pctretourssupcourts = money(ctr, i, kPctretourssupcourts);
        k.retours = money(ctr, i, kRetours);
        k.ppr = money(ctr, i, kPpr);
        k.tauxsdrmfr = money(ctr, i, kTauxsdrmfr);
        k.tauxsdrmetr = money(ctr, i, kTauxsdrmetr);
        k.baseredevance = money(ctr, i, kBaseredevance);
        contractIndex.insert(k.idcontrat, d.contracts.size());
        d.contracts.push_back(k);
    }

    const db::ResultSet proj = c.exec(
        QStringLiteral(
            "SELECT p.idcontrat, coalesce(p.id, 0) AS id, coalesce(p.nom, '') AS nom,"
            " coalesce(p.interprete, '') AS interprete, coalesce(p.totalventes, 0)::numeric AS totalventes,"
            " coalesce(p.titles, '') AS titles"
            " FROM tmpprojets p WHERE p.idcontrat IN (%1) ORDER BY p.idcontrat, p.nom %2, p.id")
            .arg(QString::fromLatin1(kRunContracts),
                 d.config.reverseProjects ? QStringLiteral("DESC") : QStringLiteral("ASC")),
        params);
    QHash<QPair<int, int>, std::pair<size_t, size_t>> projectIndex;
    const Columns pc{proj};
    const int pIdcontrat = pc("idcontrat"), pId = pc("id"), pNom = pc("nom"), pInterprete = pc("interprete"),
              pTotalventes = pc("totalventes"), pTitles = pc("titles");
    for (int i = 0; i < proj.rowCount(); ++i) {
        const auto it = contractIndex.constFind(integer(proj, i, pIdcontrat));
        if (it == contractIndex.cend())
            continue;
        StatementContract &k = d.contracts[*it];
        const int id = integer(proj, i, pId);
        projectIndex.insert({k.idcontrat, id}, {*it, k.projects.size()});
        k.projects.push_back(StatementProject{id,
                                              proj.text(i, pNom),
                                              proj.text(i, pInterprete),
                                              proj.text(i, pTitles),
                                              money(proj, i, pTotalventes),
                                              {}});
    }

    const bool compact = q.mode == QStringLiteral("Compact");
    const db::ResultSet l = c.exec(QString::fromLatin1(compact ? kCompactLines : kDetailedLines)
                                       .arg(QString::fromLatin1(kRunContracts), lineFilter(q)),
                                   params);
    const Columns lc{l};
    const int cIdcontrat = lc("idcontrat"), cIdprojet = lc("idprojet"),
              cUniqueobjectid = lc("uniqueobjectid"), cProvenance = lc("provenance"),
              cTypedistrib = lc("typedistrib"), cTaux = lc("taux"), cIsstream = lc("isstream"),
              cIssynchro = lc("issynchro"), cQte = lc("qte"), cQtenotignored = lc("qtenotignored"),
              cMontant = lc("montant"), cBrutad = lc("brutad"), cRetours = lc("retours"),
              cPubindicator = lc("pubindicator"), cRefsupport = lc("refsupport"),
              cTypesupport = lc("typesupport"), cNomsupport = lc("nomsupport"),
              cDateorigin = lc("dateorigin"), cPays = lc("pays"), cLibellecanal = lc("libellecanal"),
              cPrixu = lc("prixu"), cProrata = lc("prorata"), cAjustsup = lc("ajustsup"),
              cDebug = lc("debug"), cTitles = lc("titles"), cQteaj = lc("qteaj"), cIdtmpven = lc("idtmpven"),
              cBaseprix = lc("baseprix"), cQteinitiale = lc("qteinitiale"), cNumpalier = lc("numpalier"),
              cCumulventes = lc("cumulventes"), cPrix = lc("prix"),
              cIgnorequantities = lc("ignorequantities"), cIdtypedistributeur = lc("idtypedistributeur"),
              cQteiszero = lc("qteiszero");
    for (int i = 0; i < l.rowCount(); ++i) {
        const auto it = projectIndex.constFind({integer(l, i, cIdcontrat), integer(l, i, cIdprojet)});
        if (it == projectIndex.cend())
            continue;
        StatementSalesLine s;
        s.uniqueobjectid = l.text(i, cUniqueobjectid);
        s.provenance = l.text(i, cProvenance);
        s.typedistrib = l.text(i, cTypedistrib);
        s.taux = money(l, i, cTaux);
        s.isstream = flag(l, i, cIsstream);
        s.issynchro = flag(l, i, cIssynchro);
        s.qte = l.value(i, cQte).toDouble();
        s.qtenotignored = l.value(i, cQtenotignored).toDouble();
        s.montant = money(l, i, cMontant);
        s.brutad = money(l, i, cBrutad);
        s.retours = money(l, i, cRetours);
        s.pubindicator = flag(l, i, cPubindicator);
        s.refsupport = l.text(i, cRefsupport);
        s.typesupport = l.text(i, cTypesupport);
        s.nomsupport = l.text(i, cNomsupport);
        s.dateorigin = l.text(i, cDateorigin);
        s.pays = l.text(i, cPays);
        s.libellecanal = l.text(i, cLibellecanal);
        s.prixu = optMoney(l, i, cPrixu);
        s.prorata = l.text(i, cProrata);
        s.ajustsup = money(l, i, cAjustsup);
        s.debug = l.text(i, cDebug);
        s.titles = l.text(i, cTitles);
        s.qteaj = integer(l, i, cQteaj);
        s.idtmpven = integer(l, i, cIdtmpven);
        s.baseprix = integer(l, i, cBaseprix);
        s.qteinitiale = money(l, i, cQteinitiale);
        s.numpalier = integer(l, i, cNumpalier);
        s.cumulventes = money(l, i, cCumulventes);
        s.prix = optMoney(l, i, cPrix);
        s.ignorequantities = flag(l, i, cIgnorequantities);
        s.idtypedistributeur = integer(l, i, cIdtypedistributeur);
        s.qteiszero = flag(l, i, cQteiszero);
        d.contracts[it->first].projects[it->second].lines.push_back(std::move(s));
    }
}

// SDRM bases per release and contract, each row on its own quantity, so a
// sale split across tiers counts once.
void loadSdrm(db::Connection &c, StatementData &d, const StatementRequest &q)
{
    const db::ResultSet r = c.exec(
        QStringLiteral(
            "SELECT v.uniqueobjectid,"
            " greatest(0, coalesce(sum(CASE WHEN p.isfrench THEN coalesce(v.prixu * v.qte, v.montant) END),"
            "  0)) AS fr,"
            " greatest(0, coalesce(sum(CASE WHEN NOT coalesce(p.isfrench, false)"
            "  THEN coalesce(v.prixu * v.qte, v.montant) END), 0)) AS etr"
            " FROM tmpven v JOIN ventes ve ON ve.idvente = v.id"
            " JOIN typesdistributeurs td ON td.idtypedistributeur = v.idtypedistributeur AND td.isphysical"
            " LEFT JOIN pays p ON p.idpays = ve.idpays"
            " WHERE ve.idsupport > 0 AND v.idcontrat IN (%1) GROUP BY v.uniqueobjectid")
            .arg(QString::fromLatin1(kRunContracts)),
        {{QStringLiteral("b"), q.idbeneficiaire}, {QStringLiteral("s"), q.idsociete}});
    const Columns rc{r};
    const int cUniqueobjectid = rc("uniqueobjectid"), cFr = rc("fr"), cEtr = rc("etr");
    for (int i = 0; i < r.rowCount(); ++i)
        d.sdrm.insert(r.text(i, cUniqueobjectid), StatementSdrmBase{money(r, i, cFr), money(r, i, cEtr)});
}

// Units and royalties per project and analytic category. The tier slices of
// a sale hold their own units, so they add up; only a sale that several of
// the payee's contracts share is split between them, so that it counts once.
void loadCategories(db::Connection &c, StatementData &d, const StatementRequest &q)
{
    const db::ResultSet r = c.exec(
        QStringLiteral(
            "WITH lines AS (SELECT v.* FROM tmpven v WHERE v.idcontrat IN (%1)),"
            " div AS (SELECT v.id, count(DISTINCT v.idcontrat) AS n FROM lines v"
            "  LEFT JOIN typesdistributeurs td ON td.idtypedistributeur = v.idtypedistributeur"
            "  WHERE coalesce(v.taux, 0) <> 0 AND NOT coalesce(td.ignorequantities, false) GROUP BY v.id),"
            " cat AS (SELECT coalesce(pr.nom, '(sans projet)') AS projet,"
            "  CASE WHEN coalesce(td.ignorequantities, false) OR coalesce(v.qteiszero, false) THEN 0"
            "   ELSE coalesce(v.qte, 0)::numeric / greatest(coalesce(dv.n, 1), 1) END AS q,"
            "  coalesce(v.brutad, 0)::numeric AS m,"
            "  coalesce(CASE WHEN v.isstream THEN :cs WHEN v.issynchro THEN :cy ELSE "
            "td.idcategorieanalytique END, 0) AS ca"
            "  FROM lines v JOIN ventes ve ON ve.idvente = v.id"
            "  LEFT JOIN typesdistributeurs td ON td.idtypedistributeur = coalesce(v.idtypedistributeur,"
            "   (SELECT d.idtypedistributeur FROM distributeurs d WHERE d.iddistributeur = v.iddistributeur))"
            "  LEFT JOIN div dv ON dv.id = v.id LEFT JOIN projets pr ON pr.idprojet = v.idprojet"
            "  WHERE true %2)"
            " SELECT projet, %3 FROM cat GROUP BY projet ORDER BY projet")
            .arg(QString::fromLatin1(kRunContracts), lineFilter(q),
                 [] {
                     QStringList cols;
                     for (int k = 0; k <= 4; ++k)
                         cols << QStringLiteral("round(sum(CASE WHEN ca = %1 THEN q ELSE 0 END)) AS qte%1,"
                                                " sum(CASE WHEN ca = %1 THEN m ELSE 0 END) AS montant%1")
                                     .arg(k);
                     return cols.join(QStringLiteral(", "));
                 }()),
        {{QStringLiteral("b"), q.idbeneficiaire},
         {QStringLiteral("s"), q.idsociete},
         {QStringLiteral("cs"), d.config.idcategorieStream},
         {QStringLiteral("cy"), d.config.idcategorieSynchro}});
    const int cProjet = r.requireColumn(QStringLiteral("projet"));
    int cQte[5], cMontant[5];
    for (int k = 0; k <= 4; ++k) {
        cQte[k] = r.requireColumn(QStringLiteral("qte%1").arg(k));
        cMontant[k] = r.requireColumn(QStringLiteral("montant%1").arg(k));
    }
    for (int i = 0; i < r.rowCount(); ++i) {
        StatementCategoryRow row;
        row.projet = r.text(i, cProjet);
        for (int k = 0; k <= 4; ++k) {
            row.qte[k] = static_cast<qint64>(r.value(i, cQte[k]).toDouble());
            row.montant[k] = money(r, i, cMontant[k]);
        }
        d.categories.push_back(row);
    }
}

void loadPeriods(db::Connection &c, StatementData &d)
{
    const db::ResultSet r = c.exec(QStringLiteral(
        "SELECT coalesce(d.nom, '') AS distributeur,"
        " left(string_agg(to_char(x.m, 'FMMM-YYYY'), ', ' ORDER BY x.m), 200) AS mois"
        " FROM (SELECT DISTINCT iddistributeur, date_trunc('month', dateorigin)::date AS m FROM tmpven"
        "  WHERE dateorigin IS NOT NULL) x LEFT JOIN distributeurs d ON d.iddistributeur = x.iddistributeur"
        " GROUP BY d.nom ORDER BY d.nom"));
    const Columns rc{r};
    const int cDistributeur = rc("distributeur"), cMois = rc("mois");
    for (int i = 0; i < r.rowCount(); ++i)
        d.periods.push_back(StatementPeriodRow{r.text(i, cDistributeur), r.text(i, cMois)});
}

} // namespace

StatementSdrmBase FilterSDRMByUOID(const QHash<QString, StatementSdrmBase> &bases,
                                   const QString &uniqueobjectid)
{
    return bases.value(uniqueobjectid);
}

StatementData StatementData::load(db::Connection &c, const StatementRequest &q)
{
    StatementData d;
    const db::ResultSet run =
        c.exec(QStringLiteral("SELECT datemin, datemax, coalesce(forcedatedebut, false) AS forcedatedebut"
                              " FROM tmpcalcul LIMIT 1"));
    if (run.rowCount() == 0)
        throw std::runtime_error(
            "Aucun calcul de décomptes n'est disponible : lancez le calcul avant de produire les décomptes.");
    const Columns rc{run};
    d.periodStart = QDate::fromString(run.text(0, rc("datemin")), Qt::ISODate);
    d.periodEnd = QDate::fromString(run.text(0, rc("datemax")), Qt::ISODate);
    d.forcedStart = flag(run, 0, rc("forcedatedebut"));

    loadPayeeAndCompany(c, d, q);
    loadConfig(c, d);
    loadContractRows(c, d, q);
    loadMovements(c, d, q);
    loadContracts(c, d, q);
    loadSdrm(c, d, q);
    if (q.showSummary)
        loadCategories(c, d, q);
    if (q.viewPeriods)
        loadPeriods(c, d);

    const SettlementInputs inputs = SettlementInputs::load(c, q.idbeneficiaire, q.idsociete);
    SettlementComputationInput &in = d.settlementInput;
    in.payee = inputs.payee;
    in.rates = inputs.rates;
    in.threshold = inputs.threshold;
    in.choice = q.choice;
    in.english = d.payee.enanglais;
    for (const StatementContractRow &row : d.contractRows)
        if (row.nsolde > Money())
            in.totdu += row.nsolde;
    for (const StatementMovement &m : d.netMovements)
        in.netMovements << m.montant;

    const int withReserves =
        c.selectValue(QStringLiteral("SELECT count(*) FROM tmpbenef WHERE (ret <> 0 OR res <> 0"
                                     " OR sdrm <> 0) AND idbeneficiaire = :b"),
                      {{QStringLiteral("b"), q.idbeneficiaire}})
            .toInt();
    d.showPPRsummary = withReserves > 0 && !d.config.hidepprsummary;
    return d;
}

} // namespace zelmo::royaltystatements
