#pragma once

#include "royaltystatements/report/ReportDocument.h"

#include <QString>
#include <QWidget>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::royaltystatements
{

class ReportPreview;

// "Impression des comptes bénéficiaires": carries the accounts report and is
// never shown itself. ShowReport prepares the report and opens its modal
// preview (print, PDF export); the window is freed when the preview closes.
class TFImprimeComptes : public QWidget
{
    Q_OBJECT
public:
    TFImprimeComptes(db::Connection &connection, QString pdfFolder, QWidget *parent = nullptr);

    report::ReportDocument prepareReport();
    ReportPreview *ShowReport();

private:
    db::Connection &m_connection;
    QString m_pdfFolder;
};

} // namespace zelmo::royaltystatements
