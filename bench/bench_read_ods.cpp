// Reads every cell of a 200 000-row ods sheet through the importer's source
// and compares the time with the floor (libzip inflating content.xml and one
// bare expat pass over it), in the same run.
//
//   bench_read_ods [sales_200k.ods]    (from gen_sales.py; default /tmp/sales-data/sales_200k.ods)
//   goal: at most 2.5 times the floor, peak memory under 300 MB

#include "ReadBenchSupport.h"
#include "ReadWorkbookBench.h"

int main(int argc, char **argv)
{
    return zelmo::bench::runWorkbookBench(argc, argv, QStringLiteral("/tmp/sales-data/sales_200k.ods"),
                                          QStringLiteral("content.xml"));
}
