#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent; waits for a concurrent apt run instead of failing.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
APT=(apt-get -o DPkg::Lock::Timeout=300 -y -q)
PACKAGES=(
  g++ cmake ninja-build pkg-config git ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev fonts-dejavu-core
  zlib1g-dev zip unzip libpugixml-dev libgcrypt20-dev libsqlite3-dev
  default-jdk-headless libh2-java
  libmariadb-dev mariadb-server mariadb-client
  unixodbc-dev odbc-mariadb tdsodbc
  desktop-file-utils
  # rsync is the benchmarks' second peer of the copy.
  rsync
  # systemd-analyze checks the H2 service's unit file, and systemd-sysusers makes the service's
  # user (the installer runs it too). The package brings systemd's tools only; systemd-sysv,
  # which would make systemd the init, is not installed.
  systemd
  # setpriv runs the tests' H2 server as the service's user.
  util-linux
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${APT[@]}" update
  "${APT[@]}" install --no-install-recommends "${missing[@]}"
fi
# Debian's mariadb-server package may start a system server; the tests never use it.
