/*
 * Draws columns of a query result as bars, lines or a pie. build() and clear() store the data, and
 * the combo box holds the chosen kind; each change of either goes through rebuild(), which makes
 * the whole chart anew from the stored members. The result is kept so that switching the kind
 * needs no new query.
 */
#include "sqladmin/ui/ConsoleChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>
#include <QValueAxis>

namespace zelmo::sqladmin
{

ConsoleChart::ConsoleChart(QWidget *parent)
    : QWidget(parent), m_view(new QChartView(this)), m_kind(new QComboBox(this))
{
    m_kind->setObjectName(QStringLiteral("cbChartKind"));
    // The order must match the enum Kind, since kind() and setKind() convert directly between
    // index and value. The signal is connected after the items are added, so filling the box does
    // not start a rebuild.
    m_kind->addItems({QStringLiteral("Colonnes"), QStringLiteral("Lignes"), QStringLiteral("Secteurs")});
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { rebuild(); });
    m_view->setRenderHint(QPainter::Antialiasing);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Type de graphique"), this));
    bar->addWidget(m_kind);
    bar->addStretch(1);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
}

QChart *ConsoleChart::chart() const
{
    return m_view->chart();
}

ConsoleChart::Kind ConsoleChart::kind() const
{
    return Kind(m_kind->currentIndex());
}

void ConsoleChart::setKind(Kind kind)
{
    // The redraw comes from the combo box's signal; setting the kind already shown changes no
    // index and redraws nothing.
    m_kind->setCurrentIndex(int(kind));
}

QString ConsoleChart::pieLabel(const QString &category, double value, double fraction)
{
    // ("Nord", 25, 0.125) gives "Nord : 25 : (12.50%)". The three texts go in with one arg() call,
    // so a category that itself contains "%2" is not filled in again.
    return QStringLiteral("%1 : %2 : (%3%)")
        .arg(category, QLocale().toString(value, 'g', 15), QString::number(fraction * 100.0, 'f', 2));
}

void ConsoleChart::clear()
{
    m_result = db::ResultSet();
    m_series.clear();
    m_captions.clear();
    m_category = -1;
    rebuild();
}

// The series and the category are column numbers of the result, and the captions are indexed by
// the same numbers, not by position in the series list.
void ConsoleChart::build(const db::ResultSet &result, int category, const QList<int> &series,
                         const QStringList &captions)
{
    m_result = result;
    m_category = category;
    m_series = series;
    m_captions = captions;
    rebuild();
}

void ConsoleChart::rebuild()
{
    // A new chart each time: axes removed from a chart stay drawn.
    QChart *previous = m_view->chart();
    auto *chart = new QChart;
    m_view->setChart(chart);
    // The view hands the former chart back to the caller when a new one is set, so it is deleted
    // here, after the switch; its series and axes go with it.
    delete previous;
    // With nothing to draw, the empty chart just installed stays, which is how clear() blanks the
    // view.
    if (!m_result.isValid() || m_category < 0 || m_series.isEmpty())
        return;
    const int rows = m_result.rowCount();
    QStringList categories;
    for (int r = 0; r < rows; ++r)
        categories << m_result.text(r, m_category);
    // A null is drawn as 0, so each series keeps one value per row and stays in step with the
    // categories.
    const auto number = [this](int row, int column) {
        return m_result.isNull(row, column) ? 0.0 : m_result.value(row, column).toDouble();
    };
    if (kind() == Pie) {
        auto *pie = new QPieSeries;
        pie->setName(m_captions.value(m_series.first()));
        for (int r = 0; r < rows; ++r)
            pie->append(categories.at(r), number(r, m_series.first()));
        // A second pass, because a slice's share is known only once all the slices are in. The
        // label still holds the bare category at this point.
        for (QPieSlice *slice : pie->slices()) {
            slice->setLabel(pieLabel(slice->label(), slice->value(), slice->percentage()));
            slice->setLabelVisible(true);
        }
        chart->addSeries(pie);
        return;
    }
    auto *axisX = new QBarCategoryAxis;
    axisX->append(categories);
    auto *axisY = new QValueAxis;
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // Starting both at 0 keeps the zero line in view: 12 and 30 give the range 0 to 30, -5 and 3
    // give -5 to 3.
    double low = 0, high = 0;
    if (kind() == Columns) {
        auto *bars = new QBarSeries;
        for (int column : m_series) {
            auto *set = new QBarSet(m_captions.value(column));
            for (int r = 0; r < rows; ++r) {
                set->append(number(r, column));
                low = std::min(low, number(r, column));
                high = std::max(high, number(r, column));
            }
            bars->append(set);
        }
        chart->addSeries(bars);
        bars->attachAxis(axisX);
        bars->attachAxis(axisY);
    } else {
        for (int column : m_series) {
            auto *line = new QLineSeries;
            line->setName(m_captions.value(column));
            for (int r = 0; r < rows; ++r) {
                // The x value is the row number, matching the whole-number positions at which the
                // category axis sets its labels.
                line->append(r, number(r, column));
                low = std::min(low, number(r, column));
                high = std::max(high, number(r, column));
            }
            // The series must belong to the chart before it can be attached to the chart's axes.
            chart->addSeries(line);
            line->attachAxis(axisX);
            line->attachAxis(axisY);
        }
    }
    // When all values are 0, or there are no rows, low and high are equal and the range becomes 0
    // to 1 instead of having no height.
    axisY->setRange(low, high > low ? high : low + 1);
    axisY->applyNiceNumbers();
}

} // namespace zelmo::sqladmin
