#include "entitylists/RecordDeletes.h"

#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"
#include "appcore/db/SqlFragment.h"

namespace zelmo::entitylists
{

namespace
{

// Runs `sql` with `&keys` replaced by the keys.
db::ResultSet run(db::Connection &c, const QString &sql, const QVector<qint64> &keys)
{
    db::Query q(c);
    q.setSql(sql);
    q.setMacro(QStringLiteral("keys"), db::SqlFragment::integerList(keys));
    q.execute();
    return q.result();
}

qint64 count(db::Connection &c, const QString &sql, const QVector<qint64> &keys)
{
    return run(c, sql, keys).value(0, 0).toInt64();
}

void deleteFrom(db::Connection &c, std::initializer_list<const char *> tables, const QString &column,
                const QVector<qint64> &keys)
{
    for (const char *table : tables)
        run(c, QStringLiteral("DELETE FROM %1 WHERE %2 IN (&keys)").arg(QLatin1String(table), column), keys);
}

// Locks the records, in key order (as every writer that takes several of
// them does), then the sales against new lines until the delete commits:
// the matching does not lock the titles or releases it assigns.
void lockSoldRecords(db::Connection &c, const QString &table, const QString &key, const QVector<qint64> &keys)
{
    run(c, QStringLiteral("SELECT %2 FROM %1 WHERE %2 IN (&keys) ORDER BY %2 FOR UPDATE").arg(table, key),
        keys);
    c.exec(QStringLiteral("LOCK TABLE ventes IN SHARE MODE"));
}

void refuseSold(db::Connection &c, const QString &column, const QVector<qint64> &keys, const char *noun)
{
    const qint64 sold =
        count(c, QStringLiteral("SELECT count(*) FROM ventes WHERE %1 IN (&keys)").arg(column), keys);
    if (sold > 0)
        throw DeleteRefused(QStringLiteral("Suppression impossible : %1 ligne(s) de vente utilisent %2.")
                                .arg(sold)
                                .arg(QString::fromUtf8(noun)));
}

// The contracts' own rows, once no closing keeps them; `owner` names them
// in the refusal.
void deleteContractsOf(db::Connection &c, const QVector<qint64> &keys, const QString &owner)
{
    if (keys.isEmpty())
        return;
    // A closing locks its contracts' rows before it writes: it finishes
    // before this goes on, and the next one finds the contracts gone.
    run(c,
        QStringLiteral(
            "SELECT idcontrat FROM contrats WHERE idcontrat IN (&keys) ORDER BY idcontrat FOR UPDATE"),
        keys);
    c.exec(QStringLiteral("LOCK TABLE benefcontrats, provisions, ventesprojets, mvtsfin IN SHARE MODE"));
    const qint64 closings =
        count(c,
              QStringLiteral("SELECT (SELECT count(*) FROM benefcontrats WHERE idcontrat IN (&keys))"
                             " + (SELECT count(*) FROM provisions WHERE idcontrat IN (&keys))"
                             " + (SELECT count(*) FROM ventesprojets WHERE idcontrat IN (&keys))"
                             " + (SELECT count(*) FROM mvtsfin WHERE idcontrat IN (&keys))"),
              keys);
    if (closings > 0)
        throw DeleteRefused(QStringLiteral("Suppression impossible : %1 ligne(s) de clôture utilisent %2.")
                                .arg(closings)
                                .arg(owner));
    deleteFrom(c,
               {"paliers", "canauxvente", "liencontratbenef", "equivalences", "titrecontrat", "castings",
                "lienscontratscategories"},
               QStringLiteral("idcontrat"), keys);
    // A child contract's parent gone: it is computed on its own, as the
    // calculation already does for a parent that does not exist.
    run(c,
        QStringLiteral("UPDATE contrats SET idcontratparent = NULL"
                       " WHERE idcontratparent IN (&keys) AND idcontrat NOT IN (&keys)"),
        keys);
    run(c, QStringLiteral("DELETE FROM contrats WHERE idcontrat IN (&keys)"), keys);
}

} // namespace

void DeleteTitles(db::Connection &c, const QVector<qint64> &keys)
{
    const QString idtitre = QStringLiteral("idtitre");
    lockSoldRecords(c, QStringLiteral("titres"), idtitre, keys);
    refuseSold(c, idtitre, keys, "ce titre");
    deleteFrom(c, {"titrecontrat", "titresupport", "codes", "taglinks", "pubstitles", "titres"}, idtitre,
               keys);
}

void DeleteReleases(db::Connection &c, const QVector<qint64> &keys)
{
    const QString idsupport = QStringLiteral("idsupport");
    lockSoldRecords(c, QStringLiteral("supports"), idsupport, keys);
    refuseSold(c, idsupport, keys, "ce support");
    // Both the box set and the release it holds are releases.
    deleteFrom(c, {"coffrets"}, QStringLiteral("idcoffret"), keys);
    deleteFrom(c,
               {"codes", "titresupport", "castings", "lienssupportscategories", "coffrets", "taglinks",
                "pubssupp", "supports"},
               idsupport, keys);
}

void DeleteContracts(db::Connection &c, const QVector<qint64> &keys)
{
    deleteContractsOf(c, keys, QStringLiteral("ce contrat"));
}

void DeleteArtists(db::Connection &c, const QVector<qint64> &keys)
{
    run(c, QStringLiteral("SELECT idad FROM artists WHERE idad IN (&keys) ORDER BY idad FOR UPDATE"), keys);
    QVector<qint64> contracts;
    const db::ResultSet rs = run(
        c, QStringLiteral("SELECT idcontrat FROM contrats WHERE idad IN (&keys) ORDER BY idcontrat"), keys);
    for (int r = 0; r < rs.rowCount(); ++r)
        contracts << rs.value(r, 0).toInt64();
    deleteContractsOf(c, contracts, QStringLiteral("les contrats de cet artiste"));
    // Their payees go with them (the foreign key's cascade).
    run(c, QStringLiteral("DELETE FROM artists WHERE idad IN (&keys)"), keys);
}

} // namespace zelmo::entitylists
