#!/usr/bin/env python3
"""Draws the head-up display's overlay pictures (digit strips, clock symbol, needle, score block,
dial, score board, damage bar, pressure mask and gradients) as PNGs beside this script. Plain
Python: the pictures are rectangles, arcs and ramps, written with zlib. Alpha 255 is opaque."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def save(name, w, h, px):
    raw = b"".join(b"\x00" + bytes(v for p in px[y * w:(y + 1) * w] for v in p) for y in range(h))
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


def canvas(w, h, c=(0, 0, 0, 0)):
    return [c] * (w * h)


def rect(px, w, x0, y0, x1, y1, c):
    for y in range(y0, y1):
        for x in range(x0, x1):
            px[y * w + x] = c


# Seven segments (a b c d e f g) of each digit; glyph 10 is the separator (two dots).
SEGMENTS = ["abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"]


def glyph(px, w, x, y, gw, gh, d, c, t):
    if d == 10:
        rect(px, w, x + gw // 2 - t // 2, y + gh // 3, x + gw // 2 - t // 2 + t, y + gh // 3 + t, c)
        rect(px, w, x + gw // 2 - t // 2, y + 2 * gh // 3, x + gw // 2 - t // 2 + t, y + 2 * gh // 3 + t, c)
        return
    l, r, top, mid, bot = x + 2, x + gw - 2 - t, y + 1, y + gh // 2 - t // 2, y + gh - 2 - t
    seg = {"a": (l, top, r + t, top + t), "g": (l, mid, r + t, mid + t), "d": (l, bot, r + t, bot + t),
           "f": (l, top, l + t, mid + t), "b": (r, top, r + t, mid + t),
           "e": (l, mid, l + t, bot + t), "c": (r, mid, r + t, bot + t)}
    for s in SEGMENTS[d]:
        rect(px, w, *seg[s], c)


WHITE = (255, 255, 255, 255)

# 1: the clock's digit strip, eleven 16 x 22 glyphs down a 16 x 256 texture.
px = canvas(16, 256)
for d in range(11):
    glyph(px, 16, 0, 22 * d, 16, 21, d, WHITE, 2)
save("numerics.png", 16, 256, px)

# 2: the clock symbol, a 32 x 22 dial face in a 32 x 32 texture.
px = canvas(32, 32)
for y in range(22):
    for x in range(32):
        r = math.hypot(x - 11, y - 11)
        if 8 <= r <= 10.5 or (x == 11 and 4 <= y <= 11) or (y == 11 and 11 <= x <= 16):
            px[y * 32 + x] = WHITE
save("timecount.png", 32, 32, px)

# 3: the speed digits, ten 32 x 36 glyphs down a 32 x 512 texture.
px = canvas(32, 512)
for d in range(10):
    glyph(px, 32, 0, 36 * d, 32, 35, d, WHITE, 4)
save("speednumerics.png", 32, 512, px)

# 4: the needle, 32 x 10 (tip at the left) in a 32 x 16 texture.
px = canvas(32, 16)
for x in range(32):
    half = 1 + x * 4 // 32
    rect(px, 32, x, 5 - half, x + 1, 5 + half, (255, 40, 20, 255))
save("needle.png", 32, 16, px)

# 5: the score block, flat white.
save("scoreblock.png", 16, 16, canvas(16, 16, WHITE))

# 8: the dial, a half disc of 256 x 128 with ticks, pivot at (206, 110).
px = canvas(256, 128)
for y in range(128):
    for x in range(256):
        r = math.hypot(x - 206, y - 110)
        if r <= 112 and x <= 206 and y <= 110:
            px[y * 256 + x] = (20, 20, 30, 160)
        if 104 <= r <= 112 and x <= 206 and y <= 110:
            px[y * 256 + x] = (230, 230, 230, 255)
for k in range(10):
    a = k * math.pi / 18
    for rr in range(92, 104):
        x, y = int(206 - rr * math.cos(a)), int(110 - rr * math.sin(a))
        px[y * 256 + x] = WHITE
save("dial.png", 256, 128, px)

# 9: the score board, 332 x 64 in a 512 x 64 texture: a dark panel with a light rim.
px = canvas(512, 64)
rect(px, 512, 0, 0, 332, 64, (200, 200, 200, 255))
rect(px, 512, 2, 2, 330, 62, (10, 20, 40, 120))
save("scoreboard.png", 512, 64, px)

# 11, 12: the damage bar's full and empty parts, each stretched over its share of the 128 x 64
# box: a band across the middle with a light rim above and below, the full part orange, the
# empty part dark and see-through.
for name, fill in (("damagefull.png", (230, 90, 30, 255)), ("damageempty.png", (40, 40, 50, 200))):
    px = canvas(16, 64)
    rect(px, 16, 0, 18, 16, 47, (200, 200, 200, 255))
    rect(px, 16, 0, 20, 16, 45, fill)
    save(name, 16, 64, px)

# 13: the pressure mask, a frame around both bars' track in the 128 x 128 picture drawn at the
# dial's right half: right of the needle's pivot and above the speed digits (which start 77 rows
# down), dark and opaque inside, so the bars fill a track of their own. The track is rows 5 to 74.
px = canvas(128, 128)
rect(px, 128, 93, 2, 124, 77, (200, 200, 200, 255))
rect(px, 128, 95, 4, 122, 75, (20, 22, 28, 255))
save("pressuremask.png", 128, 128, px)

# 14, 15: the bar gradients, 10 texels wide (the brake's bar is drawn one pixel right of the
# mask). The speedometer's alpha test passes the texels whose alpha (of 128) is above 127 - L
# for a bar at level L of 119. Row j of the track from the bottom (j = 1 ... 70) has alpha
# 128 - ceil(119 j / 70), so a bar at level L fills its bottom floor(70 L / 119) rows. PNG alpha
# 2a - 1 reads as a.
TRACK = 70
for name, x0 in (("brakegradient.png", 96), ("accelgradient.png", 110)):
    px = canvas(128, 128)
    for j in range(1, TRACK + 1):
        level = -(-119 * j // TRACK)
        rect(px, 128, x0, 75 - j, x0 + 10, 76 - j, (255, 255, 255, 2 * (128 - level) - 1))
    save(name, 128, 128, px)
