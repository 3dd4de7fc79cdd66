#pragma once

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/data/DisplayFormat.h"
#endif
#include "appcore/data/LookupList.h"
#include "appcore/data/RowSource.h"
#include "appcore/ui/widgets/TextStyle.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

#include <QColor>
#include <QIcon>

#include <functional>
#include <optional>
#include <unordered_map>

namespace zelmo::ui
{

// One column per field of a row source, one row per source row; values are
// read only when a cell is painted, so a large result opens at once.
// Captions and hints default to the field name; text styles come from a
// style column (its value names a style, "cxsGridError" ...) or from a rule.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The raw value of a cell as our Variant, for sorting, totals and drags.
    static constexpr int RawValueRole = Qt::UserRole + 1;
    // The field name of a column (headerData).
    static constexpr int FieldNameRole = Qt::UserRole + 2;
    // The text a cell stands for, also where it shows none (a Boolean's
    // check box reads "Oui" or "Non"): what filters and group rows use.
    static constexpr int TextRole = Qt::UserRole + 3;
    // The value a cell adds to its column's totals (footer, group rows):
    // its raw value unless a total rule says otherwise.
    static constexpr int TotalValueRole = Qt::UserRole + 4;

    using StyleRule = std::function<TextStyle(int sourceRow, int column)>;
    // What one cell shows instead of its formatted value, and in which
    // colour (invalid: the view's own).
    struct CellText {
        QString text;
        QColor foreground;
    };
    // Asked for every cell of a column: nothing keeps the usual text (a
    // format that depends on another column of the row, a word for Null).
    using CellTextRule = std::function<std::optional<CellText>(int sourceRow, const Variant &value)>;

    // What a cell's value counts for in the totals (a Null that stands for
    // a default the program applies, for instance).
    using TotalValueRule = std::function<Variant(const Variant &value)>;
    // The tooltip of one cell of a column (empty: none).
    using CellHintRule = std::function<QString(int sourceRow, const Variant &value)>;

    // The picture a cell shows for its value; a null icon shows nothing.
    using PictureRule = std::function<QIcon(const Variant &value)>;

    explicit GridModel(QObject *parent = nullptr);

    void setSource(RowSource *source);
    RowSource *source() const { return m_source; }

    int columnOf(const QString &fieldName) const;
    QString fieldName(int column) const;

    void setCaption(const QString &fieldName, const QString &caption);
    QString caption(int column) const;
    // The header shows no text for the column; its caption still names it
    // elsewhere (column chooser, exports).
    void setCaptionHidden(const QString &fieldName, bool hidden);
    void setHint(const QString &fieldName, const QString &hint);
    // Overrides the field's own display format.
    void setDisplayFormat(const QString &fieldName, const QString &mask);
    // The column shows the lookup's text for its key and is edited with a
    // drop-down list of the lookup's rows.
    void setLookup(const QString &fieldName, LookupList *lookup);
    void setCellTextRule(const QString &fieldName, CellTextRule rule);
    void setTotalValueRule(const QString &fieldName, TotalValueRule rule);
    // Each cell of the column has its own tooltip (a text it shows shortened).
    void setCellHintRule(const QString &fieldName, CellHintRule rule);
    // The column shows a picture in each cell instead of its text or check
    // box (filters and group rows still read the text).
    void setPictureRule(const QString &fieldName, PictureRule rule);
    LookupList *lookup(int column) const;
    // What is typed in the column's drop-down filters its rows by any part
    // of their text, case ignored (else by their start).
    void setLookupMatchesAnywhere(const QString &fieldName, bool anywhere);
    bool lookupMatchesAnywhere(int column) const;
    // The decimals a number column keeps of what is typed in it (a rate
    // declared with 10 decimals); by default every digit its type holds.
    void setEditDecimals(const QString &fieldName, int decimals);
    // -1 when the column keeps what its type holds.
    int editDecimals(int column) const;
    void setReadOnly(bool readOnly);
    // Each data cell's tooltip repeats its shown text.
    void setCellHints(bool on) { m_cellHints = on; }

    // The row takes the style named by this column's value.
    void setRowStyleColumn(const QString &fieldName);
    // Called for every painted cell; its answer wins over the style column
    // unless it answers None.
    void setStyleRule(StyleRule rule);
    TextStyle cellStyle(int row, int column) const;

    // Text of a cell as shown (formats, lookups, Booleans as "Oui"/"Non").
    QString displayText(int row, int column) const;
    // Any value written the way the column writes its cells (totals).
    QString formatValue(int column, const Variant &value) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void onSourceReset();
    struct ColumnInfo {
        QString caption;
        QString hint;
        DisplayFormat format;
        QPointer<LookupList> lookup;
        CellTextRule textRule;
        TotalValueRule totalRule;
        CellHintRule hintRule;
        PictureRule pictureRule;
        bool matchAnywhere = false;
        bool captionHidden = false;
        int editDecimals = -1;
    };
    ColumnInfo &info(const QString &fieldName);

    QPointer<RowSource> m_source;
    // By lower-case field name; node-based so that m_byColumn can point into it.
    std::unordered_map<QString, ColumnInfo> m_columns;
    QVector<const ColumnInfo *> m_byColumn;
    QString m_styleColumnName;
    int m_styleColumn = -1;
    StyleRule m_styleRule;
    bool m_readOnly = false;
    bool m_cellHints = false;
};

} // namespace zelmo::ui
