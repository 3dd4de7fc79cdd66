/*
 * Goes through the arguments in order and tries each against a table that ties a prefix to a
 * member of the startup values. Those that match no prefix are then compared with the developer
 * switch, the backup name and the help options.
 */
#include "appcore/startup/CommandLine.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/startup/StartupValues.h"

namespace zelmo
{

QString commandLineUsage()
{
    return QStringLiteral(
        "db=<Database name>\nsrv=<Server name or address>\nuser=<User name>\npwd=<Passwrd>\n"
        "ssl=<prefix>\nbackup=xxx%DATE%\n");
}

namespace
{

struct PrefixTarget {
    const char *prefix;
    // A pointer to member, so a further text option needs only a new row in the table.
    QString StartupValues::*field;
};

const PrefixTarget kPrefixes[] = {
    {"db=", &StartupValues::DbName},      {"srv=", &StartupValues::DbServer},
    {"user=", &StartupValues::DbUser},    {"owner=", &StartupValues::DbOwner},
    {"pwd=", &StartupValues::DbPassword}, {"schema=", &StartupValues::DbSchema},
    {"ssl=", &StartupValues::SslPrefix},
};

} // namespace

void applyCommandLine(const QStringList &arguments, StartupValues &values, QString &backupName,
                      const QDateTime &now, UserInteraction &interaction)
{
    for (const QString &argument : arguments) {
        // The lower-case copy serves for matching only; values are cut from the argument itself.
        const QString lower = argument.toLower();
        bool matched = false;
        for (const PrefixTarget &p : kPrefixes) {
            const QLatin1String prefix(p.prefix);
            if (lower.startsWith(prefix)) {
                // "DB=Zelmo" matches "db=" and stores "Zelmo"; "db=" alone stores an empty text.
                values.*(p.field) = argument.mid(prefix.size());
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (lower == QLatin1String("notistarmo")) {
            values.DeveloperMode = false;
        } else if (lower.startsWith(QLatin1String("backup="))) {
            // 7 is the length of "backup=".
            QString value = argument.mid(7);
            // The marker is matched with its case: "%date%" stays in the name as it is.
            const qsizetype at = value.indexOf(QLatin1String("%DATE%"));
            if (at >= 0)
                value.replace(at, 6, now.toString(QStringLiteral("yyyyMMdd-hhmmss")));
            backupName = value;
        } else if (argument == QLatin1String("/?") || lower == QLatin1String("/help")) {
            // Showing the help does not end the loop; later arguments still apply.
            interaction.showMessage(commandLineUsage());
        }
    }
}

} // namespace zelmo
