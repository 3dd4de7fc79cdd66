#include "appcore/core/DateTimeValue.h"
#include "appcore/db/ParameterBinding.h"
#include "salesimports/SalesLineSpool.h"
#include "tests/support/QStringPrinter.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::salesimports;

namespace
{

SalesLineSpool::Row sampleRow(int n)
{
    SalesLineSpool::Row row(salesLineColumns().size(), Variant::null());
    row[size_t(salescol::qte)] = Variant(-n);
    row[size_t(salescol::montant)] = Variant(n * 1.0e-7 - 3.25);
    row[size_t(salescol::datevente)] = Variant::fromDate(datetime::fromDate(QDate(2024, 2, 29).addDays(n)));
    row[size_t(salescol::title)] = Variant(QStringLiteral("Été\tà \\ Paris\nn°%1").arg(n));
    row[size_t(salescol::artists)] = Variant(QStringLiteral("Plain ASCII %1").arg(n));
    row[size_t(salescol::tors)] = Variant(QString());
    row[size_t(salesLineColumn(QStringLiteral("isstream")))] = Variant(n % 2 == 0);
    return row;
}

QString texts(const SalesLineSpool::Row &row)
{
    QStringList out;
    for (const Variant &v : row)
        out << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    return out.join(QLatin1Char('|'));
}

} // namespace

// Lines written in COPY's text format read back as they were, from memory
// and from the temporary file; a line saved again replaces the first.
TEST(SalesLineSpool, KeepsLinesBySerial)
{
    SalesLineSpool spool(4096); // spills every few lines
    for (int i = 1; i <= 1000; ++i)
        spool.append(i, sampleRow(i));
    spool.append(5000, sampleRow(5000)); // serials need not follow each other
    spool.append(7, sampleRow(7000));    // nor be unique: the last one wins
    spool.append(1001, sampleRow(1001));
    EXPECT_EQ(spool.count(), 1003);
    for (int i : {1, 6, 8, 255, 256, 257, 258, 511, 512, 513, 999, 1000, 1001, 5000}) {
        SalesLineSpool::Row row;
        ASSERT_TRUE(spool.find(i, &row)) << i;
        EXPECT_EQ(texts(row), texts(sampleRow(i))) << i;
    }
    SalesLineSpool::Row row;
    EXPECT_FALSE(spool.find(1002, &row));
    ASSERT_TRUE(spool.find(7, &row));
    EXPECT_EQ(texts(row), texts(sampleRow(7000)));

    spool.replace(3, sampleRow(300));
    ASSERT_TRUE(spool.find(3, &row));
    EXPECT_EQ(texts(row), texts(sampleRow(300)));

    // The text format is the database layer's own.
    QByteArray mine;
    SalesLineSpool::encode(mine, sampleRow(5));
    QByteArray general;
    const SalesLineSpool::Row five = sampleRow(5);
    for (size_t i = 0; i < five.size(); ++i) {
        if (i > 0)
            general += '\t';
        db::appendCopyField(general, five[i]);
    }
    general += '\n';
    EXPECT_EQ(SalesLineSpool::decode(mine).size(), SalesLineSpool::decode(general).size());
    EXPECT_EQ(texts(SalesLineSpool::decode(mine)), texts(SalesLineSpool::decode(general)));
}

// The spool's own writing gives the database layer's bytes exactly, for the
// texts (ASCII, accents, other scripts, characters beyond 16 bits, escapes,
// control characters) and the dates from year 1 to 9999.
TEST(SalesLineSpool, WritesTheDatabaseLayersBytes)
{
    std::vector<Variant> values = {
        Variant(QString()),
        Variant(QStringLiteral("Plain ASCII 42")),
        Variant(QStringLiteral("Été à Paris, n°7")),
        Variant(QStringLiteral("東京の夜 – Ночь")),
        Variant(QStringLiteral("a\\b\tc\nd\re\\")),
        Variant(QStringLiteral("\x01"
                               "ctl\x1f"
                               "del\x7f")),
        Variant(QStringLiteral("note 🎵\té")),
        Variant::null(),
    };
    for (const QDate &d : {QDate(1, 1, 1), QDate(1950, 1, 1), QDate(2024, 2, 29), QDate(9999, 12, 31)})
        values.push_back(Variant::fromDate(datetime::fromDate(d)));
    for (const Variant &v : values) {
        QByteArray mine;
        SalesLineSpool::encode(mine, {v});
        QByteArray general;
        db::appendCopyField(general, v);
        EXPECT_EQ(mine, general + '\n') << v.toString().toStdString();
    }
}
