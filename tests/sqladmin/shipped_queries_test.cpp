#include "sqladmin/QueryModel.h"
#include "tests/appcore/startup/StartupTestSupport.h"
#include "tests/support/SchemaSetup.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

// The statement of a query shipped in resources/Requetes.
QString shippedQuery(const QString &file)
{
    sqladmin::TqelRequete query;
    query.LoadFromFile(QDir(test::resourcesDir()).filePath(QStringLiteral("Requetes/") + file));
    return query.FQuery;
}

} // namespace

// A ratio left empty or 0 pays the title in full in the castings and the
// calculation; the check counts it the same way.
TEST(ShippedQueries, TitleRatioCheckReadsSharesAsTheCastingsDo)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    db.connection.execScript(QStringLiteral(
        "INSERT INTO contrats (idcontrat, numero) VALUES (701, 'A'), (702, 'B'), (703, 'C');"
        "INSERT INTO titres (idtitre, nom) VALUES (801, 'Deux cents'), (802, 'Seul sans ratio'),"
        " (803, 'Seul à zéro'), (804, 'Moitié'), (805, 'Partagé juste'), (806, 'Zéro et vingt');"
        "INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES"
        " (801, 701, 80), (801, 702, 20), (801, 703, NULL),"
        " (802, 701, NULL),"
        " (803, 702, 0),"
        " (804, 703, 50),"
        " (805, 701, 33.3333), (805, 702, 66.6667),"
        " (806, 701, 0), (806, 702, 20)"));
    const db::ResultSet rows =
        db.connection.exec(shippedQuery(QStringLiteral("ZELMO_check_titleratios.sql")) + QStringLiteral(" "));
    QStringList listed;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const qint64 id = rows.value(r, rows.columnIndex(QStringLiteral("idtitre"))).toInt64();
        if (id < 801 || id > 806)
            continue;
        listed << QStringLiteral("%1=%2").arg(id).arg(
            rows.value(r, rows.columnIndex(QStringLiteral("totalratio"))).toDouble());
    }
    listed.sort();
    EXPECT_EQ(listed, QStringList({"801=200", "804=50", "806=120"})) << listed.join(' ').toStdString();
}
