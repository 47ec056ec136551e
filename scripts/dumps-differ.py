#!/usr/bin/env python3
"""Names where two runs' dumps first part: the second and the field.

    dumps-differ.py TIMES A B

TIMES is a file of the simulated times the dumps were asked for, one a
line; A and B hold one run's "qm-dump " lines each, in that order. Exit 0
when they are alike line for line, 1 after printing the first second that
differs and the first field in it (a path into the dump), with both values.
"""
import json
import sys

PREFIX = "qm-dump "


def lines_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line[len(PREFIX):] for line in f.read().splitlines() if line.startswith(PREFIX)]


def first_difference(a, b, path="$"):
    """The path of the first place a and b differ, with both values."""
    if type(a) is not type(b):
        return path, a, b
    if isinstance(a, dict):
        for key in list(a) + [k for k in b if k not in a]:
            if key not in a or key not in b:
                return f"{path}.{key}", a.get(key, "(missing)"), b.get(key, "(missing)")
            found = first_difference(a[key], b[key], f"{path}.{key}")
            if found:
                return found
        return None
    if isinstance(a, list):
        for i, (x, y) in enumerate(zip(a, b)):
            found = first_difference(x, y, f"{path}[{i}]")
            if found:
                return found
        if len(a) != len(b):
            return f"{path}.length", len(a), len(b)
        return None
    return None if a == b else (path, a, b)


def short(value):
    text = json.dumps(value)
    return text if len(text) <= 120 else text[:117] + "..."


def main():
    times_file, a_file, b_file = sys.argv[1:4]
    with open(times_file) as f:
        times = [t.strip() for t in f if t.strip()]
    a, b = lines_of(a_file), lines_of(b_file)
    for i, (x, y) in enumerate(zip(a, b)):
        if x == y:
            continue
        when = times[i] if i < len(times) else f"dump {i + 1}"
        try:
            found = first_difference(json.loads(x), json.loads(y))
        except ValueError as e:
            print(f"second {when}: a dump is not JSON ({e})")
            return 1
        if found:
            where, u, v = found
            print(f"second {when}: {where}: {short(u)} against {short(v)}")
        else:
            # Same values, other bytes: a number printed otherwise.
            k = next(j for j, (p, q) in enumerate(zip(x, y)) if p != q) if x[: len(y)] != y[: len(x)] else min(len(x), len(y))
            print(f"second {when}: the same values written otherwise, from byte {k}: {x[k:k + 60]!r} against {y[k:k + 60]!r}")
        return 1
    if len(a) != len(b):
        print(f"{len(a)} dumps against {len(b)}: one run ended after second "
              f"{times[min(len(a), len(b)) - 1] if min(len(a), len(b)) else 0}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
