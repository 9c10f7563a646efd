#!/bin/sh
# A throwaway PostgreSQL server for the tests and benchmarks: its own data
# directory under DIR, reachable only through a Unix socket in DIR (no TCP),
# run by an unprivileged user (nobody, when started as root).
#   pg_test_server.sh start DIR [fast|bench]
#                                        starts it and prints its connection
#                                        string; "fast": no flushing to disk;
#                                        "bench": as fast, and counting the
#                                        statements run (pg_stat_statements)
#   pg_test_server.sh start DIR login PORT
#                                        one that asks for a password: the
#                                        role "office" with the password in
#                                        ZT_PG_PASSWORD, on the socket in
#                                        DIR and on TCP at localhost:PORT
#   pg_test_server.sh stop DIR           stops it and removes DIR
set -e
cmd=$1
dir=$2
[ -n "$dir" ] || { echo "usage: $0 start|stop DIR [fast]" >&2; exit 2; }
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bindir/initdb" ] || { echo "PostgreSQL server programs not found (apt-get install postgresql)" >&2; exit 1; }
run() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}
case $cmd in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown nobody "$dir"
  opts="-c listen_addresses='' -c unix_socket_directories='$dir' -c max_connections=400"
  case $3 in fast | bench) opts="$opts -c fsync=off -c full_page_writes=off" ;; esac
  [ "$3" = bench ] && opts="$opts -c shared_preload_libraries=pg_stat_statements"
  user=zt
  auth="-A trust"
  if [ "$3" = login ]; then
    [ -n "$4" ] && [ -n "$ZT_PG_PASSWORD" ] || { echo "login: PORT and ZT_PG_PASSWORD wanted" >&2; exit 2; }
    user=office
    printf '%s\n' "$ZT_PG_PASSWORD" >"$dir/pw"
    [ "$(id -u)" -eq 0 ] && chown nobody "$dir/pw"
    auth="-A scram-sha-256 --pwfile=$dir/pw"
    opts="-c listen_addresses='localhost' -c port=$4 -c unix_socket_directories='$dir'"
    export PGPASSWORD="$ZT_PG_PASSWORD" PGPORT="$4"
  fi
  if ! run "$bindir/initdb" -D "$dir/data" -U $user $auth -E UTF8 --no-sync >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    exit 1
  fi
  if ! run "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$opts" start >/dev/null; then
    cat "$dir/server.log" >&2
    exit 1
  fi
  rm -f "$dir/pw"
  run "$bindir/createdb" -h "$dir" -U $user zt
  if [ "$3" = login ]; then echo "host=$dir port=$4 user=$user dbname=zt"; else echo "host=$dir user=zt dbname=zt"; fi
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    run "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR [fast]" >&2
  exit 2
  ;;
esac
