#!/bin/sh
# Installs the Debian packages that the build and the tests need, when missing.
# As root it runs apt-get; otherwise it prints the command and stops.
set -e
need=""
# libpq-dev: the database server engine; postgresql and postgresql-client: the
# throwaway server the tests and benchmarks start for themselves.
# The report desk: libcpp-httplib-dev with libssl-dev (HTTP and TLS),
# libsodium-dev (Argon2id password hashes), nlohmann-json3-dev (its JSON);
# chromium, chromium-driver and python3-selenium for its browser test,
# openssl (a certificate for the TLS test), lintian for the package test.
for pkg in cmake g++ make pkg-config libsqlite3-dev libncurses-dev libgtest-dev libcairo2-dev fonts-dejavu-core poppler-utils tmux clang libclang-rt-14-dev dpkg-dev man-db \
    libpq-dev postgresql postgresql-client \
    libcpp-httplib-dev libssl-dev libsodium-dev nlohmann-json3-dev chromium chromium-driver python3-selenium openssl lintian; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need="$need $pkg"
done
[ -z "$need" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$need"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $need
else
  echo "Missing packages:$need"
  echo "Run: sudo apt-get install -y$need"
  exit 1
fi
