/*
 * Presents a RowSource as a flat Qt table and decides how each cell is shown, styled, edited and
 * totalled. Settings are stored by lower-case field name in m_columns, so they can be made before
 * a source is set and outlast a change of source. Each reset rebuilds m_byColumn, which points
 * into that map by column number and is what the cell methods read. The source's signals drive the
 * model's begin and end calls, and an edit goes to the source, whose rowChanged then refreshes the
 * views.
 */
#include "appcore/ui/widgets/GridModel.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/data/QtValueConversion.h"

namespace zelmo::ui
{

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void GridModel::setSource(RowSource *source)
{
    // The whole switch is one model reset: views drop their indexes before m_source changes and
    // read again once the columns have been rebuilt.
    beginResetModel();
    // Without this the previous source would go on sending row signals for rows this model no
    // longer shows.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        // Qt wants the begin call before the data changes and the end call after it, hence a pair
        // of source signals for each kind of change.
        connect(source, &RowSource::aboutToReset, this, &GridModel::beginResetModel);
        // The columns are rebuilt before the reset ends, because views ask for columnCount and
        // headers as soon as it does.
        connect(source, &RowSource::sourceReset, this, [this] {
            onSourceReset();
            endResetModel();
        });
        connect(source, &RowSource::aboutToInsertRows, this,
                [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
        connect(source, &RowSource::rowsInserted, this, &GridModel::endInsertRows);
        connect(source, &RowSource::aboutToRemoveRows, this,
                [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
        connect(source, &RowSource::rowsRemoved, this, &GridModel::endRemoveRows);
        // One changed row refreshes all its cells, since styles and text rules may depend on other
        // columns. With no columns there would be no valid last index to send.
        connect(source, &RowSource::rowChanged, this, [this](int row) {
            if (columnCount() > 0)
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
        // This signal comes from the QObject destructor, when the RowSource part is already gone,
        // so nothing here may call the source. With m_source null, onSourceReset leaves no columns
        // and rowCount answers 0.
        connect(source, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_source = nullptr;
            onSourceReset();
            endResetModel();
        });
    }
    onSourceReset();
    endResetModel();
}

void GridModel::onSourceReset()
{
    // Pointers into m_columns stay valid when the map grows, as its nodes do not move; removing an
    // entry would leave m_byColumn dangling until the next reset. Each field gets an entry here,
    // so no pointer in the list is null.
    m_byColumn.clear();
    const int n = m_source ? m_source->fieldCount() : 0;
    for (int c = 0; c < n; ++c)
        m_byColumn.append(&info(m_source->field(c).name));
    // The style column is found again by name because another source may hold it at a different
    // position.
    m_styleColumn = m_styleColumnName.isEmpty() ? -1 : columnOf(m_styleColumnName);
}

GridModel::ColumnInfo &GridModel::info(const QString &fieldName)
{
    // Creates a default entry for a name not seen before, which lets the setters run before the
    // source has such a field.
    return m_columns[fieldName.toLower()];
}

int GridModel::columnOf(const QString &fieldName) const
{
    return m_source ? m_source->fieldIndex(fieldName) : -1;
}

QString GridModel::fieldName(int column) const
{
    return m_source && column >= 0 && column < m_source->fieldCount() ? m_source->field(column).name
                                                                      : QString();
}

void GridModel::setCaption(const QString &fieldName, const QString &caption)
{
    info(fieldName).caption = caption;
    // The caption is kept even if no current column has this name; views are told only when there
    // is a header to redraw.
    const int c = columnOf(fieldName);
    if (c >= 0)
        emit headerDataChanged(Qt::Horizontal, c, c);
}

QString GridModel::caption(int column) const
{
    if (column < 0 || column >= m_byColumn.size())
        return QString();
    const QString &c = m_byColumn.at(column)->caption;
    // An empty caption means none was set, so the field name stands in for it.
    return c.isEmpty() ? fieldName(column) : c;
}

void GridModel::setCaptionHidden(const QString &fieldName, bool hidden)
{
    info(fieldName).captionHidden = hidden;
    const int c = columnOf(fieldName);
    if (c >= 0)
        emit headerDataChanged(Qt::Horizontal, c, c);
}

void GridModel::setHint(const QString &fieldName, const QString &hint)
{
    info(fieldName).hint = hint;
}

void GridModel::setDisplayFormat(const QString &fieldName, const QString &mask)
{
    info(fieldName).format = DisplayFormat(mask);
    const int c = columnOf(fieldName);
    // The whole column is redrawn, as its text changes in every row. An empty model is left out
    // because rowCount() - 1 would be -1 and give an invalid index.
    if (c >= 0 && rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
}

void GridModel::setLookup(const QString &fieldName, LookupList *lookup)
{
    info(fieldName).lookup = lookup;
}

void GridModel::setLookupMatchesAnywhere(const QString &fieldName, bool anywhere)
{
    info(fieldName).matchAnywhere = anywhere;
}

bool GridModel::lookupMatchesAnywhere(int column) const
{
    return column >= 0 && column < m_byColumn.size() && m_byColumn.at(column)->matchAnywhere;
}

void GridModel::setEditDecimals(const QString &fieldName, int decimals)
{
    info(fieldName).editDecimals = decimals;
}

int GridModel::editDecimals(int column) const
{
    // A column out of range answers like one without a setting, so callers need no check of their
    // own.
    return column >= 0 && column < m_byColumn.size() ? m_byColumn.at(column)->editDecimals : -1;
}

void GridModel::setPictureRule(const QString &fieldName, PictureRule rule)
{
    info(fieldName).pictureRule = std::move(rule);
}

void GridModel::setTotalValueRule(const QString &fieldName, TotalValueRule rule)
{
    info(fieldName).totalRule = std::move(rule);
    // Totals are computed by whoever reads TotalValueRole; dataChanged is how they learn that the
    // values they added up are out of date.
    const int c = columnOf(fieldName);
    if (c >= 0 && rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
}

void GridModel::setCellHintRule(const QString &fieldName, CellHintRule rule)
{
    info(fieldName).hintRule = std::move(rule);
}

void GridModel::setCellTextRule(const QString &fieldName, CellTextRule rule)
{
    info(fieldName).textRule = std::move(rule);
    const int c = columnOf(fieldName);
    if (c >= 0 && rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
}

LookupList *GridModel::lookup(int column) const
{
    // The lookup is held by a guarded pointer, so once the list is destroyed this answers null and
    // the column goes back to its plain formatting.
    return column >= 0 && column < m_byColumn.size() ? m_byColumn.at(column)->lookup.data() : nullptr;
}

void GridModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

void GridModel::setRowStyleColumn(const QString &fieldName)
{
    // The name is kept beside the index so that a column set before its source arrives is found at
    // the next reset.
    m_styleColumnName = fieldName;
    m_styleColumn = columnOf(fieldName);
}

void GridModel::setStyleRule(StyleRule rule)
{
    m_styleRule = std::move(rule);
}

TextStyle GridModel::cellStyle(int row, int column) const
{
    if (m_styleRule) {
        // Runs for the font, the foreground and the background separately, so a painted cell may
        // call the rule several times; it should be quick and answer the same each time.
        const TextStyle s = m_styleRule(row, column);
        if (s != TextStyle::None)
            return s;
    }
    if (m_styleColumn >= 0 && m_source)
        return textStyleFromName(m_source->value(row, m_styleColumn).toString());
    return TextStyle::None;
}

QString GridModel::displayText(int row, int column) const
{
    // The caller must have a source and a row and column in range; nothing is checked here. The
    // text rule comes first, then the lookup's text for the key, then the formats, and a rule that
    // answers nothing passes the cell on.
    const Variant v = m_source->value(row, column);
    const ColumnInfo *ci = m_byColumn.at(column);
    if (ci->textRule) {
        if (const std::optional<CellText> shown = ci->textRule(row, v))
            return shown->text;
    }
    if (ci->lookup)
        return ci->lookup->text(v);
    return formatValue(column, v);
}

QString GridModel::formatValue(int column, const Variant &v) const
{
    // The format set on this model wins over the field's own, and the defaults by type below apply
    // only when neither exists. An empty or Null value gives an empty text before any format sees
    // it.
    const ColumnInfo *ci = m_byColumn.at(column);
    if (v.isEmptyOrNull())
        return QString();
    if (ci->format.isValid())
        return ci->format.format(v);
    const FieldDef &f = m_source->field(column);
    if (!f.displayFormat.isEmpty())
        return DisplayFormat(f.displayFormat).format(v);
    switch (v.type()) {
    case Variant::Type::Boolean:
        return v.toBool() ? QStringLiteral("Oui") : QStringLiteral("Non");
    case Variant::Type::Date:
        return datetime::toDate(v.toDateTime()).toString(QStringLiteral("dd/MM/yyyy"));
    case Variant::Type::DateTime:
        return datetime::toDateTime(v.toDateTime()).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case Variant::Type::Float:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written "0,3" rather than
        // "0,30000000000000004".
        return QString::number(v.toDouble(), 'g', 15).replace(u'.', u',');
    case Variant::Type::Currency:
        return QString::fromStdString(v.toMoney().toString(2)).replace(u'.', u',');
    default:
        return v.toString();
    }
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so any valid parent answers 0, as Qt expects of a flat model.
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_byColumn.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    // checkIndex turns away indexes of another model or outside the current size, which makes the
    // unchecked at(column) calls below valid.
    if (!index.isValid() || !m_source || !checkIndex(index))
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    const PictureRule &picture = m_byColumn.at(column)->pictureRule;
    // A lookup or a picture rule takes the place of the check box, so a Boolean with a lookup
    // shows the lookup's text.
    const bool checkBox =
        m_source->field(column).type == Variant::Type::Boolean && !m_byColumn.at(column)->lookup && !picture;
    switch (role) {
    case Qt::DisplayRole:
        // Cells drawn as a check box or picture give no display text, or it would appear beside
        // them; TextRole still returns it.
        return checkBox || picture ? QVariant() : QVariant(displayText(row, column));
    case Qt::DecorationRole: {
        if (!picture)
            return QVariant();
        const QIcon icon = picture(m_source->value(row, column));
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case TextRole:
        return displayText(row, column);
    case Qt::ToolTipRole:
        // A hint rule has the last word: if it answers an empty text there is no tooltip, even
        // when m_cellHints is on.
        if (const CellHintRule &rule = m_byColumn.at(column)->hintRule) {
            const QString hint = rule(row, m_source->value(row, column));
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        return m_cellHints && !checkBox ? QVariant(displayText(row, column)) : QVariant();
    case Qt::CheckStateRole:
        if (!checkBox)
            return QVariant();
        return m_source->value(row, column).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::EditRole:
        return toQVariant(m_source->value(row, column));
    case RawValueRole:
        return QVariant::fromValue(m_source->value(row, column));
    case TotalValueRole: {
        const Variant v = m_source->value(row, column);
        // The rule sees Null values too, so it can make them count as something else in a total.
        const TotalValueRule &rule = m_byColumn.at(column)->totalRule;
        return QVariant::fromValue(rule ? rule(v) : v);
    }
    case Qt::TextAlignmentRole:
        // A numeric key shown through a lookup reads as text, so it keeps the default alignment.
        if (m_source->field(column).isNumeric() && !m_byColumn.at(column)->lookup)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case Qt::FontRole: {
        const TextStyle s = cellStyle(row, column);
        return s == TextStyle::None ? QVariant() : QVariant(styledFont(s, QFont()));
    }
    case Qt::ForegroundRole: {
        // A valid colour from the text rule wins over the cell's style; an invalid one, or no
        // answer, leaves the choice to the style.
        if (const CellTextRule &rule = m_byColumn.at(column)->textRule) {
            const std::optional<CellText> shown = rule(row, m_source->value(row, column));
            if (shown && shown->foreground.isValid())
                return shown->foreground;
        }
        const QColor c = styleForeground(cellStyle(row, column));
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::BackgroundRole: {
        const QColor c = styleBackground(cellStyle(row, column));
        return c.isValid() ? QVariant(c) : QVariant();
    }
    default:
        return QVariant();
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_source || !checkIndex(index))
        return false;
    // Views send the check state as a number, so only Checked stores true and any other state
    // stores false.
    if (role == Qt::CheckStateRole && m_source->field(index.column()).type == Variant::Type::Boolean)
        return m_source->setValue(index.row(), index.column(), Variant(value.toInt() == Qt::Checked));
    if (role != Qt::EditRole)
        return false;
    bool ok = false;
    // The value is converted to the field's own type first; if that fails, the edit is refused and
    // the source is not touched.
    const Variant v = fromQVariant(value, m_source->field(index.column()).type, &ok);
    if (!ok)
        return false;
    // The source announces the change through rowChanged.
    return m_source->setValue(index.row(), index.column(), v);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        // A hidden caption returns an empty text rather than an invalid value, which keeps the
        // header blank while caption() and FieldNameRole still name the column.
        return m_byColumn.at(section)->captionHidden ? QString() : caption(section);
    case Qt::ToolTipRole: {
        const QString &h = m_byColumn.at(section)->hint;
        return h.isEmpty() ? QVariant() : QVariant(h);
    }
    case FieldNameRole:
        return fieldName(section);
    default:
        return QVariant();
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    // Editing needs both the model and the field to allow it. A read-only Boolean still shows its
    // check box through data(), but without the checkable flag a click does not change it.
    if (!m_readOnly && m_source && !m_source->field(index.column()).readOnly) {
        f |= Qt::ItemIsEditable;
        if (m_source->field(index.column()).type == Variant::Type::Boolean)
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

} // namespace zelmo::ui
