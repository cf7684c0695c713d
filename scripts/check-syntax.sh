#!/usr/bin/env bash
# Every source file compiles on its own: each .cpp of the project, and each header of the libraries
# alone, is checked with -fsyntax-only, without unity batches and without precompiled headers, in
# parallel. The compile flags come from a configuration made for the purpose (nothing is built there).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/syntax
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_UNITY_BUILD=OFF \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
# The Qt code generators write headers the sources include.
cmake --build "$build" --target all_autogen >/dev/null 2>&1 || true
python3 - "$build" "${JOBS:-$(nproc)}" <<'PY'
import concurrent.futures, json, os, shlex, subprocess, sys
build, jobs = sys.argv[1], int(sys.argv[2])
root = os.getcwd()
entries = json.load(open(os.path.join(build, "compile_commands.json")))
jobs_list, flags_by_folder = [], {}
for e in entries:
    src = os.path.relpath(e["file"], root)
    if src.startswith("build") or src.startswith(".."):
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
        keep.append(a)
    cmd = [args[0]] + keep
    jobs_list.append((src, cmd + ["-fsyntax-only", e["file"]], e["directory"]))
    flags_by_folder.setdefault(src.split("/")[0], (cmd, e["directory"]))
libraries = ("rtl", "script", "core", "engine", "export", "objects", "barcode", "designer", "init", "demo", "cli")
for folder in libraries:
    if folder not in flags_by_folder or not os.path.isdir(folder):
        continue
    cmd, directory = flags_by_folder[folder]
    for dirpath, _, files in os.walk(folder):
        for f in sorted(files):
            if f.endswith(".h"):
                header = os.path.join(root, dirpath, f)
                jobs_list.append((os.path.join(dirpath, f),
                                  cmd + ["-fsyntax-only", "-x", "c++", "-include", header, "/dev/null"],
                                  directory))
def run(job):
    src, cmd, directory = job
    r = subprocess.run(cmd, cwd=directory, capture_output=True, text=True)
    return src, r.returncode, r.stderr
failed = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for src, rc, err in pool.map(run, jobs_list):
        if rc != 0:
            failed += 1
            print(f"{src}: does not compile on its own\n{err}", file=sys.stderr)
print(f"{len(jobs_list)} files checked, {failed} failed")
sys.exit(1 if failed else 0)
PY
