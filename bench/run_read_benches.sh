#!/usr/bin/env bash
# Runs the three reader benchmarks on the shared sales workload, generating it
# first when it is missing (gen_sales.py needs python3-xlsxwriter; the
# 1 000 000-row xlsx takes a minute or more to write).
#
#   bench/run_read_benches.sh [build folder, default build] [data folder, default /tmp/sales-data]
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
DATA="${2:-/tmp/sales-data}"
# The shared bench data lies beside the checkout (../shared/bench).
SHARED="${ZELMO_BENCH_DIR:-$ROOT/../shared/bench}"

if [ ! -f "$DATA/sales_1m.csv" ] || [ ! -f "$DATA/sales_1m.xlsx" ]; then
  mkdir -p "$DATA"
  /usr/bin/python3 "$SHARED/gen_sales.py" --out "$DATA" --formats csv,xlsx
fi
# The million-row ods is written from the CSV as it streams (odfpy would
# hold the whole document in memory, many gigabytes at that size).
if [ ! -f "$DATA/sales_1m.ods" ]; then
  /usr/bin/python3 "$ROOT/bench/sales_csv_to_ods.py" "$DATA/sales_1m.csv" "$DATA/sales_1m.ods"
fi
cmake --build "$BUILD" -j 6 --target bench_read_csv bench_read_xlsx bench_read_ods
"$BUILD/bench/bench_read_csv" "$DATA/sales_1m.csv"
"$BUILD/bench/bench_read_xlsx" "$DATA/sales_1m.xlsx"
"$BUILD/bench/bench_read_ods" "$DATA/sales_1m.ods"
