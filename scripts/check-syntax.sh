#!/usr/bin/env bash
# Every source file compiles on its own: each .cpp of the project, and each header of the libraries
# alone, is checked with -fsyntax-only, without unity batches and without the build's precompiled
# headers (only <gtest/gtest.h> comes precompiled to the test sources that include it). The
# compile flags come from a configuration made for the purpose (nothing is built there). The checks run
# through ninja with the compiler's dependency lists, so a second pass checks only the files whose
# sources or included headers changed. A library function that no header declares is refused: file-local
# helpers live in anonymous namespaces. JOBS sets how many run at once (default: every processor).
# BUILT_ALONE names a configured build that will compile, right after, the first source of each of its
# unity batches without a precompiled header: that build proves those sources compile alone, so the
# check leaves them to it (libraries' sources are still checked here, for the declarations rule).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/syntax
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_UNITY_BUILD=OFF \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DCMAKE_CXX_COMPILER_LAUNCHER= -DVEKORA_SANITIZE=OFF >/dev/null
# The Qt code generators write headers the sources include.
cmake --build "$build" --target all_autogen >/dev/null 2>&1 || true
python3 - "$build" "${BUILT_ALONE:-}" <<'PY'
import glob, hashlib, json, os, re, shlex, subprocess, sys
build, built_alone = sys.argv[1], sys.argv[2]
root = os.getcwd()
alone = set()
if built_alone:
    for batch in glob.glob(os.path.join(built_alone, "**", "Unity", "unity_*_cxx.cxx"), recursive=True):
        if os.path.exists(os.path.join(os.path.dirname(os.path.dirname(batch)), "cmake_pch.hxx")):
            continue
        for line in open(batch):
            m = re.match(r'#include "([^"]+)"', line)
            if m:
                alone.add(os.path.relpath(m.group(1), root))
                break
entries = json.load(open(os.path.join(build, "compile_commands.json")))
gc_checked = {}
def gc_params(compiler):
    # A check holds about 600 MB at most: GCC's collector, run again and again as the memory grows,
    # costs it a tenth of its time for nothing.
    if compiler not in gc_checked:
        version = subprocess.run([compiler, "--version"], capture_output=True, text=True).stdout
        gc_checked[compiler] = [] if "clang" in version else ["--param", "ggc-min-expand=400",
                                                               "--param", "ggc-min-heapsize=1048576"]
    return gc_checked[compiler]
def includes_gtest(source):
    if not os.path.isfile(source):
        return False
    with open(source, encoding="utf-8", errors="replace") as f:
        return any(re.match(r'\s*#\s*include\s*<gtest/gtest\.h>', line) for line in f)
checks, flags_by_folder, seen = [], {}, set()
libraries = ("rtl", "script", "core", "engine", "export", "objects", "barcode", "designer", "init", "demo", "cli")
for e in entries:
    src = os.path.relpath(e["file"], root)
    # A source shared by several programs (the tests' main) is checked once.
    if src.startswith("build") or src.startswith("..") or src in seen:
        continue
    seen.add(src)
    if src in alone and src.split("/")[0] not in libraries:
        continue
    args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
    keep, skip = [], False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a == e["file"] or a.startswith("-fsanitize"):
            continue
        # Paths of the configuration are relative to its folder; ninja runs from the source root.
        if a.startswith("-I") and not os.path.isabs(a[2:]):
            a = "-I" + os.path.join(e["directory"], a[2:])
        keep.append(a)
    cmd = [args[0]] + keep + gc_params(args[0])
    # A library's function that no header declares belongs in an anonymous namespace.
    if src.split("/")[0] in libraries:
        cmd = cmd + ["-Werror=missing-declarations"]
    checks.append((src, cmd, "gtest" if includes_gtest(src) else "source"))
    flags_by_folder.setdefault(src.split("/")[0], cmd)
def first_include(source):
    if not os.path.isfile(source):
        return None
    for line in open(source, encoding="utf-8", errors="replace"):
        m = re.match(r'\s*#\s*include\s*[<"]([^>"]+)[>"]', line)
        if m:
            return m.group(1)
    return None
for folder in libraries:
    if folder not in flags_by_folder or not os.path.isdir(folder):
        continue
    for dirpath, _, files in os.walk(folder):
        for f in sorted(files):
            if f.endswith(".h"):
                header = os.path.join(dirpath, f)
                # A header its own source includes before anything else is already checked alone
                # by that source's check.
                if first_include(header[:-2] + ".cpp") == header and header[:-2] + ".cpp" in seen:
                    continue
                checks.append((header, flags_by_folder[folder], "header"))
def esc(path):
    return path.replace("$", "$$").replace(" ", "$ ").replace(":", "$:")
lines = [
    f"builddir = {build}",
    "rule source",
    "  command = $flags -fsyntax-only -MD -MF $out.d -MT $out $in && touch $out",
    "  depfile = $out.d",
    "  deps = gcc",
    "  description = $in",
    "rule header",
    "  command = $flags -fsyntax-only -MD -MF $out.d -MT $out -x c++ -include $in /dev/null && touch $out",
    "  depfile = $out.d",
    "  deps = gcc",
    "  description = $in",
]
# Parsing <gtest/gtest.h> is close to half of a test source's check: the test sources that include it get
# it precompiled, made once for each set of flags with exactly those flags. It is read before the
# source, so what a test source misses of its own project or Qt includes still fails, as gtest brings
# neither. The header precompiled is a one-line file in the check's folder that includes gtest; GCC takes
# its .gch beside it, or reads the file itself should it refuse the .gch.
lines += [
    "rule pch",
    "  command = $flags -x c++-header -MD -MF $out.d -MT $out $in -o $out",
    "  depfile = $out.d",
    "  deps = gcc",
    "  description = precompiled $in",
    "rule gtest",
    "  command = $flags -include $gtest -fsyntax-only -MD -MF $out.d -MT $out $in && touch $out",
    "  depfile = $out.d",
    "  deps = gcc",
    "  description = $in",
]
def ninja_flags(cmd):
    return " ".join(shlex.quote(a).replace("$", "$$") for a in cmd)
made = set()
for src, cmd, kind in checks:
    out = os.path.join(build, "checked", src + ".ok")
    if kind == "gtest":
        key = hashlib.sha1("\0".join(cmd).encode()).hexdigest()[:12]
        gtest = os.path.join(build, "pch", key, "gtest.h")
        if key not in made:
            made.add(key)
            os.makedirs(os.path.dirname(gtest), exist_ok=True)
            if not os.path.exists(gtest) or open(gtest).read() != "#include <gtest/gtest.h>\n":
                open(gtest, "w").write("#include <gtest/gtest.h>\n")
            lines.append(f"build {esc(gtest)}.gch: pch {esc(gtest)}")
            lines.append("  flags = " + ninja_flags(cmd))
        lines.append(f"build {esc(out)}: gtest {esc(src)} | {esc(gtest)}.gch")
        lines.append(f"  gtest = {shlex.quote(gtest)}")
    else:
        lines.append(f"build {esc(out)}: {kind} {esc(src)}")
    lines.append("  flags = " + ninja_flags(cmd))
text = "\n".join(lines) + "\n"
target = os.path.join(build, "syntax.ninja")
if not os.path.exists(target) or open(target).read() != text:
    open(target, "w").write(text)
print(f"{len(checks)} files to check")
PY
ninja -f "$build/syntax.ninja" -k 0 -j "${JOBS:-$(nproc)}" >"$build/syntax.log" 2>&1 || {
  grep -v -e '^\[' -e '-fsyntax-only -MD' "$build/syntax.log" | sed 's/^FAILED: .*checked\/\(.*\)\.ok$/\1: does not compile on its own/' >&2
  exit 1
}
echo "every file compiles on its own"
