/*
 * Gives each list test a fresh database table, redirected user settings and a visible list frame,
 * and takes them down afterwards. A test inserts a template with addTemplate(), hands the returned
 * id to setup(), and then works on grid() and the frame's menus. Calling setup() again rebuilds
 * the list in the same frame, which is how tests check what survives a rebuild. Callbacks given to
 * the frame write into navClicks and setupColumns, so a test can read afterwards what was
 * reported.
 */
#pragma once

#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ui/TfrmSmartList.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace zelmo::test
{

// A scratch database with the schema and a small list table `tl` (key
// idtl; prenom, nomprojet, qte, montant, jour, sommeil, actif), per-user
// settings in a temporary folder, and a list frame over it with a small
// catalogue under the caption prefix "slh_ad" (whose "prenom" has a
// registered caption).
class SmartListFixture : public ::testing::Test
{
protected:
    // The settings paths are redirected before setDeveloperFlag() writes, so that neither the flag
    // nor a saved layout reaches the real user's settings. The connection must exist before the
    // frame, which receives a pointer to it.
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        setDeveloperFlag(false);
        scratch = std::make_unique<SchemaConnection>();
        conn = &scratch->connection;
        conn->exec(QStringLiteral(
            "CREATE TABLE tl (idtl integer PRIMARY KEY, prenom text, nomprojet text, qte integer, "
            "montant numeric(12,4), jour date, sommeil boolean, actif boolean, ordre integer)"));
        // Keys are out of order on purpose of lookup by rowOfKey(): a row index says nothing about
        // the key. Row 7 is null in nearly every column and row 40 has no date, which gives the
        // tests their null cases.
        conn->exec(QStringLiteral("INSERT INTO tl VALUES "
                                  "(12, 'Anna', 'P1', 3, 10.5, '2024-01-31', false, true, 1),"
                                  "(5, 'Boris', 'P2', 4, 2.25, '2024-02-29', true, true, 2),"
                                  "(40, 'Carla', 'P1', 5, 1, NULL, false, false, 3),"
                                  "(7, 'Dana', NULL, NULL, NULL, NULL, NULL, NULL, 4)"));
        // The frame has no parent, so the unique_ptr is its sole owner.
        frame = std::make_unique<entitylists::TfrmSmartList>(nullptr, conn);
        frame->resize(900, 500);
        frame->show();
        frame->SetCBNavButtons([this](QObject *sender, int index, bool &done) {
            navClicks << index;
            EXPECT_EQ(sender, frame.get());
            done = true;
        });
    }

    // The frame goes first, while the connection it was given is still open; the members are
    // destroyed only after TearDown().
    void TearDown() override
    {
        frame.reset();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString());
    }

    // Writes the flag and syncs it to storage before the list code reads it again, since the
    // reader opens no handle from here and must find the new value stored.
    void setDeveloperFlag(bool on)
    {
        QSettings qel(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Qel"));
        qel.setValue(QStringLiteral("ChezTarmo"), on ? QStringLiteral("MFE") : QStringLiteral("non"));
        qel.sync();
        entitylists::readSmartListDeveloperFlag();
    }

    // Inserts one template row and one ltfields row per name, in the given order, and returns the
    // generated id. Names are not checked against the table: a test may list one such as "grand"
    // and let its addField callback turn it into an expression.
    int addTemplate(const QString &name, const QStringList &fields,
                    const QString &maintable = QStringLiteral("tl"))
    {
        db::Query q(*conn);
        q.setSql(QStringLiteral(
            "INSERT INTO listtemplates (name, maintable) VALUES (:n, :m) RETURNING idlisttemplate"));
        q.bind(QStringLiteral("n"), Variant(name));
        q.bind(QStringLiteral("m"), Variant(maintable));
        q.open();
        // RETURNING makes the insert yield a row, hence open() and firstValue() here, while the
        // field inserts below use execute().
        const int id = q.firstValue().toInt();
        for (const QString &f : fields) {
            db::Query i(*conn);
            i.setSql(QStringLiteral("INSERT INTO ltfields (idlisttemplate, fieldname) VALUES (:id, :f)"));
            i.bind(QStringLiteral("id"), Variant(id));
            i.bind(QStringLiteral("f"), Variant(f));
            i.execute();
        }
        return id;
    }

    // Builds a new table at each call, so one setup() cannot alter the catalogue of the next.
    // "ordre" is left out, which lets a template name a field the catalogue does not know.
    static entitylists::TSLTablePtr catalogue()
    {
        using entitylists::TSLField;
        auto table = std::make_shared<entitylists::TSLTable>();
        entitylists::addSLField(*table, TSLField::create(QStringLiteral("idtl"), {}, {}, true));
        // Ties "prenom" to the "sommeil" column: a row where it is true shows its name in the
        // DisableLine style.
        entitylists::addSLField(*table,
                                TSLField::createFull(QStringLiteral("prenom"), {}, {},
                                                     QStringLiteral("sommeil"), {}, {}, {}, false, false));
        // Ties "qte" to "actif": where it is true, the quantity cell is shown as GreyOut.
        entitylists::addSLField(*table, TSLField::createFull(QStringLiteral("qte"), {}, {}, {}, {},
                                                             QStringLiteral("actif"), {}, false, false));
        for (const char *f : {"nomprojet", "montant", "jour"})
            entitylists::addSLField(*table, TSLField::create(QString::fromLatin1(f), {}, {}, false));
        return table;
    }

    // Builds with the test catalogue; `addField` and `addFilter` may be empty.
    void setup(int id, entitylists::TAddFieldCallback addField = {},
               entitylists::TAddFilterCallback addFilter = {})
    {
        // The settings path and caption prefix are the same at each call, so successive builds
        // differ only by template and callbacks.
        frame->SetupList(
            id, catalogue(), QStringLiteral("t"), QStringLiteral("Software\\Qel\\Zelmo\\ListeTest"),
            std::move(addField), std::move(addFilter),
            [this](QObject *, int index, bool &done) {
                navClicks << index;
                done = true;
            },
            [this](QObject *, const QString &column) { setupColumns << column; }, {},
            QStringLiteral("slh_ad"));
    }

    ui::GridView &grid() { return *frame->vList(); }
    // Searches the source rows, not the displayed ones, so sorting, filtering or grouping in the
    // view does not change the result. Returns -1 when no row has the key.
    int rowOfKey(int key)
    {
        RowSource *s = grid().source();
        for (int r = 0; r < s->rowCount(); ++r)
            if (s->value(r, QStringLiteral("idtl")).toInt() == key)
                return r;
        return -1;
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<SchemaConnection> scratch;
    // Points into scratch and owns nothing; null until SetUp() has opened the connection.
    db::Connection *conn = nullptr;
    RecordingInteraction ui;
    std::unique_ptr<entitylists::TfrmSmartList> frame;
    // Indexes in order of arrival, from both the callback set in SetUp() and the one passed by
    // setup().
    QList<int> navClicks;
    QStringList setupColumns;
};

} // namespace zelmo::test
