// A list template's fields are stored text that any user may write: opening
// the list as its owner must run what the program wrote and nothing else.
#include "appcore/db/DbError.h"
#include "entitylists/slh_projets.h"
#include "smart_list_fixture.h"

#include <QCoreApplication>

using namespace zelmo;
using namespace zelmo::entitylists;
using test::SmartListFixture;

TEST_F(SmartListFixture, AFieldPlantedInATemplateByARoleWithoutRightsRunsNothing)
{
    // (short: the planted text must fit the column)
    const QString clerk = QStringLiteral("k%1").arg(QCoreApplication::applicationPid(), 0, 36);
    conn->exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(clerk));
    conn->exec(QStringLiteral("GRANT USAGE ON SCHEMA main TO %1").arg(clerk));
    conn->exec(QStringLiteral("GRANT SELECT, INSERT ON ltfields TO %1").arg(clerk));
    conn->exec(QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(clerk));
    conn->exec(QStringLiteral(
        "INSERT INTO projets (idprojet, ref, nom) VALUES (1, 'P1', 'Aube'), (2, 'P2', 'Nuit')"));
    const int id = addTemplate(QStringLiteral("Projets"), {"idprojet", "nom"}, QStringLiteral("projets"));

    // What the clerk plants: each would stack statements run by whoever
    // opens the list.
    const QStringList planted = {
        QStringLiteral("s.nom FROM projets s;ALTER ROLE %1 SUPERUSER;COMMIT;"
                       "WITH myselect AS(SELECT 1 idprojet)SELECT 1")
            .arg(clerk),
        QStringLiteral("nom; CREATE TABLE planted (x int)"),
        QStringLiteral("(SELECT string_agg(rolname, ',') FROM pg_authid s) AS ref"),
    };
    conn->exec(QStringLiteral("SET ROLE %1").arg(clerk));
    for (const QString &field : planted)
        conn->exec(QStringLiteral("INSERT INTO ltfields (idlisttemplate, fieldname) VALUES (:id, :f)"),
                   {{QStringLiteral("id"), Variant(id)}, {QStringLiteral("f"), Variant(field)}});
    conn->exec(QStringLiteral("RESET ROLE"));

    // The owner (here a superuser) opens the list.
    frame->SetupList(id, slh_projets::BuildSLTable(), QStringLiteral("s"),
                     QStringLiteral("Software\\Qel\\Zelmo\\ListeProjets"),
                     &TSmartListHelper_Projets::AddFieldCallback, {}, {}, {}, {},
                     QStringLiteral("slh_projets"));

    EXPECT_FALSE(conn->selectValue(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = :r"),
                                   {{QStringLiteral("r"), Variant(clerk)}})
                     .toBool());
    EXPECT_FALSE(conn->selectValue(QStringLiteral("SELECT to_regclass('planted') IS NOT NULL")).toBool());
    // The list opens with its own fields and says which it left out.
    ASSERT_TRUE(frame->isListOpen());
    EXPECT_EQ(frame->qList().result().rowCount(), 2);
    QStringList columns;
    for (int c = 0; c < grid().gridModel()->columnCount(); ++c)
        columns << grid().gridModel()->fieldName(c);
    EXPECT_EQ(columns, QStringList({"idprojet", "nom"}));
    ASSERT_EQ(ui.messages.size(), 1);
    for (const QString &field : planted)
        EXPECT_TRUE(ui.messages.front().contains(field)) << field.toStdString();
    EXPECT_TRUE(
        ui.messages.front().startsWith(QStringLiteral("Champs inconnus ignorés dans ce modèle de liste : ")));
    EXPECT_FALSE(frame->qList().sql().contains(QStringLiteral("ALTER")));
    EXPECT_FALSE(frame->qList().sql().contains(QStringLiteral("pg_authid")));

    conn->exec(QStringLiteral("REASSIGN OWNED BY %1 TO postgres").arg(clerk));
    conn->exec(QStringLiteral("DROP OWNED BY %1").arg(clerk));
    conn->exec(QStringLiteral("DROP ROLE %1").arg(clerk));
}
