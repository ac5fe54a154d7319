#!/usr/bin/env python3
"""Writes vector-object (PVV) streams from the format's own tables, independently of the
library's writer: one stream of every version from '1' to 'Q' (and 'R') with one object of every
kind, the uncompressed records of version 'Q' for comparing bodies, and hostile variants.

Usage: pvv_records.py <folder>

Every object's values are the ones the C++ tests expect (vect_stream_fixture_values.h keeps the
same numbers); fields a version does not carry are simply not written.
"""
import struct
import sys
import zlib

VERSIONS = [chr(c) for c in range(ord('1'), ord('Q') + 1)]

# The first version whose records carry each field or group.
SINCE = {
    'handle': '<', 'keep_aspect': 'M', 'shadow': '=', 'shadow_color': 'O',
    'transparency': '=', 'highlight': '@', 'text_quality': 'Q', 'user_data': 'I',
    'label_border': 'P', 'bitmap_border': 'B', 'bitmap_text': 'F', 'text_align': '4',
    'auto_size': '9', 'curve': '?', 'memo_flag': 'C', 'memo_bitmap': 'I', 'memo_margins': 'H',
    'memo_brush': 'L', 'text_editable': 'J', 'ruler_unit': '5', 'ruler_font': 'A',
    'poly_points': '8', 'poly_closed': ';', 'angle_points': ':', 'angle_font': 'K',
    'user_object': 'N',
}


def has(v, field):
    return v >= SINCE[field]


def i32(x):
    return struct.pack('<i', x)


def u8(x):
    return struct.pack('<B', x)


def f64(x):
    return struct.pack('<d', x)


def text(s):
    b = s.encode('latin-1') if isinstance(s, str) else s
    return i32(len(b)) + b


def font(height, weight, italic, face):
    raw = struct.pack('<5i8B', height, 0, 0, 0, weight, italic, 0, 0, 0, 0, 0, 0, 0)
    name = face.encode('latin-1')
    return u8(1) + raw + name + b'\0' * (32 - len(name))


FONT = font(-15, 700, 1, 'DejaVu Sans')


def text_format(use, name, height, style, color, back, back_style, align):
    n = name.encode('latin-1')
    rec = i32(use) + u8(len(n)) + n + b'\0' * (255 - len(n))
    rec += i32(height) + u8(style) + b'\0' * 3 + i32(color) + i32(back) + u8(back_style)
    rec += u8(align)
    return rec + b'\0' * (280 - len(rec))


def record(v, kind, handle, o=None):
    """One object record of a kind with the fixture's values; o overrides pieces for the
    hostile variants."""
    o = o or {}
    b = b''
    if has(v, 'handle'):
        b += i32(handle)
    b += i32(10 + kind) + i32(20 + kind) + i32(110 + kind) + i32(70 + kind)
    b += u8(o.get('kind', kind))
    if has(v, 'keep_aspect'):
        b += u8(1)
    if has(v, 'shadow'):
        b += u8(1) + f64(4.5) + i32(3) + i32(-2)
    if has(v, 'shadow_color'):
        b += i32(70) + bytes([1, 2, 3])
    b += o.get('name', text('obj%d' % kind))
    b += bytes([1, 2, 3, 4])
    b += i32(0x112233 + kind) + u8(2) + i32(3) + i32(0x445566) + u8(0) + u8(15)
    if has(v, 'transparency'):
        b += i32(200)
    if has(v, 'highlight'):
        b += u8(1)
    if has(v, 'text_quality'):
        b += u8(4)
    if has(v, 'user_data'):
        b += o.get('user_data', text('abc') if kind == 1 else i32(0))
    nested = o.get('nested', [])
    if kind == 0:
        b += i32(o.get('nested_count', len(nested)))
    if kind == 11:
        b += i32(0x00FF00) + u8(2) + u8(0)
        if has(v, 'label_border'):
            b += u8(3)
    if kind in (1, 11):
        b += u8(1) + u8(2) + i32(7) + i32(9)
    if kind == 4:
        b += f64(0.5) + f64(2.25)
    if kind == 5:
        b += i32(o.get('bitmap_index', 1))
        if has(v, 'bitmap_border'):
            b += u8(1)
        if has(v, 'bitmap_text'):
            b += text('caption')
    if kind in (6, 11, 12):
        if has(v, 'text_align'):
            b += u8(2)
        if has(v, 'auto_size'):
            b += u8(1)
        b += text('hello') + o.get('font', FONT)
        if has(v, 'curve'):
            if kind == 6:
                b += i32(o.get('curve_count', 2)) + f64(0.1) + f64(0.2) + f64(0.5) + f64(0.6)
                b += i32(30)
            else:
                b += i32(0)
    if kind == 10:
        b += text('memo') + FONT
        if has(v, 'memo_flag'):
            b += u8(1)
        for index in o.get('char_formats', [0, 1, 1, 0]):
            b += i32(index)
        b += i32(o.get('format_count', 2))
        b += text_format(2, 'Arial', -12, 1, 0xFF, 0xFFFFFF, 1, 0)
        b += text_format(2, 'Sans', -20, 2, 0xFF00, 0, 0, 2)
        b += u8(0) + u8(1) + i32(5) + i32(0x123456) + u8(1) + u8(3) + i32(14)
        if has(v, 'memo_bitmap'):
            memo_bitmap = 'memo_bitmap_index' in o
            b += u8(1 if memo_bitmap else 0)
            if memo_bitmap:
                b += i32(o['memo_bitmap_index'])
                if has(v, 'bitmap_border'):
                    b += u8(0)
        if has(v, 'memo_margins'):
            b += f64(1.5) + f64(2.5) + f64(3.5) + f64(4.5)
        if has(v, 'memo_brush'):
            b += u8(1)
    if has(v, 'text_editable'):
        b += u8(0)
    if kind == 7 and has(v, 'ruler_unit'):
        b += u8(o.get('ruler_unit', 4)) + u8(1)
        if has(v, 'ruler_font'):
            b += FONT
    if kind == 8:
        if has(v, 'poly_points'):
            b += i32(o.get('poly_count', 3))
            for x, y in [(10, 20), (30, 40), (50, 25)]:
                b += i32(x) + i32(y)
            b += i32(10) + i32(20) + i32(50) + i32(40)
        if has(v, 'poly_closed'):
            b += u8(1)
    if kind == 9:
        if has(v, 'angle_points'):
            for x, y in [(10, 10), (50, 50), (90, 10)]:
                b += i32(x) + i32(y)
        if has(v, 'angle_font'):
            b += FONT
    if kind == 12 and has(v, 'user_object'):
        b += u8(1) + text(o.get('class_name', 'StreamTestUserObject')) + i32(77)
    for n in nested:
        b += n
    return b


# ---- Images: a 5 x 3 picture, pixel (x, y) = (blue 10x + y, green 40 + y, red 200 - x) ----

W, H = 5, 3


def pixel(x, y):
    return (10 * x + y, 40 + y, 200 - x)  # b, g, r


def alpha(x, y):
    return (x * 50 + y * 7) % 256


def bmp():
    row_len = (W * 3 + 3) // 4 * 4
    rows = b''
    for y in range(H - 1, -1, -1):
        row = b''.join(bytes(pixel(x, y)) for x in range(W))
        rows += row + b'\0' * (row_len - len(row))
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    size = 14 + len(info) + len(rows)
    return b'BM' + struct.pack('<IHHI', size, 0, 0, 54) + info + rows


def png():
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack(
            '>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b''
    for y in range(H):
        raw += b'\0' + b''.join(bytes(reversed(pixel(x, y))) for x in range(W))
    ihdr = struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(raw)) +
            chunk(b'IEND', b''))


def alpha_block(extra=0, short=0):
    row_len = (W + 3) // 4 * 4
    plane = b''
    for y in range(H - 1, -1, -1):
        row = bytes(alpha(x, y) for x in range(W))
        plane += row + b'\0' * (row_len - W)
    plane = plane[:len(plane) - short] + b'\x55' * extra
    packed = zlib.compress(plane)
    return i32(len(packed)) + packed


def image_entry(v, o=None):
    o = o or {}
    image = bmp() if v <= '2' else png()
    b = i32(1) + o.get('image', image)
    if '7' <= v <= '<':
        b += o.get('alpha', alpha_block())
    return b


def records(v, o=None):
    """The fixture's records: a container holding a line and a box, then kinds 3 to 12."""
    o = o or {}
    inner = [record(v, 1, 100), record(v, 2, 101)]
    out = [record(v, 0, 99, {'nested': inner})]
    for kind in range(3, 13):
        out.append(record(v, kind, kind, o.get(kind)))
    return out


def stream(v, o=None, body=None):
    o = o or {}
    head = b'PVV' + v.encode()
    rest = i32(3) if v == '1' else f64(2.5)
    entries = o.get('entries', i32(2) + i32(0) + image_entry(v, o))
    recs = records(v, o.get('records')) if body is None else None
    if body is None:
        body = i32(o.get('count', len(recs))) + b''.join(recs)
    packed = zlib.compress(body)
    total = 4 + 4 + len(rest) + len(entries) + len(packed)
    return head + i32(total) + rest + entries + packed


def flat_body():
    """The 'Q' records of the same objects as a view holds them after reading: the container's
    records in its place, handles from 0 in drawing order."""
    recs = [record('Q', kind, kind - 1) for kind in range(1, 13)]
    return i32(len(recs)) + b''.join(recs)


def deep_body(depth):
    # Containers inside containers, each holding the next; the innermost holds a box.
    inner = record('Q', 2, 0)
    for _ in range(depth):
        inner = record('Q', 0, 0, {'nested': [inner]})
    return i32(1) + inner


def hostile():
    q = 'Q'
    cases = {
        'count_lie': stream(q, {'count': 1000000}),
        'negative_count': stream(q, {'count': -1}),
        'entries_lie': stream(q, {'entries': i32(0x7FFFFFFF) + i32(0)}),
        'negative_entries': stream(q, {'entries': i32(-3)}),
        'name_lie': stream(q, {'records': {3: {'name': i32(0x7FFFFFF0)}}}),
        'negative_name': stream(q, {'records': {3: {'name': i32(-5)}}}),
        'user_data_lie': stream(q, {'records': {4: {'user_data': i32(0x7FFFFFF0)}}}),
        'poly_lie': stream(q, {'records': {8: {'poly_count': 0x10000000}}}),
        'curve_lie': stream(q, {'records': {6: {'curve_count': 0x7FFFFFFF}}}),
        'memo_formats_lie': stream(q, {'records': {10: {'format_count': 0x01000000}}}),
        'memo_index_outside': stream(q, {'records': {10: {'char_formats': [0, 1, 2, 0]}}}),
        'memo_index_negative': stream(q, {'records': {10: {'char_formats': [0, -1, 1, 0]}}}),
        'bitmap_index_outside': stream(q, {'records': {5: {'bitmap_index': 2}}}),
        'bitmap_index_negative': stream(q, {'records': {5: {'bitmap_index': -2}}}),
        'memo_bitmap_outside': stream(q, {'records': {10: {'memo_bitmap_index': 9}}}),
        'depth_10000': stream(q, body=deep_body(10000)),
        'depth_17': stream(q, body=deep_body(17)),
        'unterminated_face': stream(q, {'records': {6: {'font': FONT[:-32] + b'x' * 32}}}),
        'long_alpha': stream('7', {'alpha': alpha_block(extra=10)}),
        'short_alpha': stream('7', {'alpha': alpha_block(short=2)}),
        'alpha_length_lie': stream('7', {'alpha': i32(0x7FFFFFF0)}),
        'unregistered_class': stream(q, {'records': {12: {'class_name': 'NoSuchClass'}}}),
        'unknown_kind': stream(q, {'records': {3: {'kind': 200}}}),
        'ruler_unit_outside': stream(q, {'records': {7: {'ruler_unit': 9}}}),
        'png_chunk_lie': stream(q, {'image': png()[:8] + struct.pack('>I', 0x7FFFFFF0)}),
        'bmp_size_lie': stream('2', {'image': b'BM' + struct.pack('<I', 0x7FFFFFF0) + bmp()[6:]}),
        'not_zlib': stream(q)[:-40] + b'\xff' * 40,
    }
    # A container claiming more nested records than the block holds.
    cases['nested_lie'] = stream(q, body=i32(1) + record(q, 0, 0, {'nested_count': 5000000}))
    # A bomb: some 64 KB packed, inflating to 64 MB, that claim far more objects than a
    # stream may hold, each as small as a record can be.
    cases['count_bomb'] = stream(q, body=i32(0x7FFFFFF0) + bytes(64 << 20))
    return cases


def main():
    folder = sys.argv[1]
    for v in VERSIONS + ['R']:
        with open('%s/pvv_%02X.pvv' % (folder, ord(v)), 'wb') as f:
            f.write(stream(v) if v != 'R' else b'PVVR' + stream('Q')[4:])
    with open(folder + '/deep_16.pvv', 'wb') as f:
        f.write(stream('Q', body=deep_body(16)))
    with open(folder + '/body_Q.bin', 'wb') as f:
        f.write(flat_body())
    for name, data in hostile().items():
        with open('%s/hostile_%s.pvv' % (folder, name), 'wb') as f:
            f.write(data)
    with open(folder + '/hostile.txt', 'w') as f:
        f.write('\n'.join(sorted(hostile().keys())) + '\n')


if __name__ == '__main__':
    main()
