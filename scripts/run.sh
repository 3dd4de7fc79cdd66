#!/usr/bin/env bash
# Installs what is missing, builds, starts the local PostgreSQL cluster under
# .local/pg (created on first use, reused afterwards) and starts Zelmo on it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
. scripts/pg-cluster.sh

PORT=${ZELMO_LOCAL_PGPORT:-54329}
DB=${ZELMO_LOCAL_DB:-zelmo}

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# What it starts and what a newcomer runs beside it: the program, Borvik and
# the command-line tools, not every test and benchmark.
cmake --build build -j "$(nproc)" --target zelmo borvik zelmo-import-check zelmo-sales-import zelmo-statement-pdf

mkdir -p .local
if [ "$(id -u)" -eq 0 ]; then chmod 755 .local; fi
pg_init_cluster "$ROOT/.local/pg"
pg_start_cluster "$ROOT/.local/pg" "$PORT"

export PGPORT=$PORT
# The name goes in as a psql variable, quoted by psql.
if ! psql -X -h 127.0.0.1 -U postgres -d postgres -tA -v db="$DB" <<<"SELECT 1 FROM pg_database WHERE datname = :'db'" |
  grep -q 1; then
  createdb -h 127.0.0.1 -U postgres "$DB"
  if [ -x scripts/load-demo.sh ]; then scripts/load-demo.sh "$DB"; fi
fi

exec build/bin/zelmo srv=127.0.0.1 db="$DB" user=postgres "$@"
