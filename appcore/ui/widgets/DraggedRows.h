#pragma once

#include "appcore/core/Variant.h"

#include <QStringList>
#include <QVector>

class QMimeData;

namespace zelmo::ui
{

// Rows dragged out of a grid: the names of the source grid's columns and,
// for every dragged row (the selected rows, or else the focused one), its
// value in each of those columns. Drop targets recognise the rows by the
// key column names (idsupport, idtitre, idcontrat, idbeneficiaire,
// idcanalvente) and take further columns (a ratio) when present.
struct DraggedRows {
    static const QString MimeType;

    QString sourceName; // the source grid's object name, for the curious
    QStringList columns;
    QVector<QVector<Variant>> rows;

    bool isEmpty() const { return rows.isEmpty(); }
    // Column names compared without case.
    bool hasColumn(const QString &name) const;
    int columnIndex(const QString &name) const;
    // The first of `names` that the rows carry; empty when none.
    QString firstColumnOf(const QStringList &names) const;
    Variant value(int row, const QString &column) const;
    // Integer keys of a column, one per row, rows without a key left out.
    QVector<qint64> keys(const QString &column) const;

    QMimeData *toMimeData() const;
    // False when the data carries no grid rows.
    static bool fromMimeData(const QMimeData *mime, DraggedRows *out);
};

} // namespace zelmo::ui
