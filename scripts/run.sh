#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the demo. With a display the
# demo's window opens; without one, sample 1 ("Simple list") is built from the demo's tables and its
# pages are written as pictures and as a PDF document, whose folder is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target vekora vekora-demo
demo=build/release/demo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$demo/vekora-demo"
fi
out=build/release/demo-pages
rm -rf "$out"
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen build/release/cli/vekora render "$demo/1.vk3" --data "$demo/Data" -o "$out/sample1.png"
QT_QPA_PLATFORM=offscreen build/release/cli/vekora export "$demo/1.vk3" --data "$demo/Data" --format pdf \
  -o "$out/sample1.pdf" >/dev/null
echo "No display: sample 1 (Simple list) was built from the demo's tables;" \
  "its pages are pictures and sample1.pdf in $(cd "$out" && pwd)/"
