#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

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

// The data of the Configuration's "Sociétés" page: the issuing companies
// (one in use is never deleted; the SMTP password is stored protected) and
// their two pictures, "imgtop" and "imgbottom", read and written apart so
// that the list need not carry them.
class CompaniesData : public QObject
{
    Q_OBJECT
public:
    explicit CompaniesData(db::Connection &connection, QObject *parent = nullptr);

    Dataset *companies() const { return m_companies; }
    // The focused company's picture (`column` "imgtop" or "imgbottom"); empty
    // without one. Throws db::DbError, std::invalid_argument for another column.
    QByteArray picture(const QString &column) const;
    // Stores a picture file's bytes for the focused company, its pending
    // edit written first; false when no company is stored. Throws like picture().
    bool storePicture(const QString &column, const QByteArray &bytes);

private:
    db::Connection &m_connection;
    Dataset *m_companies;
};

} // namespace zelmo::sqladmin
