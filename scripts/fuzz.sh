#!/usr/bin/env bash
# Builds the libFuzzer targets (importengine/fuzz/fuzz_*.cpp) with clang,
# AddressSanitizer and UBSan in build-fuzz, and runs each one for a bounded
# time on its seed corpus (importengine/fuzz/corpus/<target>/, copied so that
# the repository is never written). A crash, a leak or a sanitizer report
# fails the run and leaves the reproducer in build-fuzz/fuzz/artifacts/.
#
#   scripts/fuzz.sh [seconds per target, default 25] [target...]
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZELMO_FUZZ_BUILD:-$ROOT/build-fuzz}"
SECONDS_PER_TARGET="${1:-25}"
shift || true

SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# The root CMakeLists.txt adds importengine/fuzz when ZELMO_FUZZ is on; until
# it does, the folder's targets are included with the project.
EXTRA=()
if ! grep -q 'importengine/fuzz' "$ROOT/CMakeLists.txt"; then
  EXTRA+=("-DCMAKE_PROJECT_Zelmo_INCLUDE=$ROOT/importengine/fuzz/CMakeLists.txt")
fi
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja "${EXTRA[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMO_FUZZ=ON \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link $SAN" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $SAN" \
  -DCMAKE_EXE_LINKER_FLAGS="$SAN" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$ROOT"/importengine/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
fi
cmake --build "$BUILD" --target "${targets[@]}"

mkdir -p "$BUILD/fuzz/artifacts"
status=0
for t in "${targets[@]}"; do
  work="$BUILD/fuzz/corpus/$t"
  rm -rf "$work"
  mkdir -p "$work"
  if [ -d "$ROOT/importengine/fuzz/corpus/$t" ]; then
    cp -r "$ROOT/importengine/fuzz/corpus/$t/." "$work/"
  fi
  echo "== $t (${SECONDS_PER_TARGET}s)"
  if ! ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
       UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
       QT_QPA_PLATFORM=offscreen \
       "$BUILD/fuzz/$t" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2560 -max_len=262144 \
         -timeout=20 -artifact_prefix="$BUILD/fuzz/artifacts/$t-" -print_final_stats=1 "$work" \
         >"$BUILD/fuzz/$t.log" 2>&1; then
    echo "FAILED: $t (see $BUILD/fuzz/$t.log)"
    tail -40 "$BUILD/fuzz/$t.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$BUILD/fuzz/$t.log" | tr '\n' ' '
    echo
  fi
done
exit $status
