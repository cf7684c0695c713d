# The text of strbuild.pas; inside a function, as CPython appends to a local text in place
# (at module level every round would copy the whole text).
def main():
    s = ''
    for i in range(1, 1000001):
        s = s + str(i)
    return s
s = main()
