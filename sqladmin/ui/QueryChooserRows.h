#pragma once

#include "sqladmin/QueryCatalogue.h"

#include <vector>

class QStandardItemModel;

namespace zelmo::sqladmin
{

// Fills a query chooser's list (name, description, category, official
// check, file) with `rows` sorted by name as people read it (case and
// accents aside).
void fillQueryChooserRows(QStandardItemModel &model, std::vector<QueryCatalogueRow> rows);

} // namespace zelmo::sqladmin
