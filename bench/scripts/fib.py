# fib(30) by plain recursion, as fib.pas computes it.
def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)
r = fib(30)
