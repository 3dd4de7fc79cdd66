#pragma once

#include "sqladmin/ui/ConfigPageParts.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace zelmo
{
class Dataset;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::sqladmin
{

class CompaniesData;

// "Sociétés": the issuing companies, a list on the left and the focused
// company's sheet on the right. The SMTP password is stored protected.
class TfrmConfigSocietes : public QWidget
{
    Q_OBJECT
public:
    TfrmConfigSocietes(db::Connection &connection, QWidget *parent = nullptr);

    void OpenFrame();
    Dataset *qSocietes() const { return m_companies; }
    ConfigGrid grid() const { return m_grid; }

    // The picture of "Image en-tête" / "Image bas de page" from a file.
    void LoadCompanyPicture(const QString &column);
    // The buttons of the old paths and of the attachments.
    void chooseFile(const QString &column);

    FileChooser openFile = defaultOpenFileChooser();

private:
    void showPictures();

    CompaniesData *m_data;
    Dataset *m_companies;
    ConfigGrid m_grid;
    QLabel *m_imgTop;
    QLabel *m_imgBottom;
};

} // namespace zelmo::sqladmin
