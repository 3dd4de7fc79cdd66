#!/usr/bin/env bash
# Small helpers to run a private PostgreSQL 15 cluster in a folder of ours.
# Sourced by run.sh and test.sh. initdb refuses to run as root, so under
# root the cluster belongs to the unprivileged "postgres" account.

PG_BINDIR=${PG_BINDIR:-/usr/lib/postgresql/15/bin}

pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# pg_free_port: prints a TCP port nobody listens on.
pg_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# pg_init_cluster DIR: creates the cluster when DIR holds none yet.
pg_init_cluster() {
  local dir=$1
  if [ -f "$dir/PG_VERSION" ]; then return 0; fi
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
  chmod 700 "$dir"
  pg_as_owner "$PG_BINDIR/initdb" -D "$dir" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
}

# pg_sh_quote TEXT: TEXT as one single-quoted word of a /bin/sh command line.
pg_sh_quote() {
  local quote="'" escaped="'\\''"
  printf "'%s'" "${1//$quote/$escaped}"
}

# pg_start_cluster DIR PORT: starts the cluster on 127.0.0.1:PORT, socket in DIR.
pg_start_cluster() {
  local dir=$1 port=$2
  if pg_as_owner "$PG_BINDIR/pg_ctl" -D "$dir" status >/dev/null 2>&1; then return 0; fi
  # pg_ctl hands -o to a shell: the folder is quoted so a blank in it stays.
  pg_as_owner "$PG_BINDIR/pg_ctl" -D "$dir" -w -t 60 -l "$dir/server.log" \
    -o "-p $port -k $(pg_sh_quote "$dir") -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=300" \
    start >/dev/null
}

pg_stop_cluster() {
  local dir=$1
  pg_as_owner "$PG_BINDIR/pg_ctl" -D "$dir" -m immediate stop >/dev/null 2>&1 || true
}
