#pragma once

#include "appcore/core/Money.h"
#include "royaltystatements/statement/SettlementComputation.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::royaltystatements
{

// The payee of a statement (`qBenef`).
struct StatementPayee {
    int idbeneficiaire = 0;
    QString nom, nomartiste;
    QString adr[5];
    QString numsecu, numerocomptable, numtvaintracomm, objetdecompte;
    bool enanglais = false;
};

// The issuing company (`frxSOC`).
struct StatementCompany {
    int idsociete = 0;
    QString nom, adr1, adr2, cp, ville;
    QImage imgtop, imgbottom;
};

// The `config` values the document reads (`frxCfg`).
struct StatementConfig {
    bool only2digits = false, hidepprsummary = false, hidedateonstatement = false;
    bool voirnetimposable = false, reverseProjects = false;
    Money tauxgsdrm, tauxpdetail;
    QString msgpolitesse, msgpolitesseEn;
    int idcategorieStream = 0, idcategorieSynchro = 0;
};

// One row of the contracts table (`frxBenef2`): a contract with its linked
// children folded into it.
struct StatementContractRow {
    int idcontrat = 0;
    QString numctr, lettrage;
    Money soldepre, mvts, droits, partn, partd, benefshare, solde, nsolde, ret, res, sdrm, retenuesource;
};

// One computed sales line (`frxMVEN`, detailed or compact).
struct StatementSalesLine {
    QString uniqueobjectid, provenance, typedistrib, refsupport, typesupport, nomsupport, titles;
    QString pays, libellecanal, prorata, debug, dateorigin; // dateorigin "MM/yyyy"
    Money taux, montant, brutad, retours, ajustsup, qteinitiale, cumulventes;
    std::optional<Money> prixu, prix;
    qint64 qte = 0, qtenotignored = 0, qteaj = 0;
    int baseprix = 0, numpalier = 0, idtypedistributeur = 0, idtmpven = 0;
    bool isstream = false, issynchro = false, pubindicator = false, qteiszero = false,
         ignorequantities = false;
};

struct StatementProject {
    int id = 0; // 0: lines without project
    QString nom, interprete;
    QString titles;    // the project's titles the contract holds, when it holds only some
    Money totalventes; // the tier counter before the period
    std::vector<StatementSalesLine> lines;
};

// One contract of the detail pages (`frxCTR`) with its projects (`kProjets`).
struct StatementContract {
    int idcontrat = 0;
    QString nom, memocontrat, libelleprovisions;
    Money pctretours, pctretourssupcourts, retours, ppr, tauxsdrmfr, tauxsdrmetr, baseredevance;
    std::vector<StatementProject> projects;
};

struct StatementMovement {
    QString dateope, numero, libelle;
    Money montant;
};

struct StatementSdrmBase {
    Money fr, etr;
};

// The SDRM bases of one release or title key (none: zeros).
StatementSdrmBase FilterSDRMByUOID(const QHash<QString, StatementSdrmBase> &bases,
                                   const QString &uniqueobjectid);

// Royalties and quantities of a project by analytic category 0 to 4.
struct StatementCategoryRow {
    QString projet;
    qint64 qte[5] = {0, 0, 0, 0, 0};
    Money montant[5];
};

struct StatementPeriodRow {
    QString distributeur, periodes;
};

// What the statement wizard passes to a statement.
struct StatementRequest {
    int idsociete = 0;
    int idbeneficiaire = 0;
    PaymentChoice choice = PaymentChoice::ByThreshold;
    QString orderNumber;
    QString mode = QStringLiteral("Détaillé"); // "Compact", "Détaillé", "Brouillon"
    bool hideZeroRateLines = true;
    bool hideZeroPayLines = false;
    bool showSummary = true;
    bool viewPeriods = false;
    QString subtitle, subtitleEn;
    QString statementDate; // as shown in "Date du décompte"
};

// Everything one statement prints, read with one query per data set from
// the work tables of the last calculation run.
struct StatementData {
    StatementPayee payee;
    StatementCompany company;
    StatementConfig config;
    SettlementComputationInput settlementInput; // totdu filled from the contracts table
    std::vector<StatementContractRow> contractRows;
    std::vector<StatementContract> contracts;
    std::vector<StatementMovement> payments, netMovements;
    QHash<QString, StatementSdrmBase> sdrm;
    std::vector<StatementCategoryRow> categories;
    std::vector<StatementPeriodRow> periods;
    bool showPPRsummary = false;
    QDate periodStart, periodEnd;
    bool forcedStart = false;

    // Throws with a clear message when the work tables hold no run or the
    // payee has no summary row for the company.
    static StatementData load(db::Connection &c, const StatementRequest &request);
};

} // namespace zelmo::royaltystatements
