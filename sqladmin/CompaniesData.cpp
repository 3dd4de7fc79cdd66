/*
 * Sets up an editable list of issuing companies and moves their two pictures by separate
 * statements. The constructor configures the dataset, its SMTP password hook and its delete guard
 * without opening it. Both picture methods act on the row the dataset is focused on, so that focus
 * is the state they share with the pages.
 */
#include "sqladmin/CompaniesData.h"

#include "appcore/data/Dataset.h"
#include "appcore/db/Connection.h"
#include "sqladmin/ConfigurationStore.h"
#include "sqladmin/ReferenceDeletes.h"

#include <stdexcept>

namespace zelmo::sqladmin
{

namespace
{

// The column names go into the statement's text: only these two.
const QString &pictureColumn(const QString &column)
{
    // A column name cannot be a bound parameter, so it is formatted into the SQL, and this
    // comparison limits what can get there.
    if (column != QLatin1String("imgtop") && column != QLatin1String("imgbottom"))
        throw std::invalid_argument("not a picture column of societes");
    return column;
}

} // namespace

CompaniesData::CompaniesData(db::Connection &connection, QObject *parent)
    : QObject(parent), m_connection(connection), m_companies(new Dataset(connection, this))
{
    setObjectName(QStringLiteral("CompaniesData"));
    // The pictures are read apart: a list of companies need not carry them.
    m_companies->setSql(QStringLiteral(
        "SELECT idsociete, nom, logoh, logob, adr1, adr2, cp, ville, seuildereglementlocal, "
        "seuildereglementetranger, seuilsurbrut, smtphost, smtpport, smtpusername, smtppassword, "
        "smtpdebugemailaddress, smtpbccemailaddress, smtpfromemailaddress, smtpattachmentfile, "
        "smtptemplatefr, "
        "smtpattachmentfileen, smtptemplateen FROM societes ORDER BY nom"));
    m_companies->setUpdateTable(QStringLiteral("societes"), QStringLiteral("idsociete"));
    m_companies->setKeySequence(QStringLiteral("societes_id_seq"));
    // The password is replaced by its protected form while the row is still in the edit buffer, so
    // the clear text is not what gets written. An untouched password field is left alone.
    m_companies->beforePost = [this](Dataset &ds) {
        if (ds.isFieldModified(QStringLiteral("smtppassword")))
            ds.setFieldValue(QStringLiteral("smtppassword"),
                             Variant(protectedPassword(
                                 m_connection, ds.fieldValue(QStringLiteral("smtppassword")).toString())));
    };
    guardReferenceDeletes(*m_companies, ReferenceTable::Companies);
}

QByteArray CompaniesData::picture(const QString &column) const
{
    // A dataset that is not open is treated like one without a stored row: both give a negative
    // key and an empty result.
    const qint64 key = m_companies->isOpen() ? m_companies->currentKey() : -1;
    if (key < 0)
        return {};
    // The server sends the bytes as hex text, two digits a byte, and fromHex turns them back:
    // "ff00" becomes two bytes.
    const QString hex =
        m_connection
            .selectValue(QStringLiteral("SELECT encode(%1, 'hex') FROM societes WHERE idsociete = :id")
                             .arg(pictureColumn(column)),
                         {{QStringLiteral("id"), Variant(key)}})
            .toString();
    return QByteArray::fromHex(hex.toLatin1());
}

bool CompaniesData::storePicture(const QString &column, const QByteArray &bytes)
{
    // Called for its exception alone: a wrong column must be refused before the pending edit is
    // posted and before the name is formatted into the UPDATE.
    pictureColumn(column);
    // Posting comes first so that a company just typed in has its row and key when the UPDATE
    // looks for it.
    if (m_companies->isEditing())
        m_companies->post();
    if (m_companies->currentKey() < 0)
        return false;
    m_connection.exec(
        QStringLiteral("UPDATE societes SET %1 = decode(:hex, 'hex') WHERE idsociete = :id").arg(column),
        {{QStringLiteral("hex"), Variant(QString::fromLatin1(bytes.toHex()))},
         {QStringLiteral("id"), Variant(m_companies->currentKey())}});
    return true;
}

} // namespace zelmo::sqladmin
