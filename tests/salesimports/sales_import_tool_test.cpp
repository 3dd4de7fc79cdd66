#include "SalesImportTestSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

using namespace zelmo::salesimports::test;

namespace
{

struct ToolRun {
    int exitCode = -1;
    QStringList out;
    QString err;
};

ToolRun runTool(const SalesImportFixture &t, const QStringList &args)
{
    QProcess p;
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/zelmo-sales-import"));
    p.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), zelmo::test::pgServer().host);
    env.insert(QStringLiteral("PGPORT"), QString::number(zelmo::test::pgServer().port));
    env.insert(QStringLiteral("PGUSER"), zelmo::test::pgServer().user);
    env.insert(QStringLiteral("PGDATABASE"), t.db.database.name());
    p.setProcessEnvironment(env);
    p.start();
    p.waitForFinished(60000);
    ToolRun run;
    run.exitCode = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return run;
}

} // namespace

// The command line imports two files (one imports row each, printed as JSON)
// or, merged, one; a failure says why and writes nothing.
TEST(SalesImportTool, ImportsAndFails)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t(QStringLiteral("Web-*"), 50);
    writeCsv(t.path("a.csv"), {kHeader, line("FRAAA2400001", 1, 10), line("FRAAA2400002", 1, 30)});
    writeWorkbook(t.path("b.xlsx"), {{"Ventes", {kHeader, line("FRAAA2400003", 2, 8)}}});
    const QString id = QString::number(t.distributor);

    ToolRun run = runTool(t, {"--distributor", id, "--definition", SalesImportFixture::definition(), "--date",
                              "2024-06-30", t.path("a.csv"), t.path("b.xlsx")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.out.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(run.out[0].toUtf8()).object();
    EXPECT_EQ(first.value("file").toString(), QStringLiteral("a.csv"));
    EXPECT_EQ(first.value("lines").toInt(), 2);
    EXPECT_DOUBLE_EQ(first.value("amount").toDouble(), 20); // 50 % kept
    EXPECT_GT(first.value("idimport").toInt(), 0);
    EXPECT_EQ(t.text("SELECT string_agg(DISTINCT source, ',') FROM ventes"), QStringLiteral("Web-Spotify"));

    run = runTool(t, {"--distributor", id, "--definition", SalesImportFixture::definition(), "--merge",
                      t.path("a.csv"), t.path("b.xlsx")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.out.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(run.out[0].toUtf8()).object().value("file").toString(),
              QStringLiteral("a.csv + 1"));

    const double before = t.number("SELECT COUNT(*) FROM ventes");
    writeCsv(t.path("bad.csv"), {{"rien"}, {"x"}});
    run = runTool(t,
                  {"--distributor", id, "--definition", SalesImportFixture::definition(), t.path("bad.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("En-têtes non trouvés"));
    run = runTool(
        t, {"--distributor", "9999", "--definition", SalesImportFixture::definition(), t.path("a.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Distributeur 9999 inconnu"));
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes"), before);

    // --match links the lines whose ISRC is known.
    const int title =
        t.db.connection.selectValue(QStringLiteral("INSERT INTO titres (nom) VALUES ('T') RETURNING idtitre"))
            .toInt();
    t.db.connection.exec(
        QStringLiteral(
            "INSERT INTO codes (idtitre, codetype, code, provider) VALUES (:t, 'ISRC', 'FRAAA2400002', 'X')"),
        {{QStringLiteral("t"), title}});
    run = runTool(t, {"--distributor", id, "--definition", SalesImportFixture::definition(), "--match",
                      t.path("a.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.out.size(), 1);
    const QJsonObject matched = QJsonDocument::fromJson(run.out[0].toUtf8()).object();
    EXPECT_EQ(matched.value("matched").toInt(), 1);
    EXPECT_EQ(t.number(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE idtitre=%1 AND idimport=%2")
                           .arg(title)
                           .arg(matched.value("idimport").toInt())),
              1);
    EXPECT_EQ(runTool(t, {"--definition", "x"}).exitCode, 2);
}
