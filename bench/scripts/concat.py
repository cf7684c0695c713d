# The rounds of concat.pas, inside a function as in strbuild.py.
def main():
    total = 0
    s = ''
    for i in range(1, 1000001):
        total = total + i * 3 % 7
        s = s + 'x'
    return total, s
r = main()
