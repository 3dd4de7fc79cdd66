/*
 * Holds the two editing grids of a query definition, one for parameters and one for result
 * columns, and copies data both ways between them and the model lists. A show call clears the grid
 * and adds one row per entry; a read call first commits the open cell editor, then empties the
 * list and rebuilds it from the rows. Type cells are combo boxes rather than items, so they need
 * their own change connection. While code fills the rows, a loading flag in each grid holds back
 * edited().
 */
#include "sqladmin/ui/QueryDefinitionGrids.h"

#include <QComboBox>
#include <QHash>

namespace zelmo::sqladmin
{

namespace
{

// The order must match the header labels and the column count of 4 given in the constructor, since
// cells are addressed by these values.
enum ParamColumn { PName, PType, PLabel, PDefault };
enum FieldColumn { FName, FType, FFormat, FLabel, FTotal, FCount, FGroup, FKey, FModif, FInvisible };
const QStringList kFieldTypes = {QStringLiteral("dat"), QStringLiteral("dbl"), QStringLiteral("int"),
                                 QStringLiteral("str")};

QString cellText(const QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    return item ? item->text() : QString();
}

bool cellChecked(const QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    return item && item->checkState() == Qt::Checked;
}

// The flags leave out Qt::ItemIsEditable, so the user can tick the box but not type text beside
// it.
QTableWidgetItem *checkItem(bool checked)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Fills a type list, keeping a type the list does not know as it is.
void fillTypes(QComboBox *combo, const QList<QPair<QString, QString>> &types, const QString &typ)
{
    combo->clear();
    for (const auto &[code, name] : types)
        combo->addItem(name, code);
    if (combo->findData(typ) < 0 && !typ.isEmpty())
        combo->addItem(typ, typ);
    // An empty type that no entry carries gives index -1, which leaves the combo without a
    // selection; readParams then gets an empty string back.
    combo->setCurrentIndex(combo->findData(typ));
}

} // namespace

// Text still in an open editor is not in the cell's item yet, so both read methods call this
// first. The commit can fire itemChanged, and edited() may then be emitted in the middle of a
// read.
void commitPendingEdit(QTableWidget *table)
{
    // Moving the current cell away commits an open editor.
    if (table->currentIndex().isValid())
        table->setCurrentIndex(QModelIndex());
}

QueryParamsGrid::QueryParamsGrid(QWidget *parent) : QTableWidget(0, 4, parent)
{
    setObjectName(QStringLiteral("vtParams"));
    setHorizontalHeaderLabels(
        {QStringLiteral("Nom"), QStringLiteral("Type"), QStringLiteral("Libellé"), QStringLiteral("Défaut")});
    connect(this, &QTableWidget::itemChanged, this, [this] {
        if (!m_loading)
            emit edited();
    });
}

void QueryParamsGrid::setTypes(const QList<QPair<QString, QString>> &types)
{
    m_types = types;
    // The former flag is saved and put back rather than set to false, so a nested call such as
    // addRow inside showParams does not end the outer guard early.
    const bool loading = std::exchange(m_loading, true);
    for (int r = 0; r < rowCount(); ++r) {
        // The current code is read into a string before fillTypes clears the combo, which is how
        // each row keeps its type.
        if (auto *combo = qobject_cast<QComboBox *>(cellWidget(r, PType)))
            fillTypes(combo, m_types, combo->currentData().toString());
    }
    m_loading = loading;
}

void QueryParamsGrid::addRow(const TSQLParam *p)
{
    const bool loading = std::exchange(m_loading, true);
    const int r = rowCount();
    insertRow(r);
    setItem(r, PName, new QTableWidgetItem(p ? p->name : QString()));
    setItem(r, PLabel, new QTableWidgetItem(p ? p->libelle : QString()));
    setItem(r, PDefault,
            new QTableWidgetItem(p && !p->default_.isEmptyOrNull() ? p->default_.toString() : QString()));
    auto *combo = new QComboBox(this);
    combo->setMaxVisibleItems(20);
    fillTypes(combo, m_types, p ? p->typ : QStringLiteral("str"));
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            emit edited();
    });
    setCellWidget(r, PType, combo);
    m_loading = loading;
}

void QueryParamsGrid::showParams(const TSqlParamList &params)
{
    const bool loading = std::exchange(m_loading, true);
    setRowCount(0);
    for (const auto &p : params)
        addRow(p.get());
    m_loading = loading;
}

void QueryParamsGrid::readParams(TSqlParamList &params)
{
    commitPendingEdit(this);
    // Defaults are set aside as Variants before the list is cleared, because the cells hold only
    // text and would lose a date or number type. For two parameters of the same name the later
    // default wins.
    QHash<QString, Variant> remembered;
    for (const auto &p : params) {
        if (!p->default_.isEmptyOrNull())
            remembered.insert(p->name, p->default_);
    }
    params.Clear();
    for (int r = 0; r < rowCount(); ++r) {
        TSQLParam *p = params.Add();
        p->name = cellText(this, r, PName);
        auto *combo = qobject_cast<QComboBox *>(cellWidget(r, PType));
        p->typ = combo ? combo->currentData().toString() : QString();
        p->libelle = cellText(this, r, PLabel);
        const QString def = cellText(this, r, PDefault);
        // A renamed row finds nothing under its new name and falls back to its cell: text "5"
        // becomes the string 5, empty text becomes null.
        if (remembered.contains(p->name))
            p->default_ = remembered.value(p->name);
        else if (!def.isEmpty())
            p->default_ = def;
        else
            p->default_ = Variant::null();
    }
}

QueryFieldsGrid::QueryFieldsGrid(QWidget *parent) : QTableWidget(0, 10, parent)
{
    setObjectName(QStringLiteral("vtFields"));
    setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Type"), QStringLiteral("Format"),
                               QStringLiteral("Libellé"), QStringLiteral("total"), QStringLiteral("Compter"),
                               QStringLiteral("Grouper"), QStringLiteral("Key ?"), QStringLiteral("Modif ?"),
                               QStringLiteral("Invisible ?")});
    connect(this, &QTableWidget::itemChanged, this, [this] {
        if (!m_loading)
            emit edited();
    });
}

void QueryFieldsGrid::addRow(const TSQLColumn *c)
{
    const bool loading = std::exchange(m_loading, true);
    const int r = rowCount();
    insertRow(r);
    const TSQLColumn empty;
    const TSQLColumn &d = c ? *c : empty;
    setItem(r, FName, new QTableWidgetItem(d.name));
    setItem(r, FFormat, new QTableWidgetItem(d.format));
    setItem(r, FLabel, new QTableWidgetItem(d.libelle));
    setItem(r, FTotal, checkItem(d.total));
    setItem(r, FCount, checkItem(d.count));
    setItem(r, FGroup, checkItem(d.group));
    setItem(r, FKey, checkItem(d.iskey));
    setItem(r, FModif, checkItem(d.allowModification));
    setItem(r, FInvisible, checkItem(d.isInvisible));
    auto *combo = new QComboBox(this);
    combo->addItems(kFieldTypes);
    if (!d.typ.isEmpty() && !kFieldTypes.contains(d.typ))
        combo->addItem(d.typ);
    // An empty type is shown as "str", so readColumns later returns "str" for it.
    combo->setCurrentIndex(d.typ.isEmpty() ? kFieldTypes.indexOf(QStringLiteral("str"))
                                           : combo->findText(d.typ));
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            emit edited();
    });
    setCellWidget(r, FType, combo);
    m_loading = loading;
}

void QueryFieldsGrid::showColumns(const TSqlColumnList &columns)
{
    const bool loading = std::exchange(m_loading, true);
    setRowCount(0);
    for (const auto &c : columns)
        addRow(c.get());
    m_loading = loading;
}

void QueryFieldsGrid::readColumns(TSqlColumnList &columns)
{
    commitPendingEdit(this);
    columns.Clear();
    for (int r = 0; r < rowCount(); ++r) {
        TSQLColumn *c = columns.Add();
        c->name = cellText(this, r, FName);
        auto *combo = qobject_cast<QComboBox *>(cellWidget(r, FType));
        // These combos carry no separate code, so the visible text is the type; the parameter grid
        // reads the item data instead.
        c->typ = combo ? combo->currentText() : QString();
        c->format = cellText(this, r, FFormat);
        c->libelle = cellText(this, r, FLabel);
        c->total = cellChecked(this, r, FTotal);
        c->count = cellChecked(this, r, FCount);
        c->group = cellChecked(this, r, FGroup);
        c->iskey = cellChecked(this, r, FKey);
        c->allowModification = cellChecked(this, r, FModif);
        c->isInvisible = cellChecked(this, r, FInvisible);
    }
}

} // namespace zelmo::sqladmin
