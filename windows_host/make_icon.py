#!/usr/bin/env python3
"""Writes korvane.ico: one 256 x 256, 32-bit image stored as PNG, an orange
square with a white "T". Run once; the result is kept in the repository."""
import pathlib
import struct
import zlib

SIZE = 256
ORANGE = (0xF2, 0x7A, 0x1A, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF, 0xFF)


def pixel(x, y):
    bar = 56 <= y < 100 and 48 <= x < 208
    stem = 100 <= y < 208 and 106 <= x < 150
    return WHITE if bar or stem else ORANGE


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png():
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def ico(image):
    directory = struct.pack("<HHH", 0, 1, 1)
    # Width and height 0 mean 256; 1 plane, 32 bits per pixel; data follows the 22-byte header.
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    out = pathlib.Path(__file__).with_name("korvane.ico")
    out.write_bytes(ico(png()))
    print(out)
