#!/usr/bin/env bash
# Exports every demo sample to each format, has the readers people use turn it into PDF (or its text), and
# compares that with the report's own PDF: as many pages, every word of the report there, no "###".
# Prints one line per sample and format that a reader gets wrong, then the table of samples right out of
# all per format and reader. Slow (LibreOffice, Chromium and Gnumeric for every sample): not run by CI.
# Usage: scripts/reader-table.sh VEKORA [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
vekora=$(realpath "$1")
work=${2:-$(mktemp -d)}
mkdir -p "$work"
work=$(realpath "$work")
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC
for tool in pdftotext pdfinfo gs mutool soffice ssconvert chromium python3; do
  command -v "$tool" >/dev/null || { echo "reader-table: $tool is missing" >&2; exit 2; }
done

data=demo/Data
for sample in demo/samples/*.vk3; do
  name=$(basename "$sample" .vk3)
  out="$work/$name"
  mkdir -p "$out"
  "$vekora" build "$sample" --data "$data" -o "$out/report.vkp" >/dev/null 2>>"$out/log" || continue
  for format in pdf html odt ods rtf xls png; do
    "$vekora" export "$out/report.vkp" --format "$format" -o "$out/report.$format" >/dev/null 2>>"$out/log" || true
  done
  # Chromium prints the HTML with its own settings, as a person would.
  sandbox=()
  [ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
  chromium --headless --disable-gpu --no-first-run --disable-background-networking --disable-sync \
    "${sandbox[@]}" --user-data-dir="$work/chromium" --print-to-pdf="$out/html.pdf" \
    "file://$out/report.html" >/dev/null 2>&1 || true
  ssconvert "$out/report.xls" "$out/gnumeric-xls.pdf" >/dev/null 2>&1 || true
done

# One LibreOffice run for all the office documents.
mkdir -p "$work/office"
for format in odt ods rtf xls; do
  files=()
  for f in "$work"/*/report.$format; do
    n=$(basename "$(dirname "$f")")
    cp "$f" "$work/office/$n-$format.$format"
    files+=("$work/office/$n-$format.$format")
  done
  soffice -env:UserInstallation="file://$work/profile" --headless --norestore --convert-to pdf \
    --outdir "$work/office" "${files[@]}" >/dev/null 2>&1 || true
done

python3 - "$work" <<'PY'
import os, re, subprocess, sys, collections
work = sys.argv[1]

def run(args):
    try:
        return subprocess.run(args, capture_output=True, text=True, errors='replace', timeout=300).stdout
    except Exception:
        return ''

def pages(pdf):
    m = re.search(r'Pages:\s+(\d+)', run(['pdfinfo', pdf])) if os.path.exists(pdf) else None
    return int(m.group(1)) if m else 0

def words(text):
    # Words of two or more letters or digits; a reader's hyphenation and punctuation aside.
    return collections.Counter(w for w in re.findall(r'\w[\w.,:/-]*\w', text))

readers = [
    ('PDF', 'poppler', lambda d: ('pdf', run(['pdftotext', f'{d}/report.pdf', '-']), pages(f'{d}/report.pdf'))),
    ('PDF', 'Ghostscript', lambda d: ('pdf', run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-sDEVICE=txtwrite',
                                                 '-sOutputFile=-', f'{d}/report.pdf']), pages(f'{d}/report.pdf'))),
    ('PDF', 'MuPDF', lambda d: ('pdf', run(['mutool', 'draw', '-q', '-F', 'txt', f'{d}/report.pdf']),
                                 pages(f'{d}/report.pdf'))),
    ('HTML', 'Chromium', lambda d: ('pdf', run(['pdftotext', f'{d}/html.pdf', '-']), pages(f'{d}/html.pdf'))),
    ('Excel XML', 'gnumeric', lambda d: ('pdf', run(['pdftotext', f'{d}/gnumeric-xls.pdf', '-']),
                                         pages(f'{d}/gnumeric-xls.pdf'))),
]
for fmt, label in (('odt', 'ODT'), ('ods', 'ODS'), ('rtf', 'RTF'), ('xls', 'Excel XML')):
    readers.append((label, 'LibreOffice', lambda d, fmt=fmt: (
        'pdf', run(['pdftotext', f'{work}/office/{os.path.basename(d)}-{fmt}.pdf', '-']),
        pages(f'{work}/office/{os.path.basename(d)}-{fmt}.pdf'))))

samples = sorted((n for n in os.listdir(work) if os.path.exists(f'{work}/{n}/report.pdf')),
                 key=lambda n: int(n) if n.isdigit() else 0)
right = collections.Counter()
worded = collections.Counter()
for n in samples:
    d = f'{work}/{n}'
    want_text = run(['pdftotext', f'{d}/report.pdf', '-'])
    want = words(want_text)
    want_pages = pages(f'{d}/report.pdf')
    # A picture per page.
    pngs = len([f for f in os.listdir(d) if re.fullmatch(r'report\.\d+\.png', f)])
    if pngs == want_pages:
        right[('pictures', 'files')] += 1
    else:
        print(f'{n} pictures: {pngs} files for {want_pages} pages')
    for fmt, reader, read in readers:
        _, text, got_pages = read(d)
        got = words(text)
        faults = []
        if got_pages != want_pages:
            faults.append(f'{got_pages} pages for {want_pages}')
        missing = want - got
        if missing:
            faults.append(f'{sum(missing.values())} words missing: ' + ' '.join(sorted(missing)[:8]))
        if '###' in text:
            faults.append('###')
        if faults:
            print(f'{n} {fmt} in {reader}: ' + '; '.join(faults))
        else:
            right[(fmt, reader)] += 1
        if not missing and '###' not in text:
            worded[(fmt, reader)] += 1
print()
print(f'samples right out of {len(samples)} (all checks; words alone, pages aside):')
for key in [('pictures', 'files')] + [(f, r) for f, r, _ in readers]:
    print(f'  {key[0]:10} {key[1]:12} {right[key]:3} {worded[key] if key in worded else right[key]:3}')
PY
