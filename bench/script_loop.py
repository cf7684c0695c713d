# The programs of bench_script_vs_python.cpp in CPython: `loop N`, `fib N`, `strbuild N` or
# `digitpower DIGITS`; prints the best time of a few runs, in seconds of processor time (steadier than
# the wall clock on a busy machine).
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


POW = [0] * 10
CNT = [0] * 10
SEEN = [0] * 10
FOUND = [0, 0]  # count and sum of the numbers found


def search(digit, left, total, length):
    if digit == 0:
        CNT[0] = left
        for d in range(10):
            SEEN[d] = 0
        n = 0
        s = total
        while s > 0:
            SEEN[s % 10] = SEEN[s % 10] + 1
            s = s // 10
            n = n + 1
        if n == length:
            k = 0
            for d in range(10):
                if SEEN[d] == CNT[d]:
                    k = k + 1
            if k == 10:
                FOUND[0] = FOUND[0] + 1
                FOUND[1] = FOUND[1] + total
    else:
        for k in range(left + 1):
            CNT[digit] = k
            search(digit - 1, left - k, total + k * POW[digit], length)


def run_digitpower(max_digits):
    # The numbers below 10^max_digits that equal the sum of their digits' powers.
    FOUND[0] = FOUND[1] = 0
    for length in range(1, max_digits + 1):
        for d in range(10):
            p = 1
            for _ in range(length):
                p = p * d
            POW[d] = p
        search(9, length, 0, length)
    assert FOUND == [27, 164439308], FOUND
    return FOUND[0]


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else 'loop'
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    program = {'loop': run_loop, 'fib': fib, 'strbuild': run_strbuild, 'digitpower': run_digitpower}[mode]
    best = None
    for _ in range(3):
        start = time.process_time()
        program(n)
        elapsed = time.process_time() - start
        best = elapsed if best is None else min(best, elapsed)
    print(f"{best:.6f}")


if __name__ == '__main__':
    main()
