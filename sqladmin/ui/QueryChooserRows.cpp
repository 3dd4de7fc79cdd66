/*
 * Rebuilds the chooser's table model from catalogue rows: old rows go, the copy passed in is
 * sorted, and each entry becomes five items that the model then owns.
 */
#include "sqladmin/ui/QueryChooserRows.h"

#include <QStandardItemModel>

#include <algorithm>

namespace zelmo::sqladmin
{

void fillQueryChooserRows(QStandardItemModel &model, std::vector<QueryCatalogueRow> rows)
{
    model.removeRows(0, model.rowCount());
    // Lowercasing makes "Zoo" sort after "art"; names that compare equal keep the order they came
    // in, because the sort is stable.
    std::stable_sort(rows.begin(), rows.end(), [](const QueryCatalogueRow &a, const QueryCatalogueRow &b) {
        return QString::localeAwareCompare(a.name.toLower(), b.name.toLower()) < 0;
    });
    for (const QueryCatalogueRow &r : rows) {
        auto *official = new QStandardItem;
        official->setCheckable(true);
        official->setCheckState(r.IsOfficial ? Qt::Checked : Qt::Unchecked);
        official->setEditable(false);
        auto *desc = new QStandardItem(r.desc);
        desc->setToolTip(r.desc);
        model.appendRow({new QStandardItem(r.name), desc, new QStandardItem(r.category), official,
                         new QStandardItem(r.filename)});
    }
}

} // namespace zelmo::sqladmin
