#!/usr/bin/env python3
"""Writes a synthetic RTF message body of about the given size: font and colour tables, formatting
changes every few words, \\'hh and \\uN escapes, a table every 60 paragraphs and a picture every
250. Usage: generate_rtf.py SIZE_BYTES OUT_FILE"""
import random
import struct
import sys
import zlib

WORDS = ("the quick brown fox jumps over lazy dog message body attachment meeting review budget "
         "schedule office project report summary please find attached regards thanks tomorrow").split()
ESCAPED = ["caf\\'e9", "M\\'fcller", "na\\'efve", "\\'c5se", "fa\\'e7ade", "\\'a3100", "\\'93quoted\\'94"]
UNICODE = ["\\u948?\\u949?\\u955?\\u964?\\u945?", "\\u26085?\\u26412?", "\\u1055?\\u1088?\\u1080?",
           "\\u8364?", "\\u-3913?"]


def png_hex(width, height):
    raw = b"".join(b"\x00" + bytes((x * 7 + y * 3) % 256 for x in range(width * 3)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    return png.hex()


def word(rng):
    roll = rng.random()
    if roll < 0.04:
        return rng.choice(ESCAPED)
    if roll < 0.06:
        return rng.choice(UNICODE)
    return rng.choice(WORDS)


def run(rng):
    text = " ".join(word(rng) for _ in range(rng.randint(3, 6)))
    kind = rng.randrange(6)
    if kind == 0:
        return "{\\b " + text + "}"
    if kind == 1:
        return "\\i " + text + "\\i0 "
    if kind == 2:
        return "{\\cf%d %s}" % (rng.randint(1, 7), text)
    if kind == 3:
        return "{\\f%d\\fs%d %s}" % (rng.randint(0, 3), rng.choice((18, 20, 24, 28)), text)
    if kind == 4:
        return "{\\ul " + text + "\\ulnone}"
    return text


def table(rng):
    rows = []
    for _ in range(4):
        cells = "".join("\\pard\\intbl %s\\cell " % run(rng) for _ in range(3))
        rows.append("\\trowd\\trgaph108\\cellx3000\\cellx6000\\cellx9000 " + cells + "\\row\n")
    return "".join(rows) + "\\pard\n"


def main():
    size = int(sys.argv[1])
    rng = random.Random(20261215)
    picture = "{\\pict\\pngblip\\picw24\\pich16\\picwgoal360\\pichgoal240 " + png_hex(24, 16) + "}"
    parts = ["{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
             "{\\f1\\froman\\fcharset0 Times New Roman;}{\\f2\\fmodern\\fcharset0 Courier New;}"
             "{\\f3\\fswiss\\fcharset204 Arial CYR;}{\\f4\\fnil\\fcharset2 Symbol;}}\n"
             "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;"
             "\\red128\\green0\\blue128;\\red0\\green128\\blue128;\\red128\\green128\\blue0;\\red64\\green64\\blue64;}\n"
             "\\viewkind4\\uc1\\pard\\f0\\fs20 "]
    length = len(parts[0])
    paragraph = 0
    while length < size:
        paragraph += 1
        if paragraph % 60 == 0:
            piece = table(rng)
        elif paragraph % 250 == 0:
            piece = "\\pard\\qc " + picture + "\\par\n\\pard "
        else:
            piece = " ".join(run(rng) for _ in range(rng.randint(4, 12))) + "\\par\n"
        parts.append(piece)
        length += len(piece)
    parts.append("}\n")
    with open(sys.argv[2], "w", encoding="ascii") as out:
        out.write("".join(parts))


if __name__ == "__main__":
    main()
