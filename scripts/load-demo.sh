#!/usr/bin/env bash
# load-demo.sh DBNAME: creates Zelmo's schema in an existing database (the
# set-up scripts as the program runs them at start, schema "public") and
# loads the demo data of tests/fixtures/demo. Connects to 127.0.0.1 as
# postgres on $PGPORT (scripts/run.sh sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
DB=${1:?usage: load-demo.sh DBNAME}
R=$(pwd)/resources

psql_db() {
  PGOPTIONS="-c search_path=public,main -c client_min_messages=warning" \
    psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -U postgres -d "$DB" "$@"
}

# One transaction, in the start-up's order; tables are put under audit
# except debug, pays, sprd and the work tables (tmp*). Run from the
# resources folder: \i takes a path up to the first blank.
(cd "$R" && psql_db >/dev/null) <<SQL
BEGIN;
SELECT set_config('myvars.owner', current_user, false), set_config('myvars.schema', 'public', false);
\i qelCommonFunctions.sql
\i sql-functions.sql
\i upgradedb-zelmo.sql
SELECT upgradedb();
\i qelaudittrail.sql
SELECT addaudittrailsupport();
SELECT audit.audit_table(tablename)
FROM (SELECT tablename FROM pg_tables WHERE schemaname = 'public'
      EXCEPT SELECT auditedtable FROM audit.tableslist) t
WHERE tablename NOT IN ('debug', 'pays', 'sprd') AND tablename NOT LIKE 'tmp%';
\i decomptes-1.0.sql
\i decomptes-new.sql
COMMIT;
SQL

psql_db -f tests/fixtures/demo/demo.sql >/dev/null
echo "Demo data loaded into $DB"
