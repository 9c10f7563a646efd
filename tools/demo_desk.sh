#!/bin/sh
# Writes the demo firm under <checkout>/demo (as `make demo` does) and starts
# the report desk on it, on 127.0.0.1:8480, with a user "demo" who may run
# every report for every location.  The user's password is made afresh and
# printed once, on a line of its own ending with it.
# Usage: sh tools/demo_desk.sh [BUILD_DIR]   (called by `make demo-desk`)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
demo=$root/demo

"$build/bin/ztutil" demo "$demo"

# Only the demo's own settings: its data directory and the real clock.
unset ZTDATA ZTSURV ZTARPT ZTXTRA ZTINFO ZTUSER ZTKEYS ZTSCREEN ZTCLOCK ZTLPT1 ZTLPT2 ZTLPT3 ZTCSV ZTSERVER
export ZTREST="$demo"
password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
if "$build/bin/ztdesk" user list --firm "$demo" | grep -q '^demo	'; then
  echo "$password" | "$build/bin/ztdesk" user passwd demo --firm "$demo"
else
  echo "$password" | "$build/bin/ztdesk" user add demo --reports all --locations all --firm "$demo"
fi
echo
echo "The report desk: open http://127.0.0.1:8480/ in a browser and log in as demo."
echo "Password of the user demo: $password"
echo "(Ctrl-C stops the desk.)"
echo
exec "$build/bin/ztdesk" --firm "$demo" --listen 127.0.0.1:8480
