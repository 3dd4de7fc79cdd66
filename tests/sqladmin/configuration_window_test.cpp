/*
 * Drives the configuration window as a user would, on a scratch database with a connected TDM, and
 * checks what reaches the tables, the settings and the user configuration. The fixture builds that
 * environment anew for each test, and open() gives a shown window that the test owns. File dialogs
 * are replaced by the window's openFile and saveFile callbacks, while questions and messages go to
 * a RecordingInteraction that answers from a prepared list. Edits stay pending in the datasets
 * until Valider, a close question or a post writes them, and the tests follow both the pending
 * state and the stored rows.
 */
#include "appcore/data/Dataset.h"
#include "appcore/secrets/DatabaseSecrets.h"
#include "appcore/settings/UserConfig.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/widgets/DraggedRows.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "sqladmin/ConfigurationStore.h"
#include "sqladmin/ui/AdministrationRegistration.h"
#include "sqladmin/ui/TFConfiguration.h"
#include "sqladmin/ui/TfrmConfigSocietes.h"
#include "sqladmin/ui/TfrmConfigTags.h"
#include "sqladmin/ui/TfrmConfigTaskScheduler.h"
#include "tests/appcore/startup/StartupTestSupport.h"
#include "tests/support/CellTyping.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace zelmo
{
namespace
{

using sqladmin::TFConfiguration;
using test::RecordingInteraction;

// Debian's Python, which has python3-openpyxl, before any other on the PATH.
QString systemPython()
{
    // The fixed path is used if it exists; the bare name leaves the search to the PATH.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

// Gives each test its own database, program folder and TDM, so rows, settings and recorded
// messages of one test do not reach the next.
class ConfigurationWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        test::prepareTestEnvironment();
        database = std::make_unique<test::ScratchDatabase>(test::schemaTemplate());
        // A second version file beside decomptes-1.0.sql, so that the version list offers a
        // choice.
        folder.write(QStringLiteral("decomptes-1.1.sql"), "-- other");
        values = test::startupValuesFor(folder, work.path());
        dm = std::make_unique<TDM>(values, interaction);
        dm->DMCreate(test::argumentsFor(database->name()));
        ASSERT_TRUE(dm->isConnected());
        // Whatever connecting has said or asked is dropped here; the tests compare whole lists and
        // exact counts from zero.
        interaction.messages.clear();
        interaction.questions.clear();
    }

    db::Connection &c() { return dm->PgConnection1(); }
    // Runs a query that yields one number, be it a row count or, as with octet_length below, any
    // other integer.
    qint64 count(const QString &sql) { return c().selectValue(sql).toInt64(); }
    std::unique_ptr<TFConfiguration> open()
    {
        auto w = std::make_unique<TFConfiguration>(*dm);
        // The unique_ptr owns the window. With delete-on-close Qt would destroy it on close, the
        // pointer would delete it again, and the tests could not ask isVisible() afterwards.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        return w;
    }

    // The order of these members matters: they are destroyed from the last to the first, so dm
    // goes before the database it is connected to and before the interaction it was given.
    RecordingInteraction interaction;
    test::ProgramFolder folder;
    QTemporaryDir work;
    std::unique_ptr<test::ScratchDatabase> database;
    StartupValues values;
    std::unique_ptr<TDM> dm;
};

TEST_F(ConfigurationWindow, OpensFromItsActionOnce)
{
    sqladmin::registerAdministration(*dm);
    ui::MdiArea area;
    // Registration has put the handler under the action's name; it is looked up and called here
    // without a main window.
    const ui::MainActionHandler *handler = ui::mainActionHandler(QStringLiteral("aConfiguration"));
    ASSERT_TRUE(handler);
    (*handler)(area, nullptr);
    (*handler)(area, nullptr);
    // The handler ran twice, yet one subwindow exists: the second call must reuse the open window.
    ASSERT_EQ(area.subWindowList().size(), 1);
    auto *w = qobject_cast<TFConfiguration *>(area.subWindowList()[0]->widget());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Configuration"));
    EXPECT_EQ(w->currentPage(), TFConfiguration::General);
    // The test's user is a superuser.
    EXPECT_EQ(w->isPageItemVisible(TFConfiguration::Permissions), dm->values().IsSuperUser);
    // Closes the window while area and dm are both still alive.
    area.closeAllSubWindows();
}

TEST_F(ConfigurationWindow, PermissionsOnlyForSuperusersAndZelmoadmin)
{
    // Either condition is enough: alice sees the page as a superuser, zelmoadmin sees it without
    // being one, and alice without the right does not.
    for (auto [superUser, user, visible] : {std::tuple{false, QStringLiteral("alice"), false},
                                            std::tuple{false, QStringLiteral("zelmoadmin"), true},
                                            std::tuple{true, QStringLiteral("alice"), true}}) {
        // Both values are set before open(), so the new window is built with them.
        dm->values().IsSuperUser = superUser;
        dm->values().DbUser = user;
        auto w = open();
        EXPECT_EQ(w->isPageItemVisible(TFConfiguration::Permissions), visible) << user.toStdString();
        // Leaves through Annuler, which closes without a question.
        w->BAnnulerClick();
    }
}

TEST_F(ConfigurationWindow, ValiderPostsEverythingAndStoresTheValues)
{
    // Stored before the window opens, so the combo box has to select this name from the folder's
    // list.
    c().exec(QStringLiteral("UPDATE config SET statementsversion = 'decomptes-1.1.sql'"));
    auto w = open();
    EXPECT_EQ(w->cbVersion()->currentText(), QStringLiteral("decomptes-1.1.sql"));
    w->cbVersion()->setCurrentIndex(w->cbVersion()->findText(QStringLiteral("decomptes-1.0.sql")));
    // The new prefix is left pending, like the rows added below. The test posts none of them
    // itself; one click on Valider has to write them all.
    w->dataset(QStringLiteral("qConfig"))
        ->setFieldValue(QStringLiteral("prefixbackup"), Variant(QStringLiteral("NEW")));
    w->showPage(TFConfiguration::CategoriesPrix);
    Dataset *prices = w->dataset(QStringLiteral("qCategoriesPrix"));
    prices->insert();
    prices->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Budget")));
    prices->setFieldValue(QStringLiteral("prix"), Variant(4.99));
    Dataset *types = w->dataset(QStringLiteral("qTypesSupports"));
    types->insert();
    types->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("K7 test")));
    Dataset *companies = w->dataset(QStringLiteral("qSocietes"));
    companies->insert();
    companies->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Label test")));
    companies->setFieldValue(QStringLiteral("smtppassword"), Variant(QStringLiteral("company-secret")));
    // These three fields end up in different places: the token in the user configuration, the
    // folder in a setting under the workstation's key, and the password in a protected setting.
    w->EMantisToken()->setText(QStringLiteral("tok-123"));
    w->EUserDir()->setText(QStringLiteral("/srv/zelmo"));
    // Row 2 of the task scheduler frame holds the override password, as the read-back of
    // kSmtpOverridePassword shows.
    w->frmTaskScheduler()->row(2)->setText(QStringLiteral("smtp-secret"));
    w->BOkClick();

    // Valider writes without asking. Any message would mean a refused write, so its text is
    // printed on failure.
    EXPECT_TRUE(interaction.questions.isEmpty());
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join('\n').toStdString();
    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT prefixbackup || '|' || statementsversion FROM config"))
                  .toString(),
              QStringLiteral("NEW|decomptes-1.0.sql"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM categoriesprix WHERE nom = 'Budget'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM typessupports WHERE nom = 'K7 test'")), 1);
    // The shared lookup of release types follows.
    const db::ResultSet &shared = dm->globalTables().lookup(QStringLiteral("qTypesSupports"));
    bool found = false;
    for (int r = 0; r < shared.rowCount(); ++r)
        found = found || shared.text(r, 1) == QLatin1String("K7 test");
    EXPECT_TRUE(found);
    // The settings held in memory must follow as well, without a reconnect.
    EXPECT_EQ(dm->globalTables().config(QStringLiteral("prefixbackup")).toString(), QStringLiteral("NEW"));
    EXPECT_EQ(readUserConfig(QStringLiteral("MantisToken")), QStringLiteral("tok-123"));
    EXPECT_EQ(dm->helpers().GetSetting(dm->values().WorkstationKey + QStringLiteral(".userdir")),
              QStringLiteral("/srv/zelmo"));
    // The override password is stored protected and reads back.
    const QString stored = dm->helpers().GetSetting(sqladmin::kSmtpOverridePassword);
    EXPECT_TRUE(DatabaseSecrets::isProtected(stored)) << stored.toStdString();
    // reveal() gives an optional; value_or turns a failed reveal into an empty text, so the
    // comparison fails instead of throwing.
    EXPECT_EQ(DatabaseSecrets(c()).reveal(stored).value_or(QString()), QStringLiteral("smtp-secret"));
    // So is the new company's, which starts with port 587 and gross thresholds off.
    const QString company =
        c().selectValue(QStringLiteral("SELECT smtppassword FROM societes WHERE nom = 'Label test'"))
            .toString();
    EXPECT_TRUE(DatabaseSecrets::isProtected(company)) << company.toStdString();
    EXPECT_EQ(DatabaseSecrets(c()).reveal(company).value_or(QString()), QStringLiteral("company-secret"));
    // In SQL, || gives null as soon as one side is null, so this also shows that both columns are
    // filled. A boolean joined this way reads "false", not the "f" that concat_ws gives.
    EXPECT_EQ(
        c().selectValue(QStringLiteral(
                            "SELECT smtpport || '|' || seuilsurbrut FROM societes WHERE nom = 'Label test'"))
            .toString(),
        QStringLiteral("587|false"));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(ConfigurationWindow, ARowTheServerRefusesIsShownWithWhatFailed)
{
    auto w = open();
    w->showPage(TFConfiguration::CategoriesPrix);
    Dataset *prices = w->dataset(QStringLiteral("qCategoriesPrix"));
    prices->insert();
    // 41 characters for a column of 40: the dataset takes the value, and the server refuses it on
    // post.
    prices->setFieldValue(QStringLiteral("nom"), Variant(QString(41, QLatin1Char('x'))));
    prices->setFieldValue(QStringLiteral("prix"), Variant(4.99));
    w->BOkClick();
    // The server's own text follows a French sentence.
    ASSERT_EQ(interaction.messages.size(), 1);
    // The whole text is compared, so neither the sentence nor the server's reason may change or
    // gain further lines.
    EXPECT_EQ(interaction.messages[0],
              QStringLiteral("Enregistrement impossible : value too long for type character varying(40)"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM categoriesprix")), 0);
    // The refused row is still pending; Annuler drops it, so no question comes up at the end.
    w->BAnnulerClick();
}

TEST_F(ConfigurationWindow, CloseQuestionsAndAnnuler)
{
    auto w = open();
    // Typed into a plain field, not a dataset. It is looked for at the end of the test, where it
    // must not have been stored.
    w->EUserDir()->setText(QStringLiteral("/not/stored"));
    w->EMantisToken()->setText(QStringLiteral("typed-token"));
    w->dataset(QStringLiteral("qConfig"))
        ->setFieldValue(QStringLiteral("prefixbackup"), Variant(QStringLiteral("X")));
    w->showPage(TFConfiguration::CategoriesPrix);
    Dataset *prices = w->dataset(QStringLiteral("qCategoriesPrix"));
    prices->insert();
    prices->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Mid")));
    prices->setFieldValue(QStringLiteral("prix"), Variant(7.0));

    // Cancel to the first question, Yes to the later one: the window stays
    // open, the first stays pending, the second is written.
    interaction.answers = {Answer::Cancel, Answer::Yes};
    // close() returns false when the window refuses to close, here because one question was
    // answered with Cancel.
    EXPECT_FALSE(w->close());
    // One question for each pending dataset, settings first. Cancel on the first does not stop the
    // second from being asked.
    EXPECT_EQ(interaction.questions, (QStringList{"Voulez-vous enregistrer les paramètres de configuration ?",
                                                  "Voulez-vous enregistrer la catégorie de prix ?"}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->dataset(QStringLiteral("qConfig"))->isEditing());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM categoriesprix WHERE nom = 'Mid'")), 1);
    // The token is stored even though the window stayed open, unlike the user folder.
    EXPECT_EQ(readUserConfig(QStringLiteral("MantisToken")), QStringLiteral("typed-token"));

    // A refused post shows its error and stays pending.
    prices->insert();
    // The price is left out on purpose: that is what makes the post fail.
    prices->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("No price")));
    interaction.questions.clear();
    // The settings are still pending from the first attempt and so are asked about first; No drops
    // them, and Yes then tries the category without a price.
    interaction.answers = {Answer::No, Answer::Yes};
    EXPECT_FALSE(w->close());
    // One message over both attempts: the first close wrote its category silently.
    EXPECT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(prices->isEditing());
    // No cancels the settings edit, where Cancel had kept it pending.
    EXPECT_FALSE(w->dataset(QStringLiteral("qConfig"))->isEditing());

    // Annuler cancels what is pending and closes without a question; the
    // user folder is not stored.
    interaction.questions.clear();
    w->BAnnulerClick();
    EXPECT_TRUE(interaction.questions.isEmpty());
    EXPECT_FALSE(w->isVisible());
    // The "X" typed at the start was dropped by the answer No, so the stored prefix is unchanged.
    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT prefixbackup FROM config")).toString(),
              QStringLiteral("zelmo"));
    EXPECT_EQ(dm->helpers().GetSetting(dm->values().WorkstationKey + QStringLiteral(".userdir")), QString());
}

TEST_F(ConfigurationWindow, DistributorsAreDuplicatedWithinTheirLength)
{
    // The first row has a value in every column the copy could take. The second is there for its
    // length: 33 characters and the 8 of " (copie)" make 41.
    c().exec(
        QStringLiteral("INSERT INTO distributeurs (nom, signature, modeleprovenance, tauxagarder, isdigital, "
                       "forcestream, filterfilename, upcisuniversal, idcategorieanalytique) VALUES "
                       "('Believe', 'BLV', 'b*', 70, true, true, 'x.zelmosalesfilter', false, 3), "
                       "(repeat('N', 33), 'LONG', '*', 100, false, false, NULL, true, NULL)"));
    auto w = open();
    w->showPage(TFConfiguration::Distributeurs);
    Dataset *d = w->dataset(QStringLiteral("qDistributeurs"));
    d->setCurrentRow(0);
    w->duplicateDistributor();
    // Signature, pattern, rate and the two flags isdigital and forcestream are copied. The other
    // three are not: the filter file and the category come out empty, and upcisuniversal is true
    // although the source has false. The coalesce calls keep the empty values visible, since
    // concat_ws would leave them out.
    EXPECT_EQ(c()
                  .selectValue(QStringLiteral(
                      "SELECT concat_ws('|', signature, modeleprovenance, tauxagarder, isdigital, "
                      "forcestream, coalesce(filterfilename, '-'), upcisuniversal, "
                      "coalesce(idcategorieanalytique, 0)) FROM distributeurs WHERE nom = 'Believe (copie)'"))
                  .toString(),
              QStringLiteral("BLV|b*|70|t|t|-|t|0"));
    // The two inserted rows and the copy: the open dataset shows the new row without a refresh by
    // the test.
    EXPECT_EQ(d->rowCount(), 3);

    // The position may have changed with the copy, so the second distributor is found by its key,
    // and the next check confirms it.
    d->setCurrentRow(d->rowOfKey(c().selectValue(QStringLiteral("SELECT iddistributeur FROM distributeurs "
                                                                "WHERE signature = 'LONG'"))
                                     .toInt64()));
    ASSERT_EQ(d->fieldValue(QStringLiteral("signature")).toString(), QStringLiteral("LONG"));
    w->duplicateDistributor();
    // The copy whose name is too long ends in one message and no new row.
    EXPECT_EQ(interaction.messages.size(), 1) << interaction.messages.join('\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM distributeurs")), 3);

    // A new distributor starts with "*" and 100 %; cancelled in its grid, it
    // is not written.
    d->insert();
    EXPECT_EQ(d->fieldValue(QStringLiteral("modeleprovenance")).toString(), QStringLiteral("*"));
    EXPECT_EQ(d->fieldValue(QStringLiteral("tauxagarder")).toDouble(), 100.0);
    d->cancel();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM distributeurs")), 3);
    // Lets queued work run, then counts again: a write put off until the event loop would show
    // here and not above.
    QApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM distributeurs")), 3) << "after events";
    EXPECT_EQ(int(d->state()), int(DatasetState::Browse));

    // Deleting asks; Cancel keeps the row.
    interaction.answers = {Answer::Cancel};
    // Goes through the navigator's button rather than remove(), because the question belongs to
    // the button's path.
    w->grid(QStringLiteral("qDistributeurs")).navigator->click(ui::GridNavigator::Delete);
    EXPECT_EQ(interaction.questions.last(), QStringLiteral("Supprimer ce distributeur?"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM distributeurs")), 3);
    w->BAnnulerClick();
}

TEST_F(ConfigurationWindow, PriceCategoriesGoOutAndComeBack)
{
    c().exec(QStringLiteral("INSERT INTO categoriesprix (nom, prix) VALUES ('Full', 9.99), ('Mid', 6.5)"));
    auto w = open();
    w->showPage(TFConfiguration::CategoriesPrix);
    const QString file = work.filePath(QStringLiteral("prices.xlsx"));
    // Takes the place of the save dialog: it checks the title and answers with a path in the
    // test's temporary folder.
    w->saveFile = [&](const QString &title, const QString &, const QString &) {
        EXPECT_EQ(title, QStringLiteral("Enregistrer les catégories de prix"));
        return file;
    };
    w->exportPriceCategories();
    ASSERT_FALSE(interaction.toasts.empty());
    EXPECT_EQ(interaction.toasts.back().title, QStringLiteral("Export terminé"));
    QProcess py;
    // Reads the file with openpyxl, so the workbook is checked as another program sees it and not
    // with the application's own reader. The script prints the rows as a Python list of lists.
    py.start(systemPython(),
             {QStringLiteral("-c"),
              QStringLiteral("import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active; "
                             "print([[c.value for c in r] for r in ws.iter_rows()])"),
              file});
    ASSERT_TRUE(py.waitForFinished(30000));
    const QString cells = QString::fromUtf8(py.readAllStandardOutput()).trimmed();
    // The header must be the first row, followed by at least one more.
    EXPECT_TRUE(cells.startsWith(QStringLiteral("[['idcatprix', 'name', 'price'], [")))
        << cells.toStdString();
    // The price must be a number cell: a text cell would be printed as '9.99', within quotes.
    EXPECT_TRUE(cells.contains(QStringLiteral("'Full', 9.99]"))) << cells.toStdString();

    w->openFile = [&](const QString &, const QString &, const QString &) { return file; };
    w->importPriceCategories();
    // Imported rows are added, not matched with existing ones: two categories go out, the same two
    // come back, and the table then holds four.
    EXPECT_EQ(interaction.toasts.back().text, QStringLiteral("2 catégorie(s) importée(s)"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM categoriesprix WHERE nom = 'Full' AND prix = 9.99")),
              2);
    // Four different keys: the idcatprix values in the workbook are not taken over for the new
    // rows.
    EXPECT_EQ(count(QStringLiteral("SELECT count(DISTINCT idcatprix) FROM categoriesprix")), 4);

    // A header that does not match imports nothing.
    const QString other = work.filePath(QStringLiteral("other.xlsx"));
    QProcess make;
    // The header differs in its first cell alone, 'id' in place of 'idcatprix', which is enough to
    // turn the row below it away.
    make.start(
        systemPython(),
        {QStringLiteral("-c"),
         QStringLiteral("import openpyxl,sys; wb=openpyxl.Workbook(); ws=wb.active; "
                        "ws.append(['id','name','price']); ws.append([1,'X',2]); wb.save(sys.argv[1])"),
         other});
    ASSERT_TRUE(make.waitForFinished(30000));
    w->openFile = [&](const QString &, const QString &, const QString &) { return other; };
    w->importPriceCategories();
    // No error here: the import ends as usual and reports zero rows.
    EXPECT_EQ(interaction.toasts.back().text, QStringLiteral("0 catégorie(s) importée(s)"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM categoriesprix")), 4);

    // A damaged workbook is refused with its name.
    const QString broken = work.filePath(QStringLiteral("broken.xlsx"));
    QFile brokenFile(broken);
    ASSERT_TRUE(brokenFile.open(QIODevice::WriteOnly));
    // Begins as a workbook does but breaks off, so the file exists and opens while its content
    // cannot be read.
    brokenFile.write("PK\x03\x04 cut short");
    brokenFile.close();
    w->openFile = [&](const QString &, const QString &, const QString &) { return broken; };
    w->importPriceCategories();
    ASSERT_FALSE(interaction.messages.isEmpty());
    // Checks the start of the message, with the file's full path; the reason that follows is left
    // open.
    EXPECT_TRUE(interaction.messages.back().startsWith(QStringLiteral("Fichier « %1 » : ").arg(broken)))
        << interaction.messages.back().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM categoriesprix")), 4);
    w->BAnnulerClick();
}

// Prices written as a person writes them are read as numbers; a price
// that is no number stops the import at its row, naming it, and nothing of
// the workbook is written.
TEST_F(ConfigurationWindow, PriceCategoryImportReadsPricesOrStops)
{
    auto w = open();
    w->showPage(TFConfiguration::CategoriesPrix);
    // Writes a workbook with the expected header and the given rows, which are Python source for a
    // list of lists. The checks inside are EXPECT, because ASSERT cannot be used in a function
    // that returns a value.
    const auto workbook = [this](const QString &name, const QString &rows) {
        const QString file = work.filePath(name);
        QProcess make;
        make.start(systemPython(),
                   {QStringLiteral("-c"),
                    QStringLiteral("import openpyxl,sys; wb=openpyxl.Workbook(); ws=wb.active; "
                                   "ws.append(['idcatprix','name','price']); [ws.append(r) for r in %1]; "
                                   "wb.save(sys.argv[1])")
                        .arg(rows),
                    file});
        EXPECT_TRUE(make.waitForFinished(30000));
        EXPECT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
        return file;
    };
    // The same price four ways: a number cell, a decimal comma, a comma with the euro sign, and a
    // point with spaces around it. All four must be stored as 4.99.
    const QString good =
        workbook(QStringLiteral("good.xlsx"),
                 QStringLiteral("[[1,'Nombre',4.99],[2,'Virgule','4,99'],[3,'Euro','4,99 €'],"
                                "[4,'Point',' 4.99 ']]"));
    w->openFile = [&](const QString &, const QString &, const QString &) { return good; };
    w->importPriceCategories();
    ASSERT_FALSE(interaction.toasts.empty());
    EXPECT_EQ(interaction.toasts.back().text, QStringLiteral("4 catégorie(s) importée(s)"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM categoriesprix WHERE prix = 4.99")), 4);

    // The message counts sheet rows from the header: the second category stands on "Ligne 3", and
    // the first, in the last case, on "Ligne 2". The first two cases begin with a valid row, which
    // must not be written either.
    const struct {
        const char *name;
        QString rows;
        QString message;
    } refused[] = {
        {"text", QStringLiteral("[[1,'Full',9.99],[2,'Budget','abc']]"),
         QStringLiteral("Ligne 3 : le prix « abc » de la catégorie « Budget » n'est pas un nombre ; aucune "
                        "catégorie n'a été importée.")},
        {"blank", QStringLiteral("[[1,'Full',9.99],[2,'Budget',None],[3,'Mid',6.5]]"),
         QStringLiteral("Ligne 3 : la catégorie « Budget » n'a pas de prix ; aucune catégorie n'a été "
                        "importée.")},
        {"typo", QStringLiteral("[[1,'Full','9,9O']]"),
         QStringLiteral("Ligne 2 : le prix « 9,9O » de la catégorie « Full » n'est pas un nombre ; aucune "
                        "catégorie n'a été importée.")},
    };
    // Inside the loop c is the case and hides the fixture's c(); the count goes through count(),
    // which still reaches the connection.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const QString file = workbook(QString::fromLatin1(c.name) + QStringLiteral(".xlsx"), c.rows);
        w->openFile = [&](const QString &, const QString &, const QString &) { return file; };
        // The number of toasts is kept to show that a refused import does not also report success.
        const size_t toasts = interaction.toasts.size();
        interaction.messages.clear();
        w->importPriceCategories();
        EXPECT_EQ(interaction.messages, QStringList(c.message));
        EXPECT_EQ(interaction.toasts.size(), toasts);
        // The four rows are those of the good workbook above.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM categoriesprix")), 4);
    }

    // A row the database refuses takes the rows before it along: one transaction.
    const QString tooLong = workbook(QStringLiteral("long.xlsx"),
                                     QStringLiteral("[[1,'Court',1],[2,'%1',2]]").arg(QString(41, 'x')));
    // The first row would be accepted; the second has a name of 41 characters, so it fails once
    // the first has been sent.
    w->openFile = [&](const QString &, const QString &, const QString &) { return tooLong; };
    interaction.messages.clear();
    w->importPriceCategories();
    EXPECT_EQ(interaction.messages.size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM categoriesprix")), 4);
    // The grid must agree with the table after the rollback and not show the row that was taken
    // back.
    EXPECT_EQ(w->grid(QStringLiteral("qCategoriesPrix")).grid->source()->rowCount(), 4);
    w->BAnnulerClick();
}

// A stored rate typed with a '.' on a French workstation keeps its digits;
// a rate of 0 is refused and the row stays pending.
TEST_F(ConfigurationWindow, CurrencyRatesKeepTheirDigitsAndAreNeverZero)
{
    // Declared first, so the window is built and the cells are typed into under French rules,
    // where the decimal sign is a comma.
    zelmo::test::FrenchDefaultLocale french;
    c().exec(QStringLiteral("INSERT INTO currencyrates (currency, rate) VALUES ('USD', 1)"));
    auto w = open();
    w->showPage(TFConfiguration::Devises);
    ui::GridView *grid = w->grid(QStringLiteral("qCurrencies")).grid;
    QTreeView *view = grid->view();
    // The column is looked up by its field name, so the test does not depend on the order of the
    // grid's columns.
    const QModelIndex rate = view->model()->index(0, grid->gridModel()->columnOf(QStringLiteral("rate")));
    const auto type = [&](const QString &text) { ASSERT_TRUE(zelmo::test::typeIntoCell(view, rate, text)); };
    Dataset *rates = w->dataset(QStringLiteral("qCurrencies"));
    // Four decimals make a lost separator or a rounding visible: 9234 or 0.92 would both fail the
    // check below.
    type(QStringLiteral("0.9234"));
    EXPECT_DOUBLE_EQ(rates->fieldValue(QStringLiteral("rate")).toDouble(), 0.9234);
    rates->post();
    EXPECT_DOUBLE_EQ(c().selectValue(QStringLiteral("SELECT rate FROM currencyrates")).toDouble(), 0.9234);

    // The cell itself accepts the 0; the refusal comes on post.
    type(QStringLiteral("0"));
    try {
        rates->post();
        ADD_FAILURE() << "a rate of 0 was stored";
    } catch (const std::exception &e) {
        // The message must name the currency, so the user knows which row to correct.
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral(
                      "Taux invalide pour la devise « USD » : un taux de change doit être supérieur à 0"));
    }
    // The earlier rate is still the stored one; the pending 0 is dropped by the cancel below.
    EXPECT_DOUBLE_EQ(c().selectValue(QStringLiteral("SELECT rate FROM currencyrates")).toDouble(), 0.9234);
    rates->cancel();
    w->BAnnulerClick();
}

TEST_F(ConfigurationWindow, VersionListFromTheProgramFolder)
{
    // This name has no number after "decomptes-", and the expected list leaves it out.
    folder.write(QStringLiteral("decomptes-new.sql"), "");
    QStringList names = sqladmin::statementsVersions(folder.path());
    // Sorted here so that the order in which the folder is read does not matter.
    names.sort();
    EXPECT_EQ(names, (QStringList{"decomptes-1.0.sql", "decomptes-1.1.sql"}));
    // Three outcomes: no stored name selects the first entry, a known name gives its position, and
    // a name that is not in the list gives -1, meaning no selection.
    EXPECT_EQ(sqladmin::statementsVersionIndex(names, QString()), 0);
    EXPECT_EQ(sqladmin::statementsVersionIndex(names, QStringLiteral("decomptes-1.1.sql")), 1);
    EXPECT_EQ(sqladmin::statementsVersionIndex(names, QStringLiteral("gone.sql")), -1);

    // Nothing selected keeps the stored name.
    c().exec(QStringLiteral("UPDATE config SET statementsversion = 'gone.sql'"));
    auto w = open();
    EXPECT_EQ(w->cbVersion()->currentIndex(), -1);
    // With nothing selected, Valider must not replace the stored name by an empty one.
    w->BOkClick();
    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT statementsversion FROM config")).toString(),
              QStringLiteral("gone.sql"));
}

TEST_F(ConfigurationWindow, TitlesDroppedOnATagAreLinkedOnce)
{
    ASSERT_EQ(test::loadDemo(database->conninfo()), "");
    const qint64 tag =
        c().selectValue(QStringLiteral("INSERT INTO tags (name) VALUES ('Summer test') RETURNING idtag"))
            .toInt64();
    const db::ResultSet titles =
        c().exec(QStringLiteral("SELECT idtitre FROM titres ORDER BY idtitre LIMIT 3"));
    ASSERT_EQ(titles.rowCount(), 3);
    // The first of the three titles is linked beforehand, so the drop meets one existing link and
    // has two to add.
    c().exec(QStringLiteral("INSERT INTO taglinks (idtag, idtitre) VALUES (%1, %2)")
                 .arg(tag)
                 .arg(titles.text(0, 0)));
    auto w = open();
    w->showPage(TFConfiguration::Tags);
    sqladmin::TfrmConfigTags *tags = w->frmTags();
    tags->qTags()->setCurrentRow(tags->qTags()->rowOfKey(tag));
    ui::DraggedRows rows;
    rows.columns = {QStringLiteral("idtitre"), QStringLiteral("nom")};
    for (int r = 0; r < 3; ++r)
        rows.rows.push_back({titles.value(r, 0), Variant(QStringLiteral("t"))});
    // A row without a key, as a fourth one: it has to be passed over without a message.
    rows.rows.push_back({Variant(), Variant(QStringLiteral("no key"))});
    tags->dropRows(rows);
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join('\n').toStdString();
    // One link from before and two new ones make three; the repeated title and the row without a
    // key add nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM taglinks WHERE idtag = %1").arg(tag)), 3);
    EXPECT_EQ(tags->qTagLinks()->rowCount(), 3);
    // The test's own insert gives no assettype, yet the link of a title reads "T".
    EXPECT_EQ(tags->qTagLinks()->fieldValue(QStringLiteral("assettype")).toString(), QStringLiteral("T"));

    // A tag being created takes no drop.
    tags->qTags()->insert();
    // The new tag has not been posted, so there is nothing stored to link to; the drop is refused
    // with a message instead of posting the tag.
    tags->dropRows(rows);
    EXPECT_EQ(interaction.messages, QStringList{QStringLiteral("Vous devez d'abord enregistrer le tag")});
    tags->qTags()->cancel();
    w->BAnnulerClick();
}

TEST_F(ConfigurationWindow, CompanyFileDialogsStartWhereTheirPathsLie)
{
    // Two of the four paths are filled, so the dialogs can be checked for fields with and without
    // a path of their own.
    c().exec(QStringLiteral("INSERT INTO societes (nom, logoh, smtpattachmentfile) "
                            "VALUES ('Qel', '/pics/head.png', '/docs/fr/cgv.pdf')"));
    auto w = open();
    sqladmin::TfrmConfigSocietes *frame = w->frmSocietes();
    Dataset *companies = frame->qSocietes();
    companies->setCurrentRow(companies->rowOfKey(
        c().selectValue(QStringLiteral("SELECT idsociete FROM societes WHERE nom = 'Qel'")).toInt64()));
    QStringList asked;
    // Records the title and the starting folder of each dialog, then answers with the same file
    // each time.
    frame->openFile = [&](const QString &title, const QString &folder, const QString &) {
        asked << title + QLatin1Char('@') + folder;
        return QStringLiteral("/chosen/file.png");
    };
    // The order counts, as each answer changes the row. logob is empty and starts in the folder of
    // logoh, "/pics/"; logoh and smtpattachmentfile start in their own folders.
    // smtpattachmentfileen is empty and starts nowhere, although the other attachment has a path
    // by then.
    frame->chooseFile(QStringLiteral("logob"));
    frame->chooseFile(QStringLiteral("logoh"));
    frame->chooseFile(QStringLiteral("smtpattachmentfile"));
    frame->chooseFile(QStringLiteral("smtpattachmentfileen"));
    EXPECT_EQ(asked, (QStringList{"Image pour le pied de page@/pics/", "Image pour l'en-tête@/pics/",
                                  "Fichier à joindre@/docs/fr/", "Fichier à joindre@"}));
    // Choosing a file fills the field of a pending row; nothing is posted yet.
    EXPECT_TRUE(companies->isEditing());
    EXPECT_EQ(companies->fieldValue(QStringLiteral("logob")).toString(), QStringLiteral("/chosen/file.png"));

    // A picture is stored as the file's bytes; a file that is no picture is refused.
    companies->cancel();
    // A small real image written by Qt, so that its bytes are those of a valid PNG file.
    const QString png = work.filePath(QStringLiteral("head.png"));
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(png));
    frame->openFile = [&](const QString &, const QString &, const QString &) { return png; };
    frame->LoadCompanyPicture(QStringLiteral("imgtop"));
    // substr counts from 1, so this takes bytes 2 to 4, where a PNG file has the letters "PNG". It
    // shows that the content was stored, not the path.
    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT encode(substr(imgtop, 2, 3), 'escape') FROM societes "
                                             "WHERE nom = 'Qel'"))
                  .toString(),
              QStringLiteral("PNG"));
    // The name ends in .png but the content is text: the file must be judged by what it holds.
    const QString notPicture = work.filePath(QStringLiteral("notes.png"));
    {
        QFile f(notPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    frame->openFile = [&](const QString &, const QString &, const QString &) { return notPicture; };
    EXPECT_THROW(frame->LoadCompanyPicture(QStringLiteral("imgtop")), std::runtime_error);
    // The refused file must leave the first picture in place, so the stored length is still that
    // of head.png.
    EXPECT_EQ(count(QStringLiteral("SELECT octet_length(imgtop) FROM societes WHERE nom = 'Qel'")),
              QFileInfo(png).size());

    // Deleting asks; Cancel keeps the company.
    interaction.answers = {Answer::Cancel};
    // A queued Cancel answers the question; the delete must stop there, before it reaches the
    // database.
    frame->grid().navigator->click(ui::GridNavigator::Delete);
    EXPECT_EQ(interaction.questions.last(), QStringLiteral("Supprimer cette société ?"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM societes WHERE nom = 'Qel'")), 1);

    // Without any tag, a drop says to create one first.
    c().execScript(QStringLiteral("DELETE FROM taglinks; DELETE FROM tags"));
    // The tags were deleted by SQL, past the dataset, which would otherwise still show the old
    // rows and accept the drop.
    w->frmTags()->qTags()->refresh();
    ui::DraggedRows rows;
    // A different key column from the titles above; the missing tag is reported all the same.
    rows.columns = {QStringLiteral("idsupport")};
    rows.rows.push_back({Variant(1)});
    w->frmTags()->dropRows(rows);
    EXPECT_EQ(interaction.messages.last(), QStringLiteral("Vous devriez d'abord créer un tag..."));
    w->BAnnulerClick();
}

TEST_F(ConfigurationWindow, UsedCompaniesAndDistributorsAreNotDeleted)
{
    // In both tables 901 is in use and 902 is free. Three contracts and one sale give the messages
    // different counts to show.
    c().execScript(QStringLiteral(
        "INSERT INTO societes (idsociete, nom) VALUES (901, 'Utilisée'), (902, 'Libre');"
        "INSERT INTO contrats (idsociete, numero) VALUES (901, 'A'), (901, 'B'), (901, 'C');"
        "INSERT INTO distributeurs (iddistributeur, nom) VALUES (901, 'Utilisé'), (902, 'Libre');"
        "INSERT INTO ventes (iddistributeur, qte, montant, datevente) VALUES (901, 1, 1, '2024-03-31')"));
    auto w = open();
    // Every question is answered Yes, so a row that survives was kept by the check on its use, not
    // by the user.
    interaction.defaultAnswer = Answer::Yes;

    sqladmin::TfrmConfigSocietes *frame = w->frmSocietes();
    Dataset *companies = frame->qSocietes();
    companies->setCurrentRow(companies->rowOfKey(901));
    frame->grid().navigator->click(ui::GridNavigator::Delete);
    EXPECT_EQ(interaction.questions.last(), QStringLiteral("Supprimer cette société ?"));
    // The whole list is compared: one message, with the number of contracts counted from the
    // table.
    EXPECT_EQ(interaction.messages,
              QStringList{QStringLiteral("Suppression impossible : 3 contrat(s) utilisent cette société.")});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM societes WHERE idsociete = 901")), 1);
    // rowOfKey gives -1 for a key it does not find; the refused company must also stay in the
    // dataset, not just in the table.
    EXPECT_NE(companies->rowOfKey(901), -1);
    companies->setCurrentRow(companies->rowOfKey(902));
    frame->grid().navigator->click(ui::GridNavigator::Delete);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM societes WHERE idsociete = 902")), 0);
    // Still the one message from before: deleting the free company succeeds without a word.
    EXPECT_EQ(interaction.messages.size(), 1);

    w->showPage(TFConfiguration::Distributeurs);
    Dataset *d = w->dataset(QStringLiteral("qDistributeurs"));
    // The same steps for distributors, this time through the window's own grid and not a frame's.
    d->setCurrentRow(d->rowOfKey(901));
    w->grid(QStringLiteral("qDistributeurs")).navigator->click(ui::GridNavigator::Delete);
    EXPECT_EQ(interaction.messages.last(),
              QStringLiteral("Suppression impossible : 1 vente(s) utilisent ce distributeur."));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM distributeurs WHERE iddistributeur = 901")), 1);
    d->setCurrentRow(d->rowOfKey(902));
    w->grid(QStringLiteral("qDistributeurs")).navigator->click(ui::GridNavigator::Delete);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM distributeurs WHERE iddistributeur = 902")), 0);
    // One refusal from each list; the two successful deletes added nothing.
    EXPECT_EQ(interaction.messages.size(), 2);
    w->BAnnulerClick();
}

} // namespace
} // namespace zelmo
