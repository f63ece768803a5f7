#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config       # the build
  libncurses-dev                  # ncursesw: the terminal
  googletest libgtest-dev         # unit and end-to-end tests
  libbenchmark-dev                # benchmarks
  libvterm-dev                    # the terminal emulator the end-to-end tests read the screen through
  scdoc                           # the man pages, built from man/*.scd
  dpkg-dev lintian                # the Debian package: shared-library dependencies, and its check
  libcli11-dev                    # rectool: its command line
  nlohmann-json3-dev              # rectool: JSON export and import
  clang libclang-rt-14-dev        # the fuzz targets: clang with libFuzzer
  libicu-dev                      # rectool: --unmappable replace, the nearest plain form of any character
  khard sqlite3                   # rectool's end-to-end tests: real clients reading what it writes
  radicale vdirsyncer             # rectool sync: the CardDAV server and the sync engine it is tested against
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "These Debian packages are missing and I cannot install them (not root, no sudo): ${missing[*]}" >&2
  echo "Install them with: apt-get install ${missing[*]}" >&2
  exit 1
fi
