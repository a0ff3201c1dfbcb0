#!/usr/bin/python3
"""Writes the user guide as one self-contained HTML page.

    guide_html.py GUIDE.md OUT.html

Debian's python3-markdown turns the Markdown into HTML (tables, fenced code,
heading anchors that match the guide's own links); every picture the guide
shows is read from beside GUIDE.md and embedded as a data: address, so the
page needs no other file and any browser opens it offline. The page holds no
time, path or random value: the same guide gives the same bytes.

It reads well in a narrow window: a table wider than the page scrolls inside
a box of its own instead of cutting off its last columns, long command lines
wrap, and a link in the corner leads back to the contents.

The release's guide is GUIDE.md with the version and support address filled
in (guide_release.py) first; given the repository's guide, the page shows the
repository's words in their place.

It runs under Debian's own interpreter (/usr/bin/python3), where Debian's
python3-markdown is installed, whatever other python3 comes first on PATH.
"""
import base64
import html
import os
import re
import sys

import markdown

STYLE = """
body { font: 16px/1.5 "Segoe UI", system-ui, sans-serif; color: #1f2328; background: #fff;
       max-width: 60em; margin: 2em auto; padding: 0 1.5em; }
h1, h2, h3 { line-height: 1.25; }
h2 { border-bottom: 1px solid #d0d7de; padding-bottom: .3em; margin-top: 2em; }
img { max-width: 100%; height: auto; }
code, pre { font: 14px/1.4 Consolas, "Cascadia Mono", monospace; background: #f3f4f6; }
code { padding: .1em .3em; border-radius: 4px; }
code { overflow-wrap: anywhere; }
pre { padding: .8em 1em; border-radius: 6px; white-space: pre-wrap; overflow-wrap: anywhere; }
pre code { padding: 0; background: none; }
.wide { overflow-x: auto; margin: 1em 0; }
table { border-collapse: collapse; }
.top { position: fixed; right: 1em; bottom: 1em; padding: .3em .7em; border: 1px solid #d0d7de;
       border-radius: 6px; background: #fff; color: #0969da; text-decoration: none; }
th, td { border: 1px solid #d0d7de; padding: .35em .7em; vertical-align: top; text-align: left; }
th { background: #f6f8fa; }
"""

PICTURE = re.compile(r'(<img\b[^>]*?\bsrc=")([^"]+)(")')
TABLE = re.compile(r"<table>.*?</table>", re.DOTALL)


def embed_pictures(body, folder):
    def data_address(match):
        source = html.unescape(match.group(2))
        if re.match(r"^[a-z]+:", source):
            sys.exit("guide_html.py: the guide shows %s, which is not a file beside it" % source)
        path = os.path.join(folder, source)
        if not source.lower().endswith(".png") or not os.path.isfile(path):
            sys.exit("guide_html.py: the guide shows %s, which is not a PNG beside it" % source)
        with open(path, "rb") as f:
            data = base64.b64encode(f.read()).decode("ascii")
        return match.group(1) + "data:image/png;base64," + data + match.group(3)

    return PICTURE.sub(data_address, body)


def main(source, out):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    converter = markdown.Markdown(extensions=["tables", "fenced_code", "toc"], output_format="html")
    body = embed_pictures(converter.convert(text), os.path.dirname(os.path.abspath(source)))
    # Each table in a box that scrolls sideways, so that a narrow window
    # scrolls the table rather than the page or the table's last column.
    body = TABLE.sub(lambda m: '<div class="wide">' + m.group(0) + "</div>", body)
    heading = re.search(r"^# (.+)$", text, re.MULTILINE)
    title = html.escape(heading.group(1).strip() if heading else "User guide")
    top = re.search(r'<h1 id="([^"]+)"', body)
    if top:
        body += '\n<a class="top" href="#%s">Contents</a>' % top.group(1)
    page = (
        "<!DOCTYPE html>\n"
        '<html lang="en">\n<head>\n<meta charset="utf-8">\n'
        '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
        "<title>%s</title>\n<style>%s</style>\n</head>\n<body>\n%s\n</body>\n</html>\n" % (title, STYLE, body)
    )
    tmp = out + ".part"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)
    os.replace(tmp, out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
