#!/usr/bin/env bash
# Installs what is missing, checks the code style, the layers of the includes and that every source
# file compiles on its own, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/check-format.sh
scripts/check-includes.sh
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEKORA_SANITIZE=ON >/dev/null
# The checked build compiles some sources alone (programs of one file): the syntax check leaves them to it.
BUILT_ALONE=build/ci scripts/check-syntax.sh
cmake --build build/ci
scripts/check-symbols.sh build/ci
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC
# intercept_tls_get_addr=0: the leak checker misreads the dynamic TLS of plugins loaded with dlopen on
# this glibc and crashes at exit; without the interceptor it scans the threads as usual.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/ci --output-on-failure -j "$(nproc)"
