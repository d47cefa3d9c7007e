#!/usr/bin/env python3
"""Draws the two 16 x 16 pictures of the merge list (a plain document sheet and a notepad)
as PNG files beside this script. Run it again after changing a picture."""

import os
import struct
import zlib

T = (0, 0, 0, 0)
INK = (96, 96, 96, 255)
PAPER = (255, 255, 255, 255)
FOLD = (208, 208, 208, 255)
PAD = (255, 244, 178, 255)
RULE = (150, 180, 220, 255)
BIND = (200, 60, 50, 255)
RING = (70, 70, 70, 255)


def sheet():
    """A blank page with a turned-down top right corner."""
    img = [[T] * 16 for _ in range(16)]
    left, right, top, bottom, fold = 2, 13, 0, 15, 4
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x - left + (top + fold) - y > right - left:  # cut away for the corner
                continue
            edge = x in (left, right) or y in (top, bottom)
            img[y][x] = INK if edge else PAPER
    # the diagonal of the cut and the turned-down flap
    for i in range(fold + 1):
        img[top + i][right - fold + i] = INK
    for y in range(top, top + fold + 1):
        for x in range(right - fold, right + 1):
            if x - (right - fold) < y - top:
                img[y][x] = FOLD
        img[y][right - fold] = INK
    for x in range(right - fold, right + 1):
        img[top + fold][x] = INK
    return img


def notepad():
    """A ruled yellow pad under a red binding with rings."""
    img = [[T] * 16 for _ in range(16)]
    left, right, top, bottom = 2, 13, 2, 15
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            edge = x in (left, right) or y in (top, bottom)
            img[y][x] = INK if edge else PAD
    for y in range(top + 4, bottom, 2):
        for x in range(left + 2, right - 1):
            img[y][x] = RULE
    for y in range(top, top + 3):
        for x in range(left, right + 1):
            img[y][x] = BIND
    for x in range(left + 2, right, 3):
        img[0][x] = RING
        img[1][x] = RING
        img[2][x] = RING
    return img


def png(img):
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in img)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


here = os.path.dirname(os.path.abspath(__file__))
for name, picture in (("document.png", sheet()), ("notepad.png", notepad())):
    with open(os.path.join(here, name), "wb") as out:
        out.write(png(picture))
