#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL 15 server on
# a free port and runs every test against it. The server and its folder are
# removed at the end, also on failure or Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-$ROOT/build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMO_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

# The readers, the definition loader, the script parser and runner and the
# expression evaluator are fuzzed for a bounded time each in a
# sanitizer build before the tests run.
scripts/fuzz.sh "${ZELMO_FUZZ_SECONDS:-20}"

scripts/with-test-pg.sh ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600
