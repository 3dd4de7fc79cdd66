/*
 * Checks the rules a catalogue import keeps beyond creating rows: a refused file changes nothing,
 * known items are found again by their codes, and update mode fills only what is empty. Each test
 * builds a CatalogueFixture with its own folder and database, writes small files into it and
 * imports them one after the other. It then inspects three things: the tables through SQL or
 * catalogueDump, the messages and toasts in a RecordingInteraction, and the lines LoggingFeedback
 * collected. Many tests change the tables between two runs, so the order of their steps matters.
 */
#include "salesimports/catalogue/CatalogueFeedback.h"
#include "salesimports/catalogue/CatalogueRun.h"
#include "tests/salesimports/catalogue/CatalogueTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using salesimports::CatalogueFormat;
using salesimports::runCatalogueImport;

namespace
{

// Has no line break at the end, so the texts added to it start with "\n". A data line needs ten
// fields to match, which is why empty trailing columns are still written as semicolons.
const QString kTextHeader = QStringLiteral(
    "UPC;Title;Artist;Label;ISRC;Track title;Track artist;Track version;# Tracks;D_ALBUM_CAT_NO_EX");

// Keeps the import's log lines in the order they arrive. They pile up over successive runs, so a
// test that compares the whole list for one run has to clear it first.
struct LoggingFeedback : salesimports::CatalogueFeedback {
    void log(const QString &line) override { lines << line; }
    QStringList lines;
};

// The folder and its files are deleted with the fixture, so a path returned by write() is valid
// only while the fixture exists.
struct CatalogueFixture {
    QTemporaryDir dir;
    test::SchemaConnection db;
    LoggingFeedback feedback;

    QString write(const QString &name, const QString &text)
    {
        // A second call with the same name replaces the earlier content. The file is flushed and
        // closed when `f` goes out of scope, before the caller can import it.
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        return path;
    }
    // The run reports to the interaction the test has installed at that moment.
    bool run(CatalogueFormat format, const QString &path, bool update = false)
    {
        // Set again for each run because some tests create a RecordingInteraction per loop pass:
        // the one used by the preceding run may already be destroyed.
        feedback.setInteraction(userInteraction());
        return runCatalogueImport(db.connection, format, path, update, feedback);
    }
    // Numbers come back as text, so counts are compared with strings such as "1". Queries whose
    // result may be null use coalesce to make that visible.
    QString value(const QString &sql) { return db.connection.selectValue(sql).toString(); }
};

QString believeLines(int count)
{
    QString text = kTextHeader + QLatin1Char('\n');
    // Each arg() call fills the lowest marker left, at every place it occurs: the second call sets
    // both the album and the track number. The last one pads with zeros to five digits, so 40
    // gives 00040.
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("3760%1;Album %2;Artiste;Qel;FRQEL26%3;Titre %2;Artiste;;1;\n")
                    .arg(10000 + i)
                    .arg(i)
                    .arg(i, 5, 10, QLatin1Char('0'));
    return text;
}

} // namespace

// A row that the server refuses, or a document the parser refuses, leaves
// the database exactly as it was: no imports row, item, code or link.
TEST(CatalogueRules, AFailingFileLeavesTheDatabaseAsItWas)
{
    ZELMO_REQUIRE_PG();
    CatalogueFixture f;
    // Two releases are imported first so that the state to preserve is not an empty database.
    ASSERT_TRUE(f.run(CatalogueFormat::Believe, f.write(QStringLiteral("first.txt"), believeLines(2))));
    const QStringList before = test::catalogueDump(f.db.connection);
    // The existing titles satisfy this check, so adding it succeeds. The next file then fails only
    // at its 40th line, after 37 new releases (3 to 39), which makes the unchanged dump a proof
    // that their rows were undone as well.
    f.db.connection.exec(
        QStringLiteral("ALTER TABLE titres ADD CONSTRAINT no_forty CHECK (nom <> 'Titre 40')"));

    test::RecordingInteraction interaction;
    EXPECT_FALSE(f.run(CatalogueFormat::Believe, f.write(QStringLiteral("fifty.txt"), believeLines(50))));
    // An ASSERT, because the next line reads messages[0].
    ASSERT_EQ(interaction.messages.size(), 1);
    const QString message = interaction.messages[0];
    EXPECT_TRUE(message.contains(QStringLiteral("no_forty"))) << message.toStdString();
    // The file has no column for DisplayUPC or PhysicalISRC: the message shows them with the
    // values of the UPC and the ISRC.
    EXPECT_TRUE(
        message.contains(QStringLiteral("\nisrc=FRQEL2600040 upc=376010040 DisplayUPC=376010040 "
                                        "PhysicalISRC=FRQEL2600040\n titre=Titre 40 artiste=Artiste\n "
                                        "support=Album 40 artiste=Artiste")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(salesimports::nothingWrittenNote())) << message.toStdString();
    // A failed run must not show the completion notice as well.
    EXPECT_TRUE(interaction.toasts.empty());
    EXPECT_EQ(test::catalogueDump(f.db.connection), before);

    // A link the server refuses shows its own message before the line's.
    f.db.connection.execScript(
        QStringLiteral("ALTER TABLE titres DROP CONSTRAINT no_forty; "
                       "ALTER TABLE titresupport ADD CONSTRAINT no_link CHECK (idtitre < 0) NOT VALID"));
    interaction.messages.clear();
    EXPECT_FALSE(f.run(CatalogueFormat::Believe, f.write(QStringLiteral("three.txt"), believeLines(3))));
    ASSERT_EQ(interaction.messages.size(), 2);
    EXPECT_TRUE(interaction.messages[0].startsWith(QStringLiteral("LinkReleaseAndTitle: idrelease=")))
        << interaction.messages[0].toStdString();
    EXPECT_TRUE(interaction.messages[1].contains(QStringLiteral("isrc=FRQEL2600003")))
        << interaction.messages[1].toStdString();
    EXPECT_EQ(test::catalogueDump(f.db.connection), before);

    // A code longer than its column fails its line instead of being cut
    // into another release's code.
    interaction.messages.clear();
    // One character more than the 40 that the column takes.
    const QString longUpc = QString(41, QLatin1Char('7'));
    EXPECT_FALSE(f.run(
        CatalogueFormat::Believe,
        f.write(QStringLiteral("long.txt"),
                kTextHeader + QStringLiteral("\n%1;Long;X;Qel;FRQEL0000009;Neuf;X;;1;\n").arg(longUpc))));
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].contains(QStringLiteral("UPC trop long (40 caractères au plus) : ") +
                                                 longUpc))
        << interaction.messages[0].toStdString();
    EXPECT_EQ(test::catalogueDump(f.db.connection), before);

    interaction.messages.clear();
    // The document ends with its elements still open, so the parser fails after it has already met
    // a release.
    EXPECT_FALSE(f.run(CatalogueFormat::Idol, f.write(QStringLiteral("broken.xml"),
                                                      QStringLiteral("<catalog><release idol_id=\"1\">"))));
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].startsWith(QStringLiteral("Fichier XML invalide")))
        << interaction.messages[0].toStdString();
    EXPECT_EQ(test::catalogueDump(f.db.connection), before);
}

// A header without a required column is refused before anything is
// written; the message names every column not found, optional ones too.
TEST(CatalogueRules, AHeaderWithoutARequiredColumnIsRefused)
{
    // The cases share one database, so the final count of `imports` rows covers all three
    // refusals.
    ZELMO_REQUIRE_PG();
    CatalogueFixture f;
    const QString ending = QStringLiteral("\ncontactez le support technique");
    const QString start = QStringLiteral("Ce fichier n'est pas au bon format, colonnes non trouvées : ");
    // `names` is the exact list expected between `start` and `ending`. It is separated by a line
    // break for the Believe spreadsheet and by commas for the other two. The second case also
    // names Display UPC and PhysicalISRC, which are optional: kTextHeader lacks both and is
    // accepted.
    struct Case {
        CatalogueFormat format;
        QString path;
        QString names;
    } cases[] = {
        {CatalogueFormat::Believe,
         test::fixturePath(QStringLiteral("catalogue_refused/no_track_version.xlsx")),
         QStringLiteral("TrackVersion\nDisplayUPC")},
        {CatalogueFormat::Believe,
         f.write(QStringLiteral("no_version.csv"),
                 QStringLiteral("UPC;Title;Artist;Label;ISRC;Track title;Track artist\n")),
         QStringLiteral("TrackVersion,Display UPC,PhysicalISRC,NumberOfTracks,Réf album")},
        {CatalogueFormat::Universal,
         test::fixturePath(QStringLiteral("catalogue_refused/no_track_version.xlsx")),
         QStringLiteral("UPC,ReleaseTitle,ReleaseArtist,ReleaseLabel,TrackTitle,TrackArtist,TrackVersion,"
                        "DisplayUPC,PhysicalISRC,NumberOfTracks")},
    };
    for (const Case &c : cases) {
        // A new interaction for each case, so that comparing the whole list also proves that a
        // single message was shown.
        test::RecordingInteraction interaction;
        EXPECT_FALSE(f.run(c.format, c.path));
        EXPECT_EQ(interaction.messages, QStringList({start + c.names + ending})) << c.path.toStdString();
    }
    EXPECT_EQ(f.value(QStringLiteral("SELECT count(*) FROM imports")), QStringLiteral("0"));
}

// A catalogue imported again after IDOL changed a UPC and an ISRC finds
// both items by their IDOL identifiers and adds the new codes to them.
TEST(CatalogueRules, IdolIdentifiersFindItemsWhoseCodesChanged)
{
    ZELMO_REQUIRE_PG();
    CatalogueFixture f;
    // The identifiers R1 and T1 are fixed; only the UPC and the ISRC vary between the two
    // versions.
    const QString xml = QStringLiteral(R"(<catalog><release idol_id="R1" label_id="L"><title>A</title>
<upc>%1</upc><tracks><track idol_id="T1"><title>Un</title><isrc_code>%2</isrc_code></track></tracks></release></catalog>)");
    ASSERT_TRUE(f.run(
        CatalogueFormat::Idol,
        f.write(QStringLiteral("v1.xml"), xml.arg(QStringLiteral("111"), QStringLiteral("FRQEL0000001")))));
    test::RecordingInteraction interaction;
    // The new ISRC is written in lower case with dashes. It has to be stored as FRQEL0000002, the
    // form expected below.
    ASSERT_TRUE(f.run(CatalogueFormat::Idol,
                      f.write(QStringLiteral("v2.xml"),
                              xml.arg(QStringLiteral("222"), QStringLiteral("fr-qel-00-00002")))));
    EXPECT_EQ(f.value(QStringLiteral("SELECT count(*) FROM supports")), QStringLiteral("1"));
    EXPECT_EQ(f.value(QStringLiteral("SELECT count(*) FROM titres")), QStringLiteral("1"));
    EXPECT_EQ(f.value(QStringLiteral(
                  "SELECT string_agg(code, ',' ORDER BY code) FROM codes WHERE codetype = 'UPC'")),
              QStringLiteral("111,222"));
    // The pairs follow the files: 222 goes with the second ISRC and no 111+FRQEL0000002 is made
    // up. The subquery requires titres to hold exactly one row; a second title would make it an
    // SQL error.
    EXPECT_EQ(
        f.value(QStringLiteral("SELECT string_agg(code, ',' ORDER BY code) FROM codes WHERE codetype IN "
                               "('ISRC', 'UPC+ISRC') AND idtitre = (SELECT idtitre FROM titres)")),
        QStringLiteral("111+FRQEL0000001,222+FRQEL0000002,FRQEL0000001,FRQEL0000002"));
    // Finding both items again must not link them a second time.
    EXPECT_EQ(f.value(QStringLiteral("SELECT count(*) FROM titresupport")), QStringLiteral("1"));
    ASSERT_EQ(interaction.toasts.size(), 1u);
    EXPECT_TRUE(
        interaction.toasts[0].text.startsWith(QStringLiteral("Import terminé, titres : 0 nouveau(x)")));
}

// Update mode fills only what is still empty, and counts an item only when
// one of its values really changed.
TEST(CatalogueRules, UpdateModeFillsOnlyEmptyValues)
{
    ZELMO_REQUIRE_PG();
    CatalogueFixture f;
    // This first import creates the release and the title that the cases then alter; the same file
    // is imported again for each of them.
    const QString path = f.write(
        QStringLiteral("cat.txt"),
        kTextHeader + QStringLiteral("\n111;Album;Artiste;Qel;FRQEL0000001;Chanson;Interprète;;3;\n"));
    ASSERT_TRUE(f.run(CatalogueFormat::Believe, path));
    // The cases run in order on the same rows, and what one leaves behind stays for the next. That
    // does not disturb the counts: a leftover such as the label 'Autre' is not empty, and a null
    // version has nothing in the file to fill it. Null, an empty text and a name made of two
    // spaces all count as empty.
    struct Case {
        const char *stored;   // puts the stored values in place
        const char *read;     // reads the value the case is about
        const char *expected; // after an import in update mode
        const char *notice;   // its counts
    } cases[] = {
        {"UPDATE supports SET label = NULL", "SELECT label FROM supports", "Qel",
         "titres : 0 nouveau(x), 0 mis à jour\nsupports : 0 nouveau(x), 1 mis à jour"},
        {"UPDATE supports SET label = 'Autre'", "SELECT label FROM supports", "Autre",
         "titres : 0 nouveau(x), 0 mis à jour\nsupports : 0 nouveau(x), 0 mis à jour"},
        {"UPDATE supports SET nbtitres = NULL", "SELECT nbtitres FROM supports", "3",
         "titres : 0 nouveau(x), 0 mis à jour\nsupports : 0 nouveau(x), 1 mis à jour"},
        // The file has no version: an empty version stays as it is, uncounted.
        {"UPDATE titres SET version = NULL", "SELECT coalesce(version, 'NULL') FROM titres", "NULL",
         "titres : 0 nouveau(x), 0 mis à jour\nsupports : 0 nouveau(x), 0 mis à jour"},
        {"UPDATE titres SET nom = '  '", "SELECT nom FROM titres", "Chanson",
         "titres : 0 nouveau(x), 1 mis à jour\nsupports : 0 nouveau(x), 0 mis à jour"},
        {"UPDATE titres SET interprete = 'Autre'", "SELECT interprete FROM titres", "Autre",
         "titres : 0 nouveau(x), 0 mis à jour\nsupports : 0 nouveau(x), 0 mis à jour"},
        {"UPDATE titres SET interprete = ''", "SELECT interprete FROM titres", "Interprète",
         "titres : 0 nouveau(x), 1 mis à jour\nsupports : 0 nouveau(x), 0 mis à jour"},
    };
    for (const Case &c : cases) {
        // The stored value must be in place before the run, since the run decides by what it finds
        // in the row.
        f.db.connection.exec(QString::fromUtf8(c.stored));
        test::RecordingInteraction interaction;
        ASSERT_TRUE(f.run(CatalogueFormat::Believe, path, true)) << c.stored;
        EXPECT_EQ(f.value(QString::fromUtf8(c.read)), QString::fromUtf8(c.expected)) << c.stored;
        ASSERT_EQ(interaction.toasts.size(), 1u);
        // Compares the whole notice, so a wrongly counted title or release fails the case even
        // when the value read is right.
        EXPECT_EQ(interaction.toasts[0].text,
                  QStringLiteral("Import terminé, ") + QString::fromUtf8(c.notice))
            << c.stored;
    }
    // Without update mode nothing is filled.
    f.db.connection.exec(QStringLiteral("UPDATE supports SET label = NULL"));
    // The label is null as in the first case, but the import runs without update mode, so it has
    // to stay null.
    ASSERT_TRUE(f.run(CatalogueFormat::Believe, path, false));
    EXPECT_EQ(f.value(QStringLiteral("SELECT coalesce(label, 'NULL') FROM supports")),
              QStringLiteral("NULL"));
}

// Lookups: the UPC wins over a reference known under another release; a
// code whose release was deleted is logged and links nothing; texts longer
// than their column are cut and logged.
TEST(CatalogueRules, LookupOrderDeletedItemsAndCutTexts)
{
    ZELMO_REQUIRE_PG();
    CatalogueFixture f;
    // Creates one release known by its UPC alone and another known by its reference alone, so that
    // a later line can point to both.
    ASSERT_TRUE(f.run(CatalogueFormat::Believe,
                      f.write(QStringLiteral("a.txt"),
                              kTextHeader + QStringLiteral("\n111;Par UPC;X;Qel;FRQEL0000001;Un;X;;1;\n"
                                                           ";Par ref;X;Qel;FRQEL0000002;Deux;X;;1;REF2\n"))));
    const QString longLabel = QString(50, QLatin1Char('L'));
    // This line carries UPC 111 and reference REF2, which belong to different releases. The title
    // "Trois" must end up on the release of the UPC.
    ASSERT_TRUE(
        f.run(CatalogueFormat::Believe,
              f.write(QStringLiteral("b.txt"),
                      kTextHeader +
                          QStringLiteral("\n111;Autre;X;%1;FRQEL0000003;Trois;X;;1;REF2\n").arg(longLabel))));
    EXPECT_EQ(f.value(QStringLiteral(
                  "SELECT s.nom FROM titresupport ts JOIN titres t USING (idtitre) JOIN supports s "
                  "USING (idsupport) WHERE t.nom = 'Trois'")),
              QStringLiteral("Par UPC"));
    // The title's label column takes all 50 characters. The release already exists and its label
    // is not rewritten, so nothing is cut and the log stays empty.
    EXPECT_EQ(f.value(QStringLiteral("SELECT label FROM titres WHERE nom = 'Trois'")), longLabel);
    EXPECT_TRUE(f.feedback.lines.isEmpty()) << f.feedback.lines.join(QLatin1Char(10)).toStdString();

    // A new release of that long label is cut to the release's column.
    ASSERT_TRUE(f.run(CatalogueFormat::Believe,
                      f.write(QStringLiteral("c.txt"),
                              kTextHeader + QStringLiteral("\n333;Neuf;X;%1;;;;;;\n").arg(longLabel))));
    // This line has no track fields, yet it still creates its release. The label loses its last 10
    // characters, while the log quotes it in full.
    EXPECT_EQ(f.value(QStringLiteral("SELECT label FROM supports WHERE nom = 'Neuf'")), longLabel.left(40));
    EXPECT_EQ(f.feedback.lines, QStringList({QStringLiteral("label coupé à 40 caractères : ") + longLabel}));

    // Read before the delete, because the log line expected below names this id.
    const QString id = f.value(QStringLiteral("SELECT idsupport FROM supports WHERE nom = 'Par ref'"));
    // The REF2 code is not deleted and still leads to the id of the missing release. Removing the
    // links as well gives the final count a known start of zero.
    f.db.connection.execScript(
        QStringLiteral("DELETE FROM titresupport; DELETE FROM supports WHERE nom = 'Par ref'"));
    f.feedback.lines.clear();
    ASSERT_TRUE(
        f.run(CatalogueFormat::Believe,
              f.write(QStringLiteral("d.txt"),
                      kTextHeader + QStringLiteral("\n;Par ref;X;Qel;FRQEL0000002;Deux;X;;1;REF2\n"))));
    // The line is logged and skipped: the run succeeds, and the release is not created again under
    // its old reference.
    EXPECT_EQ(f.feedback.lines, QStringList({QStringLiteral("idsupport %1 non trouvé").arg(id)}));
    EXPECT_EQ(f.value(QStringLiteral("SELECT count(*) FROM titresupport")), QStringLiteral("0"));
}

// The tracks of a release follow each other in a file. Each line still logs
// what it finds wrong, and a title found again gets back an ISRC code that
// was deleted since the last run, and nothing else.
TEST(CatalogueRules, RepeatedReleaseLinesAndACodeDeletedSinceTheLastRun)
{
    ZELMO_REQUIRE_PG();
    CatalogueFixture f;
    // Three tracks of the same release on consecutive lines, each with its own ISRC.
    const QString file = f.write(QStringLiteral("a.txt"),
                                 kTextHeader + QStringLiteral("\n"
                                                              "111;Album;X;Qel;FRQEL0000011;Un;X;;3;\n"
                                                              "111;Album;X;Qel;FRQEL0000012;Deux;X;;3;\n"
                                                              "111;Album;X;Qel;FRQEL0000013;Trois;X;;3;\n"));
    ASSERT_TRUE(f.run(CatalogueFormat::Believe, file));
    // The number of codes after a complete import: the second run has to return to exactly this
    // number.
    const QString codes = f.value(QStringLiteral("SELECT count(*) FROM codes"));
    f.db.connection.exec(
        QStringLiteral("DELETE FROM codes WHERE codetype = 'ISRC' AND code = 'FRQEL0000012'"));

    ASSERT_TRUE(f.run(CatalogueFormat::Believe, file));
    // One code was deleted, so an equal count means that one code came back and no other was
    // added. The next query checks that it is the deleted one and that it belongs to the title
    // "Deux", not to a new title.
    EXPECT_EQ(f.value(QStringLiteral("SELECT count(*) FROM codes")), codes);
    EXPECT_EQ(f.value(QStringLiteral("SELECT t.nom FROM codes c JOIN titres t USING (idtitre) "
                                     "WHERE c.codetype = 'ISRC' AND c.code = 'FRQEL0000012'")),
              QStringLiteral("Deux"));
    EXPECT_EQ(f.value(QStringLiteral("SELECT count(*) FROM supports")), QStringLiteral("1"));
    EXPECT_TRUE(f.feedback.lines.isEmpty()) << f.feedback.lines.join(QLatin1Char(10)).toStdString();

    // Read while the release exists; the log lines expected below contain it.
    const QString id = f.value(QStringLiteral("SELECT idsupport FROM supports"));
    f.db.connection.execScript(QStringLiteral("DELETE FROM titresupport; DELETE FROM supports"));
    ASSERT_TRUE(f.run(CatalogueFormat::Believe, file));
    const QString notFound = QStringLiteral("idsupport %1 non trouvé").arg(id);
    // One entry per line of the file: the second and third lines must report the missing release
    // too, even though the first has already done so.
    EXPECT_EQ(f.feedback.lines, QStringList({notFound, notFound, notFound}));
    EXPECT_EQ(f.value(QStringLiteral("SELECT count(*) FROM supports")), QStringLiteral("0"));
}

// A line whose ISRC the catalogue holds, on a title or only as an ISRC
// code, belongs to that title: no second title is created, and the log
// says which title it found. The next run finds it by its codes, silently.
TEST(CatalogueRules, AnIsrcTheCatalogueHoldsFindsItsTitle)
{
    ZELMO_REQUIRE_PG();
    CatalogueFixture f;
    // Title 41 has its ISRC in its own column and no code; title 42 has only a code and a null
    // isrc. The ids are set by hand so that the log texts can name them.
    f.db.connection.execScript(QStringLiteral(
        "INSERT INTO titres (idtitre, nom, isrc) VALUES (41, 'Saisi à la main', 'FRQEL2200001'), "
        "(42, 'Codé', NULL);"
        "INSERT INTO codes (codetype, code, idtitre) VALUES ('ISRC', 'FRQEL2200002', 42);"));
    // The second ISRC is in lower case and must still match the stored code; the log shows it in
    // upper case.
    const QString file = f.write(QStringLiteral("a.txt"),
                                 kTextHeader + QStringLiteral("\n"
                                                              "555;Album;X;Qel;FRQEL2200001;Un;X;;2;\n"
                                                              "555;Album;X;Qel;frqel2200002;Deux;X;;2;\n"));
    // The first run finds the titles by ISRC and gives them codes, and the second finds them by
    // those codes. The log is cleared each time so that the silence of the second run can be
    // checked.
    for (int run = 0; run < 2; ++run) {
        f.feedback.lines.clear();
        ASSERT_TRUE(f.run(CatalogueFormat::Believe, file));
        EXPECT_EQ(f.value(QStringLiteral("SELECT count(*) FROM titres")), QStringLiteral("2"));
        // Both titles are linked to the album, and the second run adds no duplicate link.
        EXPECT_EQ(f.value(QStringLiteral("SELECT string_agg(idtitre::text, ',' ORDER BY idtitre) "
                                         "FROM titresupport")),
                  QStringLiteral("41,42"));
        if (run == 0)
            EXPECT_EQ(f.feedback.lines,
                      QStringList({QStringLiteral("ISRC FRQEL2200001 déjà au catalogue : titre 41"),
                                   QStringLiteral("ISRC FRQEL2200002 déjà au catalogue : titre 42")}));
        else
            EXPECT_TRUE(f.feedback.lines.isEmpty()) << f.feedback.lines.join(QLatin1Char(10)).toStdString();
    }
}

// On the demo, the Believe text catalogue names two titles the demo holds
// under their ISRC only (no code of Believe's): they gain codes, not twins.
TEST(CatalogueRules, TheBelieveCatalogueOnTheDemoAddsNoSecondTitleForAnIsrc)
{
    ZELMO_REQUIRE_PG();
    CatalogueFixture f;
    // The demo has to be in the database before the import, because the test is about titles that
    // exist already.
    ASSERT_EQ(test::loadDemo(f.db.database.conninfo()), "");
    ASSERT_TRUE(f.run(CatalogueFormat::Believe,
                      test::fixturePath(QStringLiteral("catalogue/believe_text/catalogue.txt"))));
    // A second title with one of these ISRCs would add an entry to the list, for example
    // FRQEL2200001 once more with another id.
    EXPECT_EQ(
        f.value(QStringLiteral("SELECT string_agg(isrc || ':' || idtitre, ',' ORDER BY isrc) FROM titres "
                               "WHERE isrc IN ('FRQEL2200001', 'FRQEL2200002')")),
        QStringLiteral("FRQEL2200001:4,FRQEL2200002:5"));
    // The leading % also takes in the codes that combine a UPC with an ISRC, and _ stands for the
    // last digit. Codes ending in 3 are left out, as the test is about the first two ISRCs.
    EXPECT_EQ(f.value(QStringLiteral("SELECT string_agg(DISTINCT idtitre::text, ',') FROM codes "
                                     "WHERE code LIKE '%FRQEL220000_' AND code NOT LIKE '%3'")),
              QStringLiteral("4,5"));
    // Looks for this one line instead of comparing the whole log, so other lines of the catalogue
    // may log as well.
    EXPECT_TRUE(f.feedback.lines.contains(QStringLiteral("ISRC FRQEL2200001 déjà au catalogue : titre 4")))
        << f.feedback.lines.join(QLatin1Char(10)).toStdString();
}
