// Reads every cell of a million-row ods sheet through the importer's source
// and compares the time with the floor (libzip inflating content.xml and one
// bare expat pass over it), in the same run.
//
//   bench_read_ods [sales_1m.ods]    (default /tmp/sales-data/sales_1m.ods, written from
//                                     gen_sales.py's CSV by bench/sales_csv_to_ods.py)
//   goal: at most 2.5 times the floor, peak memory under 300 MB at a million rows

#include "ReadBenchSupport.h"
#include "ReadWorkbookBench.h"

int main(int argc, char **argv)
{
    return zelmo::bench::runWorkbookBench(argc, argv, QStringLiteral("/tmp/sales-data/sales_1m.ods"),
                                          QStringLiteral("content.xml"));
}
