/*
 * Holds the one list that fixes the layout of a sales line: a column's place in it is the place of
 * its value in a row, and its type tells how the spooled text is read back. The spool decodes
 * fields by these positions, and a cell can be reached through the indexes looked up once at
 * program start. Changing the order here therefore moves rows, names and indexes together.
 */
#include "salesimports/SalesLineColumns.h"

namespace zelmo::salesimports
{

const std::vector<SalesColumn> &salesLineColumns()
{
    using T = SalesColumnType;
    // Built on the first call, which lets the index constants below use it during start-up.
    // Numbers, dates and booleans leave the width at 0. A column added here must also be added to
    // the list that the validation copies, or its values stop in `tmpventes`.
    static const std::vector<SalesColumn> columns = {
        {QStringLiteral("idsupport"), T::Integer},
        {QStringLiteral("qte"), T::Integer},
        {QStringLiteral("montant"), T::Float},
        {QStringLiteral("datevente"), T::Date},
        {QStringLiteral("source"), T::Text, 60},
        {QStringLiteral("ppd"), T::Float},
        {QStringLiteral("idpays"), T::Integer},
        {QStringLiteral("iddistributeur"), T::Integer},
        {QStringLiteral("idtitre"), T::Integer},
        {QStringLiteral("idimport"), T::Integer},
        {QStringLiteral("isstream"), T::Boolean},
        {QStringLiteral("issynchro"), T::Boolean},
        {QStringLiteral("ispub"), T::Boolean},
        {QStringLiteral("idtypedistributeur"), T::Integer},
        {QStringLiteral("drm"), T::Float},
        {QStringLiteral("codeclient"), T::Text, 50},
        {QStringLiteral("country_text"), T::Text, 40},
        {QStringLiteral("upc"), T::Text, 13, true},
        {QStringLiteral("isrc"), T::Text, 12, true},
        {QStringLiteral("ref"), T::Text, 20, true},
        {QStringLiteral("tors"), T::Text, 1},
        {QStringLiteral("originalamount"), T::Float},
        {QStringLiteral("rcode1"), T::Text, 40, true},
        {QStringLiteral("rcode2"), T::Text, 40, true},
        {QStringLiteral("rcode3"), T::Text, 40, true},
        {QStringLiteral("rcode1type"), T::Text, 20},
        {QStringLiteral("rcode2type"), T::Text, 20},
        {QStringLiteral("rcode3type"), T::Text, 20},
        {QStringLiteral("tcode1"), T::Text, 40, true},
        {QStringLiteral("tcode1type"), T::Text, 20},
        {QStringLiteral("title"), T::Text, 200},
        {QStringLiteral("artists"), T::Text, 100},
        {QStringLiteral("releasetitle"), T::Text, 200},
        {QStringLiteral("releaseartists"), T::Text, 100},
        {QStringLiteral("label"), T::Text, 40},
        {QStringLiteral("tmpzoneid"), T::Text, 200},
        {QStringLiteral("currency"), T::Text, 20},
        {QStringLiteral("originalppd"), T::Float},
        {QStringLiteral("originalsource"), T::Text, 60},
        {QStringLiteral("idcode"), T::Integer},
        {QStringLiteral("dateorigin"), T::Date},
        {QStringLiteral("ratepaid"), T::Float},
        {QStringLiteral("linenumber"), T::Integer},
    };
    return columns;
}

QStringList salesLineColumnNames()
{
    // Same order as the rows, so a COPY that names these columns lines up with the spooled fields.
    QStringList names;
    for (const SalesColumn &c : salesLineColumns())
        names << c.name;
    return names;
}

int salesLineColumn(const QString &name)
{
    // Names are compared exactly, case included: "montant" gives 2, "Montant" gives -1. The list
    // is scanned from its start, so code run for each line does better with the constants below.
    const auto &columns = salesLineColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return static_cast<int>(i);
    return -1;
}

namespace salescol
{
// These follow the order of the list: idsupport is 0, ppd 5. A name absent from the list would
// give -1 with no error, so a rename must be made in both places. Static initialisers of other
// source files must not read these, as the order of initialisation across files is not defined.
const int idsupport = salesLineColumn(QStringLiteral("idsupport"));
const int qte = salesLineColumn(QStringLiteral("qte"));
const int montant = salesLineColumn(QStringLiteral("montant"));
const int datevente = salesLineColumn(QStringLiteral("datevente"));
const int source = salesLineColumn(QStringLiteral("source"));
const int ppd = salesLineColumn(QStringLiteral("ppd"));
const int iddistributeur = salesLineColumn(QStringLiteral("iddistributeur"));
const int idtypedistributeur = salesLineColumn(QStringLiteral("idtypedistributeur"));
const int tors = salesLineColumn(QStringLiteral("tors"));
const int originalamount = salesLineColumn(QStringLiteral("originalamount"));
const int rcode1 = salesLineColumn(QStringLiteral("rcode1"));
const int rcode1type = salesLineColumn(QStringLiteral("rcode1type"));
const int rcode2 = salesLineColumn(QStringLiteral("rcode2"));
const int rcode2type = salesLineColumn(QStringLiteral("rcode2type"));
const int rcode3 = salesLineColumn(QStringLiteral("rcode3"));
const int rcode3type = salesLineColumn(QStringLiteral("rcode3type"));
const int tcode1 = salesLineColumn(QStringLiteral("tcode1"));
const int tcode1type = salesLineColumn(QStringLiteral("tcode1type"));
const int title = salesLineColumn(QStringLiteral("title"));
const int artists = salesLineColumn(QStringLiteral("artists"));
const int releasetitle = salesLineColumn(QStringLiteral("releasetitle"));
const int releaseartists = salesLineColumn(QStringLiteral("releaseartists"));
// Text that begins with the file number and a bar, by which the validation picks the lines of one
// file.
const int tmpzoneid = salesLineColumn(QStringLiteral("tmpzoneid"));
const int currency = salesLineColumn(QStringLiteral("currency"));
const int originalppd = salesLineColumn(QStringLiteral("originalppd"));
const int originalsource = salesLineColumn(QStringLiteral("originalsource"));
const int linenumber = salesLineColumn(QStringLiteral("linenumber"));
} // namespace salescol

} // namespace zelmo::salesimports
