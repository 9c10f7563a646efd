#!/bin/sh
# Runs the whole ctest suite of a build folder, then the programs' and
# ztutil's end-to-end runs once more with the firm's files on the database
# server (ZTSERVER).  Meant to run beside a throwaway server
# (with_test_server.sh), whose connection string is in ZT_TEST_PGSERVER:
# the record manager's suite then runs every case on both engines.
#   run_suite.sh BUILD_DIR JOBS [server]
# Results: BUILD_DIR/ctest.out, and with "server" BUILD_DIR/ctest-server.out.
set -e
cd "$1"
jobs=$2
run() {
  out=$1
  shift
  rc=0
  { "$@" || echo $? >"$out.rc"; } | tee "$out"
  if [ -f "$out.rc" ]; then rc=$(cat "$out.rc"); rm -f "$out.rc"; fi
  return "$rc"
}
status=0
run ctest.out ctest --output-on-failure -j "$jobs" || status=$?
if [ "$3" = server ]; then
  if [ -z "$ZT_TEST_PGSERVER" ]; then
    echo "no test database server (ZT_TEST_PGSERVER): the runs on the server are left out" >&2
    exit 1
  fi
  ZTSERVER=$ZT_TEST_PGSERVER run ctest-server.out ctest --output-on-failure -j "$jobs" -L '^(tests|tools)$' || status=$?
fi
exit "$status"
