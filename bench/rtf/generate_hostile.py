#!/usr/bin/env python3
"""Writes the hostile RTF bodies the reader must stay bounded on.
Usage: generate_hostile.py KIND OUT_FILE
  pictures      eight small PNGs that each decode to 5700 x 5700 pixels
  html-pictures the same pictures as data: images of an HTML body
  table-N       one table of N rows of 63 cells
  nested-N      an HTML body of N nested tables on one line
  nested-many-N N nested tables again and again, 60 KB of HTML (210 KB of RTF)"""
import base64
import struct
import sys
import zlib


def big_png(side):
    row = b"\x00" + b"\x80" * side
    compressor = zlib.compressobj(9)
    data = b"".join(compressor.compress(row) for _ in range(side)) + compressor.flush()

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def html_in_rtf(html):
    out = ["{\\rtf1\\ansi\\fromhtml1 "]
    for c in html:
        if c in "\\{}":
            out.append("\\" + c)
        elif c == "<":
            out.append("{\\*\\htmltag0 <")
        elif c == ">":
            out.append(">}")
        else:
            out.append(c)
    out.append("}")
    return "".join(out)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "pictures":
        hexdata = big_png(5700).hex()
        body = "".join("{\\pict\\pngblip\\picw5700\\pich5700 %s}\\par " % hexdata for _ in range(8))
        text = "{\\rtf1\\ansi " + body + "}"
    elif kind == "html-pictures":
        data = base64.b64encode(big_png(5700)).decode()
        text = html_in_rtf("<html><body>" + "".join(
            '<p><img src="data:image/png;base64,%s"></p>' % data for _ in range(8)) + "</body></html>")
    elif kind.startswith("table-"):
        rows = int(kind[6:])
        defs = "".join("\\cellx%d" % (150 * (i + 1)) for i in range(63))
        cells = "".join("r%dc%d\\cell " % (0, i) for i in range(63))
        text = ("{\\rtf1\\ansi " + "".join("\\trowd%s\\pard\\intbl %s\\row\n" % (defs, cells.replace("r0", "r%d" % r))
                                           for r in range(rows)) + "\\pard after\\par}")
    elif kind.startswith("nested-many-"):
        depth = int(kind[12:])
        one = "<table><tr><td>" * depth + "x" + "</td></tr></table>" * depth
        text = html_in_rtf("<html><body>" + one * (60000 // len(one)) + "</body></html>")
    elif kind.startswith("nested-"):
        depth = int(kind[7:])
        text = html_in_rtf("<html><body>" + "<table><tr><td>" * depth + "deep" + "</td></tr></table>" * depth
                           + "</body></html>")
    else:
        sys.exit("unknown kind " + kind)
    with open(path, "w", encoding="ascii") as out:
        out.write(text)


main()
