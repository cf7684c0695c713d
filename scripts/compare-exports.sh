#!/usr/bin/env bash
# Builds every demo sample with two builds of the vekora program and exports it to every format, then
# compares what they wrote: a change meant to leave the documents as they are shows here when it does
# not. Files are compared byte for byte, their dates and the PDF's document ID aside, the OpenDocument
# files by their content and styles. Two PDFs whose bytes differ are drawn page by page by poppler
# (pdftoppm), Ghostscript and MuPDF (mutool draw), and each reader's pictures of the old file must be
# the new file's pixel for pixel; so must the number of pages. A page that differs is given with the
# count of its pixels that differ and the largest difference of a colour's level.
# Usage: scripts/compare-exports.sh OLD_VEKORA NEW_VEKORA [WORK_DIR [RESOLUTION]]
# Prints each difference; exit 0 when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
old=$(realpath "$1")
new=$(realpath "$2")
work=${3:-$(mktemp -d)}
dpi=${4:-72}
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC
formats=(pdf csv txt xls html rtf png odt ods)
for tool in pdftoppm gs mutool unzip python3; do
  command -v "$tool" >/dev/null || { echo "compare-exports: $tool is missing" >&2; exit 2; }
done

# Dates and times written into a file, and the PDF's ID, which differ from one run to the next.
masked() {
  python3 - "$1" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
data = re.sub(rb'\(D:\d{14}[^)]*\)', b'(D:)', data)
data = re.sub(rb'/ID ?\[ ?<[0-9A-Fa-f]+> ?<[0-9A-Fa-f]+> ?\]', b'/ID []', data)
data = re.sub(rb'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d', b'DATE', data)
data = re.sub(rb'\\creatim\\yr\d+\\mo\d+\\dy\d+\\hr\d+\\min\d+', b'CREATIM', data)
sys.stdout.buffer.write(data)
PY
}

# How two raw pictures of one size (binary PPM) differ: the pixels that differ and by how much at most.
pixels() {
  python3 - "$1" "$2" <<'PY'
import sys
def read(path):
    data = open(path, 'rb').read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    return int(fields[1]), int(fields[2]), data[at + 1:]
wa, ha, a = read(sys.argv[1])
wb, hb, b = read(sys.argv[2])
if (wa, ha) != (wb, hb):
    print(f'{wa}x{ha} pixels against {wb}x{hb}')
else:
    at = [k for k in range(min(len(a), len(b))) if a[k] != b[k]]
    print(f'{len(set(k // 3 for k in at))} pixels, by {max((abs(a[k] - b[k]) for k in at), default=0)} of 255 at most')
PY
}

# Draws the pages of $1 with reader $2 into directory $3 as raw pictures.
draw() {
  local pdf=$1 reader=$2 to=$3
  rm -rf "$to"
  mkdir -p "$to"
  case $reader in
    poppler) pdftoppm -r "$dpi" "$pdf" "$to/p" ;;
    ghostscript)
      gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r"$dpi" -dTextAlphaBits=4 -dGraphicsAlphaBits=4 \
        -sOutputFile="$to/p-%04d.ppm" "$pdf" ;;
    mupdf) mutool draw -q -r "$dpi" -o "$to/p-%04d.pnm" "$pdf" ;;
  esac
}

# Compares two PDFs page by page in each reader; prints what differs.
compare_pdf() {
  local a=$1 b=$2 name=$3 reader pa pb
  for reader in poppler ghostscript mupdf; do
    draw "$a" $reader "$work/draw/old" 2>/dev/null || { echo "$name: $reader cannot draw the old file"; continue; }
    draw "$b" $reader "$work/draw/new" 2>/dev/null || { echo "$name: $reader cannot draw the new file"; continue; }
    pa=$(ls "$work/draw/old" | wc -l)
    pb=$(ls "$work/draw/new" | wc -l)
    if [ "$pa" != "$pb" ]; then
      echo "$name: $reader draws $pa pages of the old file and $pb of the new"
      continue
    fi
    for page in "$work/draw/old"/*; do
      cmp -s "$page" "$work/draw/new/$(basename "$page")" ||
        echo "$name: $reader draws page $(basename "$page") differently: $(pixels "$page" "$work/draw/new/$(basename "$page")")"
    done
    echo "$name: $reader drew $pa pages" >>"$work/pages.log"
  done
}

compare() {
  local a=$1 b=$2 name
  name=$(basename "$a")
  if [ ! -e "$a" ] || [ ! -e "$b" ]; then
    [ -e "$a" ] || [ -e "$b" ] && echo "$name: written by one program only"
    return 0
  fi
  if [ -d "$a" ]; then
    local f
    for f in $( (cd "$a" && find . -type f; cd "$b" && find . -type f) | sort -u); do compare "$a/$f" "$b/$f"; done
    return 0
  fi
  case $name in
    *.odt | *.ods)
      local part
      for part in content.xml styles.xml; do
        cmp -s <(unzip -p "$a" $part) <(unzip -p "$b" $part) || echo "$name: $part differs"
      done ;;
    *)
      cmp -s "$a" "$b" && return 0
      if cmp -s <(masked "$a") <(masked "$b"); then return 0; fi
      case $name in
        *.pdf) compare_pdf "$a" "$b" "$name" ;;
        *) echo "$name: differs" ;;
      esac ;;
  esac
}

rm -rf "$work/old" "$work/new" "$work/pages.log"
mkdir -p "$work/old" "$work/new"
for sample in demo/samples/*.vk3; do
  name=$(basename "$sample" .vk3)
  for side in old new; do
    program=$old
    [ $side = new ] && program=$new
    out=$work/$side
    "$program" build "$sample" --data demo/Data -o "$out/$name.vkp" >/dev/null 2>"$out/$name.log" || true
    [ -f "$out/$name.vkp" ] || continue
    for format in "${formats[@]}"; do
      "$program" export "$out/$name.vkp" --format "$format" -o "$out/$name.$format" >/dev/null 2>>"$out/$name.log" || true
    done
  done
done
report=$work/differences.txt
: >"$report"
for f in $( (ls "$work/old"; ls "$work/new") | grep -v '\.log$' | sort -u); do
  compare "$work/old/$f" "$work/new/$f" >>"$report"
done
cmp -s <(cd "$work/old" && cat ./*.log) <(cd "$work/new" && cat ./*.log) || echo "the programs' messages differ" >>"$report"
echo "$(find "$work/old" -maxdepth 1 ! -name "*.log" ! -path "$work/old" | wc -l) outputs compared; PDF pages drawn: $(awk '{s += $(NF-1)} END {print s + 0}' "$work/pages.log" 2>/dev/null)"
if [ -s "$report" ]; then
  cat "$report"
  exit 1
fi
echo "every output is the same"
