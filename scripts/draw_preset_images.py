#!/usr/bin/env python3
"""Draws the view's four preset frame pictures and writes them as PNG byte arrays into
imaging/view/preset_image_data.cpp. Run from the repository root; needs only the standard
library. The pictures are ours: a photo mount, a film strip, a notebook page, a metal frame."""
import math
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, color_type, rows, palette=None):
    """rows: one bytes object per row, already in the colour type's sample layout."""
    raw = b"".join(b"\x00" + row for row in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0))
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    out += chunk(b"IEND", b"")
    return out


def inside(rect, x, y):
    left, top, right, bottom = rect
    return left <= x < right and top <= y < bottom


def photo_mount():
    """162 x 159 RGBA: a white mount with rounded corners and a soft shadow; clear inside."""
    w, h, inner = 162, 159, (18, 29, 140, 119)
    mount = (4, 4, 152, 149)
    radius = 10
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            # Distance outside the rounded mount, for the corners and the shadow.
            cx = min(max(x, mount[0] + radius), mount[2] - radius)
            cy = min(max(y, mount[1] + radius), mount[3] - radius)
            d = math.hypot(x - cx, y - cy) - radius
            if inside(inner, x, y):
                row += bytes((0, 0, 0, 0))
            elif d <= 0:
                shade = 250 if (x + y) % 7 else 246
                row += bytes((shade, shade, shade, 255))
            else:
                # The shadow falls down and right, fading over six pixels.
                sx = min(max(x - 4, mount[0] + radius), mount[2] - radius)
                sy = min(max(y - 4, mount[1] + radius), mount[3] - radius)
                ds = math.hypot(x - 4 - sx, y - 4 - sy) - radius
                alpha = max(0, int(110 * (1 - ds / 6))) if ds < 6 else 0
                row += bytes((40, 40, 40, alpha))
        rows.append(bytes(row))
    return png(w, h, 6, rows)


def film_strip():
    """112 x 100 RGB: a blue strip of film with sprocket holes down both sides."""
    w, h, inner = 112, 100, (13, 1, 95, 98)
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            if inside(inner, x, y):
                row += bytes((200, 215, 235))
                continue
            hole = (3 <= x < 9 or 100 <= x < 106) and (y % 10) in (3, 4, 5, 6)
            row += bytes((245, 245, 245)) if hole else bytes((20, 40, 110 + (x + y) % 9))
        rows.append(bytes(row))
    return png(w, h, 2, rows)


def notebook_page():
    """163 x 108, palette: a page with rules, a margin and spiral rings along its top."""
    w, h, inner = 163, 108, (30, 14, 147, 92)
    palette = [(255, 255, 255), (250, 248, 235), (150, 180, 220), (220, 90, 90), (90, 90, 95),
               (170, 170, 175)]
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            if inside(inner, x, y):
                index = 0
            elif y < 10 and (x - 6) % 14 < 5:
                index = 4 if y in (0, 9) or (x - 6) % 14 in (0, 4) else 5  # a ring
            elif 24 <= x < 26:
                index = 3  # the margin
            elif y > 10 and y % 9 == 0:
                index = 2  # a rule
            else:
                index = 1
            row.append(index)
        rows.append(bytes(row))
    return png(w, h, 3, rows, palette)


def metal_frame():
    """150 x 150, palette: a square frame of bevelled silver-blue metal."""
    w, h, inner = 150, 150, (17, 17, 131, 131)
    palette = [(255, 255, 255)] + [(120 + i * 8, 135 + i * 8, 165 + i * 6) for i in range(12)]
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            if inside(inner, x, y):
                row.append(0)
                continue
            edge = min(x, y, w - 1 - x, h - 1 - y)
            lit = x + y < w  # the upper-left bevel catches the light
            level = 11 - min(edge, 16) * 11 // 16 if lit else min(edge, 16) * 7 // 16
            row.append(1 + max(0, min(11, level)))
        rows.append(bytes(row))
    return png(w, h, 3, rows, palette)


def main():
    pictures = [
        ("photo mount", photo_mount(), (18, 29, 140, 119)),
        ("film strip", film_strip(), (13, 1, 95, 98)),
        ("notebook page", notebook_page(), (30, 14, 147, 92)),
        ("metal frame", metal_frame(), (17, 17, 131, 131)),
    ]
    out = ["// Made by scripts/draw_preset_images.py: the four preset frame pictures as PNG files.",
           "// Edit the script, not this file.",
           '#include "imaging/view/preset_images.h"', "", "namespace calmora {", ""]
    for i, (name, data, _) in enumerate(pictures):
        out.append(f"// {name}")
        out.append(f"const unsigned char kPresetImage{i}[{len(data)}] = {{")
        for start in range(0, len(data), 16):
            out.append("    " + ", ".join(f"0x{b:02x}" for b in data[start:start + 16]) + ",")
        out.append("};")
        out.append("")
    out.append("const TPVPresetImageData kPresetImageData[4] = {")
    for i, (_, data, rect) in enumerate(pictures):
        out.append(f"    {{kPresetImage{i}, {len(data)}, {{{rect[0]}, {rect[1]}, {rect[2]}, {rect[3]}}}}},")
    out.append("};")
    out.append("")
    out.append("}  // namespace calmora")
    target = sys.argv[1] if len(sys.argv) > 1 else "imaging/view/preset_image_data.cpp"
    with open(target, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
