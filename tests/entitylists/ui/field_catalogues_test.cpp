/*
 * Opens each of seven list catalogues against a real database and checks the field descriptions,
 * the generated SQL and the values that come back. Most tests store a template naming some fields,
 * hand it to one TfrmSmartList together with the catalogue's builder and field callback, and read
 * the frame's result set. SalesCatalogueJoins builds the statement alone and compares its join
 * lists. The sales helper keeps its join flags outside the statement builder, so its Reset() has
 * to run before each sales build. The last test checks the templates that a new database already
 * holds.
 */
#include "catalogue_fixture.h"
#include "entitylists/slh_ad.h"
#include "entitylists/slh_beneficiaires.h"
#include "entitylists/slh_contrats.h"
#include "entitylists/slh_projets.h"
#include "entitylists/slh_supports.h"
#include "entitylists/slh_titres.h"
#include "entitylists/slh_ventes.h"

#include "appcore/translation/LanguageController.h"

using namespace zelmo;
using namespace zelmo::entitylists;
using test::CatalogueFixture;

namespace
{

// One catalogue and what it takes to open it. `alias` must be the table alias that the field
// callback writes in its SQL, and `count` is the exact number of fields, so adding a field to a
// catalogue means raising the number here as well.
struct CatalogueCase {
    const char *unit;
    const char *maintable;
    const char *alias;
    const char *key;
    int count;
    TSLTableCreatorCallback build;
    TAddFieldCallback addField;
};

// The unit name does not always give the table: slh_ad lists `artists` by `idad`. Aliases may
// repeat, as `s` does for supports and projets, because each list is a statement of its own.
const CatalogueCase kCatalogues[] = {
    {"slh_titres", "titres", "t", "idtitre", 20, slh_titres::BuildSLTable,
     TSmartListHelper_Titres::AddFieldCallback},
    {"slh_ventes", "ventes", "v", "idvente", 50, slh_ventes::BuildSLTable,
     TSmartListHelper_Ventes::AddFieldCallback},
    {"slh_supports", "supports", "s", "idsupport", 28, slh_supports::BuildSLTable,
     TSmartListHelper_Supports::AddFieldCallback},
    {"slh_ad", "artists", "a", "idad", 8, slh_ad::BuildSLTable, TSmartListHelper_Ad::AddFieldCallback},
    {"slh_contrats", "contrats", "c", "idcontrat", 35, slh_contrats::BuildSLTable,
     TSmartListHelper_Contrats::AddFieldCallback},
    {"slh_projets", "projets", "s", "idprojet", 13, slh_projets::BuildSLTable,
     TSmartListHelper_Projets::AddFieldCallback},
    {"slh_beneficiaires", "beneficiaires", "b", "idbeneficiaire", 24, slh_beneficiaires::BuildSLTable,
     TSmartListHelper_Beneficiaires::AddFieldCallback},
};

// Keeps one frame for the whole test and reopens it for each catalogue, so a list is also checked
// right after a different one was shown in the same frame.
class FieldCatalogues : public CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // A skip in the base SetUp() only leaves that function, so it is tested here before `conn`
        // is used to build the frame.
        if (IsSkipped())
            return;
        frame = std::make_unique<TfrmSmartList>(nullptr, conn);
        frame->resize(900, 500);
    }
    void TearDown() override
    {
        // The frame was built on `conn`, so it is destroyed before the base fixture's TearDown()
        // runs.
        frame.reset();
        CatalogueFixture::TearDown();
    }

    // Opens the list of `c` on a template; throws what the frame throws.
    void open(const CatalogueCase &c, int idTemplate)
    {
        // The sales list clears its join flags before each build.
        TSmartListHelper_Ventes::Reset();
        // The four empty arguments are optional hooks. The sales filter test further down fills
        // the first with a filter and the third with a column callback.
        frame->SetupList(idTemplate, c.build(), QString::fromLatin1(c.alias),
                         QStringLiteral("Software\\Qel\\Zelmo\\Test"), c.addField, {}, {}, {}, {},
                         QString::fromLatin1(c.unit));
    }

    // Stores a new template with these fields, opens it and returns the number of rows. The
    // counter gives each template its own name within a test: t1, t2 and so on.
    int openWithFields(const CatalogueCase &c, const QStringList &fields)
    {
        open(c,
             addTemplate(QStringLiteral("t%1").arg(++templates), fields, QString::fromLatin1(c.maintable)));
        // ASSERT_TRUE cannot be used in a function that returns a value, so a list that stays
        // closed is reported here and the function goes on to read the result.
        EXPECT_TRUE(frame->isListOpen()) << c.unit;
        return frame->qList().result().rowCount();
    }

    // The value of `field` in the row whose key is `key`.
    Variant valueOf(const CatalogueCase &c, const QStringList &fields, int key, const QString &field)
    {
        // Each call stores another template and runs the query again, so two values of the same
        // row come from two separate openings. `fields` must contain the catalogue's key, which
        // the loop uses to find the row.
        openWithFields(c, fields);
        const db::ResultSet &r = frame->qList().result();
        for (int row = 0; row < r.rowCount(); ++row)
            if (r.value(row, QString::fromLatin1(c.key)).toInt() == key)
                return r.value(row, field);
        // The failure is recorded here because a null Variant is also a legitimate field value:
        // without it, a check for isNull() would pass when the row itself is absent.
        ADD_FAILURE() << "no row " << key << " in " << c.unit;
        return Variant();
    }

    std::unique_ptr<TfrmSmartList> frame;
    int templates = 0;
};

// Finds a case by unit name, so the tests do not depend on the order of the table. An unknown name
// throws, which ends the test as a failure.
const CatalogueCase &catalogue(const char *unit)
{
    for (const CatalogueCase &c : kCatalogues)
        if (qstrcmp(c.unit, unit) == 0)
            return c;
    throw std::logic_error("unknown catalogue");
}

QStringList allFields(const CatalogueCase &c)
{
    QStringList fields;
    const TSLTablePtr table = c.build();
    for (const auto &[name, field] : *table)
        fields << name;
    return fields;
}

} // namespace

// Asks for all fields of a catalogue at once, so the server has to accept every field's SQL and
// joins in one statement. The empty pass must come first, since loadDemo() fills the same
// database.
TEST_F(FieldCatalogues, EveryFieldOfEveryCatalogueOpensOnAnEmptyAndOnTheDemoDatabase)
{
    for (const CatalogueCase &c : kCatalogues) {
        const TSLTablePtr table = c.build();
        EXPECT_EQ(int(table->size()), c.count) << c.unit;
        EXPECT_EQ(primaryKeyOf(*table), QString::fromLatin1(c.key)) << c.unit;
        // primaryKeyOf() gives back a single name, so the flags are counted too: a second field
        // marked as key would make this 2.
        int keys = 0;
        for (const auto &[name, field] : *table) {
            keys += field.primarykey;
            EXPECT_FALSE(field.alwaysincluded) << name.toStdString();
            EXPECT_TRUE(field.disableline_fieldname.isEmpty() && field.greyoutitem_fieldname.isEmpty());
        }
        EXPECT_EQ(keys, 1) << c.unit;
        // No rows are expected, but the statement still had to be parsed and run by the server.
        EXPECT_EQ(openWithFields(c, allFields(c)), 0) << c.unit;
    }
    // An empty string means that the load succeeded. The test stops otherwise, as the counts below
    // would then say nothing about the demo data.
    ASSERT_EQ(test::loadDemo(scratch->database.conninfo()), "");
    for (const CatalogueCase &c : kCatalogues) {
        const int rows = openWithFields(c, allFields(c));
        // Joins must neither repeat nor drop rows of the main table. A join matching two rows for
        // one title would raise the count, and an inner join without a match would lower it.
        EXPECT_EQ(rows,
                  scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(c.maintable))).toInt())
            << c.unit;
        EXPECT_EQ(frame->qList().result().columnCount(), c.count) << c.unit;
    }
    // The frame may report a problem as a message instead of throwing, so the messages recorded
    // over both passes must be empty too.
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
}

TEST_F(FieldCatalogues, TextsComeFromTheUnitTheSharedKeysOrTheName)
{
    const TSLTablePtr titres = slh_titres::BuildSLTable();
    EXPECT_EQ(titres->at("nbcontrats").descr_long, QStringLiteral("Nb de contrats"));
    EXPECT_EQ(titres->at("nomprojet").descr_short, QStringLiteral("Nom projet"));
    EXPECT_EQ(titres->at("idimport").descr_long, QStringLiteral("N° d'import"));
    // With no other text for this field, its own name serves as the label.
    EXPECT_EQ(titres->at("isrc").descr_long, QStringLiteral("isrc"));
    EXPECT_EQ(slh_ventes::BuildSLTable()->at("titleisrc").descr_long,
              QStringLiteral("ISRC (du titre matché)"));
    EXPECT_EQ(slh_ad::BuildSLTable()->at("nom").descr_short, QStringLiteral("Nom artiste"));
    EXPECT_EQ(slh_contrats::BuildSLTable()->at("libellenaturecontrat").descr_long,
              QStringLiteral("Nature de contrat"));
}

// The rows are chosen so that each computed field has one distinguishable answer. Title 1 and
// release 1 belong to different projects, contract 1 is active and contract 2 is not, and release
// 2 and title 2 lack most links, which exercises the null results.
TEST_F(FieldCatalogues, ComputedFieldsOnASmallFixture)
{
    conn->execScript(QStringLiteral(
        "INSERT INTO artists (idad, nom) VALUES (1, 'Anna');"
        "INSERT INTO projets (idprojet, nom) VALUES (1, 'Projet titre'), (2, 'Projet support');"
        "INSERT INTO titres (idtitre, nom, idprojet, interprete) VALUES (1, 'T1', 1, 'Titre perf'), "
        "  (2, 'T2', NULL, NULL);"
        "INSERT INTO supports (idsupport, nom, idprojet, interprete) VALUES (1, 'S1', 2, NULL), "
        "  (2, 'S2 sans titres', NULL, 'Support perf');"
        "INSERT INTO titresupport (idtitre, idsupport) VALUES (1, 1), (2, 1);"
        "INSERT INTO contrats (idcontrat, idad, numero, isactive) VALUES (1, 1, 'A', true), (2, 1, 'B', "
        "false);"
        "INSERT INTO titrecontrat (idtitre, idcontrat) VALUES (1, 1), (1, 2);"
        "INSERT INTO castings (idcontrat, idsupport) VALUES (1, 1), (2, 1);"
        "INSERT INTO codes (idcode, codetype, code) VALUES (1, 'ISRC', 'FRZ031234567');"
        "INSERT INTO ventes (idvente, idtitre, idsupport, idcode) VALUES (1, 1, 1, 1), (2, 1, NULL, NULL), "
        "  (3, 2, 2, NULL);"
        "INSERT INTO beneficiaires (idbeneficiaire, idad, nom, enanglais) VALUES (1, 1, 'Zoé', NULL), "
        "  (2, 1, 'Yves', true);"
        "INSERT INTO liencontratbenef (idcontrat, idbeneficiaire) VALUES (1, 1), (1, 2), (2, 1);"
        "INSERT INTO categoriessupports (id_categoriesupport, libelle) VALUES (901, 'Rock'), (902, 'Budget');"
        "INSERT INTO lienssupportscategories (idsupport, idcategoriesupport) VALUES (1, 901), (1, 902);"));
    const auto &supports = catalogue("slh_supports");
    const QStringList supportFields{"idsupport", "nbtitresrattaches", "nbcontratsrattaches",
                                    "catsup",    "hasventes",         "nomprojet"};
    // Release 2 has no row in titresupport, and the field is then null, not 0.
    EXPECT_TRUE(valueOf(supports, supportFields, 2, "nbtitresrattaches").isNull());
    EXPECT_EQ(valueOf(supports, supportFields, 1, "nbtitresrattaches").toInt(), 2);
    // Castings link both contracts to release 1, yet 1 is expected: contract 2 is the inactive
    // one.
    EXPECT_EQ(valueOf(supports, supportFields, 1, "nbcontratsrattaches").toInt(), 1);
    const QString catsup = valueOf(supports, supportFields, 1, "catsup").toString();
    // The order of the joined labels is not fixed, so both orders are accepted.
    EXPECT_TRUE(catsup == "Rock,Budget" || catsup == "Budget,Rock") << catsup.toStdString();
    EXPECT_TRUE(valueOf(supports, supportFields, 2, "catsup").isNull());
    // Sale 3 names release 2, which is enough to make this true although the release has no
    // titles.
    EXPECT_EQ(valueOf(supports, supportFields, 2, "hasventes").toBool(), true);

    const auto &titres = catalogue("slh_titres");
    const QStringList titleFields{"idtitre",    "nbcontrats", "nbcontratsactifs",
                                  "nbsupports", "hasventes",  "nomprojet"};
    // Both contracts linked to title 1 count here, while the next field leaves out the inactive
    // contract 2 and gives 1.
    EXPECT_EQ(valueOf(titres, titleFields, 1, "nbcontrats").toInt(), 2);
    EXPECT_EQ(valueOf(titres, titleFields, 1, "nbcontratsactifs").toInt(), 1);
    EXPECT_EQ(valueOf(titres, titleFields, 1, "nbsupports").toInt(), 1);
    EXPECT_EQ(valueOf(titres, titleFields, 1, "nomprojet").toString(), QStringLiteral("Projet titre"));
    EXPECT_TRUE(valueOf(titres, titleFields, 2, "nbcontrats").isNull());

    const auto &ventes = catalogue("slh_ventes");
    const QStringList salesFields{"idvente",    "nomprojet", "matchedcode",
                                  "interprete", "nomtitre",  "titleisrc"};
    // Sale 1 has a title from 'Projet titre' and a release from 'Projet support': the release's
    // project wins. Sale 2 has no release, so the title's project is used.
    EXPECT_EQ(valueOf(ventes, salesFields, 1, "nomprojet").toString(), QStringLiteral("Projet support"));
    EXPECT_EQ(valueOf(ventes, salesFields, 2, "nomprojet").toString(), QStringLiteral("Projet titre"));
    EXPECT_EQ(valueOf(ventes, salesFields, 1, "matchedcode").toString(), QStringLiteral("ISRC:FRZ031234567"));
    // The performer comes from whichever side has one. Sale 1 has it on title 1, while release 1
    // holds NULL; sale 3 has it on release 2, while title 2 holds NULL.
    EXPECT_EQ(valueOf(ventes, salesFields, 1, "interprete").toString(), QStringLiteral("Titre perf"));
    EXPECT_EQ(valueOf(ventes, salesFields, 3, "interprete").toString(), QStringLiteral("Support perf"));

    const auto &benefs = catalogue("slh_beneficiaires");
    const QStringList payeeFields{"idbeneficiaire", "enanglais", "nbcontrats", "nomad"};
    // Payee 1 is stored with enanglais NULL, and the list must turn that into a real false, so
    // null and value are checked separately.
    EXPECT_EQ(valueOf(benefs, payeeFields, 1, "enanglais").isNull(), false);
    EXPECT_EQ(valueOf(benefs, payeeFields, 1, "enanglais").toBool(), false);
    EXPECT_EQ(valueOf(benefs, payeeFields, 1, "nbcontrats").toInt(), 2);
    EXPECT_EQ(valueOf(benefs, payeeFields, 2, "nomad").toString(), QStringLiteral("Anna"));

    const auto &contrats = catalogue("slh_contrats");
    const QStringList contractFields{"idcontrat", "nomsbenefs", "nbbenefs", "nbtitres", "nomad"};
    // Names are joined in alphabetical order, not in order of insertion: Zoé has the lower id but
    // comes second.
    EXPECT_EQ(valueOf(contrats, contractFields, 1, "nomsbenefs").toString(), QStringLiteral("Yves, Zoé"));
    EXPECT_EQ(valueOf(contrats, contractFields, 1, "nbbenefs").toInt(), 2);
    EXPECT_EQ(valueOf(contrats, contractFields, 2, "nbtitres").toInt(), 1);

    const auto &artists = catalogue("slh_ad");
    const QStringList artistFields{"idad", "nbcontrats", "nbbeneficiaires"};
    // Unlike the release's count above, the artist's count includes the inactive contract.
    EXPECT_EQ(valueOf(artists, artistFields, 1, "nbcontrats").toInt(), 2);
    EXPECT_EQ(valueOf(artists, artistFields, 1, "nbbeneficiaires").toInt(), 2);
}

// Needs no database, since only the text of the joins is compared. The filter and three of the
// fields lead to the same title join, which must appear once in each list.
TEST(SalesCatalogueJoins, FilterAndFieldsSharingTheTitleJoinAndTwoBuildsInARow)
{
    const TSLTablePtr table = slh_ventes::BuildSLTable();
    SLStatementInput input;
    input.maintable = QStringLiteral("ventes");
    input.alias = QStringLiteral("v");
    input.primarykey = QStringLiteral("idvente");
    input.fields = QStringList{"idvente", "nomtitre", "interprete", "nomprojet"};
    // `input` holds a plain pointer, so `table` has to stay alive until the last build is done.
    input.catalogue = table.get();
    input.addField = TSmartListHelper_Ventes::AddFieldCallback;
    input.addFilter = [](TSLStatementBuilder &b) {
        // Passing true also puts the join in withjoinlist(), as the expectation below shows; the
        // joins that only the fields need stay out of it.
        TSmartListHelper_Ventes::AddTitres(b, true);
        b.AddWhere(QStringLiteral("t.nom ILIKE :nom"));
    };
    for (int build = 0; build < 2; ++build) {
        // The flags outlive the builder. Without this call the second, empty builder would meet
        // flags still set by the first build, and its joins would be left out.
        TSmartListHelper_Ventes::Reset();
        TSLStatementBuilder builder;
        builder.BuildStatement(input);
        const QString titles = QStringLiteral("LEFT JOIN titres t ON t.idtitre=v.idtitre");
        EXPECT_EQ(builder.withjoinlist(), QStringList{titles}) << build;
        // Order matters as well as content: pr1 refers to `s` and pr2 to `t`, so each project join
        // has to follow the table it is tied to.
        EXPECT_EQ(builder.joinlist(),
                  QStringList({titles, QStringLiteral("LEFT JOIN supports s ON s.idsupport=v.idsupport"),
                               QStringLiteral("LEFT JOIN projets pr1 ON pr1.idprojet=s.idprojet"),
                               QStringLiteral("LEFT JOIN projets pr2 ON pr2.idprojet=t.idprojet")}))
            << build;
    }
}

// Runs the shared joins on the server, twice in a row, with a filter that also binds a parameter.
TEST_F(FieldCatalogues, SalesFilterAndFieldsNeedingTheTitleGiveAValidStatement)
{
    conn->execScript(QStringLiteral("INSERT INTO titres (idtitre, nom) VALUES (1, 'Alpha'), (2, 'Beta');"
                              "INSERT INTO ventes (idvente, idtitre) VALUES (1, 1), (2, 2), (3, NULL);"));
    const int id = addTemplate(QStringLiteral("v"), {"idvente", "nomtitre", "nomprojet", "titleversion"},
                               QStringLiteral("ventes"));
    for (int build = 0; build < 2; ++build) {
        TSmartListHelper_Ventes::Reset();
        frame->SetupList(
            id, slh_ventes::BuildSLTable(), QStringLiteral("v"), QStringLiteral("Software\\Qel\\Zelmo\\Test"),
            TSmartListHelper_Ventes::AddFieldCallback,
            [](TSLStatementBuilder &b) {
                // The condition below uses `t` although the filter only asks for the projects.
                // Since pr2 is joined through t.idprojet, this call has to bring the title join
                // with it.
                TSmartListHelper_Ventes::AddProjets(b, true);
                b.AddWhere(QStringLiteral("t.nom = :nom"));
                b.AddParam(QStringLiteral("nom"), Variant(QStringLiteral("Beta")));
            },
            {}, TSmartListHelper_Ventes::SetupColumnCallback, {}, QStringLiteral("slh_ventes"));
        ASSERT_TRUE(frame->isListOpen());
        // Only sale 2 is left: sale 1 has the title 'Alpha', and sale 3 has no title, so its t.nom
        // is NULL and the comparison does not hold.
        ASSERT_EQ(frame->qList().result().rowCount(), 1) << build;
        EXPECT_EQ(frame->qList().result().value(0, "nomtitre").toString(), QStringLiteral("Beta"));
    }
}

TEST_F(FieldCatalogues, TheDefaultTemplatesOfANewDatabaseOpenAndARerunLeavesThemAlone)
{
    for (const CatalogueCase &c : kCatalogues) {
        db::Query q(*conn);
        // The name `:m` appears twice in the statement and is bound once.
        q.setSql(QStringLiteral("SELECT idlisttemplate FROM listtemplates "
                                "WHERE name='default' AND maintable=:m AND virtualtablename=:m"));
        q.bind(QStringLiteral("m"), Variant(QString::fromLatin1(c.maintable)));
        q.open();
        ASSERT_EQ(q.result().rowCount(), 1) << c.maintable;
        const int id = q.firstValue().toInt();
        open(c, id);
        EXPECT_TRUE(frame->isListOpen()) << c.unit;
        // The key and the fields all come from the catalogue.
        const TSLTablePtr table = c.build();
        db::Query f(*conn);
        f.setSql(QStringLiteral("SELECT fieldname FROM ltfields WHERE idlisttemplate=:id"));
        f.bind(QStringLiteral("id"), Variant(id));
        f.open();
        EXPECT_GT(f.result().rowCount(), 3) << c.unit;
        bool hasKey = false;
        for (int r = 0; r < f.result().rowCount(); ++r) {
            const QString name = f.result().value(r, 0).toString();
            EXPECT_TRUE(table->count(name)) << c.unit << " " << name.toStdString();
            hasKey = hasKey || name == QLatin1String(c.key);
        }
        EXPECT_TRUE(hasKey) << c.unit;
    }
    // Cuts the titles template down to its key and changes its virtual table name, as a user's
    // edit might, then runs the upgrade again on the changed rows.
    conn->execScript(QStringLiteral(
        "DELETE FROM ltfields WHERE idlisttemplate=(SELECT idlisttemplate FROM listtemplates "
        "  WHERE name='default' AND maintable='titres') AND fieldname<>'idtitre';"
        "UPDATE listtemplates SET virtualtablename='edited' WHERE name='default' AND maintable='titres';"
        "SELECT upgradedb();"));
    // This test opens stored templates and adds none, so 7 is one default per catalogue. An eighth
    // would mean that the upgrade no longer recognised the edited one and created it again.
    EXPECT_EQ(scalar("SELECT count(*) FROM listtemplates").toInt(), 7);
    EXPECT_EQ(scalar("SELECT count(*) FROM ltfields lf JOIN listtemplates lt USING (idlisttemplate) "
                     "WHERE lt.maintable='titres'")
                  .toInt(),
              1);
    EXPECT_EQ(scalar("SELECT virtualtablename FROM listtemplates WHERE maintable='titres'").toString(),
              QStringLiteral("edited"));
}
