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

// Carries the card report of one payee and is never shown itself.
// ShowReport prepares the report for `idbeneficiaire` and opens its modal
// preview; the window is freed when the preview closes.
class TFImprimeFicheBenef : public QWidget
{
    Q_OBJECT
public:
    TFImprimeFicheBenef(db::Connection &connection, QString pdfFolder, QWidget *parent = nullptr);

    int idbeneficiaire = 0; // the parameter of the payee's data set
    report::ReportDocument prepareReport();
    ReportPreview *ShowReport();

private:
    db::Connection &m_connection;
    QString m_pdfFolder;
};

} // namespace zelmo::royaltystatements
