#!/usr/bin/env bash
# Installs what Pelmora needs to build, run and test. Safe to run again:
# it only installs what is missing. --windows adds what the Windows build
# needs: the mingw-w64 cross compiler, zlib for it, Wine, and access to
# Debian's source packages. --load adds stress-ng, for the run under load.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  juce-modules-source juce-tools
  libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxrender-dev
  libgl-dev libcurl4-openssl-dev libglib2.0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-apps imagemagick
  python3
)
if [ "${1:-}" = "--windows" ]; then
  packages+=(g++-mingw-w64-x86-64 libz-mingw-w64-dev wine64 wine dpkg-dev)
fi
if [ "${1:-}" = "--load" ]; then
  packages+=(stress-ng)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
export DEBIAN_FRONTEND=noninteractive

# The Windows build fetches source packages, which need deb-src entries:
# when the machine has none, they mirror its Debian entries in files of their own.
if [ "${1:-}" = "--windows" ] && ! grep -qsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/*; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $sudo_cmd tee /etc/apt/sources.list.d/pelmora-deb-src.sources >/dev/null
  fi
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo_cmd tee /etc/apt/sources.list.d/pelmora-deb-src.list >/dev/null
  fi
  $sudo_cmd apt-get update
fi

if [ ${#missing[@]} -gt 0 ]; then
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi

