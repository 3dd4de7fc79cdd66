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

// The payee's contracts in the run for the company (linked inactive masters included).
const char *const kRunContracts =
    "SELECT tc.idcontrat FROM tmpctr tc JOIN tmpbenef tb ON tb.idcontrat = tc.idcontrat"
    " WHERE tb.idbeneficiaire = :b AND tc.idsociete = :s";

void loadPayeeAndCompany(db::Connection &c, StatementData &d, const StatementRequest &q)
{
    const db::ResultSet b = c.exec(
        QStringLiteral(
            "SELECT b.idbeneficiaire, coalesce(b.nom, ''), coalesce(a.nom, ''), b.adr1, b.adr2, b.adr3,"
            " b.adr4, b.adr5, b.numsecu, b.numerocomptable, b.numtvaintracomm, b.objetdecompte,"
            " coalesce(b.enanglais, false)"
            " FROM tmplistebenefs lb JOIN beneficiaires b ON b.idbeneficiaire = lb.idbeneficiaire"
            " LEFT JOIN artists a ON a.idad = b.idad"
            " WHERE lb.idbeneficiaire = :b LIMIT 1"),
        {{QStringLiteral("b"), q.idbeneficiaire}});
    if (b.rowCount() == 0)
        throw std::runtime_error(
            QStringLiteral("Le bénéficiaire %1 ne fait pas partie du dernier calcul de décomptes.")
                .arg(q.idbeneficiaire)
                .toStdString());
    StatementPayee &p = d.payee;
    p.idbeneficiaire = integer(b, 0, 0);
    p.nom = b.text(0, 1);
    p.nomartiste = b.text(0, 2);
    for (int i = 0; i < 5; ++i)
        p.adr[i] = b.text(0, 3 + i);
    p.numsecu = b.text(0, 8);
    p.numerocomptable = b.text(0, 9);
    p.numtvaintracomm = b.text(0, 10);
    p.objetdecompte = b.text(0, 11);
    p.enanglais = flag(b, 0, 12);

    const db::ResultSet s = c.exec(
        QStringLiteral("SELECT idsociete, coalesce(nom, ''), adr1, adr2, cp, ville, encode(imgtop, 'base64'),"
                       " encode(imgbottom, 'base64') FROM societes WHERE idsociete = :s"),
        {{QStringLiteral("s"), q.idsociete}});
    if (s.rowCount() == 0)
        throw std::runtime_error(
            QStringLiteral("La société %1 n'existe pas.").arg(q.idsociete).toStdString());
    StatementCompany &co = d.company;
    co.idsociete = integer(s, 0, 0);
    co.nom = s.text(0, 1);
    co.adr1 = s.text(0, 2);
    co.adr2 = s.text(0, 3);
    co.cp = s.text(0, 4);
    co.ville = s.text(0, 5);
    co.imgtop = image(s, 0, 6);
    co.imgbottom = image(s, 0, 7);
}

void loadConfig(db::Connection &c, StatementData &d)
{
    const db::ResultSet g = c.exec(QStringLiteral(
        "SELECT only2digits, hidepprsummary, hidedateonstatement, voirnetimposable, "
        "stmt_reverseorderforprojects,"
        " coalesce(tauxgsdrm, 0)::numeric, coalesce(tauxpdetail, 0)::numeric, msgpolitesse, msgpolitesse_en,"
        " idcategorieanalytique_stream, idcategorieanalytique_synchro,"
        " coalesce(cotissalarialefretranger, 0)::numeric, coalesce(cotispatronalefretranger, 0)::numeric,"
        " msgseuil, msgseuil_en, msgdecetrangers, msgdecetrangers_en, msgdecsocietes, msgdecsocietes_en,"
        " msgdecautres, msgdecautres_en FROM config ORDER BY idconfig LIMIT 1"));
    if (g.rowCount() == 0)
        return;
    StatementConfig &k = d.config;
    k.only2digits = flag(g, 0, 0);
    k.hidepprsummary = flag(g, 0, 1);
    k.hidedateonstatement = flag(g, 0, 2);
    k.voirnetimposable = flag(g, 0, 3);
    k.reverseProjects = flag(g, 0, 4);
    k.tauxgsdrm = money(g, 0, 5);
    k.tauxpdetail = money(g, 0, 6);
    k.msgpolitesse = g.text(0, 7);
    k.msgpolitesseEn = g.text(0, 8);
    k.idcategorieStream = integer(g, 0, 9);
    k.idcategorieSynchro = integer(g, 0, 10);
    SettlementComputationInput &in = d.settlementInput;
    in.cotissalarialefretranger = money(g, 0, 11);
    in.cotispatronalefretranger = money(g, 0, 12);
    in.voirnetimposable = k.voirnetimposable;
    in.messages = {g.text(0, 13), g.text(0, 14), g.text(0, 15), g.text(0, 16),
                   g.text(0, 17), g.text(0, 18), g.text(0, 19), g.text(0, 20)};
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
            " SELECT f.target, m.numctr, coalesce(m.lettrage, ''),"
            "  sum(coalesce(f.soldepre, 0))::numeric, sum(coalesce(f.mvts, 0))::numeric,"
            "  sum(coalesce(f.droits, 0))::numeric, coalesce(m.partn, 0)::numeric, coalesce(m.partd, "
            "0)::numeric,"
            "  sum(coalesce(f.benefshare, 0))::numeric, sum(coalesce(f.solde, 0))::numeric,"
            "  sum(coalesce(f.nsolde, 0))::numeric, sum(coalesce(f.ret, 0))::numeric,"
            "  sum(coalesce(f.res, 0))::numeric, sum(coalesce(f.sdrm, 0))::numeric,"
            "  coalesce(f.retenuesource, 0)::numeric"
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
    for (int i = 0; i < r.rowCount(); ++i) {
        StatementContractRow row;
        row.idcontrat = integer(r, i, 0);
        row.numctr = r.text(i, 1);
        row.lettrage = r.text(i, 2);
        row.soldepre = money(r, i, 3);
        row.mvts = money(r, i, 4);
        row.droits = money(r, i, 5);
        row.partn = money(r, i, 6);
        row.partd = money(r, i, 7);
        row.benefshare = money(r, i, 8);
        row.solde = money(r, i, 9);
        row.nsolde = money(r, i, 10);
        row.ret = money(r, i, 11);
        row.res = money(r, i, 12);
        row.sdrm = money(r, i, 13);
        row.retenuesource = money(r, i, 14);
        d.contractRows.push_back(row);
    }
}

// Movements of the payee's run contracts from each contract's start in the
// run to the run's end, so that closing another payee moves no window.
void loadMovements(db::Connection &c, StatementData &d, const StatementRequest &q)
{
    const db::ResultSet r = c.exec(
        QStringLiteral(
            "SELECT coalesce(m.isnet, false), to_char(m.dateope, 'DD/MM/YYYY'), coalesce(ct.numero, ''),"
            " coalesce(m.libelle, ''), coalesce(m.montant, 0)::numeric"
            " FROM mvtsfin m JOIN tmpctr tc ON tc.idcontrat = m.idcontrat AND tc.idsociete = :s"
            " JOIN contrats ct ON ct.idcontrat = m.idcontrat CROSS JOIN tmpcalcul k"
            " WHERE m.idbeneficiaire = :b AND m.dateetat BETWEEN tc.datedebutdecompte AND k.datemax"
            " ORDER BY m.dateope, m.idmvtfin"),
        {{QStringLiteral("b"), q.idbeneficiaire}, {QStringLiteral("s"), q.idsociete}});
    for (int i = 0; i < r.rowCount(); ++i) {
        const StatementMovement m{r.text(i, 1), r.text(i, 2), r.text(i, 3), money(r, i, 4)};
        (flag(r, i, 0) ? d.netMovements : d.payments).push_back(m);
    }
}

const char *const kDetailedLines =
    " SELECT v.idcontrat, coalesce(v.idprojet, 0), coalesce(v.uniqueobjectid, ''), coalesce(v.provenance, "
    "''),"
    "  coalesce(v.typedistrib, ''), coalesce(v.taux, 0)::numeric, coalesce(v.isstream, false),"
    "  coalesce(v.issynchro, false), coalesce(v.qte, 0), CASE WHEN v.qteiszero THEN 0 ELSE coalesce(v.qte, "
    "0) END,"
    "  coalesce(v.montant, 0)::numeric, coalesce(v.brutad, 0)::numeric, coalesce(v.retours, 0)::numeric,"
    "  coalesce(v.pubindicator, false), coalesce(v.refsupport, ''), coalesce(v.typesupport, ''),"
    "  coalesce(v.nomsupport, ''), to_char(v.dateorigin, 'MM/YYYY'), coalesce(v.pays, ''),"
    "  coalesce(v.libellecanal, ''), v.prixu::numeric, coalesce(v.prorata, ''), coalesce(v.ajustsup, "
    "0)::numeric,"
    "  coalesce(v.debug, ''), coalesce(v.titles, ''), coalesce(v.qteaj, 0), v.idtmpven, coalesce(v.baseprix, "
    "0),"
    "  coalesce(v.qteinitiale, 0)::numeric, coalesce(v.numpalier, 0), coalesce(v.cumulventes, 0)::numeric,"
    "  v.prix::numeric, coalesce(td.ignorequantities, false), coalesce(v.idtypedistributeur, 0),"
    "  coalesce(v.qteiszero, false)"
    " FROM tmpven v LEFT JOIN typesdistributeurs td ON td.idtypedistributeur = v.idtypedistributeur"
    " WHERE v.idcontrat IN (%1) %2"
    " ORDER BY v.idcontrat, coalesce(v.idprojet, 0), v.uniqueobjectid, v.typedistrib, v.idtmpven";

const char *const kCompactLines =
    " SELECT g.idcontrat, g.idprojet, g.uniqueobjectid,"
    "  CASE WHEN g.issynchro THEN min(g.provenance) ELSE left(coalesce(g.dnom, '') || ' - ' ||"
    "   string_agg(DISTINCT coalesce(g.pays, '??'), ','), 200) END,"
    "  g.typedistrib, g.taux, g.isstream, g.issynchro, sum(g.qte),"
    "  sum(CASE WHEN g.ignorequantities OR g.qteiszero THEN 0 ELSE g.qte END), sum(g.montant), sum(g.brutad),"
    "  sum(g.retours), g.pubindicator, g.refsupport, g.typesupport, g.nomsupport, NULL, NULL, g.libellecanal,"
    "  g.pu, g.prorata, g.ajustsup, NULL, g.titles, 0, NULL, g.baseprix, NULL, g.numpalier, NULL, g.fixed,"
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
            "SELECT tc.idcontrat, coalesce(tc.nom, ''), coalesce(tc.memocontrat, ''),"
            " coalesce(ct.libelleprovisions, ''), coalesce(tc.pctretours, 0)::numeric,"
            " coalesce(tc.pctretourssupcourts, 0)::numeric, coalesce(tc.retours, 0)::numeric,"
            " coalesce(tc.ppr, 0)::numeric, coalesce(tc.tauxsdrmfr, 0)::numeric, coalesce(tc.tauxsdrmetr, "
            "0)::numeric,"
            " coalesce(tc.baseredevance, 100)::numeric"
            " FROM tmpctr tc JOIN contrats ct ON ct.idcontrat = tc.idcontrat"
            " JOIN LATERAL (SELECT min(l.sortorder) AS sortorder FROM liencontratbenef l"
            "  WHERE l.idcontrat = tc.idcontrat AND l.idbeneficiaire = :b HAVING count(*) > 0) l ON true"
            " WHERE tc.idsociete = :s AND tc.idcontrat IN (SELECT idcontrat FROM tmpbenef WHERE "
            "idbeneficiaire = :b)"
            " ORDER BY l.sortorder NULLS LAST, tc.nom, tc.idcontrat"),
        params);
    QHash<int, size_t> contractIndex;
    for (int i = 0; i < ctr.rowCount(); ++i) {
        StatementContract k;
        k.idcontrat = integer(ctr, i, 0);
        k.nom = ctr.text(i, 1);
        k.memocontrat = ctr.text(i, 2);
        k.libelleprovisions = ctr.text(i, 3);
        k.pctretours = money(ctr, i, 4);
        k.pctretourssupcourts = money(ctr, i, 5);
        k.retours = money(ctr, i, 6);
        k.ppr = money(ctr, i, 7);
        k.tauxsdrmfr = money(ctr, i, 8);
        k.tauxsdrmetr = money(ctr, i, 9);
        k.baseredevance = money(ctr, i, 10);
        contractIndex.insert(k.idcontrat, d.contracts.size());
        d.contracts.push_back(k);
    }

    const db::ResultSet proj =
        c.exec(QStringLiteral(
                   "SELECT p.idcontrat, coalesce(p.id, 0), coalesce(p.nom, ''), coalesce(p.interprete, ''),"
                   " coalesce(p.totalventes, 0)::numeric, coalesce(p.titles, '')"
                   " FROM tmpprojets p WHERE p.idcontrat IN (%1) ORDER BY p.idcontrat, p.nom %2, p.id")
                   .arg(QString::fromLatin1(kRunContracts),
                        d.config.reverseProjects ? QStringLiteral("DESC") : QStringLiteral("ASC")),
               params);
    QHash<QPair<int, int>, std::pair<size_t, size_t>> projectIndex;
    for (int i = 0; i < proj.rowCount(); ++i) {
        const auto it = contractIndex.constFind(integer(proj, i, 0));
        if (it == contractIndex.cend())
            continue;
        StatementContract &k = d.contracts[*it];
        projectIndex.insert({k.idcontrat, integer(proj, i, 1)}, {*it, k.projects.size()});
        k.projects.push_back(StatementProject{
            integer(proj, i, 1), proj.text(i, 2), proj.text(i, 3), proj.text(i, 5), money(proj, i, 4), {}});
    }

    const bool compact = q.mode == QStringLiteral("Compact");
    const db::ResultSet l = c.exec(QString::fromLatin1(compact ? kCompactLines : kDetailedLines)
                                       .arg(QString::fromLatin1(kRunContracts), lineFilter(q)),
                                   params);
    for (int i = 0; i < l.rowCount(); ++i) {
        const auto it = projectIndex.constFind({integer(l, i, 0), integer(l, i, 1)});
        if (it == projectIndex.cend())
            continue;
        StatementSalesLine s;
        s.uniqueobjectid = l.text(i, 2);
        s.provenance = l.text(i, 3);
        s.typedistrib = l.text(i, 4);
        s.taux = money(l, i, 5);
        s.isstream = flag(l, i, 6);
        s.issynchro = flag(l, i, 7);
        s.qte = l.value(i, 8).toDouble();
        s.qtenotignored = l.value(i, 9).toDouble();
        s.montant = money(l, i, 10);
        s.brutad = money(l, i, 11);
        s.retours = money(l, i, 12);
        s.pubindicator = flag(l, i, 13);
        s.refsupport = l.text(i, 14);
        s.typesupport = l.text(i, 15);
        s.nomsupport = l.text(i, 16);
        s.dateorigin = l.text(i, 17);
        s.pays = l.text(i, 18);
        s.libellecanal = l.text(i, 19);
        s.prixu = optMoney(l, i, 20);
        s.prorata = l.text(i, 21);
        s.ajustsup = money(l, i, 22);
        s.debug = l.text(i, 23);
        s.titles = l.text(i, 24);
        s.qteaj = integer(l, i, 25);
        s.idtmpven = integer(l, i, 26);
        s.baseprix = integer(l, i, 27);
        s.qteinitiale = money(l, i, 28);
        s.numpalier = integer(l, i, 29);
        s.cumulventes = money(l, i, 30);
        s.prix = optMoney(l, i, 31);
        s.ignorequantities = flag(l, i, 32);
        s.idtypedistributeur = integer(l, i, 33);
        s.qteiszero = flag(l, i, 34);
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
            " greatest(0, coalesce(sum(CASE WHEN p.isfrench THEN coalesce(v.prixu * v.qte, v.montant) END), "
            "0)),"
            " greatest(0, coalesce(sum(CASE WHEN NOT coalesce(p.isfrench, false)"
            "  THEN coalesce(v.prixu * v.qte, v.montant) END), 0))"
            " FROM tmpven v JOIN ventes ve ON ve.idvente = v.id"
            " JOIN typesdistributeurs td ON td.idtypedistributeur = v.idtypedistributeur AND td.isphysical"
            " LEFT JOIN pays p ON p.idpays = ve.idpays"
            " WHERE ve.idsupport > 0 AND v.idcontrat IN (%1) GROUP BY v.uniqueobjectid")
            .arg(QString::fromLatin1(kRunContracts)),
        {{QStringLiteral("b"), q.idbeneficiaire}, {QStringLiteral("s"), q.idsociete}});
    for (int i = 0; i < r.rowCount(); ++i)
        d.sdrm.insert(r.text(i, 0), StatementSdrmBase{money(r, i, 1), money(r, i, 2)});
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
                         cols << QStringLiteral("round(sum(CASE WHEN ca = %1 THEN q ELSE 0 END)),"
                                                " sum(CASE WHEN ca = %1 THEN m ELSE 0 END)")
                                     .arg(k);
                     return cols.join(QStringLiteral(", "));
                 }()),
        {{QStringLiteral("b"), q.idbeneficiaire},
         {QStringLiteral("s"), q.idsociete},
         {QStringLiteral("cs"), d.config.idcategorieStream},
         {QStringLiteral("cy"), d.config.idcategorieSynchro}});
    for (int i = 0; i < r.rowCount(); ++i) {
        StatementCategoryRow row;
        row.projet = r.text(i, 0);
        for (int k = 0; k <= 4; ++k) {
            row.qte[k] = static_cast<qint64>(r.value(i, 1 + 2 * k).toDouble());
            row.montant[k] = money(r, i, 2 + 2 * k);
        }
        d.categories.push_back(row);
    }
}

void loadPeriods(db::Connection &c, StatementData &d)
{
    const db::ResultSet r = c.exec(QStringLiteral(
        "SELECT coalesce(d.nom, ''), left(string_agg(to_char(x.m, 'FMMM-YYYY'), ', ' ORDER BY x.m), 200)"
        " FROM (SELECT DISTINCT iddistributeur, date_trunc('month', dateorigin)::date AS m FROM tmpven"
        "  WHERE dateorigin IS NOT NULL) x LEFT JOIN distributeurs d ON d.iddistributeur = x.iddistributeur"
        " GROUP BY d.nom ORDER BY d.nom"));
    for (int i = 0; i < r.rowCount(); ++i)
        d.periods.push_back(StatementPeriodRow{r.text(i, 0), r.text(i, 1)});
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
    const db::ResultSet run = c.exec(
        QStringLiteral("SELECT datemin, datemax, coalesce(forcedatedebut, false) FROM tmpcalcul LIMIT 1"));
    if (run.rowCount() == 0)
        throw std::runtime_error(
            "Aucun calcul de décomptes n'est disponible : lancez le calcul avant de produire les décomptes.");
    d.periodStart = QDate::fromString(run.text(0, 0), Qt::ISODate);
    d.periodEnd = QDate::fromString(run.text(0, 1), Qt::ISODate);
    d.forcedStart = flag(run, 0, 2);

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
