#!/usr/bin/env bash
# The Windows step of the test script: cross-builds the program and the test
# suite with mingw-w64 into ./build-windows and runs the suite under Wine on
# an Xvfb display of its own. --build only builds; --suite only runs the
# suite of the last build. Debian's JUCE leaves out its bundled image codecs and Debian
# has no mingw builds of them, so libpng and libjpeg-turbo are built from
# Debian's source packages, and GoogleTest from /usr/src/googletest, into
# build-windows/deps; they are rebuilt only when their sources change.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/ctest.sh

root="$PWD"
build="$root/build-windows"
deps="$build/deps"
prefix="$deps/prefix"
toolchain="$root/cmake/MingwW64Toolchain.cmake"
jobs="$(nproc)"

# Wine keeps its prefix inside the build folder and stays quiet; it is not
# asked to install Mono or Gecko, which nothing here needs. Its sound drivers
# are left out too: the machine has no sound card, as on the Linux runs, and
# each window would only print ALSA's complaints.
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv="

run_suite() {
  # JUCE needs a display under Wine: without one its message window is not
  # created and timers and posted calls are silently lost.
  [ -n "${DISPLAY:-}" ] || { echo "no X display for the Windows suite" >&2; return 1; }
  [ -d "$build" ] || { echo "no Windows build: run $0 --build first" >&2; return 1; }
  # The prefix's shell folders link into the home folder, so that is in the
  # build folder too: nothing a test makes there lands in the real one.
  export HOME="$build/wine-home"
  mkdir -p "$WINEPREFIX" "$HOME"
  # Wine's background services must not inherit ctest's output, or ctest
  # waits for them forever; they are started here first, with nowhere to write.
  # Each step of setting Wine up, and of ending it, is bounded: a wineserver
  # that hangs fails the step rather than holding it.
  wine_bounded 60 "starting the wineserver" wineserver -p
  trap 'wine_bounded 60 "ending the wineserver" wineserver -k || wine_bounded 30 "killing the wineserver" wineserver -k9 || true' EXIT
  wine_bounded 600 "preparing the Wine prefix" wine wineboot -i
  # Xvfb has no window manager, and Wine would wait two seconds for one
  # each time a managed window closes, so Wine manages its windows itself.
  # A test that crashes gets its backtrace printed instead of a crash
  # dialog that nobody closes.
  printf '%s\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Managed"="N"' '' \
         '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' '"ShowCrashDialog"=dword:00000000' >"$build/wine-settings.reg"
  wine_bounded 120 "applying the Wine settings" wine regedit /S "$build/wine-settings.reg"
  # Each gtest suite is one test here, with its own time limit; a failed
  # one's whole output is kept.
  run_ctest --test-dir "$build" -j "$jobs" --output-on-failure --test-output-size-failed 8000000
}

# wine_bounded SECONDS WHAT COMMAND...: runs a Wine command with nowhere to
# write, and fails, saying what it was doing, if it has not ended in time.
wine_bounded() {
  local limit="$1" what="$2" status=0
  shift 2
  timeout --kill-after=10 "$limit" "$@" >/dev/null 2>&1 </dev/null || status=$?
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    echo "$what had not ended after $limit s; stopped" >&2
  elif [ "$status" != 0 ]; then
    echo "$what failed with exit status $status" >&2
  fi
  return "$status"
}

# The suite, on a display of its own whatever the caller has: the screen is
# then the same size everywhere, and no window opens on the caller's desktop.
suite_on_own_display() {
  "$root/tests/own-display.sh" "$0" --suite-here
}

case "${1:-}" in
  --suite-here) run_suite; exit ;;
  --suite) suite_on_own_display; exit ;;
esac

./scripts/install-deps.sh --windows

cross_configure() {
  local src="$1" dir="$2"; shift 2
  cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
}

cross_install() {
  local log="$2.log"
  mkdir -p "$2"
  if ! { cross_configure "$@" && cmake --build "$2" -j "$jobs" && cmake --install "$2"; } >"$log" 2>&1; then
    tail -40 "$log"
    return 1
  fi
}

# Unpacks a Debian source package with its patches into $deps/src. A mirror
# can lag behind the index for the newest version, so older ones are tried too.
fetch_source() {
  local package="$1" version
  rm -rf "$deps/src/$package"
  mkdir -p "$deps/src/$package"
  for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -V -r -u); do
    if (cd "$deps/src/$package" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
      find "$deps/src/$package" -mindepth 1 -maxdepth 1 -type d
      return 0
    fi
    rm -rf "${deps:?}/src/$package"/*
  done
  echo "could not fetch the source of $package" >&2
  return 1
}

build_libjpeg() {
  local src; src="$(fetch_source libjpeg-turbo)"
  # No SIMD: it needs an assembler, and the program decodes no JPEG where speed matters.
  cross_install "$src" "$deps/build/libjpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
                -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
  # JUCE's loader reads the library's internals too.
  cp "$src/jpegint.h" "$prefix/include/"
}

build_libpng() {
  local src; src="$(fetch_source libpng1.6)"
  cross_install "$src" "$deps/build/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF \
                -DPNG_TESTS=OFF -Dld-version-script=OFF
}

build_googletest() {
  cross_install /usr/src/googletest "$deps/build/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

# Builds one dependency unless its stamp shows that this version of its
# source, built with this toolchain and this script, is in the prefix already.
build_cached() {
  local name="$1" key="$2" stamp="$deps/$1.stamp"
  key="$key $(cat "$toolchain" "$0" | md5sum | cut -c1-32)"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then return 0; fi
  echo "building $name for Windows"
  rm -rf "$deps/build/$name"
  "build_$name"
  echo "$key" >"$stamp"
}

source_versions() { apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V -u | tr '\n' ' '; }

echo "== Windows build"
mkdir -p "$prefix/include"
build_cached libjpeg "$(source_versions libjpeg-turbo)"
build_cached libpng "$(source_versions libpng1.6)"
build_cached googletest "$(dpkg-query -W -f='${Version}' googletest)"

# JUCE's CMake code runs on the host: it is found where Debian installed it.
juce_dir="$(dirname "$(dpkg -L juce-modules-source | grep -m1 '/JUCEConfig.cmake$')")"
cross_configure . "$build" -DJUCE_DIR="$juce_dir" -DPELMORA_WERROR=ON -DPELMORA_BUILD_BENCHMARKS=OFF \
                -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)"
cmake --build "$build" -j "$jobs"

[ "${1:-}" = "--build" ] && exit 0

echo "== Windows tests, under Wine"
suite_on_own_display
