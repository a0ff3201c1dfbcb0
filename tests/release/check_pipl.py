#!/usr/bin/env python3
# Reads the property lists (resource type PIPL, US English) out of a built
# module's resource section and checks that they are exactly the two effects'
# lists: resource 16000 the first effect, 16100 the Lens effect, each with its
# name, match name and Windows x64 entry point, and every entry point one of
# the module's exports.
#
#   check_pipl.py MODULE.aex "EXPORT EXPORT ..."
import struct
import sys

EXPECTED = {
    16000: ("vesk_Solvane", "vesk Solvane", "EffectMain"),
    16100: ("vesk_Solvane Lens", "vesk Solvane Lens", "LensEffectMain"),
}
ENGLISH_US = 1033


def resource_section(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional
    for i in range(sections):
        name, _, va, _, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if name.rstrip(b"\0") == b".rsrc":
            return va, raw
    raise SystemExit("no .rsrc section")


def entries(data, raw, offset):
    named, ids = struct.unpack_from("<HH", data, raw + offset + 12)
    for i in range(named + ids):
        key, target = struct.unpack_from("<II", data, raw + offset + 16 + 8 * i)
        if key & 0x80000000:
            at = raw + (key & 0x7FFFFFFF)
            length = struct.unpack_from("<H", data, at)[0]
            key = data[at + 2: at + 2 + 2 * length].decode("utf-16-le")
        yield key, target & 0x7FFFFFFF


def pipl_lists(data):
    va, raw = resource_section(data)
    lists = {}
    for kind, types in entries(data, raw, 0):
        if kind != "PIPL":
            continue
        for rid, languages in entries(data, raw, types):
            for language, leaf in entries(data, raw, languages):
                at, size = struct.unpack_from("<II", data, raw + leaf)
                lists[(rid, language)] = data[raw + at - va: raw + at - va + size]
    return lists


def properties(pipl):
    # Keys are stored as little-endian words, so their characters stand reversed.
    out, at = {}, 10
    for _ in range(struct.unpack_from("<I", pipl, 6)[0]):
        key = pipl[at + 4: at + 8][::-1].decode()
        length = struct.unpack_from("<I", pipl, at + 12)[0]
        out[key] = pipl[at + 16: at + 16 + length]
        at += 16 + (length + 3) // 4 * 4
    return out


def main():
    data = open(sys.argv[1], "rb").read()
    exports = sys.argv[2].split()
    lists = pipl_lists(data)
    wanted = sorted((rid, ENGLISH_US) for rid in EXPECTED)
    if sorted(lists) != wanted:
        raise SystemExit("property lists %s, expected %s" % (sorted(lists), wanted))
    for rid, expected in EXPECTED.items():
        p = properties(lists[(rid, ENGLISH_US)])
        found = (p["name"][1: 1 + p["name"][0]].decode(), p["eMNA"][1: 1 + p["eMNA"][0]].decode(),
                 p["8664"].split(b"\0")[0].decode())
        if found != expected:
            raise SystemExit("PIPL %d holds %s, expected %s" % (rid, found, expected))
        if found[2] not in exports:
            raise SystemExit("PIPL %d names %s, which the module does not export" % (rid, found[2]))
        print("      PIPL %d: %s / %s / %s" % ((rid,) + found))


main()
