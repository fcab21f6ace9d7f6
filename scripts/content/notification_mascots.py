#!/usr/bin/python3
"""Draws the five notification mascot pictures, one per reminder tone, into
assets/notification_mascots/echo-<tone>.png: Echo, a round teal figure whose brows, eyes
and mouth carry the tone. Standard library only (the PNGs are written with zlib).

Usage: scripts/content/notification_mascots.py [output folder]
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 192
SUPER = 2  # samples per pixel along each axis

BODY = (38, 190, 170)
SHADE = (24, 150, 136)
WHITE = (255, 255, 255)
INK = (28, 36, 52)
BLUSH = (255, 138, 150)
ACCENT = (255, 200, 80)


def capsule(px, py, ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) <= r


def ellipse(px, py, cx, cy, rx, ry):
    return ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1


def arc(px, py, cx, cy, radius, start, end, width):
    """A stroke along the circle from `start` to `end` degrees (y grows downwards)."""
    d = math.hypot(px - cx, py - cy)
    if abs(d - radius) > width / 2:
        return False
    a = math.degrees(math.atan2(py - cy, px - cx)) % 360
    s, e = start % 360, end % 360
    return s <= a <= e if s <= e else (a >= s or a <= e)


def rounded_body(px, py):
    # A soft squircle: the superellipse |x|^2.6 + |y|^2.6 <= 1.
    x, y = (px - 0.5) / 0.36, (py - 0.56) / 0.36
    return abs(x) ** 2.6 + abs(y) ** 2.6 <= 1


def eyes(kind, px, py):
    """The colour of the eyes at (px, py), or None."""
    for cx in (0.39, 0.61):
        cy = 0.52
        if kind == "closed":  # happy arcs
            if arc(px, py, cx, cy + 0.02, 0.045, 200, 340, 0.018):
                return INK
            continue
        ry = 0.035 if kind == "soft" else 0.06
        if ellipse(px, py, cx, cy, 0.05, ry):
            look = {"up": (0.012, -0.018)}.get(kind, (0.0, 0.004))
            if ellipse(px, py, cx + look[0], cy + look[1], 0.026, min(ry, 0.03)):
                return INK
            return WHITE
    return None


TONES = {
    # brows: per eye (inner end dy, outer end dy) relative to the brow line; mouth: a callable
    "curious": {"eyes": "up", "brows": [(0.0, 0.0), (-0.03, -0.01)], "mouth": "o", "blush": False},
    "worried": {"eyes": "open", "brows": [(-0.03, 0.01), (-0.03, 0.01)], "mouth": "frown", "blush": False},
    "determined": {"eyes": "open", "brows": [(0.025, -0.015), (0.025, -0.015)], "mouth": "flat",
                   "blush": False},
    "proud": {"eyes": "closed", "brows": [(-0.01, -0.01), (-0.01, -0.01)], "mouth": "grin", "blush": True},
    "gentle": {"eyes": "soft", "brows": [(0.0, 0.0), (0.0, 0.0)], "mouth": "smile", "blush": True},
}


def mouth(kind, px, py):
    cx, cy = 0.5, 0.66
    if kind == "o":
        return ellipse(px, py, cx, cy + 0.01, 0.028, 0.032) and not ellipse(px, py, cx, cy + 0.01, 0.012, 0.016)
    if kind == "frown":
        return arc(px, py, cx, cy + 0.06, 0.06, 225, 315, 0.018)
    if kind == "flat":
        return capsule(px, py, cx - 0.05, cy, cx + 0.05, cy - 0.004, 0.009)
    if kind == "grin":
        return ellipse(px, py, cx, cy - 0.005, 0.075, 0.055) and py >= cy - 0.005
    return arc(px, py, cx, cy - 0.04, 0.06, 45, 135, 0.018)  # smile


def colour_at(tone, px, py):
    spec = TONES[tone]
    # The crest: a small wave of three dots above the head, in the accent colour.
    for i, cx in enumerate((0.44, 0.5, 0.56)):
        if ellipse(px, py, cx, 0.17 - (0.02 if i == 1 else 0), 0.022, 0.022):
            return ACCENT
    if capsule(px, py, 0.5, 0.2, 0.5, 0.24, 0.01):
        return SHADE
    if not rounded_body(px, py):
        return None
    e = eyes(spec["eyes"], px, py)
    if e:
        return e
    for side, (inner, outer) in zip((-1, 1), spec["brows"]):
        cx = 0.5 + side * 0.11
        ax, bx = cx - side * 0.045, cx + side * 0.045  # inner end nearer the middle
        if capsule(px, py, ax, 0.43 + inner, bx, 0.43 + outer, 0.011):
            return INK
    if mouth(spec["mouth"], px, py):
        return INK if spec["mouth"] != "grin" or py < 0.69 else BLUSH
    if spec["blush"] and (ellipse(px, py, 0.33, 0.61, 0.04, 0.022) or ellipse(px, py, 0.67, 0.61, 0.04, 0.022)):
        return BLUSH
    # A shade on the lower body for depth.
    if ((px - 0.5) / 0.36) ** 2 + ((py - 0.5) / 0.3) ** 2 > 1.0 and py > 0.6:
        return SHADE
    return BODY


def render(tone):
    rows = []
    n = SUPER * SUPER
    for y in range(SIZE):
        row = bytearray([0])  # filter: none
        for x in range(SIZE):
            r = g = b = a = 0
            for sy in range(SUPER):
                for sx in range(SUPER):
                    c = colour_at(tone, (x + (sx + 0.5) / SUPER) / SIZE, (y + (sy + 0.5) / SUPER) / SIZE)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a:
                row += bytes((r // a, g // a, b // a, 255 * a // n))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return png(SIZE, SIZE, b"".join(rows))


def png(width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "assets/notification_mascots"
    out.mkdir(parents=True, exist_ok=True)
    for tone in TONES:
        (out / f"echo-{tone}.png").write_bytes(render(tone))
        print(out / f"echo-{tone}.png")


if __name__ == "__main__":
    main()
