#!/usr/bin/python3
"""Writes the user guide with the release's own version and support address.

    guide_release.py RELEASE.txt GUIDE.md OUT.md

RELEASE.txt is the build's vesk_release.txt (KEY=VALUE lines), so the guide
says what the module says: the same build settings, never a second copy of
them typed into the guide. The guide marks what a release fills in two ways,
both readable in the repository:

    <!--version-->words for the repository<!--/version-->   in running text
    `vesk_Solvane-<version>-win64.msi`                       inside code

Running text takes version, file-version and support-url; code takes
<version>. A marker that is unknown, unclosed or left over stops the
release: a guide that shows a placeholder to users is a broken guide.
"""
import os
import re
import sys

# Marker name -> the release file's key.
KEYS = {"version": "version", "file-version": "fileVersion", "support-url": "supportUrl"}
SPAN = re.compile(r"<!--([a-z-]+)-->(.*?)<!--/\1-->", re.DOTALL)
CODE_TOKEN = "<version>"


def read_release(path):
    facts = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep:
                facts[key] = value
    missing = [k for k in KEYS.values() if not facts.get(k)]
    if missing:
        sys.exit("guide_release.py: %s names no %s" % (path, ", ".join(missing)))
    return facts


def fill(text, facts):
    def value(match):
        name = match.group(1)
        if name not in KEYS:
            sys.exit("guide_release.py: the guide marks <!--%s-->, which no release fills" % name)
        return facts[KEYS[name]]

    text = SPAN.sub(value, text).replace(CODE_TOKEN, facts["version"])
    left = re.findall(r"<!--/?[a-z-]+-->|<version>", text)
    if left:
        sys.exit("guide_release.py: the guide keeps %s after filling in: a marker without its end?" % left[0])
    return text


def main(release, source, out):
    facts = read_release(release)
    with open(source, encoding="utf-8") as f:
        text = fill(f.read(), facts)
    tmp = out + ".part"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, out)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
