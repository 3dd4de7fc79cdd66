/*
 * Gives the list tests a scratch database, user settings kept in a temporary folder and a recorded
 * interaction. SetUp redirects the settings and then connects; tests add list templates with
 * `addTemplate` and read single values with `scalar`, both through `conn`.
 */
#pragma once

#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"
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

// A scratch database with the schema, per-user settings in a temporary
// folder and the recorded interaction.
class CatalogueFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        // Qt keeps a separate path for each settings format, so both are redirected; this affects
        // only QSettings objects created afterwards.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        scratch = std::make_unique<SchemaConnection>();
        conn = &scratch->connection;
    }

    void TearDown() override { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString()); }

    // Stores a template with one ltfields row per field name and returns its generated id.
    int addTemplate(const QString &name, const QStringList &fields, const QString &maintable)
    {
        db::Query q(*conn);
        // :m appears twice, so the main table also serves as the virtual table name.
        q.setSql(QStringLiteral("INSERT INTO listtemplates (name, maintable, virtualtablename) "
                                "VALUES (:n, :m, :m) RETURNING idlisttemplate"));
        q.bind(QStringLiteral("n"), Variant(name));
        q.bind(QStringLiteral("m"), Variant(maintable));
        q.open();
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

    Variant scalar(const QString &sql)
    {
        db::Query q(*conn);
        q.setSql(sql);
        q.open();
        return q.firstValue();
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<SchemaConnection> scratch;
    // Borrowed from `scratch`, not owned; a test may point it at another connection, and the
    // helpers follow it.
    db::Connection *conn = nullptr;
    RecordingInteraction ui;
};

} // namespace zelmo::test
