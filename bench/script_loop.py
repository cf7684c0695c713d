# The loop of bench_script_vs_python.cpp in CPython: prints the best time of a few runs, in seconds.
import sys
import time


def run(n):
    total = 0
    s = ''
    for i in range(1, n + 1):
        total = total + i * 3 % 7
        s = s + 'x'
    return total, s


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
    best = None
    for _ in range(3):
        start = time.perf_counter()
        total, s = run(n)
        elapsed = time.perf_counter() - start
        assert len(s) == n
        best = elapsed if best is None else min(best, elapsed)
    print(f"{best:.6f}")


if __name__ == '__main__':
    main()
