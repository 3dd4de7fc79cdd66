// zelmo-statement-pdf --company ID --payee ID --out FILE [--mode compact|detail] [--date YYYY-MM-DD]
//                     [--english]
//
// Writes one payee's statement with one company as a PDF file, from the work
// tables as the last calculation run left them, through the statement
// production the wizard uses and with the wizard's defaults (the compact
// layout, the statement dated today), so that both write the same document;
// with the translations the program loads at
// start-up (the shipped file beside it, then the user's). Connects through
// libpq's environment (PGHOST, PGPORT, PGDATABASE, PGUSER, PGPASSWORD) with
// the program's search path. On any failure, a run that replaced the work
// tables during the production included, prints the reason on stderr, leaves
// no file and exits with status 1 (2 for a usage error).

#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/services/Translations.h"
#include "appcore/startup/GlobalTables.h"
#include "appcore/startup/StartupValues.h"
#include "royaltystatements/report/ReportPdfExport.h"
#include "royaltystatements/statement/ProduceStatement.h"
#include "tools/common/CommandLineTool.h"

#include <QDate>
#include <QGuiApplication>
#include <QStringList>

#include <exception>

using namespace zelmo;
using namespace zelmo::royaltystatements;
using tools::fail;

namespace
{

int usage()
{
    return tools::usage("usage: zelmo-statement-pdf --company ID --payee ID --out FILE [--mode "
                        "compact|detail] [--date YYYY-MM-DD] [--english]\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts and the PDF writer need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The program's names: the user's translations file is found by them.
    QGuiApplication::setOrganizationName(QStringLiteral("Qel"));
    QGuiApplication::setApplicationName(QStringLiteral("Zelmo"));
    QStringList args = app.arguments().mid(1);
    // The wizard's summary options as they stand when it opens.
    StatementOptions options;
    options.mode = QStringLiteral("Compact");
    options.statementDate = QDate::currentDate();
    StatementRow row;
    QString out;
    bool company = false, payee = false;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        bool ok = true;
        if (opt == QLatin1String("--english")) {
            row.enanglais = true;
        } else if (opt == QLatin1String("--company") && !args.isEmpty()) {
            row.idsociete = args.takeFirst().toInt(&ok);
            company = ok;
        } else if (opt == QLatin1String("--payee") && !args.isEmpty()) {
            row.idbeneficiaire = args.takeFirst().toInt(&ok);
            payee = ok;
        } else if (opt == QLatin1String("--out") && !args.isEmpty()) {
            out = args.takeFirst();
        } else if (opt == QLatin1String("--mode") && !args.isEmpty()) {
            const QString mode = args.takeFirst();
            if (mode == QLatin1String("detail"))
                options.mode = QStringLiteral("Détaillé");
            else if (mode != QLatin1String("compact"))
                return usage();
        } else if (opt == QLatin1String("--date") && !args.isEmpty()) {
            options.statementDate = QDate::fromString(args.takeFirst(), Qt::ISODate);
            ok = options.statementDate.isValid();
        } else {
            return usage();
        }
        if (!ok)
            return usage();
    }
    if (!company || !payee || out.isEmpty())
        return usage();

    try {
        db::Connection connection(
            db::ConnectionSettings::fromLibpqEnvironment(QStringLiteral("zelmo-statement-pdf")));
        connection.connect();
        // Without the shipped translations every text would be recorded as
        // its own key, and printed so by the program too.
        StartupValues &values = startupValues();
        initialiseStartupValues(values);
        Translations(connection)
            .loadAtStartup(connection.exec(GlobalTables::lookupSql(QStringLiteral("qTranslations"))),
                           values.ProgramDir);
        const db::ResultSet run = connection.exec(QStringLiteral("SELECT idcalculation FROM tmpcalcul"));
        options.idCalculation = run.rowCount() == 1 ? run.value(0, 0).toInt() : 0;
        const PreparedStatement s = PrepareStatement(connection, options, row);
        report::writeReportPdf(s.document, out);
        return 0;
    } catch (const db::DbError &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
