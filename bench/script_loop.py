# The programs of bench_script_vs_python.cpp in CPython: `loop N`, `fib N` or `strbuild N`; prints the
# best time of a few runs, in seconds of processor time (steadier than the wall clock on a busy machine).
import sys
import time


def run_loop(n):
    total = 0
    s = ''
    for i in range(1, n + 1):
        total = total + i * 3 % 7
        s = s + 'x'
    assert len(s) == n
    return total


def run_strbuild(n):
    s = ''
    for i in range(1, n + 1):
        s = s + str(i)
    return len(s)


def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else 'loop'
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    program = {'loop': run_loop, 'fib': fib, 'strbuild': run_strbuild}[mode]
    best = None
    for _ in range(3):
        start = time.process_time()
        program(n)
        elapsed = time.process_time() - start
        best = elapsed if best is None else min(best, elapsed)
    print(f"{best:.6f}")


if __name__ == '__main__':
    main()
