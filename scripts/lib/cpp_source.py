"""Reading C++ sources in the tree's checks."""


def masked(s: str) -> str:
    """Comments and literal bodies become spaces, so only code is read."""
    out = list(s)
    j, n = 0, len(s)
    while j < n:
        if s.startswith("//", j):
            e = s.find("\n", j)
            e = n if e < 0 else e
            out[j:e] = " " * (e - j)
            j = e
        elif s.startswith("/*", j):
            e = s.find("*/", j)
            e = n if e < 0 else e + 2
            for k in range(j, e):
                if s[k] != "\n":
                    out[k] = " "
            j = e
        elif s[j] in "\"'" and not (s[j] == "'" and s[j - 1 : j].isdigit() and s[j + 1 : j + 2].isdigit()):
            q, k = s[j], j + 1
            while k < n and s[k] != q and s[k] != "\n":
                k += 2 if s[k] == "\\" else 1
            for m in range(j + 1, min(k, n)):
                out[m] = " "
            j = k + 1
        else:
            j += 1
    return "".join(out)
