#!/usr/bin/env bash
# Exports every demo sample to PDF with two builds of the vekora program and compares the files byte for
# byte, their dates and document ID aside: a change meant to leave the documents as they are shows here
# when it does not. Usage: scripts/compare-pdf-exports.sh OLD_VEKORA NEW_VEKORA [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
old=$1
new=$2
work=${3:-$(mktemp -d)}
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC
mask() {
  python3 - "$1" <<'PY'
import re, sys
path = sys.argv[1]
data = open(path, 'rb').read()
data = re.sub(rb'\(D:\d{14}\)', b'(D:)', data)
data = re.sub(rb'/ID \[<[0-9A-Fa-f]+><[0-9A-Fa-f]+>\]', b'/ID []', data)
open(path, 'wb').write(data)
PY
}
differ=0
for sample in demo/samples/*.vk3; do
  name=$(basename "$sample" .vk3)
  for side in old new; do
    mkdir -p "$work/$side"
    program=$old
    [ "$side" = new ] && program=$new
    rm -f "$work/$side/$name.pdf"
    "$program" export "$sample" --data demo/Data --format pdf -o "$work/$side/$name.pdf" >/dev/null 2>&1 || true
    [ -f "$work/$side/$name.pdf" ] && mask "$work/$side/$name.pdf"
  done
  if ! cmp -s "$work/old/$name.pdf" "$work/new/$name.pdf"; then
    echo "differs: $name"
    differ=1
  fi
done
[ $differ = 0 ] && echo "every sample's PDF is the same"
exit $differ
