/*
 * Adds payees, releases, titles, channels and tiers to a contract through direct SQL on the
 * caller's connection. The three link functions turn keys into parameter rows and leave checking
 * and inserting to linkDroppedRows; the channel functions share one row-copying statement, and the
 * rest are single statements on one contract. Datasets already open on these tables do not show
 * the changes until they are read again.
 */
#include "entitylists/ContractLinks.h"

#include "appcore/db/Connection.h"
#include "appcore/translation/ResourceStrings.h"
#include "entitylists/DroppedLinks.h"
#include "entitylists/TitleShare.h"

namespace zelmo::entitylists
{

namespace
{

const QString kIdContrat = QStringLiteral("idcontrat");

// `column` is also the parameter name used in the caller's SQL. Contract 7 with keys 3 and 5 under
// "idsupport" gives the rows (idcontrat 7, idsupport 3) and (idcontrat 7, idsupport 5).
QVector<LinkRow> keyRows(qint64 idcontrat, const QString &column, const QVector<qint64> &keys)
{
    QVector<LinkRow> rows;
    rows.reserve(keys.size());
    for (qint64 k : keys)
        rows.append({{kIdContrat, Variant(idcontrat)}, {column, Variant(k)}});
    return rows;
}

// The whole row under a new key, its other columns as they are; `#=` with
// hstore replaces the named columns.
QString channelCopySql(const QString &replaced)
{
    // `replaced` lands at %1, right after the new key, and must be empty or a chain of further
    // `#=` parts; each part works on the row left by the one before it.
    return QStringLiteral(
               "INSERT INTO canauxvente SELECT (subalias).* FROM ("
               "SELECT t #= hstore('idcanalvente', "
               "nextval(pg_get_serial_sequence('canauxvente','idcanalvente'))::text)%1 AS subalias "
               "FROM canauxvente t WHERE idcanalvente=:idcanalvente) sub")
        .arg(replaced);
}

} // namespace

int castReleasesOnContract(db::Connection &connection, qint64 idcontrat, const QVector<qint64> &idsupports,
                           UserInteraction &interaction)
{
    // Only a casting whose nbtitres is NULL or 0 counts as already there. One with another
    // nbtitres does not stop a new row, which starts at 100 over 100.
    return linkDroppedRows(
        connection,
        {QStringLiteral("SELECT idcasting FROM castings WHERE idsupport=:idsupport AND idcontrat=:idcontrat "
                        "AND coalesce(nbtitres,0)=0"),
         QStringLiteral("INSERT INTO castings (idcontrat,idsupport,proratan,proratad) "
                        "VALUES (:idcontrat,:idsupport,100,100)"),
         {}},
        keyRows(idcontrat, QStringLiteral("idsupport"), idsupports), interaction);
}

int linkPayeesToContract(db::Connection &connection, qint64 idcontrat, const QVector<qint64> &idbeneficiaires,
                         UserInteraction &interaction)
{
    // The insert names no share columns, so they take the table's defaults; shareContractEqually
    // can fill them afterwards.
    return linkDroppedRows(connection,
                           {QStringLiteral("SELECT idliencontratbenef FROM liencontratbenef "
                                           "WHERE idbeneficiaire=:idbeneficiaire AND idcontrat=:idcontrat"),
                            QStringLiteral("INSERT INTO liencontratbenef (idcontrat,idbeneficiaire) "
                                           "VALUES (:idcontrat,:idbeneficiaire)"),
                            {}},
                           keyRows(idcontrat, QStringLiteral("idbeneficiaire"), idbeneficiaires),
                           interaction);
}

int linkTitlesToContract(db::Connection &connection, qint64 idcontrat, const QVector<DroppedTitle> &titles,
                         UserInteraction &interaction)
{
    QVector<LinkRow> rows;
    for (const DroppedTitle &t : titles) {
        rows.append({{kIdContrat, Variant(idcontrat)},
                     {QStringLiteral("idtitre"), Variant(t.idtitre)},
                     {QStringLiteral("ratio"), storedTitleShare(t.ratio)}});
    }
    // The check selects the title's name, because that value is passed to the function below and
    // replaces %s in the message. The CAST gives :ratio a definite type in the statement.
    return linkDroppedRows(
        connection,
        {QStringLiteral("SELECT nom FROM titrecontrat tc JOIN titres t ON t.idtitre=tc.idtitre "
                        "WHERE tc.idcontrat=:idcontrat AND tc.idtitre=:idtitre"),
         QStringLiteral("INSERT INTO titrecontrat (idcontrat,idtitre,ratio) "
                        "VALUES (:idcontrat,:idtitre,CAST(:ratio AS double precision))"),
         [](const Variant &nom) {
             return resourceString(QStringLiteral("FicheContrat"),
                                   QStringLiteral("Err_TitleIsAlreadyLinkedToThisContract"))
                 .replace(QStringLiteral("%s"), nom.toString());
         }},
        rows, interaction);
}

void copyChannelsToContract(db::Connection &connection, qint64 idcontrat,
                            const QVector<qint64> &idcanauxvente, int &copied)
{
    // A tier belongs to one contract, so the copy must not keep the tier of its source; it arrives
    // on the new contract with none.
    const QString sql = channelCopySql(QStringLiteral(" #= hstore('idcontrat', CAST(:idcontrat AS text))"
                                                      " #= hstore('idpalier', NULL)"));
    for (qint64 id : idcanauxvente) {
        connection.exec(sql,
                        {{QStringLiteral("idcanalvente"), Variant(id)}, {kIdContrat, Variant(idcontrat)}});
        // Counted after each successful copy through the caller's reference, so the number is
        // still known if a later copy throws. The counter is added to, not reset.
        ++copied;
    }
}

void duplicateChannel(db::Connection &connection, qint64 idcanalvente)
{
    // With nothing more to replace, the duplicate stays on the same contract and keeps its tier;
    // only its key is new.
    connection.exec(channelCopySql(QString()), {{QStringLiteral("idcanalvente"), Variant(idcanalvente)}});
}

void shareContractEqually(db::Connection &connection, qint64 idcontrat)
{
    // One statement, so the count and the shares cannot disagree.
    connection.exec(
        QStringLiteral("UPDATE liencontratbenef SET proratan=1, proratad=(SELECT count(*) "
                       "FROM liencontratbenef WHERE idcontrat=:idcontrat) WHERE idcontrat=:idcontrat"),
        {{kIdContrat, Variant(idcontrat)}});
}

void giveFullRatioToEmptyTitles(db::Connection &connection, qint64 idcontrat)
{
    // Titles with another ratio keep it. The castings report applies the same rule when reading,
    // showing NULL or 0 as 100.
    connection.exec(QStringLiteral("UPDATE titrecontrat SET ratio=100 "
                                   "WHERE (ratio IS NULL OR ratio=0) AND idcontrat=:idcontrat"),
                    {{kIdContrat, Variant(idcontrat)}});
}

void createDefaultTier(db::Connection &connection, qint64 idcontrat)
{
    // Does not look for an existing default tier, so it must run once per contract; the contract
    // card ensures this with its m_creation flag.
    connection.exec(
        QStringLiteral("INSERT INTO paliers (idcontrat,isdefault,name) VALUES (:idcontrat,TRUE,'Default')"),
        {{kIdContrat, Variant(idcontrat)}});
}

} // namespace zelmo::entitylists
