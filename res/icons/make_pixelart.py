#!/usr/bin/env python3
"""Draws the program icon, the default file icon and the About banner as pixel art PNGs.

Run from anywhere: writes next to this script (icons) and into its parent folder (banner).
Only the standard library is used, so the pictures can be remade on any machine.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

CLEAR = (0, 0, 0, 0)
INK = (38, 44, 64, 255)
PAPER = (250, 246, 232, 255)
PAPER_SHADE = (222, 214, 190, 255)
FLAP = (236, 228, 204, 255)
LAKE = (46, 112, 170, 255)
LAKE_LIGHT = (120, 180, 222, 255)
HILL = (70, 132, 84, 255)
HILL_DARK = (44, 96, 60, 255)
CLIP = (214, 150, 40, 255)
CLIP_DARK = (150, 96, 20, 255)
WHITE = (255, 255, 255, 255)


class Canvas:
    def __init__(self, w, h, fill=CLEAR):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def blit(self, other, ox, oy, scale=1):
        for y in range(other.h):
            for x in range(other.w):
                c = other.px[y][x]
                if c[3]:
                    self.rect(ox + x * scale, oy + y * scale, ox + x * scale + scale - 1,
                              oy + y * scale + scale - 1, c)

    def scaled(self, k):
        out = Canvas(self.w * k, self.h * k)
        out.blit(self, 0, 0, k)
        return out

    def save(self, path):
        raw = b"".join(b"\0" + b"".join(struct.pack("4B", *c) for c in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def envelope(n):
    """The program icon at n x n (n = 16 or 32): an envelope whose letter shows a tarn between hills,
    held by a paperclip."""
    c = Canvas(n, n)
    u = n // 16
    # Letter sticking out of the envelope: a small landscape with a lake.
    c.rect(3 * u, 1 * u, 12 * u + u - 1, 8 * u, PAPER)
    c.rect(3 * u, 1 * u, 12 * u + u - 1, 1 * u + u - 1, INK) if u > 1 else c.rect(3, 1, 12, 1, INK)
    for x in range(3 * u, 13 * u):
        c.set(x, 1 * u, INK)
    for y in range(1 * u, 9 * u):
        c.set(3 * u, y, INK)
        c.set(13 * u - 1, y, INK)
    c.rect(4 * u, 5 * u, 12 * u - 1, 7 * u, LAKE)
    c.rect(5 * u, 6 * u, 7 * u, 6 * u + max(u // 2, 1) - 1, LAKE_LIGHT)
    for i in range(4 * u):
        c.set(4 * u + i, 5 * u - i // 2 - 1, HILL_DARK)
        c.rect(4 * u + i, 5 * u - i // 2, 4 * u + i, 5 * u - 1, HILL)
    for i in range(4 * u):
        c.set(12 * u - 1 - i, 5 * u - i // 2 - 1, HILL_DARK)
        c.rect(12 * u - 1 - i, 5 * u - i // 2, 12 * u - 1 - i, 5 * u - 1, HILL)
    # Envelope body.
    c.rect(1 * u, 7 * u, 15 * u - 1, 14 * u - 1, PAPER_SHADE)
    for x in range(1 * u, 15 * u):
        c.set(x, 7 * u, INK)
        c.set(x, 14 * u - 1, INK)
    for y in range(7 * u, 14 * u):
        c.set(1 * u, y, INK)
        c.set(15 * u - 1, y, INK)
    # Front flap: two diagonals meeting in the middle.
    mid = 8 * u
    c.line(1 * u, 14 * u - 1, mid - 1, 10 * u, INK)
    c.line(15 * u - 1, 14 * u - 1, mid, 10 * u, INK)
    c.rect(1 * u + 1, 7 * u + 1, 15 * u - 2, 7 * u + u, FLAP)
    # Paperclip on the right edge of the letter.
    c.rect(11 * u, 0, 11 * u + u - 1, 4 * u, CLIP_DARK)
    c.rect(12 * u, 0, 12 * u + u - 1, 5 * u, CLIP)
    c.set(11 * u, 0, CLIP)
    return c


def file_icon():
    """The default file icon, 16 x 16: a sheet with a folded corner and a few text lines."""
    c = Canvas(16, 16)
    c.rect(3, 1, 12, 14, PAPER)
    for y in range(1, 15):
        c.set(3, y, INK)
        c.set(12, y, INK)
    for x in range(3, 13):
        c.set(x, 14, INK)
    for x in range(3, 10):
        c.set(x, 1, INK)
    # Folded corner.
    c.rect(10, 1, 12, 3, CLEAR)
    c.line(9, 1, 12, 4, INK)
    c.rect(9, 2, 9, 4, PAPER_SHADE)
    c.rect(10, 4, 11, 4, PAPER_SHADE)
    for y in (6, 8, 10, 12):
        c.rect(5, y, 10 if y != 12 else 8, y, LAKE)
    return c


FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "a": ["00000", "00000", "01110", "00001", "01111", "10001", "01111"],
    "c": ["00000", "00000", "01110", "10000", "10000", "10001", "01110"],
    "d": ["00001", "00001", "01101", "10011", "10001", "10011", "01101"],
    "e": ["00000", "00000", "01110", "10001", "11111", "10000", "01110"],
    "i": ["00100", "00000", "01100", "00100", "00100", "00100", "01110"],
    "k": ["10000", "10000", "10010", "10100", "11000", "10100", "10010"],
    "l": ["01100", "00100", "00100", "00100", "00100", "00100", "01110"],
    "m": ["00000", "00000", "11010", "10101", "10101", "10101", "10101"],
    "n": ["00000", "00000", "10110", "11001", "10001", "10001", "10001"],
    "r": ["00000", "00000", "10110", "11001", "10000", "10000", "10000"],
    "t": ["01000", "01000", "11100", "01000", "01000", "01001", "00110"],
    "w": ["00000", "00000", "10001", "10001", "10101", "10101", "01010"],
    "x": ["00000", "00000", "10001", "01010", "00100", "01010", "10001"],
    ".": ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    " ": ["000", "000", "000", "000", "000", "000", "000"],
}


def text(c, s, x, y, k, colour, shadow=None):
    for ch in s:
        glyph = FONT[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == "1":
                    if shadow:
                        c.rect(x + gx * k + 1, y + gy * k + 1, x + gx * k + k, y + gy * k + k, shadow)
                    c.rect(x + gx * k, y + gy * k, x + gx * k + k - 1, y + gy * k + k - 1, colour)
        x += (len(glyph[0]) + 1) * k
    return x


def banner():
    """The About box banner, 393 x 63: a dithered sky over hills and a tarn, the icon and the name."""
    w, h = 393, 63
    c = Canvas(w, h)
    top, bottom = (40, 72, 128), (134, 182, 222)
    for y in range(h):
        t = y / (h - 1)
        for x in range(w):
            # Ordered 2 x 2 dither between two bands gives the pixel-art gradient.
            level = t * 6 + (0.25 if (x + y) % 2 else -0.25)
            step = min(max(round(level), 0), 6) / 6
            c.px[y][x] = tuple(int(a + (b - a) * step) for a, b in zip(top, bottom)) + (255,)
    for x in range(w):
        ridge = 44 - int(8 * abs(((x / 60.0) % 2) - 1))
        c.rect(x, ridge, x, h - 1, HILL if (x // 60) % 2 else HILL_DARK)
    c.rect(0, 52, w - 1, h - 1, LAKE)
    for x in range(0, w, 7):
        c.rect(x, 55 + (x // 7) % 3 * 2, x + 3, 55 + (x // 7) % 3 * 2, LAKE_LIGHT)
    c.blit(envelope(16), 10, 6, 3)
    x = text(c, "Tarnwick", 70, 8, 4, WHITE, INK)
    text(c, "winmail.dat reader", 72, 41, 1 if x > w else 2, PAPER, INK)
    return c


def main():
    small, big = envelope(16), envelope(32)
    small.save(os.path.join(HERE, "tarnwick-16.png"))
    big.save(os.path.join(HERE, "tarnwick-32.png"))
    big.scaled(2).save(os.path.join(HERE, "tarnwick-64.png"))
    big.scaled(4).save(os.path.join(HERE, "tarnwick-128.png"))
    file_icon().save(os.path.join(HERE, "file-16.png"))
    banner().save(os.path.join(os.path.dirname(HERE), "banner.png"))


if __name__ == "__main__":
    main()
