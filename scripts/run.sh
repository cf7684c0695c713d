#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target vekora
exec build/release/cli/vekora --version
