#!/usr/bin/env bash
# Fails when a source file does not follow .clang-format. With --fix, reformats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
# tests/data holds fixtures (C++Script programs among them), not the project's code.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' ':!tests/data/**' |
  while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -gt 0 ] || exit 0
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
fi
