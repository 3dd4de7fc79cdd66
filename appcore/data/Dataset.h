#pragma once

#include "appcore/data/RowSource.h"

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/db/Connection.h"
#include "appcore/db/ResultSet.h"
#include "appcore/db/SqlFragment.h"
#endif

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

namespace zelmo
{

enum class DatasetState { Inactive, Browse, Insert, Edit };

// An editable dataset over one SELECT: opened and refreshed with its
// parameters, a current row, the states browse/insert/edit, and insert,
// edit, post, cancel and delete written to one table as bound statements
// against its key column. Columns that do not come from that table (joins,
// computed columns) are read only. New rows leave every column not given a
// value out of the INSERT, so the table's defaults apply; posted rows are
// read back (RETURNING) so server-filled keys and defaults show at once.
class Dataset : public RowSource
{
    Q_OBJECT
public:
    using Hook = std::function<void(Dataset &)>;

    explicit Dataset(db::Connection &connection, QObject *parent = nullptr);

    db::Connection &connection() const { return m_connection; }

    // The statement; `:name` parameters and `&name` macros.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    void setParam(const QString &name, const Variant &value);
    Variant param(const QString &name) const { return m_params.value(name.toLower()); }
    void setMacro(const QString &name, const db::SqlFragment &fragment);
    // The table written to and its key column; without a table the dataset
    // is read only.
    void setUpdateTable(const QString &table, const QString &keyField);
    const QString &updateTable() const { return m_table; }
    const QString &keyField() const { return m_keyField; }
    // The update table's column a field is written to ("" for a field that
    // is not written, or while the dataset is closed).
    QString sourceColumn(const QString &field) const;
    // New rows take their key from this sequence when they are created, so
    // details can point to them before the first post.
    void setKeySequence(const QString &sequence);
    // A value every new row starts with.
    void setDefaultValue(const QString &field, const Variant &value);
    void setFieldReadOnly(const QString &field, bool readOnly);
    void setFieldRequired(const QString &field, bool required);
    void setDisplayFormat(const QString &field, const QString &mask);

    // Master and detail: the parameter `param` follows `masterField` of the
    // master's current row. When that value changes (another master row, a
    // new master row saved for the first time, the master reopened) an open
    // detail posts its pending row and reopens with the new value; a closed
    // one opens with it later. New detail rows take the value in
    // `detailField` (the parameter's name when empty).
    void setMaster(Dataset *master, const QString &masterField, const QString &param,
                   const QString &detailField = QString());
    Dataset *master() const { return m_master; }

    // Runs the statement. Throws db::DbError; the dataset then stays closed.
    void open();
    // Runs it again keeping the current row on the same key when it is
    // still there. A pending change is posted first.
    void refresh();
    // Refreshes an open dataset, opens a closed one.
    void openOrRefresh();
    void close();
    bool isOpen() const { return m_state != DatasetState::Inactive; }

    DatasetState state() const { return m_state; }
    bool isEditing() const { return m_state == DatasetState::Insert || m_state == DatasetState::Edit; }
    // Whether the pending row differs from what was read (or is new).
    bool isModified() const;
    // Whether the pending row's value of `field` differs from what was read;
    // in a new row, whether it was given a value.
    bool isFieldModified(const QString &field) const;

    int currentRow() const { return m_current; }
    // Moves the cursor; a pending change is posted first (a failed post
    // throws and the cursor stays).
    void setCurrentRow(int row);
    bool isEmpty() const { return rowCount() == 0; }

    // The current row's values.
    Variant fieldValue(const QString &field) const;
    // Sets a value of the current row; in browse state the row goes into
    // edit first. Throws db::DbError(Usage) for an unknown or read-only field.
    void setFieldValue(const QString &field, const Variant &value);
    // The current row's key; -1 when there is none.
    qint64 currentKey() const;
    // Row holding `key` in the key column; -1 when none.
    int rowOfKey(qint64 key) const;

    // Appends a new row and makes it current (insert state).
    void insert();
    void edit();
    // Writes the pending row. Throws db::DbError (or whatever a before-post
    // hook throws); the row then stays pending.
    void post();
    void cancel();
    // Deletes the current row in the table and from the dataset.
    void remove();
    // Reads the current row again from the update table by its key (what
    // another workstation wrote since the open); browse state only.
    void reloadCurrentRow();

    // Hooks; a before-hook may throw to stop the operation.
    Hook beforeInsert, afterInsert, beforeEdit, beforePost, afterPost, beforeCancel, afterCancel,
        beforeDelete, afterDelete, afterOpen, afterScroll;
    // Runs inside the post's transaction, once the row is written and read
    // back (its key known): statements that must stand or fall with the row.
    // When it throws, the write is rolled back and the row stays pending
    // with the values it had before the post.
    Hook onWrite;

    // RowSource
    int fieldCount() const override { return int(m_fields.size()); }
    const FieldDef &field(int index) const override { return m_fields.at(index); }
    int rowCount() const override { return int(m_rows.size()); }
    using RowSource::value;
    Variant value(int row, int field) const override;
    // Editing a cell of another row moves the cursor there first.
    bool setValue(int row, int field, const Variant &value) override;

signals:
    void stateChanged(zelmo::DatasetState state);
    void currentRowChanged(int row);

private:
    struct Row {
        int resultRow = -1;      // row of m_result while untouched
        QVector<Variant> values; // own values once written or changed
    };
    void setState(DatasetState state);
    void materialise(Row &row) const;
    int checkedField(const QString &field) const;
    void applyFieldSettings();
    void postInsert();
    void postEdit();
    void storeReturned(const db::ResultSet &returned);
    QString tableSql() const;
    QString columnSql(int field) const;
    void followMaster();
    void writePending();

    db::Connection &m_connection;
    QString m_sql;
    QHash<QString, Variant> m_params;
    QHash<QString, db::SqlFragment> m_macros;
    QString m_table;
    QString m_keyField;
    QString m_keySequence;
    QHash<QString, Variant> m_defaults;
    QHash<QString, bool> m_readOnly;
    QHash<QString, bool> m_required;
    QHash<QString, QString> m_formats;

    db::ResultSet m_result;
    QVector<FieldDef> m_fields;
    QVector<bool> m_writable; // column comes from the update table
    // The update table's column each field is written to (an alias names
    // another one); "" for a field that is not written.
    QStringList m_sourceColumns;
    std::vector<Row> m_rows;
    int m_current = -1;
    DatasetState m_state = DatasetState::Inactive;
    QVector<Variant> m_original; // the current row before the pending change

    QPointer<Dataset> m_master;
    QString m_masterField;
    QString m_masterParam;
    QString m_detailField;
    Variant m_masterValue; // the value the parameter holds
};

} // namespace zelmo
