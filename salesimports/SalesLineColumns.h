#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace zelmo::salesimports
{

// How a column of a sales line is kept until it reaches `tmpventes`.
enum class SalesColumnType { Integer, Float, Date, Boolean, Text };

struct SalesColumn {
    QString name;
    SalesColumnType type;
    int width = 0;       // texts: the column's length, longer texts are cut to it
    bool isCode = false; // a longer code is an error of its line instead, never cut
};

// The columns of `ventes` that a sales line fills, in the table's order,
// without `idvente` (the temporary table numbers the lines itself) and
// `date_saisie` (left to its default).
const std::vector<SalesColumn> &salesLineColumns();
QStringList salesLineColumnNames();
// Index of a column in salesLineColumns(), -1 when there is none.
int salesLineColumn(const QString &name);

// Indexes of the columns the pre-import sets itself.
namespace salescol
{
extern const int idsupport, qte, montant, datevente, source, ppd, iddistributeur, idtypedistributeur, tors,
    originalamount, rcode1, rcode1type, rcode2, rcode2type, rcode3, rcode3type, tcode1, tcode1type, title,
    artists, releasetitle, releaseartists, tmpzoneid, currency, originalppd, originalsource, linenumber;
}

} // namespace zelmo::salesimports
