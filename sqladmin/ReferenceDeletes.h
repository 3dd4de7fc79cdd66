#pragma once

#include "appcore/core/Variant.h"

#include <QString>

#include <stdexcept>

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

// The configuration's reference tables whose rows other rows use. The
// schema holds no foreign key on most of these uses: a delete is checked
// against them here.
enum class ReferenceTable {
    Companies,         // societes
    Distributors,      // distributeurs
    DistributorTypes,  // typesdistributeurs
    Countries,         // pays
    Currencies,        // currencyrates
    PriceCategories,   // categoriesprix
    ReleaseTypes,      // typessupports
    ReleaseCategories, // categoriessupports
    Tags,              // tags
};

// Why the row of `table` whose key is `key` cannot be deleted, e.g.
// "Suppression impossible : 3 contrat(s) utilisent cette société.", with
// the count of every kind of row that uses it; empty when nothing does, the
// row is gone, or (a currency) another rate row holds the same code. Throws
// db::DbError.
QString referenceDeleteRefusal(db::Connection &connection, ReferenceTable table, const Variant &key);

// Thrown by the delete of a row that other rows use; what() is the refusal.
class DeleteRefused : public std::runtime_error
{
public:
    explicit DeleteRefused(const QString &message);
};

// Makes every delete of `dataset` (over `table`, keyed by its key column)
// check the row first and throw DeleteRefused, the row staying, when it is
// used.
void guardReferenceDeletes(Dataset &dataset, ReferenceTable table);

} // namespace zelmo::sqladmin
