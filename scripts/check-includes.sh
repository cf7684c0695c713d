#!/usr/bin/env bash
# Refuses any #include that points up the layers: rtl → script → core → engine → export (with
# export/pdf), objects, barcode → designer → the initialisation library → demo, cli. A library uses only
# what stands before it; the one exception is the command, which uses the demo's data module.
# Prints FILE:LINE: message for each offending include and exits 1 when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=(rtl script core engine export objects barcode designer init demo cli)
present=()
for f in "${folders[@]}"; do [[ -d $f ]] && present+=("$f"); done

grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${present[@]}" |
  awk '
    BEGIN {
      rank["rtl"] = 0; rank["script"] = 1; rank["core"] = 2; rank["engine"] = 3
      rank["export"] = 4; rank["objects"] = 4; rank["barcode"] = 4
      rank["designer"] = 5; rank["init"] = 6; rank["demo"] = 7; rank["cli"] = 7
      allowed["cli>demo"] = 1
      bad = 0
    }
    {
      split($0, parts, ":")
      file = parts[1]; line = parts[2]
      split(file, fp, "/"); from = fp[1]
      if (!match($0, /#[[:space:]]*include[[:space:]]*"[^"]*"/)) next
      target = substr($0, RSTART, RLENGTH)
      sub(/^#[[:space:]]*include[[:space:]]*"/, "", target); sub(/"$/, "", target)
      split(target, tp, "/"); to = tp[1]
      if (!(to in rank) || tp[2] == "") next
      if (to == from || (from ">" to) in allowed) next
      if (rank[to] >= rank[from]) {
        printf "%s:%s: includes \"%s\": %s may not use %s (layers point one way)\n", file, line, target, from, to
        bad = 1
      }
    }
    END { exit bad }
  '
