#!/usr/bin/env python3
"""Whether two PNG screenshots hold the same pixels, whatever their encoding.

    pictures-differ.py A.png B.png

Exit 0 when every pixel is equal (a missing alpha counts as opaque), 1
after saying how many pixels differ, by how much at most, and where the
first one lies (design points: x from the left, y from the bottom).
"""
import struct
import sys
import zlib


def rgba_rows(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    w, h, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", data[16:29])
    if depth != 8 or kind not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA, not interlaced")
    packed, i = b"", 8
    while i < len(data):
        (n,) = struct.unpack(">I", data[i : i + 4])
        if data[i + 4 : i + 8] == b"IDAT":
            packed += data[i + 8 : i + 8 + n]
        i += 12 + n
    raw, bpp = zlib.decompress(packed), 3 if kind == 2 else 4
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        start = y * (stride + 1)
        f, line = raw[start], bytearray(raw[start + 1 : start + 1 + stride])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if bpp == 3:
            out = bytearray(w * 4)
            out[0::4], out[1::4], out[2::4], out[3::4] = line[0::3], line[1::3], line[2::3], b"\xff" * w
            line = out
        rows.append(bytes(line))
    return w, h, rows


def main():
    (w, h, a), (w2, h2, b) = rgba_rows(sys.argv[1]), rgba_rows(sys.argv[2])
    if (w, h) != (w2, h2):
        print(f"the pictures are {w}x{h} and {w2}x{h2}")
        return 1
    count, worst, first = 0, 0, None
    for y in range(h):
        if a[y] == b[y]:
            continue
        for x in range(w):
            d = max(abs(p - q) for p, q in zip(a[y][4 * x : 4 * x + 4], b[y][4 * x : 4 * x + 4]))
            if d:
                count, worst = count + 1, max(worst, d)
                first = first or (x, h - 1 - y)
    if count == 0:
        return 0
    print(f"{count} pixels differ by up to {worst} levels, the first at x {first[0]} y {first[1]}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
