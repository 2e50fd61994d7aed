#!/usr/bin/env bash
# Refreshes the embedded Jost weights from the npm package that ships them
# under the SIL Open Font License. The result is committed; builds never run this.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm pack --silent @expo-google-fonts/jost >/dev/null && tar xzf ./*.tgz)
for pair in Regular:400Regular Medium:500Medium SemiBold:600SemiBold Bold:700Bold; do
  cp "$tmp/package/${pair#*:}/Jost_${pair#*:}.ttf" "$here/resources/fonts/Jost-${pair%%:*}.ttf"
done
cp "$tmp/package/LICENSE_FONT" "$here/resources/fonts/OFL.txt"
