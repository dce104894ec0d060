#!/usr/bin/env python3
"""Writes assets/fonts/sans.txt, the source of the stroked font SANS.CHR, from the Hershey
"simplex roman" font of Debian's hershey-fonts-data (futural.jhf).

Run by hand, once; the build reads the committed sans.txt and needs no Hershey data installed.

    python3 assets/fonts/tools/hershey_to_sans.py > assets/fonts/sans.txt

Hershey coordinates have y growing downwards with the baseline at 9 and the glyph's extent given
as left and right ends around x = 0; sans.txt measures from the left end of the baseline with y
growing upwards. The code page 437 letters o and u with diaeresis (94h, 81h) are the o and u
with two dots of the shape of the dot of the i, one unit lower than that dot so that they stay
within the height of a capital.
"""
import sys

SOURCE = "/usr/share/hershey-fonts/futural.jhf"
BASELINE = 9


def parse_jhf(path):
    entries, pending = [], ""
    for line in open(path, encoding="ascii").read().split("\n"):
        if not line.strip():
            continue
        pending += line
        if len(pending) - 8 >= 2 * int(pending[5:8]):
            entries.append(pending)
            pending = ""
    glyphs = []
    for entry in entries:
        count = int(entry[5:8])
        body = entry[8 : 8 + 2 * count]
        left, right = ord(body[0]) - ord("R"), ord(body[1]) - ord("R")
        strokes, current = [], []
        for k in range(1, count):
            a, b = body[2 * k], body[2 * k + 1]
            if (a, b) == (" ", "R"):
                if current:
                    strokes.append(current)
                current = []
            else:
                current.append((ord(a) - ord("R"), ord(b) - ord("R")))
        if current:
            strokes.append(current)
        glyphs.append((left, right, strokes))
    return glyphs


def dot(cx, cy):
    return [(cx - 1, cy), (cx, cy + 1), (cx + 1, cy), (cx, cy - 1), (cx - 1, cy)]


def line(code, glyph, comment):
    left, right, strokes = glyph
    text = " | ".join(" ".join(f"{x - left},{BASELINE - y}" for x, y in s) for s in strokes)
    return f"{code:02X} {right - left}: {text}".rstrip() + f"  # {comment}"


def main():
    glyphs = parse_jhf(SOURCE)
    ascii_glyphs = {32 + i: glyphs[i] for i in range(95)}
    i_dot = ascii_glyphs[ord("i")][2][0]
    dot_y = (min(y for _, y in i_dot) + max(y for _, y in i_dot)) // 2 + 1

    def with_dots(ch, xs):
        left, right, strokes = ascii_glyphs[ord(ch)]
        return (left, right, [dot(x, dot_y) for x in xs] + strokes)

    out = sys.stdout
    out.write(
        "# SANS: the stroked sans-serif font of the graphics library (font 3), built into SANS.CHR\n"
        "# by make_font. Converted from the Hershey simplex roman font (futural.jhf) by\n"
        "# tools/hershey_to_sans.py; see docs/fonts.md for the acknowledgements its licence asks for.\n"
        "#\n"
        "# cap: height of a capital above the baseline, in font units; descent: the lowest point\n"
        "# below it (negative); scale: one font unit is num/den pixels at character size 4.\n"
        "# Glyph lines: the code (hex, code page 437), the advance width, a colon, then strokes\n"
        "# separated by '|'. A stroke is a list of points x,y (from the left end of the baseline,\n"
        "# y upwards): the pen moves to the first and draws to each further one.\n"
        "cap 21\n"
        "descent -7\n"
        "scale 3/4\n"
    )
    extra = {
        0x81: (with_dots("u", (-2, 3)), "u with diaeresis: u and two dots"),
        0x94: (with_dots("o", (-2, 3)), "o with diaeresis: o and two dots"),
    }
    for code in sorted(list(ascii_glyphs) + list(extra)):
        if code in extra:
            glyph, comment = extra[code]
        else:
            glyph, comment = ascii_glyphs[code], "space" if code == 32 else chr(code)
        out.write(line(code, glyph, comment) + "\n")


main()
