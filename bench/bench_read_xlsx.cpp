// Reads every cell of every row of a workbook's first sheet through the
// importer's source and compares the time with the floor (libzip inflating
// the sheet XML and one bare expat pass over it), in the same run.
//
//   bench_read_xlsx [sales_1m.xlsx]    (from gen_sales.py; default /tmp/sales-data/sales_1m.xlsx)
//   goal: at most 2.5 times the floor, peak memory under 300 MB

#include "ReadBenchSupport.h"
#include "ReadWorkbookBench.h"

int main(int argc, char **argv)
{
    return zelmo::bench::runWorkbookBench(argc, argv, QStringLiteral("/tmp/sales-data/sales_1m.xlsx"),
                                          QStringLiteral("xl/worksheets/sheet1.xml"));
}
