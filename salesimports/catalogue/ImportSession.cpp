/*
 * Opens the separate database connection an import run works on: it reads the session settings
 * from the program's connection, replays them on a private copy, then begins the transaction on
 * that copy. The settings stay in m_values, from which openReader replays them too, so they must
 * be gathered before openLike runs. A session that ends without commit is rolled back by its
 * destructor.
 */
#include "salesimports/catalogue/ImportSession.h"

namespace zelmo::salesimports
{

namespace
{

// Session values the program's triggers and functions read.
const char *const kSessionValues[] = {"myvars.owner", "myvars.schema", "myvars.skipaudit"};

} // namespace

ImportSession::ImportSession(db::Connection &main, UserInteraction &interaction)
{
    for (const char *name : kSessionValues) {
        // The second argument, true, makes PostgreSQL give NULL for a setting that was never
        // defined instead of raising an error; such a setting is not copied.
        const Variant value = main.selectValue(QStringLiteral("SELECT current_setting(:name, true)"),
                                               {{"name", QString::fromLatin1(name)}});
        if (!value.isNull())
            m_values.emplace_back(QString::fromLatin1(name), value);
    }
    // A role taken with SET ROLE on the program's connection holds for the import too.
    const QString role = main.selectValue(QStringLiteral("SELECT current_setting('role')")).toString();
    if (!role.isEmpty() && role != QLatin1String("none"))
        m_values.emplace_back(QStringLiteral("role"), Variant(role));
    m_connection = openLike(main);
    m_helpers = std::make_unique<QueryHelpers>(*m_connection, interaction);
    m_codes = std::make_unique<CodeCaches>(*m_connection, *m_helpers);
    m_transaction = std::make_unique<db::TransactionGuard>(*m_connection);
}

std::unique_ptr<db::Connection> ImportSession::openLike(const db::Connection &connection) const
{
    std::unique_ptr<db::Connection> copy = connection.privateCopy();
    copy->connect();
    // With false the value holds for the whole session; true would drop it at the end of the
    // current transaction.
    for (const auto &[name, value] : m_values)
        copy->exec(QStringLiteral("SELECT set_config(:name, :value, false)"),
                   {{"name", name}, {"value", value}});
    return copy;
}

std::unique_ptr<db::Connection> ImportSession::openReader() const
{
    return openLike(*m_connection);
}

ImportSession::~ImportSession()
{
    try {
        m_transaction.reset();
    } catch (...) {
        // The connection closes below; the server drops what was not committed.
    }
}

void ImportSession::commit()
{
    m_transaction->commit();
}

void ImportSession::rollback()
{
    m_transaction->rollback();
}

} // namespace zelmo::salesimports
