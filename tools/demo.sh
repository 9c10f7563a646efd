#!/bin/sh
# Writes the demo firm under <checkout>/demo and starts the preneed sales
# report in this terminal; the printed report goes to demo/report.txt, and
# also as a PDF to demo/report.pdf.
# Usage: sh tools/demo.sh [BUILD_DIR]   (called by `make demo`)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
demo=$root/demo

"$build/bin/ztutil" demo "$demo"

# Only the demo's own settings: data directory, printer port, real clock and
# keyboard.
unset ZTDATA ZTSURV ZTARPT ZTXTRA ZTINFO ZTUSER ZTKEYS ZTSCREEN ZTCLOCK ZTLPT2 ZTLPT3
rm -f "$demo/report.txt" "$demo/report.pdf"
cd "$demo"
status=0
# The help program is found through PATH, beside the programs.
PATH="$build/bin:$PATH" ZTREST="$demo" ZTLPT1="$demo/report.txt" "$build/bin/pnsales" || status=$?
echo
echo "pnsales ended with exit status $status."
if [ -s "$demo/report.txt" ]; then
  echo "The report went to $demo/report.txt"
  if "$build/bin/ztutil" render "$demo/report.txt" "$demo/report.pdf" >/dev/null; then
    echo "and as a PDF to $demo/report.pdf"
  fi
else
  echo "Nothing was printed; a report would go to $demo/report.txt"
fi
