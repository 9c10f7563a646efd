#!/bin/sh
# Runs a command beside a throwaway PostgreSQL server (pg_test_server.sh)
# whose connection string is in ZT_TEST_PGSERVER; the server is stopped
# and its directory removed however the command ends.
#   with_test_server.sh [--fast|--bench] COMMAND [ARG...]
set -e
here=$(cd "$(dirname "$0")" && pwd)
fast=
if [ "$1" = --fast ]; then fast=fast; shift; fi
if [ "$1" = --bench ]; then fast=bench; shift; fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/ztpg.XXXXXX")
trap 'sh "$here/pg_test_server.sh" stop "$dir"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
ZT_TEST_PGSERVER=$(sh "$here/pg_test_server.sh" start "$dir" $fast)
export ZT_TEST_PGSERVER
status=0
"$@" || status=$?
exit $status
