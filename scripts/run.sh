#!/usr/bin/env bash
# Installs what is missing, builds the standalone program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target Pelmora_Standalone

app="build/Pelmora_artefacts/RelWithDebInfo/Standalone/Pelmora"
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: starting Pelmora under a virtual one (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app"
fi
exec "$app"
