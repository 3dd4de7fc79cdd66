#!/usr/bin/env bash
# check-user-folders.sh SUITE [ARGS...]: runs a test suite as a user whose
# home folder is empty, and fails when the run left anything in it (settings,
# window placements, logs): tests keep to folders of their own.
set -euo pipefail
home=$(mktemp -d "${TMPDIR:-/tmp}/zelmo-user-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home" "$@" >/dev/null
left=$(cd "$home" && find . -mindepth 1 | sort)
if [ -n "$left" ]; then
  echo "The suite wrote into the user's home folder:"
  echo "$left"
  exit 1
fi
