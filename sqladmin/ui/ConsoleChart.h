#pragma once

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/db/ResultSet.h"
#endif

#include <QStringList>
#include <QWidget>

class QChart;
class QChartView;
class QComboBox;

namespace zelmo::sqladmin
{

// The chart level of the SQL console: one category column and one or two
// series columns of a result, shown as columns, lines or a pie (the pie
// shows the first series, each slice "category : value : (0.00%)").
class ConsoleChart : public QWidget
{
    Q_OBJECT
public:
    enum Kind { Columns = 0, Lines = 1, Pie = 2 };

    explicit ConsoleChart(QWidget *parent = nullptr);

    // Series are result columns, captioned with the grid's captions.
    void build(const db::ResultSet &result, int category, const QList<int> &series,
               const QStringList &captions);
    void clear();
    void setKind(Kind kind);
    Kind kind() const;

    QChart *chart() const;
    QComboBox *kindSwitch() const { return m_kind; }
    int seriesCount() const { return int(m_series.size()); }

    // "category : value : (12.34%)".
    static QString pieLabel(const QString &category, double value, double fraction);

private:
    void rebuild();

    QChartView *m_view;
    QComboBox *m_kind;
    db::ResultSet m_result;
    int m_category = -1;
    QList<int> m_series;
    QStringList m_captions;
};

} // namespace zelmo::sqladmin
