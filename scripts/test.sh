#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL 15 server on
# a free port and runs every test against it. The server and its folder are
# removed at the end, also on failure or Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
. scripts/pg-cluster.sh

scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-$ROOT/build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

PGTMP=$(mktemp -d /tmp/zelmo-pg.XXXXXX)
chmod 755 "$PGTMP"
cleanup() {
  pg_stop_cluster "$PGTMP/data"
  rm -rf "$PGTMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

pg_init_cluster "$PGTMP/data"
PORT=$(pg_free_port)
pg_start_cluster "$PGTMP/data" "$PORT"

export ZELMO_TEST_PGHOST=127.0.0.1
export ZELMO_TEST_PGPORT=$PORT
export ZELMO_TEST_PGUSER=postgres
export ZELMO_PG_BINDIR=$PG_BINDIR
if [ "$(id -u)" -eq 0 ]; then export ZELMO_PG_RUNAS=postgres; fi

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600
