#!/usr/bin/env python3
"""Turns a scene dump of the game (--dump T=PATH) into a Lua table of the
quads the game's renderer draws at that moment: picture (or label text),
a 2x3 design-space matrix mapping the picture's pixels (y down) to design
points (y up), opacity, in draw order. Off-screen quads are left out, as
the renderer culls them.

    export_scene.py DUMP.json OUT.lua

The committed lists came from
    quillmoor --headless --start-level 3 --mode easy --autoplay --seed 1 \
        --dump 20=busy.json --until 20.1        (busy_scene.lua)
    quillmoor --headless --dump 0.01=splash.json --until 0.02   (splash_scene.lua)
"""
import json
import math
import re
import sys

DESIGN_W, DESIGN_H = 1024.0, 768.0

# The game's looping frame animations: a picture of one of these runs
# through all its frames, as in the game, so the peer shows (and holds) the
# same pictures over time. (file name, frame name pattern, frames, seconds a frame)
ANIMATIONS = [
    (re.compile(r"^PA_WaterPlantEffect_(\d+)\.png$"), "PA_WaterPlantEffect_%d.png", 24, 0.13),
    (re.compile(r"^PA_Fish_(\d+)_(\d+)\.png$"), None, 12, 0.1),
    (re.compile(r"^PA_WaterSplash_(\d+)\.png$"), "PA_WaterSplash_%d.png", 8, 0.1),
]


def animation(image):
    for rx, pattern, count, delay in ANIMATIONS:
        m = rx.match(image)
        if not m:
            continue
        if pattern is None:  # fish: kind, then frame; frames past 12 are poses
            kind, frame = int(m.group(1)), int(m.group(2))
            if frame > count:
                return None
            return ["PA_Fish_%d_%d.png" % (kind, i) for i in range(1, count + 1)], frame, delay
        return [pattern % i for i in range(1, count + 1)], int(m.group(1)), delay
    return None


def mul(p, q):
    a, b, c, d, tx, ty = p
    e, f, g, h, ux, uy = q
    return (a * e + c * f, b * e + d * f, a * g + c * h, b * g + d * h,
            a * ux + c * uy + tx, b * ux + d * uy + ty)


def apply(m, x, y):
    return m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]


def to_parent(n):
    # Rotation and scale as the node has them; the translation comes from
    # the dumped box, so nodes placed by their pivot come out right too.
    w, h = n["size"]
    rad = -math.radians(n["rotation"])
    cs, sn = math.cos(rad), math.sin(rad)
    sx, sy = n["scale"]
    a, b, c, d = cs * sx, sn * sx, -sn * sy, cs * sy
    xs = [a * x + c * y for x, y in ((0, 0), (w, 0), (0, h), (w, h))]
    ys = [b * x + d * y for x, y in ((0, 0), (w, 0), (0, h), (w, h))]
    return (a, b, c, d, n["box"][0] - min(xs), n["box"][1] - min(ys))


def collect(n, parent, global_z, out):
    if not n.get("visible", True):
        return
    world = mul(parent, to_parent(n))
    if n.get("global_z", 0) != 0:
        global_z = n["global_z"]
    kids = n.get("children", [])
    before = [k for k in kids if k.get("z", 0) < 0]
    after = [k for k in kids if k.get("z", 0) >= 0]
    for k in before:
        collect(k, world, global_z, out)
    if n.get("image") or n.get("type") == "label":
        out.append((global_z, len(out), n, world))
    for k in after:
        collect(k, world, global_z, out)


def on_screen(n, world):
    w, h = n["size"]
    if w <= 0 or h <= 0 or n.get("opacity", 255) == 0:
        return False
    pts = [apply(world, x, y) for x, y in ((0, 0), (w, 0), (0, h), (w, h))]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return max(xs) >= 0 and max(ys) >= 0 and min(xs) <= DESIGN_W and min(ys) <= DESIGN_H


def lua_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def main():
    dump_path, out_path = sys.argv[1], sys.argv[2]
    with open(dump_path, encoding="utf-8") as f:
        dump = json.load(f)
    items = []
    collect(dump["tree"], (1, 0, 0, 1, 0, 0), 0, items)
    items.sort(key=lambda it: (it[0], it[1]))
    lines = ["-- Made by export_scene.py from a dump of the game's %s scene at %.2f s." %
             (dump.get("scene", "?"), dump.get("time", 0)),
             "-- Each quad: picture (with its animation) or text, the matrix a, b, c, d, tx, ty taking the",
             "-- picture's pixels (y down) to design points (y up), opacity 0-255.",
             "return {"]
    for _, _, n, world in items:
        if not on_screen(n, world):
            continue
        w, h = n["size"]
        m = world
        if n.get("flip_x"):
            m = mul(m, (-1, 0, 0, 1, w, 0))
        m = mul(m, (1, 0, 0, -1, 0, h))  # picture rows run down, design y up
        what = ("image = %s" % lua_string(n["image"])) if n.get("image") else \
               ("text = %s, w = %g, h = %g" % (lua_string(n.get("text", "")), w, h))
        anim = animation(n["image"]) if n.get("image") else None
        if anim:
            what += ", frames = { %s }, frame = %d, delay = %g" % (
                ", ".join(lua_string(f) for f in anim[0]), anim[1], anim[2])
        lines.append("  { %s, m = { %s }, alpha = %d }," %
                     (what, ", ".join("%.4f" % v for v in m), n.get("opacity", 255)))
    lines.append("}")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("%s: %d quads" % (out_path, len(lines) - 5))


if __name__ == "__main__":
    main()
