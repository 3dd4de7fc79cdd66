#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace zelmo::bulk
{

class BulkSource;

// What the caller of the bulk importer does with the rows (the main window
// stores them). `Sender` is the importer window, or null without one.
using TBulkImporterStartCallback =
    std::function<void(QObject *Sender, const QString &Filename, const QString &TabName)>;
using TBulkImporterPostCallback = std::function<void(QObject *Sender, int lineenumber, const QString &json)>;
// With Success true the callback ends the import for good (the main window
// commits); it throws when that fails, so that the failure is shown.
using TBulkImporterStopCallback = std::function<void(QObject *Sender, bool Success)>;

struct BulkImporterCallbacks {
    TBulkImporterStartCallback cbStart;
    TBulkImporterPostCallback cbPost;
    TBulkImporterStopCallback cbStop;
};

// Sends every record of `source` after the header (`headerLine`, from 1;
// below 1: no header) to the callbacks, numbered from 1, as JSON objects
// whose members are `names` (the header's names when empty). `progress`
// gets the running count. Returns the rows sent.
//
// An error of cbStart reaches the caller and nothing else is called. An
// error while rows are read or sent calls cbStop with false, then reaches
// the caller; an error of cbStop(true) reaches the caller as it is.
int RunBulkImport(QObject *sender, const QString &fileName, BulkSource &source, int headerLine,
                  QStringList names, const BulkImporterCallbacks &callbacks,
                  const std::function<void(int count)> &progress = {});

} // namespace zelmo::bulk
