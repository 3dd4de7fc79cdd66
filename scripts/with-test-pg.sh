#!/usr/bin/env bash
# with-test-pg.sh CMD [ARGS...]: starts a throwaway PostgreSQL 15 server on a
# free port, runs CMD with ZELMO_TEST_PG* pointing at it, then removes it
# (also on failure or Ctrl-C). Exits with CMD's status.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/pg-cluster.sh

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

"$@"
