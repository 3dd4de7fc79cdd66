#pragma once

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/core/Variant.h"
#include "appcore/data/FieldDef.h"
#endif

#include <QObject>

namespace zelmo
{

// Rows of typed columns that a grid shows: the editable dataset, a plain
// query result or rows built in memory. Sources announce their changes with
// the signals below so that models over them stay in step: every change is
// announced before (aboutTo...) and after it is made.
class RowSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int fieldCount() const = 0;
    virtual const FieldDef &field(int index) const = 0;
    virtual int rowCount() const = 0;
    virtual Variant value(int row, int field) const = 0;
    // Editable sources store the value and return true.
    virtual bool setValue(int row, int field, const Variant &value);

    // Index of a field by name, compared without case; -1 when absent.
    int fieldIndex(const QString &name) const;
    Variant value(int row, const QString &fieldName) const;

signals:
    // Fields and rows are replaced (open, refresh, close).
    void aboutToReset();
    void sourceReset();
    void aboutToInsertRows(int first, int last);
    void rowsInserted(int first, int last);
    void aboutToRemoveRows(int first, int last);
    void rowsRemoved(int first, int last);
    void rowChanged(int row);
};

} // namespace zelmo
