#!/usr/bin/env bash
# Rebuilds resources/zelmodemo.zip, the blank database offered at start-up
# when the schema is empty: one member "backup.sql", a plain SQL script run
# statement by statement by the program's script runner. It is the shared
# functions and the schema script followed by upgradedb(), so it creates
# exactly the schema and reference rows of a set-up run; no COPY, psql
# commands, schema names or search_path in it.
# Run after changing any of those scripts (a test compares the two).
set -euo pipefail
cd "$(dirname "$0")/.."
/usr/bin/env python3 - <<'PY'
import zipfile
parts = ["resources/qelCommonFunctions.sql", "resources/sql-functions.sql", "resources/upgradedb-zelmo.sql"]
text = "-- Zelmo blank database: the schema with its reference rows.\n\n"
for p in parts:
    text += open(p, encoding="utf-8").read().rstrip("\n") + "\n\n"
text += "SELECT upgradedb();\n"
# A fixed date keeps the archive identical from one build to the next.
info = zipfile.ZipInfo("backup.sql", date_time=(2023, 5, 3, 0, 0, 0))
info.compress_type = zipfile.ZIP_DEFLATED
with zipfile.ZipFile("resources/zelmodemo.zip", "w") as z:
    z.writestr(info, text.encode("utf-8"))
PY
echo "resources/zelmodemo.zip rebuilt"
