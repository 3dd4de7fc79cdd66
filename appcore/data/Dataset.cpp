/*
 * Runs a query, offers its rows for browsing, and writes changes to one table, one pending row at
 * a time. open() builds fields, source columns and rows; edit() or insert() starts a pending row,
 * setFieldValue() changes it, and post() or cancel() ends it. Rows read from the query result
 * until materialise() gives them their own values. Moving, refreshing or inserting posts the
 * pending row first. A detail dataset listens to its master and reopens when the followed key
 * changes. m_state, m_current and m_original describe the pending row and must stay in step.
 */
#include "appcore/data/Dataset.h"

#include "appcore/data/ResultRowSource.h"
#include "appcore/db/DbError.h"
#include "appcore/db/Query.h"
#include "appcore/db/ResultSourceColumns.h"
#include "appcore/db/TransactionGuard.h"

namespace zelmo
{

using db::DbError;

Dataset::Dataset(db::Connection &connection, QObject *parent) : RowSource(parent), m_connection(connection)
{
}

void Dataset::setSql(const QString &sql)
{
    m_sql = sql;
}

void Dataset::setParam(const QString &name, const Variant &value)
{
    // Kept in lower case, the form open() uses to look for it in the query; a new value acts from
    // the next open().
    m_params.insert(name.toLower(), value);
}

void Dataset::setMacro(const QString &name, const db::SqlFragment &fragment)
{
    m_macros.insert(name, fragment);
}

void Dataset::setUpdateTable(const QString &table, const QString &keyField)
{
    // Table and column names of this program are lower case; the layer
    // quotes every identifier, so fold them here.
    m_table = table.toLower();
    m_keyField = keyField.toLower();
}

void Dataset::setKeySequence(const QString &sequence)
{
    // Without a sequence the key stays unassigned, and the value the table gives it is read back
    // after the insert.
    m_keySequence = sequence;
}

void Dataset::setDefaultValue(const QString &field, const Variant &value)
{
    m_defaults.insert(field.toLower(), value);
}

void Dataset::setFieldReadOnly(const QString &field, bool readOnly)
{
    // Settings are kept by field name because m_fields is rebuilt at each open(); they can
    // therefore be made before the first one.
    m_readOnly.insert(field.toLower(), readOnly);
    applyFieldSettings();
}

void Dataset::setFieldRequired(const QString &field, bool required)
{
    m_required.insert(field.toLower(), required);
    applyFieldSettings();
}

void Dataset::setDisplayFormat(const QString &field, const QString &mask)
{
    m_formats.insert(field.toLower(), mask);
    applyFieldSettings();
}

void Dataset::setMaster(Dataset *master, const QString &masterField, const QString &param,
                        const QString &detailField)
{
    // Without this the previous master's signals would go on driving this dataset.
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterField = masterField.toLower();
    m_masterParam = param.toLower();
    // The detail column usually bears the parameter's name, so that is the default.
    m_detailField = (detailField.isEmpty() ? param : detailField).toLower();
    // Empty means that no key has been followed yet, so the call to followMaster() below is sure
    // to set the parameter.
    m_masterValue = Variant();
    if (!master)
        return;
    // The key shows after a first post (rowChanged), a move (currentRowChanged)
    // or a reopen (sourceReset).
    connect(master, &RowSource::rowChanged, this, [this] { followMaster(); });
    connect(master, &Dataset::currentRowChanged, this, [this] { followMaster(); });
    connect(master, &RowSource::sourceReset, this, [this] { followMaster(); });
    followMaster();
}

// Takes the master's current key as the parameter and reruns the query if it has changed. One move
// of the master can bring several signals, so repeated calls must cost nothing.
void Dataset::followMaster()
{
    if (!m_master)
        return;
    Variant v = Variant::null();
    if (m_master->isOpen() && m_master->currentRow() >= 0 && m_master->fieldIndex(m_masterField) >= 0)
        v = m_master->fieldValue(m_masterField);
    // No row, an unassigned key and a null key all become Null, which keeps Empty free to mean
    // "not followed yet".
    if (v.isEmptyOrNull())
        v = Variant::null();
    // The master's rowChanged also comes when another of its fields is edited; reopening then
    // would disturb the detail rows for nothing.
    if (!m_masterValue.isEmpty() && v == m_masterValue && v.isNull() == m_masterValue.isNull())
        return;
    m_masterValue = v;
    setParam(m_masterParam, v);
    if (!isOpen())
        return;
    // The pending row belongs to the previous key and open() discards the rows, so it is written
    // first.
    if (isEditing())
        post();
    open();
}

void Dataset::applyFieldSettings()
{
    for (int c = 0; c < m_fields.size(); ++c) {
        FieldDef &f = m_fields[c];
        const QString key = f.name.toLower();
        // A field without a source column in the table stays read-only whatever setFieldReadOnly()
        // says.
        f.readOnly = !m_writable.value(c) || m_readOnly.value(key, false);
        f.required = m_required.value(key, false);
        f.displayFormat = m_formats.value(key);
    }
}

void Dataset::setState(DatasetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

// ---- opening

void Dataset::open()
{
    db::Query q(m_connection);
    q.setSql(m_sql);
    for (auto it = m_macros.cbegin(); it != m_macros.cend(); ++it)
        q.setMacro(it.key(), it.value());
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it) {
        // A parameter the SQL does not mention is skipped, so one can be set before the SQL that
        // uses it.
        if (q.hasParam(it.key()))
            q.bind(it.key(), it.value());
    }
    // Runs before aboutToReset: if the server refuses the query, the rows already shown are still
    // in place.
    q.open();

    qint64 tableOid = 0;
    if (!m_table.isEmpty()) {
        // to_regclass gives NULL for an unknown table instead of an error, and toInt64() turns
        // that into 0.
        tableOid = m_connection
                       .selectValue(QStringLiteral("SELECT to_regclass(:t)::oid"),
                                    {{QStringLiteral("t"), Variant(m_table)}})
                       .toInt64();
    }

    emit aboutToReset();
    m_result = q.result();
    m_fields = fieldsOfResult(m_result);
    // Each field is written to the column it comes from, found from the
    // result itself: a field renamed by an alias must not write the table
    // column that happens to carry the alias's name.
    m_sourceColumns = db::sourceColumnNames(m_connection, m_result, (unsigned int)tableOid);
    m_writable.fill(false, m_fields.size());
    for (int c = 0; c < m_fields.size(); ++c)
        m_writable[c] = !m_sourceColumns.at(c).isEmpty();
    // After m_writable, which it reads.
    applyFieldSettings();
    // Each row starts as a bare index into m_result, so opening a large result copies no values.
    m_rows.assign(size_t(m_result.rowCount()), Row());
    for (size_t r = 0; r < m_rows.size(); ++r)
        m_rows[r].resultRow = int(r);
    m_current = m_rows.empty() ? -1 : 0;
    m_original.clear();
    // Set directly and announced after sourceReset, so listeners find the fields, rows and current
    // row complete. Unlike setState(), this signals even when the state was already Browse.
    m_state = DatasetState::Browse;
    emit sourceReset();
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
    if (afterOpen)
        afterOpen(*this);
}

void Dataset::refresh()
{
    if (isEditing())
        post();
    // Row numbers can shift on reopening, so the key is remembered, with the position as a
    // fallback.
    const qint64 key = currentKey();
    const int row = m_current;
    open();
    const int found = key >= 0 ? rowOfKey(key) : -1;
    // If the row has gone, the same position is used, cut to the last row: at row 9 with 8 rows
    // left, row 7.
    const int target = found >= 0 ? found : std::min(row, rowCount() - 1);
    // open() has already announced its own first row, so a signal is due only for another one.
    if (target >= 0 && target != m_current) {
        m_current = target;
        emit currentRowChanged(m_current);
    }
}

void Dataset::openOrRefresh()
{
    isOpen() ? refresh() : open();
}

// A pending row is dropped without being posted. The SQL, parameters and field settings stay for
// the next open().
void Dataset::close()
{
    emit aboutToReset();
    m_result = db::ResultSet();
    m_fields.clear();
    m_writable.clear();
    m_sourceColumns.clear();
    m_rows.clear();
    m_current = -1;
    m_original.clear();
    m_state = DatasetState::Inactive;
    emit sourceReset();
    emit stateChanged(m_state);
}

// ---- reading

void Dataset::materialise(Row &row) const
{
    // Values already present may be newer than m_result, after a post for instance, and must not
    // be overwritten from it.
    if (!row.values.isEmpty() || m_fields.isEmpty())
        return;
    row.values.resize(m_fields.size());
    if (row.resultRow >= 0) {
        for (int c = 0; c < m_fields.size(); ++c)
            row.values[c] = m_result.value(row.resultRow, c);
    }
}

Variant Dataset::value(int row, int field) const
{
    const Row &r = m_rows.at(size_t(row));
    if (!r.values.isEmpty())
        return r.values.at(field);
    return r.resultRow >= 0 ? m_result.value(r.resultRow, field) : Variant();
}

int Dataset::checkedField(const QString &field) const
{
    const int c = fieldIndex(field);
    if (c < 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Champ inconnu : %1").arg(field));
    return c;
}

Variant Dataset::fieldValue(const QString &field) const
{
    // Comes before the name check, so without a current row even an unknown field gives Null.
    if (m_current < 0)
        return Variant::null();
    return value(m_current, checkedField(field));
}

// -1 stands for "no key"; refresh() and reloadCurrentRow() treat any negative key that way.
qint64 Dataset::currentKey() const
{
    const int k = fieldIndex(m_keyField);
    if (m_current < 0 || k < 0)
        return -1;
    const Variant v = value(m_current, k);
    return v.isEmptyOrNull() ? -1 : v.toInt64();
}

int Dataset::rowOfKey(qint64 key) const
{
    const int k = fieldIndex(m_keyField);
    if (k < 0)
        return -1;
    for (int r = 0; r < rowCount(); ++r) {
        const Variant v = value(r, k);
        if (!v.isEmptyOrNull() && v.toInt64() == key)
            return r;
    }
    return -1;
}

bool Dataset::isModified() const
{
    // A new row counts as modified even before anything is entered.
    if (m_state == DatasetState::Insert)
        return true;
    if (m_state != DatasetState::Edit || m_current < 0)
        return false;
    const Row &r = m_rows.at(size_t(m_current));
    // Compares values, so typing the old one back, in the same kind, makes the row unmodified
    // again.
    return !r.values.isEmpty() && r.values != m_original;
}

bool Dataset::isFieldModified(const QString &field) const
{
    const int c = fieldIndex(field);
    if (c < 0 || !isEditing() || m_current < 0)
        return false;
    const Row &r = m_rows.at(size_t(m_current));
    if (r.values.isEmpty())
        return false;
    // There is no original to compare with, so any assigned value counts, defaults and the drawn
    // key included.
    if (m_state == DatasetState::Insert)
        return !r.values.at(c).isEmpty();
    return !(r.values.at(c) == m_original.value(c));
}

void Dataset::setCurrentRow(int row)
{
    // -1 is accepted and means no current row.
    if (row == m_current || row < -1 || row >= rowCount())
        return;
    // If the post throws, a missing required value for instance, the current row does not move.
    if (isEditing())
        post();
    m_current = row;
    emit currentRowChanged(row);
    if (afterScroll)
        afterScroll(*this);
}

// ---- changing

void Dataset::edit()
{
    if (isEditing())
        return;
    if (m_state != DatasetState::Browse || m_current < 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Aucun enregistrement à modifier"));
    if (m_table.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("Ce jeu de données est en lecture seule"));
    // Runs while the state is still Browse, so a hook that throws leaves no edit begun.
    if (beforeEdit)
        beforeEdit(*this);
    Row &r = m_rows[size_t(m_current)];
    materialise(r);
    // The copy serves three ends: postEdit() finds changed columns and the old key in it, and
    // cancel() restores it.
    m_original = r.values;
    setState(DatasetState::Edit);
}

void Dataset::setFieldValue(const QString &field, const Variant &value)
{
    const int c = checkedField(field);
    // During an insert, code may still fill a field marked read-only if it has a table column;
    // setValue() tests readOnly alone and refuses it.
    if (m_fields.at(c).readOnly && !(m_state == DatasetState::Insert && m_writable.value(c)))
        throw DbError(DbError::Kind::Usage, QStringLiteral("Le champ %1 est en lecture seule").arg(field));
    if (!isEditing())
        edit();
    // edit() or insert() has given the row its full set of values, so the index exists.
    m_rows[size_t(m_current)].values[c] = value;
    emit rowChanged(m_current);
}

// Answers false for a bad index or a read-only field, but the post of the row being left and the
// write itself can still throw.
bool Dataset::setValue(int row, int field, const Variant &value)
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount() || m_fields.at(field).readOnly)
        return false;
    setCurrentRow(row);
    // A hook or listener may have moved elsewhere during the change of row; the value must not
    // land in another record.
    if (m_current != row)
        return false;
    setFieldValue(m_fields.at(field).name, value);
    return true;
}

// Fills the new row in order: defaults, then the master's key if that field is still empty, then
// the sequence key, which replaces a default.
void Dataset::insert()
{
    if (m_state == DatasetState::Inactive)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Le jeu de données est fermé"));
    if (m_table.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("Ce jeu de données est en lecture seule"));
    if (isEditing())
        post();
    if (beforeInsert)
        beforeInsert(*this);
    Row row;
    row.values.resize(m_fields.size());
    for (int c = 0; c < m_fields.size(); ++c) {
        const auto it = m_defaults.constFind(m_fields.at(c).name.toLower());
        if (it != m_defaults.cend())
            row.values[c] = it.value();
    }
    if (m_master) {
        const int d = fieldIndex(m_detailField);
        // Null, unlike Empty, is sent by postInsert(), so a missing master key is written as NULL
        // and the column's own default does not apply.
        if (d >= 0 && row.values[d].isEmpty())
            row.values[d] = m_masterValue.isEmpty() ? Variant::null() : m_masterValue;
    }
    const int k = fieldIndex(m_keyField);
    if (!m_keySequence.isEmpty() && k >= 0) {
        // Drawn now, so the key is known before the post. A cancelled insert leaves a gap, since
        // nextval is not undone.
        row.values[k] = m_connection.selectValue(QStringLiteral("SELECT nextval(:seq::regclass)"),
                                                 {{QStringLiteral("seq"), Variant(m_keySequence)}});
    }
    const int at = rowCount();
    emit aboutToInsertRows(at, at);
    m_rows.push_back(std::move(row));
    emit rowsInserted(at, at);
    m_current = at;
    m_original.clear();
    setState(DatasetState::Insert);
    emit currentRowChanged(at);
    if (afterInsert)
        afterInsert(*this);
}

QString Dataset::tableSql() const
{
    return db::SqlFragment::identifier(m_table).text();
}

QString Dataset::sourceColumn(const QString &field) const
{
    // An unknown field has index -1, for which value() gives an empty name.
    return m_sourceColumns.value(fieldIndex(field));
}

QString Dataset::columnSql(int field) const
{
    // An aliased field is written under its real column name; the field's own name serves when no
    // source was found.
    const QString source = m_sourceColumns.value(field);
    return db::SqlFragment::identifier(source.isEmpty() ? m_fields.at(field).name : source).text();
}

void Dataset::post()
{
    if (!isEditing())
        return;
    // Comes before the required check, so the hook can still supply missing values.
    if (beforePost)
        beforePost(*this);
    const Row &r = m_rows.at(size_t(m_current));
    for (int c = 0; c < m_fields.size(); ++c) {
        if (m_fields.at(c).required && r.values.at(c).isEmptyOrNull())
            throw DbError(DbError::Kind::Usage,
                          QStringLiteral("Le champ %1 doit avoir une valeur").arg(m_fields.at(c).name));
    }
    // If this throws, the state and m_original are untouched, and the row stays pending to be
    // corrected or cancelled.
    writePending();
    m_original.clear();
    setState(DatasetState::Browse);
    emit rowChanged(m_current);
    if (afterPost)
        afterPost(*this);
}

void Dataset::writePending()
{
    if (!onWrite) {
        // A single statement is atomic by itself, so no transaction is opened here.
        m_state == DatasetState::Insert ? postInsert() : postEdit();
        return;
    }
    Row &r = m_rows[size_t(m_current)];
    // Taken before the write, because storeReturned() overwrites the row with the server's values.
    const QVector<Variant> pending = r.values;
    try {
        // Puts the row and whatever onWrite writes on this connection in one transaction: both are
        // kept or neither.
        db::TransactionGuard write(m_connection);
        m_state == DatasetState::Insert ? postInsert() : postEdit();
        onWrite(*this);
        write.commit();
    } catch (...) {
        // What the server filled in (a key, defaults) was rolled back too.
        m_rows[size_t(m_current)].values = pending;
        emit rowChanged(m_current);
        // Passed on so that post() stops before switching to Browse.
        throw;
    }
}

void Dataset::postInsert()
{
    const Row &r = m_rows.at(size_t(m_current));
    QStringList columns, values;
    db::Params params;
    for (int c = 0; c < m_fields.size(); ++c) {
        // Never-assigned columns stay out so that the table's defaults apply.
        if (!m_writable.value(c) || r.values.at(c).isEmpty())
            continue;
        // Named by field position, so column names need not be valid parameter names: fields 1 and
        // 3 give "VALUES (:v1,:v3)".
        const QString name = QStringLiteral("v%1").arg(c);
        columns << columnSql(c);
        values << u':' + name;
        params.push_back({name, r.values.at(c)});
    }
    // An empty column list is not valid SQL, hence the separate form. RETURNING * brings back the
    // key and the defaults the server filled in.
    const QString sql = columns.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING *").arg(tableSql())
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING *")
                                  .arg(tableSql(), columns.join(u','), values.join(u','));
    storeReturned(m_connection.exec(sql, params));
}

void Dataset::postEdit()
{
    const Row &r = m_rows.at(size_t(m_current));
    const int k = fieldIndex(m_keyField);
    if (k < 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Clé %1 absente de la requête").arg(m_keyField));
    QStringList sets;
    db::Params params;
    for (int c = 0; c < m_fields.size(); ++c) {
        // Only changed columns are sent, so changes made elsewhere to the other columns are not
        // overwritten.
        if (!m_writable.value(c) || r.values.at(c) == m_original.value(c))
            continue;
        const QString name = QStringLiteral("v%1").arg(c);
        sets << columnSql(c) + QStringLiteral("=:") + name;
        params.push_back({name, r.values.at(c)});
    }
    if (sets.isEmpty())
        return;
    // The key as it was before the edit, so that a record whose key field was changed is still
    // found.
    params.push_back({QStringLiteral("zelmo_key"), m_original.value(k)});
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=:zelmo_key RETURNING *")
                            .arg(tableSql(), sets.join(u','), columnSql(k));
    const db::ResultSet returned = m_connection.exec(sql, params);
    if (returned.rowCount() == 0)
        throw DbError(
            DbError::Kind::Server,
            QStringLiteral("L'enregistrement n'existe plus : il a été supprimé par un autre poste"));
    storeReturned(returned);
}

void Dataset::storeReturned(const db::ResultSet &returned)
{
    if (returned.rowCount() == 0)
        return;
    Row &r = m_rows[size_t(m_current)];
    for (int f = 0; f < m_fields.size(); ++f) {
        // Computed or joined fields do not come from the table and keep their present value until
        // the query runs again.
        if (!m_writable.value(f))
            continue;
        // Looked up by source column, because RETURNING * uses the table's names and not the
        // query's aliases.
        const int c = returned.columnIndex(m_sourceColumns.at(f));
        if (c >= 0)
            r.values[f] = returned.value(0, c);
    }
}

void Dataset::reloadCurrentRow()
{
    // Not during an edit, where the server's values would replace the pending ones.
    if (m_state != DatasetState::Browse || m_current < 0 || m_table.isEmpty() || m_keyField.isEmpty())
        return;
    const qint64 key = currentKey();
    const int k = fieldIndex(m_keyField);
    if (key < 0 || k < 0)
        return;
    const db::ResultSet row =
        m_connection.exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = :key").arg(tableSql(), columnSql(k)),
                          {{QStringLiteral("key"), Variant(key)}});
    // storeReturned() writes into existing slots, and a row not yet edited has none. If the record
    // is gone, the row keeps its old values.
    materialise(m_rows[size_t(m_current)]);
    storeReturned(row);
    emit rowChanged(m_current);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    if (beforeCancel)
        beforeCancel(*this);
    if (m_state == DatasetState::Insert) {
        const int at = m_current;
        // Nothing is pending any more while the row leaves: a grid that moves
        // its focus on the removal must not post the abandoned row.
        m_state = DatasetState::Browse;
        // With no current row, a listener asking for it during the removal does not get the one
        // being erased.
        m_current = -1;
        emit aboutToRemoveRows(at, at);
        m_rows.erase(m_rows.begin() + at);
        emit rowsRemoved(at, at);
        // Keeps a row that a listener chose during the removal; otherwise the one that moved up,
        // or the last.
        if (m_current < 0)
            m_current = std::min(at, rowCount() - 1);
        emit stateChanged(DatasetState::Browse);
        emit currentRowChanged(m_current);
    } else {
        m_rows[size_t(m_current)].values = m_original;
        setState(DatasetState::Browse);
        emit rowChanged(m_current);
    }
    m_original.clear();
    if (afterCancel)
        afterCancel(*this);
}

void Dataset::remove()
{
    // The row has not reached the table, so dropping it is enough.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (m_current < 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Aucun enregistrement à supprimer"));
    if (m_table.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("Ce jeu de données est en lecture seule"));
    // Restores the original values first, so that the DELETE uses the stored key and not an edited
    // one.
    if (m_state == DatasetState::Edit)
        cancel();
    const int k = checkedField(m_keyField);
    if (beforeDelete)
        beforeDelete(*this);
    // Sent before the row leaves the list: if the server refuses, over a foreign key for instance,
    // the exception leaves the row in place.
    m_connection.exec(QStringLiteral("DELETE FROM %1 WHERE %2=:zelmo_key").arg(tableSql(), columnSql(k)),
                      {{QStringLiteral("zelmo_key"), value(m_current, k)}});
    const int at = m_current;
    emit aboutToRemoveRows(at, at);
    m_rows.erase(m_rows.begin() + at);
    emit rowsRemoved(at, at);
    // The next row takes the freed position; after the last row it is the previous one, and -1
    // when none is left.
    m_current = std::min(at, rowCount() - 1);
    emit currentRowChanged(m_current);
    if (afterDelete)
        afterDelete(*this);
}

} // namespace zelmo
