#pragma once

#include "appcore/core/Variant.h"

#include <QString>

namespace zelmo
{

// The totals a footer or a group footer can show.
enum class SummaryKind { None, Sum, Count, Min, Max };

QString summaryKindName(SummaryKind kind);
SummaryKind summaryKindFromName(const QString &name);

// Accumulates one column's total. Null values are left out of every kind
// (a count counts the values present). Amounts and integers add up exactly;
// a float among them turns the sum into a float.
class SummaryAccumulator
{
public:
    explicit SummaryAccumulator(SummaryKind kind = SummaryKind::None) : m_kind(kind) {}

    void add(const Variant &value);
    // Null when nothing was added (except for a count, which gives 0).
    Variant result() const;

private:
    SummaryKind m_kind;
    qint64 m_count = 0;
    bool m_hasFloat = false;
    bool m_hasMoney = false;
    qint64 m_intSum = 0;
    Money m_moneySum;
    double m_floatSum = 0;
    Variant m_best;
};

} // namespace zelmo
