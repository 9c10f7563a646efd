#!/bin/sh
# Runs every fuzz target for a bounded time over its seed corpus
# (fuzz/corpus/<target>/) and its regression cases.  Fails when a target
# finds a fault.  Prints the executions per target.
set -u
dir="$(cd "$1" && pwd)" || { echo "no fuzz targets in $1"; exit 1; }
seconds="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
status=0
work="$(mktemp -d)"
targets=0
for f in "$dir"/*_fuzz; do
  [ -x "$f" ] || continue
  targets=$((targets + 1))
  name="$(basename "$f")"
  seeds="$root/fuzz/corpus/${name%_fuzz}"
  corpus="$work/$name"
  mkdir -p "$corpus"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/ 2>/dev/null
  log="$work/$name.log"
  ( cd "$work" && "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$corpus" >"$log" 2>&1; echo $? >"$work/$name.rc" ) &
done
wait
if [ "$targets" -eq 0 ]; then echo "FAIL: no fuzz targets in $dir"; status=1; fi
for log in "$work"/*.log; do
  [ -f "$log" ] || continue
  name="$(basename "$log" .log)"
  runs="$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')"
  rc="$(cat "$work/$name.rc" 2>/dev/null)"
  if grep -qE 'ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer|LeakSanitizer)|runtime error:|SUMMARY: ' "$log"; then
    echo "FAIL $name after ${runs:-?} executions"; tail -40 "$log"; status=1
  elif [ "$rc" != 0 ] || [ -z "$runs" ]; then
    # A target that did not run to its time (or ended with a status) is
    # a failure too, not a silent pass.
    echo "FAIL $name: exit status ${rc:-?}, ${runs:-no} executions"; tail -20 "$log"; status=1
  else
    echo "ok   $name: ${runs:-?} executions in ${2}s"
  fi
done
rm -rf "$work"
exit $status
