#!/usr/bin/env python3
"""Small PNG tools for the ports' tests, with nothing but the standard library.

  scene OUT W H              a synthetic night scene: dark gradient, sharp bright dots, an edge
  night OUT W H              sparse round lights of many colours on a dark gradient (for pictures)
  aperture OUT N             an N x N lopsided triangle in the alpha channel (a custom aperture)
  crop IN OUT X Y W H        the W x H pixels of IN from (X, Y)
  size FILE                  prints WIDTHxHEIGHT
  compare A B [TOLERANCE]    fails unless A and B have one size and every pixel agrees (see below)
  differs A B MIN            fails unless the mean absolute difference of A and B is at least MIN
  softer A B                 fails unless A has a quarter less detail than B (neighbour differences)
  depth OUT W H              a depth picture: near (white) bands on the left, far (black) on the right
  exr-compare A B [TOL]      fails unless two OpenEXR pictures (scanline; no, ZIPS or ZIP compression)
                             have one size and every float sample is within TOL of the other's
                             (default 0: the same bits)
"""
import math
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if channels is None or depth not in (8, 16) or interlace:
        raise SystemExit(f"{path}: colour type {colour}, depth {depth}, interlace {interlace} not handled")
    size = depth // 8
    bpp = channels * size
    stride = width * bpp
    raw = zlib.decompress(idat)
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    # Every picture as 8-bit straight RGBA, the way the hosts write them.
    pixels = []
    for line in rows:
        for x in range(width):
            s = [line[x * bpp + k * size] if size == 1 else round(((line[x * bpp + k * size] << 8) | line[x * bpp + k * size + 1]) / 257)
                 for k in range(channels)]
            if channels == 1:
                s = [s[0], s[0], s[0], 255]
            elif channels == 2:
                s = [s[0], s[0], s[0], s[1]]
            elif channels == 3:
                s = s + [255]
            pixels.append(s)
    return width, height, pixels


def write_png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(v for p in pixels[y * width:(y + 1) * width] for v in p) for y in range(height))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def scene(path, width, height):
    pixels = []
    for y in range(height):
        for x in range(width):
            # A dim blue-to-brown gradient, a hard vertical edge, and a grid of
            # one-pixel lights in three colours: what bokeh turns into shapes.
            r = 20 + 40 * x // width
            g = 18 + 20 * y // height
            b = 60 - 40 * x // width
            if x > width * 3 // 4:
                r, g, b = r + 60, g + 50, b + 30
            if x % 16 == 5 and y % 12 == 4:
                r, g, b = [(255, 240, 200), (200, 255, 220), (255, 160, 90)][(x // 16 + y // 12) % 3]
            pixels.append([r, g, b, 255])
    write_png(path, width, height, pixels)


def night(path, width, height):
    seed = 12345
    def draw():
        nonlocal seed
        seed = (seed * 1103515245 + 12345) % 2147483648
        return seed / 2147483648.0
    lights = [(draw() * width, draw() * height, 1.0 + 2.5 * draw(),
               [(255, 236, 190), (255, 170, 90), (190, 220, 255), (255, 120, 150), (170, 255, 200)][int(draw() * 5)])
              for _ in range(width * height // 900)]
    pixels = []
    for y in range(height):
        for x in range(width):
            r, g, b = 8 + 14 * y // height, 10 + 10 * x // width, 24 + 20 * y // height
            for lx, ly, radius, colour in lights:
                d2 = (x - lx) ** 2 + (y - ly) ** 2
                if d2 <= radius * radius:
                    r, g, b = colour
            pixels.append([r, g, b, 255])
    write_png(path, width, height, pixels)


def aperture(path, n):
    # Lopsided, so that a mirrored or rotated reading of it shows.
    pixels = [[255, 255, 255, 255 if x <= y and x + y >= n // 3 else 0] for y in range(n) for x in range(n)]
    write_png(path, n, n, pixels)


def crop(in_path, out_path, x0, y0, w, h):
    width, height, pixels = read_png(in_path)
    if x0 < 0 or y0 < 0 or x0 + w > width or y0 + h > height:
        raise SystemExit(f"{in_path} ({width}x{height}) does not hold {w}x{h} at ({x0}, {y0})")
    write_png(out_path, w, h, [pixels[(y0 + y) * width + x0 + x] for y in range(h) for x in range(w)])


def compare(a_path, b_path, tolerance):
    wa, ha, a = read_png(a_path)
    wb, hb, b = read_png(b_path)
    if (wa, ha) != (wb, hb):
        raise SystemExit(f"{a_path} is {wa}x{ha}, {b_path} is {wb}x{hb}")
    worst, where = 0, None
    for i, (p, q) in enumerate(zip(a, b)):
        if p[3] == 255 and q[3] == 255:
            d = max(abs(p[k] - q[k]) for k in range(3))
        else:
            # Partly covered pixels: a host that keeps 8-bit premultiplied
            # values and one that keeps floats store the same colour with
            # different rounding, and straight colour magnifies it by 255 /
            # alpha. Compare what shows: the premultiplied colour (within one
            # level more, for the two roundings) and the alpha.
            d = max([abs(p[3] - q[3])] +
                    [max(0, abs(p[k] * p[3] - q[k] * q[3]) / 255.0 - 1.0) for k in range(3)])
        if d > worst:
            worst, where = d, (i % wa, i // wa, p, q)
    if worst > tolerance:
        x, y, p, q = where
        raise SystemExit(f"{a_path} and {b_path} differ by {worst:.2f} levels at ({x}, {y}): {p} against {q}")
    print(f"same within {tolerance} ({wa}x{ha}, largest difference {worst:.2f})")


def differs(a_path, b_path, least):
    wa, ha, a = read_png(a_path)
    wb, hb, b = read_png(b_path)
    if (wa, ha) != (wb, hb):
        raise SystemExit(f"{a_path} is {wa}x{ha}, {b_path} is {wb}x{hb}")
    mean = sum(abs(p[k] - q[k]) for p, q in zip(a, b) for k in range(3)) / (3.0 * len(a))
    if mean < least:
        raise SystemExit(f"{a_path} and {b_path} differ by {mean:.3f} on average, less than {least}")
    print(f"differ by {mean:.3f} on average")


def detail(path):
    w, h, p = read_png(path)
    total = 0
    for y in range(h):
        for x in range(w - 1):
            total += sum(abs(p[y * w + x][k] - p[y * w + x + 1][k]) for k in range(3))
    return total / (w * h)


def softer(a_path, b_path):
    da, db = detail(a_path), detail(b_path)
    if not da < 0.75 * db:
        raise SystemExit(f"{a_path} (detail {da:.2f}) is not a quarter softer than {b_path} (detail {db:.2f})")
    print(f"detail {da:.2f} against {db:.2f}")


def depth(path, width, height):
    # Steps of depth across the picture with a soft ramp between two of
    # them, so that a focus picks out one band and the others blur by how
    # far they lie from it.
    pixels = []
    for y in range(height):
        for x in range(width):
            band = 4 * x // width
            v = [230, 170, 90, 20][band]
            if band == 2 and y > height // 2:
                v = 90 + (170 - 90) * (y - height // 2) // max(1, height - height // 2)
            pixels.append([v, v, v, 255])
    write_png(path, width, height, pixels)


def read_exr(path):
    """The float samples of a scanline OpenEXR file, by channel name, row by row."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x76\x2f\x31\x01":
        raise SystemExit(f"{path}: not an OpenEXR file")
    if struct.unpack("<I", data[4:8])[0] & 0x200:
        raise SystemExit(f"{path}: tiled OpenEXR is not handled")
    pos, attrs = 8, {}
    while data[pos] != 0:
        name_end = data.index(b"\0", pos)
        type_end = data.index(b"\0", name_end + 1)
        size = struct.unpack("<i", data[type_end + 1:type_end + 5])[0]
        attrs[data[pos:name_end].decode()] = data[type_end + 5:type_end + 5 + size]
        pos = type_end + 5 + size
    pos += 1
    channels, c = [], 0
    chlist = attrs["channels"]
    while chlist[c] != 0:
        end = chlist.index(b"\0", c)
        kind = struct.unpack("<i", chlist[end + 1:end + 5])[0]
        channels.append((chlist[c:end].decode(), kind))
        c = end + 17
    x0, y0, x1, y1 = struct.unpack("<4i", attrs["dataWindow"])
    width, height = x1 - x0 + 1, y1 - y0 + 1
    compression = attrs["compression"][0]
    lines = {0: 1, 2: 1, 3: 16}.get(compression)
    if lines is None:
        raise SystemExit(f"{path}: compression {compression} not handled")
    chunks = (height + lines - 1) // lines
    offsets = struct.unpack(f"<{chunks}Q", data[pos:pos + 8 * chunks])
    sizes = {1: 2, 2: 4}
    samples = {name: [] for name, _ in channels}
    for offset in offsets:
        y, length = struct.unpack("<ii", data[offset:offset + 8])
        block = data[offset + 8:offset + 8 + length]
        rows = min(lines, y1 - y + 1)
        raw_size = rows * width * sum(sizes[k] for _, k in channels)
        if compression != 0 and length < raw_size:
            packed = zlib.decompress(block)
            # Undo the predictor, then the split of even and odd bytes.
            t = bytearray(packed)
            for i in range(1, len(t)):
                t[i] = (t[i - 1] + t[i] - 128) & 255
            half = (len(t) + 1) // 2
            block = bytearray(len(t))
            block[0::2] = t[:half]
            block[1::2] = t[half:]
        at = 0
        for _ in range(rows):
            for name, kind in channels:
                n = width * sizes[kind]
                if kind == 2:
                    samples[name].extend(struct.unpack(f"<{width}f", bytes(block[at:at + n])))
                elif kind == 1:
                    samples[name].extend(struct.unpack(f"<{width}e", bytes(block[at:at + n])))
                else:
                    raise SystemExit(f"{path}: channel {name} of type {kind} not handled")
                at += n
    return width, height, samples


def exr_compare(a_path, b_path, tolerance):
    wa, ha, a = read_exr(a_path)
    wb, hb, b = read_exr(b_path)
    if (wa, ha) != (wb, hb):
        raise SystemExit(f"{a_path} is {wa}x{ha}, {b_path} is {wb}x{hb}")
    if sorted(a) != sorted(b):
        raise SystemExit(f"{a_path} has channels {sorted(a)}, {b_path} {sorted(b)}")
    worst, where, unequal = 0.0, None, 0
    for name in sorted(a):
        for i, (p, q) in enumerate(zip(a[name], b[name])):
            if struct.pack("<f", p) == struct.pack("<f", q):
                continue
            unequal += 1
            d = math.inf if math.isnan(p) or math.isnan(q) else abs(p - q)
            if where is None or d > worst:
                worst, where = d, (name, i % wa, i // wa, p, q)
    if unequal and worst > tolerance:
        name, x, y, p, q = where
        raise SystemExit(f"{a_path} and {b_path}: {unequal} samples differ, the most by {worst:.3g} "
                         f"({name} at ({x}, {y}): {p!r} against {q!r})")
    print(f"{unequal} of {len(a) * wa * ha} samples differ ({wa}x{ha}), largest difference {worst:.3g}")


def main(args):
    if args[:1] == ["scene"] and len(args) == 4:
        scene(args[1], int(args[2]), int(args[3]))
    elif args[:1] == ["night"] and len(args) == 4:
        night(args[1], int(args[2]), int(args[3]))
    elif args[:1] == ["aperture"] and len(args) == 3:
        aperture(args[1], int(args[2]))
    elif args[:1] == ["crop"] and len(args) == 7:
        crop(args[1], args[2], *(int(a) for a in args[3:]))
    elif args[:1] == ["size"] and len(args) == 2:
        w, h, _ = read_png(args[1])
        print(f"{w}x{h}")
    elif args[:1] == ["compare"] and len(args) in (3, 4):
        compare(args[1], args[2], float(args[3]) if len(args) == 4 else 1.0)
    elif args[:1] == ["differs"] and len(args) == 4:
        differs(args[1], args[2], float(args[3]))
    elif args[:1] == ["depth"] and len(args) == 4:
        depth(args[1], int(args[2]), int(args[3]))
    elif args[:1] == ["exr-compare"] and len(args) in (3, 4):
        exr_compare(args[1], args[2], float(args[3]) if len(args) == 4 else 0.0)
    elif args[:1] == ["softer"] and len(args) == 3:
        softer(args[1], args[2])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
