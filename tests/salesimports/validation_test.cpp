#include "SalesImportTestSupport.h"

#include "salesimports/ImportsList.h"
#include "salesimports/SalesCurrencyRates.h"
#include "salesimports/SalesImportError.h"
#include "salesimports/SalesImportGuard.h"
#include "salesimports/SalesImportValidation.h"
#include "tests/support/RecordingInteraction.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>

using namespace zelmo;
using namespace zelmo::salesimports;
using namespace zelmo::salesimports::test;

namespace
{

struct Validation : SalesImportFixture {
    SalesPreImportHost host;
    SalesPreImport pre{db.connection, host};
    std::vector<SalesImportFile> files;

    void preImport(const QStringList &names, const SalesPreImportSettings &s)
    {
        QStringList paths;
        for (const QString &n : names)
            paths << path(n);
        files = SalesImportFixture::files(paths);
        ASSERT_EQ(pre.RunPreImport(s, files), importengine::prsOk) << pre.log().join('\n').toStdString();
    }
    void preImport(const QStringList &names) { preImport(names, settings()); }

    SalesValidationSettings validation() const
    {
        SalesValidationSettings v;
        // The questions go to the interaction the test has installed.
        v.interaction = &userInteraction();
        v.iddistributeur = distributor;
        v.definitionName = QStringLiteral("Test ventes et retours");
        v.saleDate = QDate(2024, 3, 31);
        v.tmpTableToken = pre.tmpTableToken();
        v.importsAtStart = pre.importsAtStart();
        return v;
    }
    QString imports()
    {
        return text(
            "SELECT string_agg(concat_ws('/', filename, subtype, type, datevente, iddistributeur = " +
            QString::number(distributor) +
            ", (SELECT COUNT(*) FROM ventes v WHERE v.idimport = i.idimport), "
            "(SELECT SUM(montant) FROM ventes v WHERE v.idimport = i.idimport)), ' ' ORDER BY idimport) "
            "FROM imports i");
    }
};

} // namespace

// Eleven files validated one by one: one imports row per file, in order,
// each with its own lines (file 1 never takes file 10's).
TEST(SalesValidation, OneImportPerFile)
{
    ZELMO_REQUIRE_PG();
    Validation t;
    QStringList names;
    for (int i = 0; i < 11; ++i) {
        names << QStringLiteral("f%1.csv").arg(i);
        writeCsv(t.path(names.last()), {kHeader, line("FRAAA24000" + std::to_string(10 + i), 1, i + 1)});
    }
    t.preImport(names);
    const auto created = ValidateImport(t.db.connection, t.validation(), t.files);
    ASSERT_EQ(created.size(), 11u);
    EXPECT_EQ(created[1].filename, QStringLiteral("f1.csv"));
    EXPECT_EQ(created[1].lines, 1);
    EXPECT_DOUBLE_EQ(created[10].amount, 11);
    EXPECT_EQ(t.imports().left(100), QStringLiteral("f0.csv/Test ventes et retours/VENTES/2024-03-31/t/1/1 "
                                                    "f1.csv/Test ventes et retours/VENTES/2024-03-31/t/1/2 ")
                                         .left(100));
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE idimport = " +
                       QString::number(created[1].idimport) + " AND isrc = 'FRAAA2400011'"),
              1);
    EXPECT_EQ(t.number("SELECT COUNT(DISTINCT date_saisie IS NOT NULL) FROM ventes"), 1);
}

// Merged: one row named after the focused file and the count of the others,
// whose lines add up to the counter value; a rate moved on the currencies
// page reaches the lines.
TEST(SalesValidation, MergedWithCounterValueAndNewRate)
{
    ZELMO_REQUIRE_PG();
    Validation t;
    t.db.connection.execScript(
        QStringLiteral("INSERT INTO currencyrates (currency, rate) VALUES ('USD', 0.9)"));
    writeCsv(t.path("a.csv"), {kHeader, line("FRAAA2400001", 1, 100, "USD")});
    writeWorkbook(t.path("b.xlsx"), {{"S", {kHeader, line("FRAAA2400002", 1, 50)}}});
    writeCsv(t.path("c.csv"), {kHeader, line("FRAAA2400003", 1, 10, "GBP")});
    t.preImport({"a.csv", "b.xlsx", "c.csv"});
    EXPECT_DOUBLE_EQ(t.number("SELECT montant FROM tmpventes WHERE isrc = 'FRAAA2400001'"), 90);

    auto rates = readSalesCurrencies(t.db.connection);
    for (auto &r : rates)
        if (r.Currency == QLatin1String("USD"))
            r.NewRate = 0.8;
    storeSalesCurrencyRates(t.db.connection, rates);
    ApplyUserAdjustments(t.db.connection, t.settings().adjustments);
    EXPECT_DOUBLE_EQ(t.number("SELECT montant FROM tmpventes WHERE isrc = 'FRAAA2400001'"), 80);

    SalesValidationSettings v = t.validation();
    v.mergeAllFiles = true;
    v.focusedFile = 1;
    v.contreValeurGlobale = Money::fromUnits(280); // T = 80 + 50 + 10 = 140: coefficient 2
    const auto created = ValidateImport(t.db.connection, v, t.files);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].filename, QStringLiteral("b.xlsx + 2"));
    EXPECT_EQ(created[0].lines, 3);
    EXPECT_DOUBLE_EQ(created[0].amount, 280);
    EXPECT_DOUBLE_EQ(t.number("SELECT montant FROM ventes WHERE isrc = 'FRAAA2400001'"), 160);
}

// A failure while the lines are copied rolls everything back; validating
// lines that are not this pre-import's writes nothing.
TEST(SalesValidation, FailuresWriteNothing)
{
    ZELMO_REQUIRE_PG();
    Validation t;
    writeCsv(t.path("a.csv"), {kHeader, line("FRAAA2400001", 1, 100)});
    writeCsv(t.path("b.csv"), {kHeader, line("FRAAA2400002", 1, 100)});
    t.preImport({"a.csv", "b.csv"});
    t.db.connection.execScript(QStringLiteral(
        "CREATE FUNCTION refuse_b() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.isrc = 'FRAAA2400002' THEN RAISE EXCEPTION 'ligne refusée'; END IF; RETURN NEW; END $$; "
        "CREATE TRIGGER refuse_b BEFORE INSERT ON ventes FOR EACH ROW EXECUTE FUNCTION refuse_b()"));
    EXPECT_ANY_THROW(ValidateImport(t.db.connection, t.validation(), t.files));
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes"), 0);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM imports"), 0);
    EXPECT_FALSE(t.db.connection.inTransaction());
    EXPECT_FALSE(SalesImportRunLock::isHeld());

    SalesValidationSettings stale = t.validation();
    stale.tmpTableToken += 1000;
    EXPECT_THROW(ValidateImport(t.db.connection, stale, t.files), SalesImportError);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM imports"), 0);

    // One run at a time: a validation refuses while a pre-import holds the lock.
    SalesImportRunLock held;
    EXPECT_THROW(ValidateImport(t.db.connection, t.validation(), t.files), SalesImportError);
}

// Another workstation validated the same file of this distributor since the
// pre-import began: the user is asked, and "No" writes nothing.
TEST(SalesValidation, AsksBeforeImportingAFileTwice)
{
    ZELMO_REQUIRE_PG();
    Validation t;
    writeCsv(t.path("a.csv"), {kHeader, line("FRAAA2400001", 1, 100)});
    t.preImport({"a.csv"});
    t.db.connection.exec(
        QStringLiteral("INSERT INTO imports (type, iddistributeur, filename) VALUES ('VENTES', :d, 'a.csv')"),
        {{QStringLiteral("d"), t.distributor}});
    zelmo::test::RecordingInteraction interaction;
    interaction.answers = {Answer::No};
    EXPECT_TRUE(ValidateImport(t.db.connection, t.validation(), t.files).empty());
    EXPECT_EQ(interaction.questions.size(), 1);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM imports"), 1);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes"), 0);
    interaction.answers = {Answer::Yes};
    EXPECT_EQ(ValidateImport(t.db.connection, t.validation(), t.files).size(), 1u);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes"), 1);
}

// Too long a definition name or file name is cut to its column.
TEST(SalesValidation, LongNamesAreCut)
{
    ZELMO_REQUIRE_PG();
    Validation t;
    SalesValidationSettings v;
    v.iddistributeur = t.distributor;
    v.definitionName = QString(45, QLatin1Char('d'));
    const int id = AddImportRecord(t.db.connection, QString(250, QLatin1Char('f')), v);
    EXPECT_GT(id, 0);
    EXPECT_EQ(t.number("SELECT length(subtype) + length(filename) FROM imports"), 230);
}

namespace
{

QString sha256Of(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// A statement the distributor imported before, or one whose bytes another
// file of the same validation holds, is asked about file by file; No leaves
// that file out, Yes imports it again. Each import keeps its files' SHA-256.
TEST(SalesValidation, AStatementImportedBeforeIsAskedAbout)
{
    ZELMO_REQUIRE_PG();
    Validation t;
    writeCsv(t.path("a.csv"), {kHeader, line("FRAAA2400001", 1, 100)});
    writeCsv(t.path("b.csv"), {kHeader, line("FRAAA2400002", 1, 50), line("FRAAA2400003", 1, 25)});
    t.preImport({"a.csv", "b.csv"});
    zelmo::test::RecordingInteraction interaction;
    const auto first = ValidateImport(t.db.connection, t.validation(), t.files);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(interaction.questions.isEmpty());
    EXPECT_EQ(t.text("SELECT array_to_string(filehashes, ',') FROM imports WHERE idimport = " +
                     QString::number(first[0].idimport)),
              sha256Of(t.path("a.csv")));

    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    writeCsv(t.path("c.csv"), {kHeader, line("FRAAA2400004", 1, 10)});
    QFile::copy(t.path("c.csv"), t.path("c-copy.csv"));
    t.preImport({"a.csv", "c.csv", "c-copy.csv"});
    interaction.answers = {Answer::No, Answer::Yes};
    const auto second = ValidateImport(t.db.connection, t.validation(), t.files);
    EXPECT_EQ(
        interaction.questions,
        QStringList({QStringLiteral("Le fichier a.csv a déjà été importé le %1 (import %2). "
                                    "L'importer de nouveau ?")
                         .arg(today)
                         .arg(first[0].idimport),
                     QStringLiteral("Le fichier c-copy.csv a le même contenu que le fichier c.csv, importé "
                                    "en même temps. L'importer de nouveau ?")}));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].filename, QStringLiteral("c.csv"));
    EXPECT_EQ(second[1].filename, QStringLiteral("c-copy.csv"));
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE isrc = 'FRAAA2400001'"), 1);

    // Every file declined: nothing is written and the wizard stays where it is.
    interaction.questions.clear();
    t.preImport({"a.csv"});
    interaction.answers = {Answer::No};
    EXPECT_TRUE(ValidateImport(t.db.connection, t.validation(), t.files).empty());
    EXPECT_EQ(interaction.questions.size(), 1);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM imports"), 4);

    // Another workstation validated the same bytes since the pre-import: one
    // question, on the content, not a second one on the name.
    interaction.questions.clear();
    writeCsv(t.path("d.csv"), {kHeader, line("FRAAA2400005", 1, 7)});
    t.preImport({"d.csv"});
    const int other =
        t.db.connection
            .selectValue(
                QStringLiteral("INSERT INTO imports (type, dateimport, iddistributeur, "
                               "filename, filehashes) VALUES ('VENTES', '2024-04-02', :d, "
                               "'d.csv', ARRAY[:h]) RETURNING idimport"),
                {{QStringLiteral("d"), t.distributor}, {QStringLiteral("h"), sha256Of(t.path("d.csv"))}})
            .toInt();
    interaction.answers = {Answer::No};
    EXPECT_TRUE(ValidateImport(t.db.connection, t.validation(), t.files).empty());
    EXPECT_EQ(interaction.questions,
              QStringList(QStringLiteral("Le fichier d.csv a déjà été importé le 02/04/2024 (import %1). "
                                         "L'importer de nouveau ?")
                              .arg(other)));
}

// Merged, a file declined takes its lines out of the import and out of the
// total the counter value is spread over.
TEST(SalesValidation, MergedLeavesOutADeclinedFile)
{
    ZELMO_REQUIRE_PG();
    Validation t;
    writeCsv(t.path("a.csv"), {kHeader, line("FRAAA2400001", 1, 100)});
    t.preImport({"a.csv"});
    ASSERT_EQ(ValidateImport(t.db.connection, t.validation(), t.files).size(), 1u);

    writeCsv(t.path("b.csv"), {kHeader, line("FRAAA2400002", 1, 30), line("FRAAA2400003", 1, 10)});
    t.preImport({"a.csv", "b.csv"});
    zelmo::test::RecordingInteraction interaction;
    interaction.answers = {Answer::No};
    SalesValidationSettings v = t.validation();
    v.mergeAllFiles = true;
    v.contreValeurGlobale = Money::fromUnits(80); // over b's 40 alone: coefficient 2
    const auto created = ValidateImport(t.db.connection, v, t.files);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(interaction.questions.size(), 1);
    EXPECT_EQ(created[0].filename, QStringLiteral("b.csv + 0"));
    EXPECT_EQ(created[0].lines, 2);
    EXPECT_DOUBLE_EQ(created[0].amount, 80);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE isrc = 'FRAAA2400001'"), 1);
    EXPECT_EQ(t.text("SELECT array_length(filehashes, 1) FROM imports WHERE idimport = " +
                     QString::number(created[0].idimport)),
              QStringLiteral("1"));
}

// Imports made before the files' hashes were kept are recognised by the same
// name, line count and original total; un-importing makes the file new again.
TEST(SalesValidation, OlderImportsAreRecognisedByNameCountAndTotal)
{
    ZELMO_REQUIRE_PG();
    Validation t;
    writeCsv(t.path("a.csv"), {kHeader, line("FRAAA2400001", 1, 100), line("FRAAA2400002", 2, 0.5)});
    t.preImport({"a.csv"});
    const int id = ValidateImport(t.db.connection, t.validation(), t.files).at(0).idimport;
    t.db.connection.execScript(QStringLiteral("UPDATE imports SET filehashes = NULL, recordhashes = NULL"));

    zelmo::test::RecordingInteraction interaction;
    t.preImport({"a.csv"});
    EXPECT_TRUE(ValidateImport(t.db.connection, t.validation(), t.files).empty());
    ASSERT_EQ(interaction.questions.size(), 1);
    EXPECT_TRUE(interaction.questions[0].contains(QStringLiteral("(import %1)").arg(id)));

    // Another total is another statement.
    t.db.connection.execScript(
        QStringLiteral("UPDATE ventes SET originalamount = 99 WHERE isrc = 'FRAAA2400001'"));
    t.preImport({"a.csv"});
    interaction.questions.clear();
    EXPECT_EQ(ValidateImport(t.db.connection, t.validation(), t.files).size(), 1u);
    EXPECT_TRUE(interaction.questions.isEmpty());

    // Un-imported, a kept hash no longer stands in the way.
    const int last = t.db.connection.selectValue(QStringLiteral("SELECT MAX(idimport) FROM imports")).toInt();
    unimportSales(t.db.connection, last);
    unimportSales(t.db.connection, id);
    t.preImport({"a.csv"});
    EXPECT_EQ(ValidateImport(t.db.connection, t.validation(), t.files).size(), 1u);
    EXPECT_TRUE(interaction.questions.isEmpty());
}

// `idvente` follows the files and their lines, even after the adjustments
// rewrote some lines (a stored rate on every other line).
TEST(SalesValidation, LinesKeepTheOrderTheyWereRead)
{
    ZELMO_REQUIRE_PG();
    Validation t;
    t.db.connection.execScript(
        QStringLiteral("INSERT INTO currencyrates (currency, rate) VALUES ('USD', 0.9)"));
    std::vector<std::vector<Cell>> a = {kHeader};
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        const std::string isrc = "FRAAA24" + std::to_string(10000 + i);
        a.push_back(line(isrc, 1, i + 1, i % 2 ? "USD" : "EUR"));
        expected << QString::fromStdString(isrc);
    }
    writeCsv(t.path("a.csv"), a);
    writeCsv(t.path("b.csv"), {kHeader, line("FRBBB2400001", 1, 1, "USD"), line("FRBBB2400002", 1, 1)});
    expected << QStringLiteral("FRBBB2400001") << QStringLiteral("FRBBB2400002");
    const QString order = QStringLiteral("SELECT string_agg(isrc, ',' ORDER BY idvente) FROM ventes");
    for (const bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "merged" : "one import per file");
        t.db.connection.execScript(QStringLiteral("DELETE FROM ventes; DELETE FROM imports"));
        t.preImport({"a.csv", "b.csv"});
        SalesValidationSettings v = t.validation();
        v.mergeAllFiles = merged;
        ASSERT_FALSE(ValidateImport(t.db.connection, v, t.files).empty());
        EXPECT_EQ(t.text(order), expected.join(QLatin1Char(',')));
    }
}

// The statement saved again with its lines in another order and other line
// ends holds what was imported: the question of a copy is asked (No by
// default leaves it out); one line changed makes it another statement.
TEST(SalesValidation, ReSortedStatementsAreAskedAboutLikeCopies)
{
    ZELMO_REQUIRE_PG();
    Validation t;
    writeCsv(t.path("a.csv"), {kHeader, line("FRAAA2400001", 1, 100), line("FRAAA2400002", 2, 0.5),
                               line("FRAAA2400003", 3, 7)});
    t.preImport({"a.csv"});
    const int id = ValidateImport(t.db.connection, t.validation(), t.files).at(0).idimport;

    QFile original(t.path("a.csv"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = original.readAll().split('\n');
    lines.removeAll(QByteArray());
    std::reverse(lines.begin() + 1, lines.end());
    QFile resaved(t.path("b.csv"));
    ASSERT_TRUE(resaved.open(QIODevice::WriteOnly));
    resaved.write(lines.join("\r\n") + "\r\n");
    resaved.close();

    zelmo::test::RecordingInteraction interaction;
    t.preImport({"b.csv"});
    EXPECT_TRUE(ValidateImport(t.db.connection, t.validation(), t.files).empty());
    EXPECT_EQ(interaction.questions,
              QStringList(QStringLiteral("Le fichier b.csv a déjà été importé le %1 (import %2). "
                                         "L'importer de nouveau ?")
                              .arg(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")))
                              .arg(id)));
    EXPECT_EQ(t.db.connection.selectValue(QStringLiteral("SELECT COUNT(*) FROM imports")).toInt(), 1);

    writeCsv(t.path("c.csv"), {kHeader, line("FRAAA2400003", 3, 7), line("FRAAA2400002", 2, 0.5),
                               line("FRAAA2400001", 1, 100.01)});
    interaction.questions.clear();
    t.preImport({"c.csv"});
    EXPECT_EQ(ValidateImport(t.db.connection, t.validation(), t.files).size(), 1u);
    EXPECT_TRUE(interaction.questions.isEmpty());
}
