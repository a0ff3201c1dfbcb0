#!/usr/bin/env python3
"""Draws the About banner, resources/banner.png: 960 x 240, 8-bit RGB, no
alpha, not interlaced.

Everything is drawn here from nothing but arithmetic: a dark gradient, soft
out-of-focus highlight discs with the bright rims real lens bokeh shows, and
the product's name in a geometric stroke lettering defined below. Only the
standard library is used (zlib for the PNG), so the picture can be redrawn on
any machine:

    python3 tools/banner/make_banner.py resources/banner.png
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 960, 240


class Canvas:
    """Linear-light RGB accumulation buffer."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.r = [0.0] * (width * height)
        self.g = [0.0] * (width * height)
        self.b = [0.0] * (width * height)

    def add(self, i, colour, amount):
        self.r[i] += colour[0] * amount
        self.g[i] += colour[1] * amount
        self.b[i] += colour[2] * amount

    def blend(self, i, colour, alpha):
        self.r[i] += (colour[0] - self.r[i]) * alpha
        self.g[i] += (colour[1] - self.g[i]) * alpha
        self.b[i] += (colour[2] - self.b[i]) * alpha


def srgb_to_linear(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def linear_to_srgb(v):
    v = max(0.0, v)
    return 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055


def rgb(hex_colour):
    return tuple(srgb_to_linear(int(hex_colour[i:i + 2], 16)) for i in (0, 2, 4))


class Random:
    """A small fixed-seed generator, so the picture never changes by itself."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        # xorshift32
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 4294967296.0

    def uniform(self, lo, hi):
        return lo + (hi - lo) * self.next()


def smoothstep(e0, e1, x):
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


# --- background -------------------------------------------------------------

def paint_background(canvas):
    top_left, bottom_right = rgb("0b0e1c"), rgb("1c0f26")
    w, h = canvas.width, canvas.height
    for y in range(h):
        for x in range(w):
            t = 0.65 * x / (w - 1) + 0.35 * y / (h - 1)
            # Vignette: darker towards the corners, like the lens itself.
            dx, dy = (x - w * 0.45) / (w * 0.75), (y - h * 0.5) / (h * 0.95)
            v = 1.0 - 0.55 * min(1.0, dx * dx + dy * dy)
            i = y * w + x
            canvas.r[i] = (top_left[0] + (bottom_right[0] - top_left[0]) * t) * v
            canvas.g[i] = (top_left[1] + (bottom_right[1] - top_left[1]) * t) * v
            canvas.b[i] = (top_left[2] + (bottom_right[2] - top_left[2]) * t) * v


# --- bokeh ------------------------------------------------------------------

def paint_disc(canvas, cx, cy, radius, colour, intensity, softness):
    """One defocused highlight: a nearly flat disc whose rim is brighter, with
    a soft edge, added in linear light as light adds on a sensor."""
    w, h = canvas.width, canvas.height
    reach = radius + 2 * softness + 1
    for y in range(max(0, int(cy - reach)), min(h, int(cy + reach) + 1)):
        dy = y + 0.5 - cy
        for x in range(max(0, int(cx - reach)), min(w, int(cx + reach) + 1)):
            dx = x + 0.5 - cx
            d = math.sqrt(dx * dx + dy * dy)
            cover = 1.0 - smoothstep(radius - softness, radius + softness, d)
            if cover <= 0.0:
                continue
            q = min(1.0, d / radius)
            profile = 0.55 + 0.45 * q ** 8 + 0.08 * math.cos(q * 9.0) * q
            canvas.add(y * w + x, colour, intensity * cover * profile)


def paint_bokeh(canvas):
    palette = [rgb("ffb35c"), rgb("ff7a59"), rgb("ffd88a"), rgb("59c7ff"),
               rgb("b98cff"), rgb("ff6fb5"), rgb("7fffd9")]
    rnd = Random(0x5017A9E)
    # Large, faint discs far out of focus give the picture depth.
    for _ in range(7):
        cx, cy = rnd.uniform(380, 980), rnd.uniform(-20, 260)
        paint_disc(canvas, cx, cy, rnd.uniform(70, 120), palette[int(rnd.next() * len(palette))],
                   rnd.uniform(0.025, 0.05), 10.0)
    # The main highlights, denser to the right, away from the lettering.
    for _ in range(46):
        side = rnd.next()
        cx = rnd.uniform(560, 950) if side < 0.75 else rnd.uniform(20, 560)
        cy = rnd.uniform(10, 230)
        radius = rnd.uniform(9, 38) * (1.0 if side < 0.75 else 0.6)
        strength = rnd.uniform(0.08, 0.32) * (1.0 if side < 0.75 else 0.45)
        if cx < 730 and 60 < cy < 200:
            strength *= 0.45  # keep the lettering readable
        paint_disc(canvas, cx, cy, radius, palette[int(rnd.next() * len(palette))], strength,
                   rnd.uniform(0.8, 2.2))
    # A few small, crisp, bright points: highlights nearly in focus.
    for _ in range(14):
        paint_disc(canvas, rnd.uniform(600, 940), rnd.uniform(20, 220), rnd.uniform(2.5, 5),
                   rgb("fff1d6"), rnd.uniform(0.5, 0.9), 0.9)


# --- lettering --------------------------------------------------------------
# A geometric stroke alphabet: x-height 1, ascender 1.5, baseline 0, y up.
# Each glyph is (advance, [strokes]); a stroke is a polyline of points, or an
# elliptical arc ("arc", cx, cy, rx, ry, start degrees, end degrees).

def arc(cx, cy, rx, ry, a0, a1):
    return ("arc", cx, cy, rx, ry, a0, a1)


GLYPHS = {
    "a": (1.0, [arc(0.5, 0.5, 0.5, 0.5, 0, 360), [(1.0, 1.0), (1.0, 0.0)]]),
    "b": (1.0, [[(0.0, 1.5), (0.0, 0.0)], arc(0.5, 0.5, 0.5, 0.5, 0, 360)]),
    "c": (0.95, [arc(0.5, 0.5, 0.5, 0.5, 45, 315)]),
    "e": (1.0, [[(0.0, 0.5), (1.0, 0.5)], arc(0.5, 0.5, 0.5, 0.5, 0, 320)]),
    "h": (1.0, [[(0.0, 1.5), (0.0, 0.0)], arc(0.5, 0.5, 0.5, 0.5, 180, 0), [(1.0, 0.5), (1.0, 0.0)]]),
    "i": (0.0, [[(0.0, 1.0), (0.0, 0.0)], [(0.0, 1.34), (0.0, 1.36)]]),
    "k": (0.85, [[(0.0, 1.5), (0.0, 0.0)], [(0.85, 1.0), (0.0, 0.38)], [(0.3, 0.6), (0.88, 0.0)]]),
    "l": (0.0, [[(0.0, 1.5), (0.0, 0.0)]]),
    "n": (1.0, [[(0.0, 1.0), (0.0, 0.0)], arc(0.5, 0.5, 0.5, 0.5, 180, 0), [(1.0, 0.5), (1.0, 0.0)]]),
    "o": (1.0, [arc(0.5, 0.5, 0.5, 0.5, 0, 360)]),
    "r": (0.6, [[(0.0, 1.0), (0.0, 0.0)], arc(0.5, 0.5, 0.5, 0.5, 180, 75)]),
    "s": (0.76, [arc(0.38, 0.75, 0.38, 0.25, 25, 270), arc(0.38, 0.25, 0.38, 0.25, 90, -155)]),
    "t": (0.6, [[(0.2, 1.35), (0.2, 0.18)], arc(0.45, 0.18, 0.25, 0.18, 180, 300), [(-0.05, 1.0), (0.6, 1.0)]]),
    "v": (1.0, [[(0.0, 1.0), (0.5, 0.0), (1.0, 1.0)]]),
    "w": (1.3, [[(0.0, 1.0), (0.33, 0.0), (0.65, 0.8), (0.97, 0.0), (1.3, 1.0)]]),
    "y": (1.0, [[(0.0, 1.0), (0.57, 0.13)], [(1.0, 1.0), (0.3, -0.45)]]),
    "S": (1.0, [arc(0.5, 1.125, 0.5, 0.375, 25, 270), arc(0.5, 0.375, 0.5, 0.375, 90, -155)]),
    "_": (0.9, [[(0.0, -0.22), (0.9, -0.22)]]),
    " ": (0.45, []),
}


def stroke_points(stroke, steps_per_unit=48):
    if isinstance(stroke, tuple):
        _, cx, cy, rx, ry, a0, a1 = stroke
        span = math.radians(a1 - a0)
        n = max(8, int(abs(span) * max(rx, ry) * steps_per_unit))
        return [(cx + rx * math.cos(math.radians(a0) + span * k / n),
                 cy + ry * math.sin(math.radians(a0) + span * k / n)) for k in range(n + 1)]
    return stroke


def text_segments(text, x0, baseline, size, tracking):
    """Line segments, in pixels, of the text drawn with its left edge at x0."""
    segments = []
    x = x0
    for ch in text:
        advance, strokes = GLYPHS[ch]
        for stroke in strokes:
            pts = [(x + px * size, baseline - py * size) for px, py in stroke_points(stroke)]
            segments.extend(zip(pts, pts[1:]))
        x += (advance + tracking) * size
    return segments, x - tracking * size


def text_width(text, size, tracking):
    return text_segments(text, 0.0, 0.0, size, tracking)[1]


def segment_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    vx, vy = bx - ax, by - ay
    wx, wy = px - ax, py - ay
    length2 = vx * vx + vy * vy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, (wx * vx + wy * vy) / length2))
    dx, dy = wx - t * vx, wy - t * vy
    return math.sqrt(dx * dx + dy * dy)


def stroke_field(canvas, segments, reach):
    """Distance from each pixel near the strokes to the nearest stroke."""
    field = {}
    w, h = canvas.width, canvas.height
    for a, b in segments:
        x_lo = max(0, int(min(a[0], b[0]) - reach))
        x_hi = min(w - 1, int(max(a[0], b[0]) + reach) + 1)
        y_lo = max(0, int(min(a[1], b[1]) - reach))
        y_hi = min(h - 1, int(max(a[1], b[1]) + reach) + 1)
        for y in range(y_lo, y_hi + 1):
            for x in range(x_lo, x_hi + 1):
                d = segment_distance(x + 0.5, y + 0.5, a, b)
                i = y * w + x
                if d < field.get(i, reach):
                    field[i] = d
    return field


def paint_text(canvas, segments, half_width, colour, glow_colour, glow_radius, glow_strength):
    field = stroke_field(canvas, segments, half_width + glow_radius + 1)
    for i, d in field.items():
        if glow_strength > 0:
            g = max(0.0, 1.0 - d / (half_width + glow_radius))
            canvas.add(i, glow_colour, glow_strength * g * g)
        cover = min(1.0, max(0.0, half_width + 0.5 - d))
        if cover > 0:
            canvas.blend(i, colour, cover)


def paint_lettering(canvas):
    title, size, tracking = "vesk_Solvane", 46.0, 0.30
    left = 64.0
    segments, _ = text_segments(title, left, 142.0, size, tracking)
    paint_text(canvas, segments, 3.1, rgb("f4efe8"), rgb("ffb35c"), 14.0, 0.10)

    subtitle, small = "lens bokeh", 13.0
    segments, end = text_segments(subtitle, left + 2, 186.0, small, 0.55)
    paint_text(canvas, segments, 1.05, rgb("d9a066"), rgb("d9a066"), 0.0, 0.0)
    # A thin rule separates the tagline from the maker's name.
    rule_x = end + 16
    paint_text(canvas, [((rule_x, 181.0), (rule_x + 28, 181.0))], 0.6, rgb("8a7a99"), rgb("000000"), 0, 0)
    segments, _ = text_segments("tarnwick", rule_x + 44, 186.0, small, 0.55)
    paint_text(canvas, segments, 1.05, rgb("a99bb8"), rgb("000000"), 0.0, 0.0)


# --- output -----------------------------------------------------------------

def encode_png(canvas):
    w, h = canvas.width, canvas.height
    rows = bytearray()
    for y in range(h):
        rows.append(0)  # filter: none
        for x in range(w):
            i = y * w + x
            # Ordered dither of half a step hides banding in the dark gradient.
            dither = (((x * 7 + y * 13) % 16) / 16.0 - 0.5) / 255.0
            for v in (canvas.r[i], canvas.g[i], canvas.b[i]):
                # Soft shoulder so overlapping highlights never clip harshly.
                toned = v if v < 0.6 else 0.6 + 0.4 * (1.0 - math.exp(-(v - 0.6) / 0.4))
                rows.append(max(0, min(255, int(round((linear_to_srgb(toned) + dither) * 255)))))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    # IHDR: width, height, bit depth 8, colour type 2 (RGB), deflate,
    # adaptive filtering, no interlace.
    header = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_banner.py OUT.png\n")
        return 2
    canvas = Canvas(WIDTH, HEIGHT)
    paint_background(canvas)
    paint_bokeh(canvas)
    paint_lettering(canvas)
    with open(sys.argv[1], "wb") as out:
        out.write(encode_png(canvas))
    return 0


if __name__ == "__main__":
    sys.exit(main())
