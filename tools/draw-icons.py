#!/usr/bin/env python3
"""Draws the program's icon (src/context/icon.cpp's picture) as the PNG files of the installed icon theme.

The built-in 32 x 32 picture is a rounded square in a night-blue gradient with a warm glow in its centre;
here its measures scale with the size. Usage: draw-icons.py OUTPUT_DIR SIZE... (writes NxN.png for each
size). The sizes are the top CMakeLists.txt's LUMENHAVEN_ICON_SIZES, which the target lumenhaven_icons hands
over.
"""
import os
import struct
import sys
import zlib


def pixel(x, y, n):
    corner = 7 * n / 32
    cx = corner - x if x < corner else (x - (n - 1 - corner) if x > n - 1 - corner else 0)
    cy = corner - y if y < corner else (y - (n - 1 - corner) if y > n - 1 - corner else 0)
    inside = cx * cx + cy * cy <= corner * corner
    scale = 32 / n
    dx = (2 * x - (n - 1)) * scale
    dy = (2 * y - (n - 1)) * scale
    d2 = dx * dx + dy * dy
    glow = 0 if d2 >= 400 else (400 - d2) * 255 / 400
    r = 24 + (y * 40) / n + glow * 231 / 255
    g = 30 + (y * 30) / n + glow * 170 / 255
    b = 72 + (y * 60) / n + glow * 40 / 255
    return bytes((min(255, int(r)), min(255, int(g)), min(255, int(b)), 255 if inside else 0))


def png(n):
    rows = b"".join(b"\0" + b"".join(pixel(x, y, n) for x in range(n)) for y in range(n))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: draw-icons.py OUTPUT_DIR SIZE...")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for size in map(int, sys.argv[2:]):
        with open(os.path.join(out, f"{size}x{size}.png"), "wb") as f:
            f.write(png(size))
