#!/usr/bin/python3
# Makes the game's label face from the rounded Bold face: the figures and
# signs the labels show are condensed and thickened with a round pen, so a
# number drawn with an outline still fits the box the plain figure had.
# Every advance and line metric stays as it was, so labels keep their sizes.
#   heavy_figures.py SOURCE.ttf OUT.ttf
import os
import sys
import tempfile

import fontforge
import psMat
from fontTools.ttLib import TTFont

# What the game's labels show.
FIGURES = "0123456789+-/"
# In font units of a 1000 em: the round pen's reach each side, and the room
# each side of the ink kept for the outline and shadow the labels draw.
THICKEN = 28
OUTLINE_ROOM = 70
FAMILY = "Quillmoor Rounded"


def thickened(src):
    """The figures' new outlines, as glyf entries of a font FontForge wrote."""
    f = fontforge.open(src)
    digits_fit = 1.0
    fits = {}
    for ch in FIGURES:
        g = f[ord(ch)]
        x0, _, x1, _ = g.boundingBox()
        half_room = g.width / 2 - THICKEN - OUTLINE_ROOM
        fits[ch] = min(1.0, half_room / ((x1 - x0) / 2))
        if ch.isdigit():
            digits_fit = min(digits_fit, fits[ch])
    for ch in FIGURES:
        g = f[ord(ch)]
        width = g.width
        x0, _, x1, _ = g.boundingBox()
        # The digits share one squeeze so they look like one set.
        s = digits_fit if ch.isdigit() else fits[ch]
        g.transform(psMat.compose(psMat.compose(psMat.translate(-(x0 + x1) / 2, 0), psMat.scale(s, 1)),
                                  psMat.translate(width / 2, 0)))
        body = g.foreground.dup()
        g.stroke("circular", 2 * THICKEN, "round", "round")
        rim = g.foreground
        rim += body
        g.foreground = rim
        g.removeOverlap()
        g.correctDirection()
        g.width = width
    out = tempfile.NamedTemporaryFile(suffix=".ttf", delete=False).name
    f.generate(out, flags=("omit-instructions",))
    f.close()
    return out


def main(src, dst):
    tmp = thickened(src)
    try:
        made = TTFont(tmp)
        font = TTFont(src, recalcTimestamp=False, recalcBBoxes=False)
        cmap = font.getBestCmap()
        for ch in FIGURES:
            name = cmap[ord(ch)]
            glyph = made["glyf"][made.getBestCmap()[ord(ch)]]
            # The source's hinting was written for the old outlines.
            from fontTools.ttLib.tables import ttProgram
            glyph.program = ttProgram.Program()
            glyph.program.fromBytecode(b"")
            font["glyf"][name] = glyph
        # A changed face may not carry the source's reserved name.
        names = font["name"]
        for rec in list(names.names):
            if rec.nameID in (1, 4, 16, 21):
                rec.string = FAMILY if rec.nameID in (1, 16, 21) else FAMILY + " Bold"
            elif rec.nameID == 3:
                rec.string = FAMILY + " Bold"
            elif rec.nameID == 6:
                rec.string = FAMILY.replace(" ", "") + "-Bold"
        if "DSIG" in font:
            del font["DSIG"]
        font.save(dst)
    finally:
        os.unlink(tmp)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: heavy_figures.py SOURCE.ttf OUT.ttf")
    main(sys.argv[1], sys.argv[2])
