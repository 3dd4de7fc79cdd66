#include "appcore/data/Dataset.h"
#include "appcore/db/DbError.h"
#include "tests/support/ScratchConnection.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zelmo;

namespace
{

const char *kSchema = R"(
CREATE TABLE titres (idtitre serial PRIMARY KEY, nom text);
CREATE TABLE codes (idcode serial PRIMARY KEY, idtitre integer, code text);
CREATE TABLE journal (note text CHECK (note <> 'refusé'));
INSERT INTO titres (nom) VALUES ('Alpha'), ('Beta');
INSERT INTO codes (idtitre, code) VALUES (1, 'A1'), (1, 'A2'), (2, 'B1');
)";

struct Fixture {
    test::ScratchConnection db;
    Dataset titles{db.connection};
    Dataset codes{db.connection};
    Fixture()
    {
        db.connection.execScript(QString::fromUtf8(kSchema));
        titles.setSql(
            QStringLiteral("SELECT * FROM titres WHERE CAST(:idtitre AS int) IS NULL OR idtitre = :idtitre "
                           "ORDER BY idtitre"));
        titles.setParam(QStringLiteral("idtitre"), Variant::null());
        titles.setUpdateTable(QStringLiteral("titres"), QStringLiteral("idtitre"));
        codes.setSql(QStringLiteral("SELECT * FROM codes WHERE idtitre = :idtitre ORDER BY idcode"));
        codes.setUpdateTable(QStringLiteral("codes"), QStringLiteral("idcode"));
        codes.setMaster(&titles, QStringLiteral("idtitre"), QStringLiteral("idtitre"));
    }
    QStringList shownCodes() const
    {
        QStringList out;
        for (int r = 0; r < codes.rowCount(); ++r)
            out << codes.value(r, QStringLiteral("code")).toString();
        return out;
    }
};

} // namespace

// The detail follows the master's row; a new master row saved for the first
// time gets its key from the server and the detail reopens with it; new
// detail rows take the master's key.
TEST(MasterDetail, TheDetailFollowsTheMastersKeyAndNewRowsTakeIt)
{
    ZELMO_REQUIRE_PG();
    Fixture f;
    f.titles.open();
    f.codes.open();
    EXPECT_EQ(f.shownCodes(), QStringList({"A1", "A2"}));
    f.titles.setCurrentRow(1);
    EXPECT_EQ(f.shownCodes(), QStringList({"B1"}));

    // A pending detail row is posted before the detail follows a move.
    f.codes.insert();
    EXPECT_EQ(f.codes.fieldValue(QStringLiteral("idtitre")).toInt(), 2);
    f.codes.setFieldValue(QStringLiteral("code"), Variant(QStringLiteral("B2")));
    f.titles.setCurrentRow(0);
    EXPECT_EQ(f.shownCodes(), QStringList({"A1", "A2"}));
    EXPECT_EQ(
        f.db.connection.selectValue(QStringLiteral("SELECT count(*) FROM codes WHERE idtitre=2")).toInt(), 2);

    // A new title: no key yet, no codes; its first save gives the key.
    f.titles.insert();
    EXPECT_TRUE(f.shownCodes().isEmpty());
    EXPECT_TRUE(f.codes.param(QStringLiteral("idtitre")).isNull());
    f.titles.setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Gamma")));
    f.titles.post();
    const qint64 key = f.titles.currentKey();
    ASSERT_GT(key, 2);
    EXPECT_EQ(f.codes.param(QStringLiteral("idtitre")).toInt64(), key);
    f.codes.insert();
    f.codes.setFieldValue(QStringLiteral("code"), Variant(QStringLiteral("G1")));
    f.codes.post();
    EXPECT_EQ(f.db.connection
                  .selectValue(QStringLiteral("SELECT code FROM codes WHERE idtitre=:k"),
                               {{QStringLiteral("k"), Variant(key)}})
                  .toString(),
              QStringLiteral("G1"));

    // A closed detail opens later with the value it was given.
    f.codes.close();
    f.titles.setCurrentRow(1);
    f.codes.open();
    EXPECT_EQ(f.shownCodes(), QStringList({"B1", "B2"}));
}

// What onWrite runs stands or falls with the row: a failure rolls the write
// back, the row stays pending with the values it had (no server key), and a
// later post succeeds.
TEST(MasterDetail, AFailingWriteStepRollsTheRowBackAndKeepsItPending)
{
    ZELMO_REQUIRE_PG();
    Fixture f;
    f.titles.open();
    QString note = QStringLiteral("refusé");
    f.titles.onWrite = [&](Dataset &ds) {
        ds.connection().exec(QStringLiteral("INSERT INTO journal VALUES (:n)"),
                             {{QStringLiteral("n"), Variant(note)}});
    };
    f.titles.insert();
    f.titles.setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Delta")));
    EXPECT_THROW(f.titles.post(), db::DbError);
    EXPECT_EQ(f.titles.state(), DatasetState::Insert);
    EXPECT_EQ(f.titles.currentKey(), -1);
    EXPECT_EQ(f.db.connection.selectValue(QStringLiteral("SELECT count(*) FROM titres")).toInt(), 2);
    EXPECT_FALSE(f.db.connection.inTransaction());

    // An edit of an existing row keeps the old value in the table.
    note = QStringLiteral("ok");
    f.titles.post();
    EXPECT_EQ(f.titles.state(), DatasetState::Browse);
    f.titles.setCurrentRow(0);
    note = QStringLiteral("refusé");
    f.titles.setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Alpha bis")));
    EXPECT_THROW(f.titles.post(), db::DbError);
    EXPECT_EQ(f.titles.state(), DatasetState::Edit);
    EXPECT_EQ(f.titles.fieldValue(QStringLiteral("nom")).toString(), QStringLiteral("Alpha bis"));
    EXPECT_EQ(
        f.db.connection.selectValue(QStringLiteral("SELECT nom FROM titres WHERE idtitre=1")).toString(),
        QStringLiteral("Alpha"));
    f.titles.cancel();
    EXPECT_EQ(f.titles.fieldValue(QStringLiteral("nom")).toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(
        f.db.connection.selectValue(QStringLiteral("SELECT string_agg(note, ',') FROM journal")).toString(),
        QStringLiteral("ok"));
}
