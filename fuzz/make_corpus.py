#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into OUT/<target>/.

Seeds are small, valid inputs that reach every branch a fuzzer would take
long to find by itself: each render protocol and depth, the layer aperture,
odd resolutions, every PNG colour type and bit depth, interlacing, OpenEXR
half/float, RGB/Y/other channels, and typical command lines. The regression
inputs of fuzz/regressions/ are copied in as well.

usage: make_corpus.py OUT
"""
import os
import shutil
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- the effect
# Field order as effect_fuzzer.cpp reads them.
SLIDERS = ["samples", "radius", "gain", "threshold", "softness", "jitter", "mix"]
(GLOBAL_SETUP, GLOBAL_SETDOWN, PARAMS_SETUP, UPDATE_UI, USER_CHANGED, SMART, PRERENDER, CLASSIC,
 FRAME_SETUP, ARM_ABORT, CHANGE_PARAM, SMART_NO_DATA, ABOUT) = range(13)


def side(n):
    """The byte that readSide turns into n (0..87)."""
    return n if n < 24 else 192 + (n - 24)


def ratio(r):
    if r is None:
        return b"\x00"
    num, den = r
    return b"\x02" + struct.pack("<bB", num, den)


def effect_seed(sliders=None, quality=2, processing=1, shape=1, channel=1, repeat=False, rotation=0,
                depth=0, size=(16, 12), padding=0, origin=(0, 0), ds=(None, None), par=None,
                shape_layer=None, request=None, pixel_mode=1, commands=((SMART, 0, 0),), pool=b""):
    sliders = sliders or {}
    out = bytearray()
    for name in SLIDERS:
        if name in sliders:
            out += b"\x02" + struct.pack("<h", int(round(sliders[name] * 8)))
        else:
            out += b"\x00"
    out += struct.pack("<bbbb", quality, processing, shape, channel)
    out += bytes([1 if repeat else 0]) + struct.pack("<i", rotation)
    out += bytes([depth, side(size[0]), side(size[1]), padding]) + struct.pack("<bb", *origin)
    out += ratio(ds[0]) + ratio(ds[1]) + ratio(par)
    out += bytes([1, shape_layer[0], shape_layer[1]]) if shape_layer else b"\x00\x00\x00"
    out += bytes([1 if request else 0]) + struct.pack("<hhhh", *(request or (0, 0, 0, 0)))
    out += bytes([pixel_mode, len(commands)])
    for c in commands:
        out += bytes(c)
    out += pool or bytes(range(7, 250, 3))
    return bytes(out)


def effect_seeds():
    glow = {"radius": 6, "gain": 4, "threshold": 20, "mix": 100}
    seeds = {}
    for depth in (0, 1, 2):
        seeds["smart-%d" % depth] = effect_seed(sliders=glow, depth=depth)
    for depth in (0, 1):
        seeds["classic-%d" % depth] = effect_seed(sliders=glow, depth=depth, commands=((CLASSIC, 0, 0),))
    seeds["layer-shape"] = effect_seed(sliders=glow, shape=8, channel=2, shape_layer=(9, 9),
                                       commands=((SMART, 0, 0), (CLASSIC, 0, 0)))
    seeds["half-res-aspect"] = effect_seed(sliders=glow, ds=((1, 2), (1, 3)), par=(2, 1), padding=12,
                                           origin=(-5, 3), commands=((SMART, 0, 0), (CLASSIC, 0, 0)))
    seeds["request"] = effect_seed(sliders=glow, request=(-4, 2, 10, 30), depth=1)
    seeds["custom-samples"] = effect_seed(sliders=dict(glow, samples=7), quality=5, shape=4,
                                          rotation=90 * 65536)
    seeds["commands"] = effect_seed(sliders=glow, commands=(
        (UPDATE_UI, 0, 0), (USER_CHANGED, 1, 1), (USER_CHANGED, 10, 1), (GLOBAL_SETDOWN, 0, 0),
        (SMART, 0, 0), (GLOBAL_SETUP, 0, 0), (ARM_ABORT, 2, 0), (SMART, 0, 0), (ARM_ABORT, 255, 0),
        (PARAMS_SETUP, 0, 0), (CHANGE_PARAM, 4, 3), (PRERENDER, 0, 0), (FRAME_SETUP, 0, 0),
        (SMART_NO_DATA, 0, 0), (ABOUT, 0, 0), (ABOUT, 1, 0), (CLASSIC, 0, 0)))
    specials = bytes(b | 0x80 for b in range(64))
    seeds["float-specials"] = effect_seed(sliders=glow, depth=2, pixel_mode=2, pool=specials)
    seeds["deep-raw"] = effect_seed(sliders=glow, depth=1, pixel_mode=0, pool=bytes([0xFF, 0x9F, 0x00, 0x81] * 8))
    seeds["empty-layer"] = effect_seed(sliders=glow, size=(0, 5), commands=((SMART, 0, 0), (CLASSIC, 0, 0)))
    seeds["no-mix"] = effect_seed(sliders={"mix": 0, "radius": 30}, commands=((SMART, 0, 0), (CLASSIC, 0, 0)))
    seeds["large-layer"] = effect_seed(sliders={"radius": 3, "mix": 50}, quality=1, size=(58, 50),
                                       commands=((SMART, 0, 0),))
    return seeds


# ---------------------------------------------------------------- PNG
def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, bits, color_type, pixel, extra=b"", interlace=False):
    """pixel(x, y) gives the sample values of one pixel."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]

    def row_bytes(xs, y):
        if bits < 8:
            acc, n, out = 0, 0, bytearray()
            for x in xs:
                acc = (acc << bits) | pixel(x, y)[0]
                n += bits
                if n == 8:
                    out.append(acc)
                    acc, n = 0, 0
            if n:
                out.append(acc << (8 - n))
            return bytes(out)
        fmt = ">" + ("B" if bits == 8 else "H") * channels
        return b"".join(struct.pack(fmt, *pixel(x, y)) for x in xs)

    raw = bytearray()
    if interlace:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        for x0, y0, dx, dy in passes:
            xs = list(range(x0, width, dx))
            if not xs:
                continue
            for y in range(y0, height, dy):
                raw += b"\x00" + row_bytes(xs, y)
    else:
        for y in range(height):
            raw += b"\x00" + row_bytes(range(width), y)
    ihdr = struct.pack(">IIBBBBB", width, height, bits, color_type, 0, 0, 1 if interlace else 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra + png_chunk(b"IDAT", zlib.compress(bytes(raw)))
            + png_chunk(b"IEND", b""))


def png_seeds():
    w, h = 5, 4
    s = {}
    s["rgba8.png"] = png(w, h, 8, 6, lambda x, y: (x * 50, y * 60, 128, (x + y) * 30))
    s["rgb8.png"] = png(w, h, 8, 2, lambda x, y: (x * 50, y * 60, 200))
    s["grey8.png"] = png(w, h, 8, 0, lambda x, y: (x * 50,))
    s["grey-alpha8.png"] = png(w, h, 8, 4, lambda x, y: (x * 50, y * 80))
    s["rgba16.png"] = png(w, h, 16, 6, lambda x, y: (x * 9000, 65535, y * 20000, 40000))
    s["grey16.png"] = png(w, h, 16, 0, lambda x, y: (x * 16000,))
    s["grey1.png"] = png(9, 3, 1, 0, lambda x, y: ((x + y) % 2,))
    palette = png_chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255])) + png_chunk(b"tRNS", bytes([255, 0]))
    s["palette4.png"] = png(w, h, 4, 3, lambda x, y: ((x + y) % 3,), extra=palette)
    s["grey-trns8.png"] = png(w, h, 8, 0, lambda x, y: (x * 60,), extra=png_chunk(b"tRNS", struct.pack(">H", 60)))
    s["interlaced.png"] = png(11, 9, 8, 6, lambda x, y: (x * 20, y * 25, 99, 255 - x * 10), interlace=True)
    full = png(w, h, 8, 6, lambda x, y: (1, 2, 3, 4))
    s["truncated.png"] = full[: len(full) - 20]
    return s


# ---------------------------------------------------------------- OpenEXR
def exr_attr(name, kind, data):
    return name.encode() + b"\x00" + kind.encode() + b"\x00" + struct.pack("<i", len(data)) + data


def exr(width, height, channels, value, origin=(0, 0)):
    """Uncompressed scanline OpenEXR; channels: [(name, type)] with type 1 half, 2 float."""
    channels = sorted(channels)
    chlist = b"".join(n.encode() + b"\x00" + struct.pack("<iB3xii", t, 0, 1, 1) for n, t in channels) + b"\x00"
    x0, y0 = origin
    box = struct.pack("<iiii", x0, y0, x0 + width - 1, y0 + height - 1)
    header = (exr_attr("channels", "chlist", chlist) + exr_attr("compression", "compression", b"\x00")
              + exr_attr("dataWindow", "box2i", box) + exr_attr("displayWindow", "box2i", box)
              + exr_attr("lineOrder", "lineOrder", b"\x00")
              + exr_attr("pixelAspectRatio", "float", struct.pack("<f", 1.0))
              + exr_attr("screenWindowCenter", "v2f", struct.pack("<ff", 0, 0))
              + exr_attr("screenWindowWidth", "float", struct.pack("<f", 1.0)) + b"\x00")
    start = 8 + len(header) + 8 * height
    chunks, offsets = [], []
    for y in range(height):
        data = bytearray()
        for name, t in channels:
            for x in range(width):
                v = value(name, x, y)
                data += struct.pack("<e", v) if t == 1 else struct.pack("<f", v)
        chunk = struct.pack("<ii", y0 + y, len(data)) + bytes(data)
        offsets.append(start + sum(len(c) for c in chunks))
        chunks.append(chunk)
    return (b"\x76\x2f\x31\x01" + struct.pack("<I", 2) + header + b"".join(struct.pack("<Q", o) for o in offsets)
            + b"".join(chunks))


def exr_seeds():
    def v(name, x, y):
        return {"R": x * 0.3, "G": y * 0.5, "B": 2.5, "A": 0.75, "Y": x * 0.1, "Z": 9.0}[name]
    s = {}
    s["rgba-half.exr"] = exr(4, 3, [("R", 1), ("G", 1), ("B", 1), ("A", 1)], v)
    s["rgb-float.exr"] = exr(3, 2, [("R", 2), ("G", 2), ("B", 2)], v, origin=(-2, 5))
    s["grey-alpha.exr"] = exr(2, 2, [("Y", 1), ("A", 1)], v)
    s["red-only.exr"] = exr(2, 2, [("R", 2)], v)
    s["depth-only.exr"] = exr(2, 2, [("Z", 2)], v)
    s["nan.exr"] = exr(2, 1, [("R", 2), ("A", 2)], lambda n, x, y: float("nan") if x == 0 else float("inf"))
    return s


# ---------------------------------------------------------------- options
def options_seeds():
    lines = [
        ["render", "in.png", "out.png", "--radius", "20", "--gain", "4", "--threshold", "60", "--shape", "star5"],
        ["render", "in.exr", "out.exr", "--quality=custom", "--samples", "300", "--rotation", "-45.5",
         "--no-repeat-edges", "--mix", "50", "--depth", "16", "--path", "classic", "--crop"],
        ["render", "a.png", "b.png", "--shape", "layer", "--shape-layer", "s.png", "--shape-channel", "alpha",
         "--processing", "cpu", "--jitter", "0", "--softness", "100", "--band-rows", "7"],
        ["pattern", "--shape", "spiral", "--samples", "96", "--rotation=1e3"],
        ["render", "--help"],
        ["render", "x", "y", "--", "--radius", "-3"],
        ["render", "x", "y", "--repeat-edges", "--no-repeat-edges"],
    ]
    return {"line%d" % i: b"\x00".join(w.encode() for w in line) for i, line in enumerate(lines)}


def write(directory, files):
    os.makedirs(directory, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


def dxbc_container_seeds():
    # The reference containers the shader tool's tests read.
    folder = os.path.join(HERE, "..", "tests", "data", "dxbc")
    return {name: open(os.path.join(folder, name), "rb").read()
            for name in sorted(os.listdir(folder)) if name.endswith(".dxbc")}


def dxbc_assembler_seeds():
    # The gather shader itself, and the test's program with a bad register.
    seeds = {}
    for name, path in (("gather", ("gpu", "shaders", "gather.asm")), ("bad-register", ("tests", "dxbc", "bad_register.asm"))):
        seeds[name] = open(os.path.join(HERE, "..", *path), "rb").read()
    return seeds


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    corpora = {
        "dxbc_container": dxbc_container_seeds(),
        "dxbc_assembler": dxbc_assembler_seeds(),
        "effect": effect_seeds(),
        "png_reader": png_seeds(),
        "exr_reader": exr_seeds(),
        "options": options_seeds(),
    }
    for target, files in corpora.items():
        write(os.path.join(out, target), files)
        regressions = os.path.join(HERE, "regressions", target)
        if os.path.isdir(regressions):
            for name in os.listdir(regressions):
                shutil.copy(os.path.join(regressions, name), os.path.join(out, target, name))


if __name__ == "__main__":
    main()
