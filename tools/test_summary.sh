#!/bin/sh
# Adds up the test counts of the ctest stages and prints one closing line,
# "test: N passed, N failed".
passed=0; failed=0
for out in "$@"; do
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -n 1)
  [ -n "$line" ] || { echo "no test results in $out"; exit 1; }
  f=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
  t=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
  passed=$((passed + t - f)); failed=$((failed + f))
done
echo "test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
