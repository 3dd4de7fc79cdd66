// zelmo-sales-import --distributor ID --definition FILE [--date YYYY-MM-DD]
//                    [--merge] [--match] FILE...
//
// Imports sales statement files as the sales import wizard does, without a
// window: pre-import into the session's tmpventes, the distributor's stored
// adjustments and the stored currency rates, then the validation into ventes
// and imports. Connects through libpq's environment (PGHOST, PGPORT,
// PGDATABASE, PGUSER, PGPASSWORD) with the program's search path. Prints one
// JSON line per imports row created; on any failure prints the reason on
// stderr, writes nothing and exits with status 1 (2 for a usage error).
// Failures include a value of a line that could not be read and a code too
// long for its column (each printed with its file and line), a file whose
// headers were not found, and a file the distributor imported before
// (named with the earlier import; un-import that one to import it again).
// --match then runs the automatic matching of releases and titles on each
// import created and adds the number of lines it linked ("matched"); a
// matching failure leaves the imports in place and exits with status 1.

#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "importengine/model/EImporterException.h"
#include "salesimports/SalesImportBatch.h"
#include "salesimports/SalesImportError.h"
#include "salesimports/SalesMatching.h"
#include "tools/common/CommandLineTool.h"

#include <QCoreApplication>
#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>
#include <exception>

using namespace zelmo;
using tools::fail;

namespace
{

int usage()
{
    return tools::usage("usage: zelmo-sales-import --distributor ID --definition FILE [--date YYYY-MM-DD] "
                        "[--merge] [--match] FILE...\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    salesimports::SalesImportBatchSettings settings;
    bool match = false;
    bool haveDistributor = false;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--merge")) {
            settings.merge = true;
        } else if (opt == QLatin1String("--match")) {
            match = true;
        } else if (opt == QLatin1String("--distributor") && !args.isEmpty()) {
            bool ok = false;
            settings.iddistributeur = args.takeFirst().toInt(&ok);
            if (!ok)
                return usage();
            haveDistributor = true;
        } else if (opt == QLatin1String("--definition") && !args.isEmpty()) {
            settings.definitionFile = args.takeFirst();
        } else if (opt == QLatin1String("--date") && !args.isEmpty()) {
            settings.saleDate = QDate::fromString(args.takeFirst(), Qt::ISODate);
            if (!settings.saleDate.isValid())
                return usage();
        } else {
            return usage();
        }
    }
    if (!haveDistributor || settings.definitionFile.isEmpty() || args.isEmpty())
        return usage();
    settings.files = args;
    try {
        db::Connection connection(
            db::ConnectionSettings::fromLibpqEnvironment(QStringLiteral("zelmo-sales-import")));
        connection.connect();
        const auto created = salesimports::RunSalesImportBatch(connection, settings);
        for (const salesimports::CreatedSalesImport &c : created) {
            QJsonObject line;
            line.insert(QStringLiteral("idimport"), c.idimport);
            line.insert(QStringLiteral("file"), c.filename);
            line.insert(QStringLiteral("lines"), double(c.lines));
            line.insert(QStringLiteral("amount"), c.amount);
            if (match) {
                const salesimports::MatchingImport m =
                    salesimports::readMatchingImport(connection, c.idimport);
                line.insert(QStringLiteral("matched"), double(salesimports::MatchReleasesAuto(connection, m) +
                                                              salesimports::MatchTitlesAuto(connection, m)));
            }
            std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        }
        return 0;
    } catch (const salesimports::SalesImportError &e) {
        return fail(e.message());
    } catch (const db::DbError &e) {
        return fail(e.message());
    } catch (const importengine::EImporterException &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
