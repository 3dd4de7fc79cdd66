// The catalogues' computed fields may change their statement texts for
// speed, never their values: the texts the titles and releases catalogues
// had before are kept here, and every list statement built from them must
// give the same rows, row by row and field by field, as the one built from
// the catalogues' current texts, on the demo and on generated data shaped
// like the list benchmark's.

#include "catalogue_fixture.h"
#include "entitylists/CatalogueBuilding.h"
#include "entitylists/SLStatementBuilder.h"
#include "entitylists/slh_supports.h"
#include "entitylists/slh_titres.h"

using namespace zelmo;
using namespace zelmo::entitylists;
using test::CatalogueFixture;

namespace
{

// The titles catalogue's texts before the has-sales flag was asked of each
// listed title alone.
void formerTitleTexts(TSLStatementBuilder &Sender, QString &fieldname)
{
    rewriteComputedField(
        Sender, fieldname,
        {
            {"nbcontrats", "nc.nbcontrats", "LEFT JOIN mynbcontrats nc ON nc.idtitre=t.idtitre",
             "mynbcontrats AS (   SELECT tc.idtitre, COUNT(*) AS nbcontrats   FROM titrecontrat tc   JOIN "
             "contrats c USING(idcontrat)   JOIN myselect ms ON ms.idtitre=tc.idtitre   GROUP BY tc.idtitre "
             ")"},
            {"nbcontratsactifs", "nca.nbcontratsactifs",
             "LEFT JOIN mynbcontratsactifs nca ON nca.idtitre=t.idtitre",
             "mynbcontratsactifs AS (   SELECT tc.idtitre, COUNT(*) AS nbcontratsactifs   FROM titrecontrat "
             "tc   JOIN contrats c USING(idcontrat)   JOIN myselect ms ON ms.idtitre=tc.idtitre   WHERE "
             "c.isactive   GROUP BY tc.idtitre )"},
            {"nbsupports", "ns.nbsupports", "LEFT JOIN mynbsupports ns ON ns.idtitre=t.idtitre",
             "mynbsupports AS (   SELECT ts.idtitre, COUNT(*) AS nbsupports   FROM titresupport ts   JOIN "
             "myselect ms ON ms.idtitre=ts.idtitre   GROUP BY ts.idtitre )"},
            {"hasventes", "mhv.hasventes AS hasventes", "LEFT JOIN myhasventes mhv ON mhv.idtitre=t.idtitre",
             "myhasventes AS (   select t.idtitre, exists (select 1 from ventes v where v.idtitre=t.idtitre) "
             "AS HasVentes from titres t )"},
            {"nomprojet", "np.nom AS nomprojet", "LEFT JOIN projets np ON np.idprojet=t.idprojet", nullptr},
        });
}

// The releases catalogue's texts, likewise.
void formerReleaseTexts(TSLStatementBuilder &Sender, QString &fieldname)
{
    rewriteComputedField(
        Sender, fieldname,
        {
            {"nbtitresrattaches", "ntr.nbtitresrattaches",
             "LEFT JOIN mynbtitresrattaches ntr ON ntr.idsupport=s.idsupport",
             "mynbtitresrattaches AS (   SELECT ts.idsupport, COUNT(*) AS nbtitresrattaches   FROM "
             "titresupport ts   JOIN myselect ms ON ms.idsupport=ts.idsupport   GROUP BY ts.idsupport )"},
            {"nomprojet", "p.nom AS nomprojet", "LEFT JOIN projets p ON p.idprojet=s.idprojet", nullptr},
            {"typesupport", "ts.nom AS typesupport", "LEFT JOIN typessupports ts USING(idtypesupport)",
             nullptr},
            {"catprix", "cp.nom AS catprix", "LEFT JOIN categoriesprix cp ON cp.idcatprix=s.idcatprix",
             nullptr},
            {"nbcontratsrattaches", "ncr.nbcontratsrattaches",
             "LEFT JOIN mynbcontratsrattaches ncr ON ncr.idsupport=s.idsupport",
             "mynbcontratsrattaches AS (   SELECT ca.idsupport, COUNT(*) AS nbcontratsrattaches   FROM "
             "castings ca   JOIN contrats c USING(idcontrat)   JOIN myselect ms ON ms.idsupport=ca.idsupport "
             "  WHERE c.isactive   GROUP BY ca.idsupport )"},
            {"hasventes", "mhv.hasventes AS hasventes",
             "LEFT JOIN myhasventes mhv ON mhv.idsupport=s.idsupport",
             "myhasventes AS (   select s.idsupport AS idsupport, exists (select 1 from ventes v where "
             "v.idsupport=s.idsupport) AS HasVentes from supports s )"},
            {"catsup", "cs.categories AS catsup", "LEFT JOIN mycatsup cs ON cs.idsupport=s.idsupport",
             "mycatsup AS (   SELECT idsupport,STRING_AGG(libelle,',')::VARCHAR(200) AS categories   FROM "
             "lienssupportscategories lsc   LEFT JOIN categoriessupports cs ON "
             "cs.id_categoriesupport=lsc.idcategoriesupport   GROUP BY idsupport) "},
        });
}

struct TextsCase {
    const char *maintable;
    const char *alias;
    const char *key;
    TSLTableCreatorCallback build;
    TAddFieldCallback current;
    TAddFieldCallback former;
    // A field that must take both values on the generated data.
    const char *flag;
};

const TextsCase kCases[] = {
    {"titres", "t", "idtitre", slh_titres::BuildSLTable, TSmartListHelper_Titres::AddFieldCallback,
     formerTitleTexts, "hasventes"},
    {"supports", "s", "idsupport", slh_supports::BuildSLTable, TSmartListHelper_Supports::AddFieldCallback,
     formerReleaseTexts, "hasventes"},
};

// The list statement of every field of the catalogue, as the frame builds it.
QString listStatement(const TextsCase &c, const TAddFieldCallback &addField)
{
    const TSLTablePtr table = c.build();
    SLStatementInput input;
    input.maintable = QString::fromLatin1(c.maintable);
    input.alias = QString::fromLatin1(c.alias);
    input.primarykey = QString::fromLatin1(c.key);
    for (const auto &[name, field] : *table)
        input.fields << name;
    input.fields.sort();
    input.catalogue = table.get();
    input.addField = addField;
    TSLStatementBuilder builder;
    return builder.BuildStatement(input);
}

// A generated catalogue in the list benchmark's shape, at a size a test
// runs in a second: half the titles sold, links to a contract that is gone,
// inactive contracts, titles and releases without a project, releases with
// several categories, one with a category that is gone, sales lines
// without title or release.
const char *kGenerated = R"(
INSERT INTO artists (idad, nom) VALUES (1, 'Artiste');
INSERT INTO projets (idprojet, nom) SELECT g, 'Projet ' || g FROM generate_series(1, 200) g;
INSERT INTO titres (idtitre, nom, interprete, idprojet)
  SELECT g, 'Titre n° ' || g, 'Interprète ' || g % 50, CASE WHEN g % 10 = 0 THEN NULL ELSE 1 + g % 200 END
  FROM generate_series(1, 4000) g;
INSERT INTO contrats (idcontrat, idad, numero, isactive)
  SELECT g, 1, 'C' || g, CASE WHEN g % 7 = 0 THEN NULL ELSE g % 3 <> 0 END FROM generate_series(1, 2000) g;
INSERT INTO titrecontrat (idtitre, idcontrat)
  SELECT 1 + g % 4000, CASE WHEN g % 50 = 0 THEN 99999 ELSE 1 + g % 2000 END FROM generate_series(1, 6000) g;
INSERT INTO supports (idsupport, nom, idprojet, idtypesupport, idcatprix)
  SELECT g, 'Album ' || g, CASE WHEN g % 9 = 0 THEN NULL ELSE 1 + g % 200 END,
         (SELECT min(idtypesupport) FROM typessupports), (SELECT min(idcatprix) FROM categoriesprix)
  FROM generate_series(1, 800) g;
INSERT INTO titresupport (idtitre, idsupport) SELECT 1 + g % 4000, 1 + g % 600 FROM generate_series(1, 6000) g;
INSERT INTO castings (idcontrat, idsupport) SELECT 1 + g % 2000, 1 + g % 500 FROM generate_series(1, 1500) g;
INSERT INTO categoriessupports (id_categoriesupport, libelle) VALUES (901, 'Rock'), (902, 'Budget'), (903, 'Jazz');
INSERT INTO lienssupportscategories (idsupport, idcategoriesupport)
  SELECT 1 + g % 300, 901 + g % 4 FROM generate_series(1, 700) g;
INSERT INTO ventes (idvente, idtitre, idsupport)
  SELECT g, CASE WHEN g % 11 = 0 THEN NULL ELSE 1 + (g * 7) % 2000 END,
         CASE WHEN g % 5 = 0 THEN NULL ELSE 1 + g % 400 END
  FROM generate_series(1, 50000) g;
ANALYZE;
)";

class ComputedFieldTexts : public CatalogueFixture
{
protected:
    // The rows one statement gives and the other does not, both ways, as
    // text; empty when both give the same rows.
    QStringList differences(const QString &former, const QString &current)
    {
        db::Query q(*conn);
        q.setSql(QStringLiteral("SELECT 'former' AS side, d.* FROM ((%1) EXCEPT ALL (%2)) d "
                                "UNION ALL SELECT 'current', d.* FROM ((%2) EXCEPT ALL (%1)) d")
                     .arg(former, current));
        q.open();
        QStringList rows;
        const db::ResultSet &r = q.result();
        for (int row = 0; row < r.rowCount() && row < 20; ++row) {
            QStringList values;
            for (int col = 0; col < r.columnCount(); ++col)
                values << r.columnName(col) + u'=' + r.value(row, col).toString();
            rows << values.join(QStringLiteral(", "));
        }
        return rows;
    }

    int rowCount(const QString &sql)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM (%1) x").arg(sql)).toInt();
    }

    void expectSameRows(const char *data)
    {
        for (const TextsCase &c : kCases) {
            const QString former = listStatement(c, c.former);
            const QString current = listStatement(c, c.current);
            EXPECT_EQ(differences(former, current), QStringList()) << data << " " << c.maintable;
            const int rows = scalar(QStringLiteral("SELECT count(*) FROM %1").arg(c.maintable)).toInt();
            EXPECT_EQ(rowCount(current), rows) << data << " " << c.maintable;
            EXPECT_EQ(rowCount(former), rows) << data << " " << c.maintable;
        }
    }
};

} // namespace

TEST_F(ComputedFieldTexts, EveryFieldKeepsItsValueOnEveryRowOfTheDemoAndOfGeneratedData)
{
    ASSERT_EQ(test::loadDemo(scratch->database.conninfo()), "");
    expectSameRows("demo");

    test::SchemaConnection generated;
    conn = &generated.connection;
    conn->execScript(QString::fromUtf8(kGenerated));
    expectSameRows("generated");

    // The comparison means something: each flag takes both values, counts
    // and category lists are there and missing.
    for (const TextsCase &c : kCases) {
        const QString current = listStatement(c, c.current);
        EXPECT_GT(scalar(QStringLiteral("SELECT count(*) FROM (%1) x WHERE %2").arg(current, c.flag)).toInt(),
                  0);
        EXPECT_GT(
            scalar(QStringLiteral("SELECT count(*) FROM (%1) x WHERE NOT %2").arg(current, c.flag)).toInt(),
            0);
    }
    const QString releases = listStatement(kCases[1], kCases[1].current);
    EXPECT_GT(
        scalar(QStringLiteral("SELECT count(*) FROM (%1) x WHERE catsup LIKE '%,%'").arg(releases)).toInt(),
        0);
    const QString titles = listStatement(kCases[0], kCases[0].current);
    EXPECT_GT(scalar(QStringLiteral("SELECT count(*) FROM (%1) x WHERE nbcontratsactifs IS NULL "
                                    "AND nbcontrats IS NOT NULL")
                         .arg(titles))
                  .toInt(),
              0);
    conn = &scratch->connection;
}
