#pragma once

#include "appcore/core/Variant.h"
#include "appcore/db/ResultSet.h"

#include <QList>
#include <QString>

#include <utility>

namespace zelmo
{
class MemoryRowSource;
class RowSource;
} // namespace zelmo

namespace zelmo::royaltystatements
{

// A column of a wizard grid's rows: from the result, or unbound (typed by
// the user or written by the wizard).
struct ColumnSpec {
    ColumnSpec(QString name, bool unbound = false, Variant::Type type = Variant::Type::Text,
               bool readOnly = true, QString displayFormat = QString())
        : name(std::move(name)), unbound(unbound), type(type), readOnly(readOnly),
          displayFormat(std::move(displayFormat))
    {
    }

    QString name;
    bool unbound;
    // The type of an unbound column.
    Variant::Type type;
    bool readOnly;
    QString displayFormat;
};

// The result's rows with the columns in the order given, unbound ones
// empty; the result's other columns follow, read-only.
void loadRows(MemoryRowSource &source, const db::ResultSet &rs, const QList<ColumnSpec> &specs);

// Whether the row's box in `field` is ticked (an empty box is not).
bool isTicked(const RowSource &source, int row, const QString &field);

// Ticks or unticks the box in `field` of the rows given, or of every row.
void setTicked(RowSource &source, const QString &field, bool ticked, const QList<int> &rows);
void setTicked(RowSource &source, const QString &field, bool ticked);

} // namespace zelmo::royaltystatements
