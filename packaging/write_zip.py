#!/usr/bin/env python3
"""Writes a zip whose bytes depend only on the files' contents and names.

    write_zip.py OUT.zip EPOCH FOLDER

Every file under FOLDER goes in, named by its path from FOLDER's parent (so
the archive unpacks into one folder), in byte order of the names, each dated
EPOCH (seconds, UTC), with fixed permissions and no extra fields.
"""
import os
import sys
import time
import zipfile


def main(out, epoch, folder):
    date = time.gmtime(int(epoch))[:6]
    if date[0] < 1980:
        date = (1980, 1, 1, 0, 0, 0)  # the earliest time a zip entry can hold
    base = os.path.dirname(os.path.abspath(folder))
    names = []
    for top, _dirs, files in os.walk(folder):
        for f in files:
            path = os.path.join(top, f)
            names.append(os.path.relpath(os.path.abspath(path), base).replace(os.sep, "/"))
    names.sort(key=lambda n: n.encode("utf-8"))
    tmp = out + ".part"
    with zipfile.ZipFile(tmp, "w") as z:
        for name in names:
            info = zipfile.ZipInfo(name, date_time=date)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the permissions below are read
            info.external_attr = 0o644 << 16
            with open(os.path.join(base, name), "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(tmp, out)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
