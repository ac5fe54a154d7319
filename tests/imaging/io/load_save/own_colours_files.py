"""Pictures that must be saved again in their own colours, and reading files back with Pillow.

Usage:
  own_colours_files.py make FOLDER     writes every source picture and, beside it,
                                       NAME.expected.ppm with the pixels it holds
  own_colours_files.py read IN OUT ... Pillow's reading of each IN as 8-bit RGB, to OUT (PPM)

The sources are built byte by byte, so that each holds
exactly the layout named: one-bit palettes (of two colours, or of two whose pixels use one),
grey ramps of 2, 3 and 4 bits on and off the levels a reader scales to, a one-bit BMP with a
coloured table, GIFs of 3 and 5 bits.
"""
import struct
import sys
import zlib

W, H = 24, 16


def pattern(x, y, count):
    """An index of count values that reaches every one of them in each picture."""
    return (x // 3 + y * 5 + (x * y) % 3) % count


def write_ppm(path, pixels):
    with open(path, 'wb') as out:
        out.write(b'P6 %d %d 255\n' % (W, H))
        for row in pixels:
            out.write(bytes(c for rgb in row for c in rgb))


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + \
        struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def pack(samples, bits):
    """Samples of fewer than 8 bits, most significant first, padded to a byte."""
    per_byte = 8 // bits
    samples = samples + [0] * (-len(samples) % per_byte)
    return bytes(sum(s << (8 - bits * (k + 1)) for k, s in enumerate(samples[i:i + per_byte]))
                 for i in range(0, len(samples), per_byte))


def write_png(path, bits, colour_type, indexes, palette=None):
    raw = b''.join(b'\0' + pack(row, bits) if bits < 8 else b'\0' + bytes(row)
                   for row in indexes)
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, bits,
                                                             colour_type, 0, 0, 0))
    if palette:
        png += chunk(b'PLTE', bytes(c for rgb in palette for c in rgb))
    png += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
    open(path, 'wb').write(png)


def write_bmp(path, bits, table, indexes):
    row_length = (W * bits + 31) // 32 * 4
    rows = b''
    for row in reversed(indexes):  # bottom-up
        data = pack(row, bits)
        rows += data + b'\0' * (row_length - len(data))
    header = struct.pack('<IiiHHIIiiII', 40, W, H, 1, bits, 0, len(rows), 2835, 2835,
                         len(table), 0)
    colours = b''.join(bytes([b, g, r, 0]) for r, g, b in table)
    offset = 14 + len(header) + len(colours)
    open(path, 'wb').write(b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset) +
                           header + colours + rows)


def write_tiff(path, bits, palette, indexes):
    """An uncompressed little-endian palette TIFF in one strip."""
    strip = b''.join(pack(row, bits) for row in indexes)
    entries_count = 10
    ifd_at = 8
    data_at = ifd_at + 2 + entries_count * 12 + 4
    size = 1 << bits
    colour_map = [0] * (3 * size)
    for i, (r, g, b) in enumerate(palette):
        colour_map[i], colour_map[size + i], colour_map[2 * size + i] = r * 257, g * 257, b * 257
    map_bytes = struct.pack('<%dH' % len(colour_map), *colour_map)
    map_at = data_at
    strip_at = map_at + len(map_bytes)

    def entry(tag, kind, count, value):
        return struct.pack('<HHII', tag, kind, count, value)
    entries = [entry(256, 3, 1, W), entry(257, 3, 1, H), entry(258, 3, 1, bits),
               entry(259, 3, 1, 1), entry(262, 3, 1, 3), entry(273, 4, 1, strip_at),
               entry(277, 3, 1, 1), entry(278, 3, 1, H), entry(279, 4, 1, len(strip)),
               entry(320, 3, len(colour_map), map_at)]
    ifd = struct.pack('<H', len(entries)) + b''.join(entries) + struct.pack('<I', 0)
    open(path, 'wb').write(b'II*\0' + struct.pack('<I', ifd_at) + ifd + map_bytes + strip)


def lzw(indexes, minimum):
    """GIF's variable-length LZW code stream of the indexes, in sub-blocks."""
    clear, end = 1 << minimum, (1 << minimum) + 1
    table = {bytes([i]): i for i in range(clear)}
    width, next_code, codes = minimum + 1, end + 1, [clear]
    current = b''
    for i in indexes:
        grown = current + bytes([i])
        if grown in table:
            current = grown
            continue
        codes.append((table[current], width))
        if next_code < 4096:
            table[grown] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        current = bytes([i])
    codes.append((table[current], width))
    codes.append((end, width))
    codes[0] = (clear, minimum + 1)
    value = bits = 0
    data = bytearray()
    for code, size in codes:
        value |= code << bits
        bits += size
        while bits >= 8:
            data.append(value & 0xFF)
            value >>= 8
            bits -= 8
    if bits:
        data.append(value)
    blocks = b''.join(bytes([len(data[i:i + 255])]) + bytes(data[i:i + 255])
                      for i in range(0, len(data), 255))
    return bytes([minimum]) + blocks + b'\0'


def write_gif(path, palette, indexes):
    """A GIF of the smallest table that holds the palette (two entries for two colours)."""
    size = 1
    while (1 << size) < len(palette):
        size += 1
    table = b''.join(bytes(rgb) for rgb in palette) + b'\0' * 3 * ((1 << size) - len(palette))
    head = b'GIF89a' + struct.pack('<HHBBB', W, H, 0x80 | (size - 1) << 4 | (size - 1), 0, 0)
    image = b'\x2C' + struct.pack('<HHHHB', 0, 0, W, H, 0)
    pixels = [i for row in indexes for i in row]
    open(path, 'wb').write(head + table + image + lzw(pixels, max(size, 2)) + b'\x3B')


def make(folder):
    yellow, blue, red = (255, 255, 0), (0, 0, 255), (255, 0, 0)
    green, sky, cream = (0, 255, 0), (40, 120, 200), (250, 240, 200)
    black, white = (0, 0, 0), (255, 255, 255)

    def greys(levels):
        return [(v, v, v) for v in levels]

    many = [((i * 37) % 256, (i * 91 + 40) % 256, (255 - i * 13) % 256) for i in range(200)]
    sources = {
        # name: (writer, palette, the number of entries the pattern uses, or the list of them)
        'two_colour_palette.png': (lambda p, pal, ix: write_png(p, 1, 3, ix, pal),
                                   [yellow, blue], 2),
        'two_colour.gif': (write_gif, [red, blue], 2),
        'two_colour_palette.tif': (lambda p, pal, ix: write_tiff(p, 1, pal, ix), [sky, cream], 2),
        'coloured_table_one_bit.bmp': (lambda p, pal, ix: write_bmp(p, 1, pal, ix),
                                       [green, blue], 2),
        'colour_palette.png': (lambda p, pal, ix: write_png(p, 8, 3, ix, pal), many, 200),
        'grey_two_bits.png': (lambda p, pal, ix: write_png(p, 2, 0, ix), greys([0, 85, 170, 255]),
                              4),
        'grey_four_bits.png': (lambda p, pal, ix: write_png(p, 4, 0, ix),
                               greys([17 * i for i in range(16)]), 16),
        'grey_two_bits.gif': (write_gif, greys([0, 85, 170, 255]), 4),
        'grey_two_bits_off_ramp.gif': (write_gif, greys([10, 60, 140, 230]), 4),
        'grey_four_bits_off_ramp.bmp': (
            lambda p, pal, ix: write_bmp(p, 4, pal, ix),
            greys([3, 25, 47, 70, 91, 110, 130, 152, 175, 199, 222, 240]), 12),
        'black_and_white.png': (lambda p, pal, ix: write_png(p, 1, 0, ix), [black, white], 2),
        'white_and_black.gif': (write_gif, [white, black], 2),
        'all_black_one_bit.png': (lambda p, pal, ix: write_png(p, 1, 3, ix, pal), [black, red],
                                  [0]),
        'all_red_one_bit.png': (lambda p, pal, ix: write_png(p, 1, 3, ix, pal), [black, red],
                                [1]),
        'eight_colours.gif': (write_gif, many[:8], 8),
        'thirty_two_colours.gif': (write_gif, many[:32], 32),
        'grey_three_bits.gif': (write_gif, greys([round(255 * i / 7) for i in range(8)]), 8),
    }
    for name, (writer, palette, used) in sources.items():
        used = list(range(used)) if isinstance(used, int) else used
        indexes = [[used[pattern(x, y, len(used))] for x in range(W)] for y in range(H)]
        # Grey PNGs store levels, not indexes: the writer takes the ramp's index as the level.
        writer(folder + '/' + name, palette, indexes)
        write_ppm(folder + '/' + name + '.expected.ppm',
                  [[palette[i] for i in row] for row in indexes])


def read(pairs):
    from PIL import Image
    for source, target in zip(pairs[0::2], pairs[1::2]):
        Image.open(source).convert('RGB').save(target, 'PPM')


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    else:
        read(sys.argv[2:])
