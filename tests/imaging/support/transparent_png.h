// Small PNG files that carry transparency in each of PNG's ways (RGBA and grey with alpha at 8
// and 16 bits, a transparent colour or grey level, palettes with tRNS, one-bit grey and palette
// among them), and two that name transparency without using it, written chunk by chunk by
// Python's zlib at test time.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {

// 7 x 5 pixels whose alpha holds 0, 255 and levels between (a transparent colour or level: 0
// and 255 only). 16-bit samples repeat their 8-bit value in both bytes, so that every reader's
// reduction to 8 bits gives the same level. "adam7" as third argument interlaces the file; a
// fourth argument N then keeps only the image data of the first N passes (a cut file).
inline constexpr const char* kTransparentPNGScript = R"(import sys, zlib, struct
path, kind = sys.argv[1], sys.argv[2]
adam7 = len(sys.argv) > 3 and sys.argv[3] == 'adam7'
kept_passes = int(sys.argv[4]) if len(sys.argv) > 4 else 7
W, H = 7, 5
def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
def alpha(x, y): return [0, 255, 128, 64, 200][(x + 2 * y) % 5]
def rgb(x, y): return [(x * 37 + 10) % 256, (y * 50 + 5) % 256, (x * y * 13 + 100) % 256]
def grey(x, y): return (x * 30 + y * 17 + 3) % 256
def keyed(x, y): return (x + y) % 3 == 0
colour_key = chunk(b'tRNS', struct.pack('>HHH', 1, 2, 3))
depth = 16 if kind.endswith('16') else 4 if kind == 'palette4Transparency' else 8
if kind in ('grey1TransparentLevel', 'palette1Transparency'):
    depth = 1
extra = b''
if kind in ('rgba8', 'rgba16'):
    ctype, pixel = 6, lambda x, y: rgb(x, y) + [alpha(x, y)]
elif kind == 'rgbaOpaque':
    ctype, pixel = 6, lambda x, y: rgb(x, y) + [255]
elif kind in ('greyAlpha8', 'greyAlpha16'):
    ctype, pixel = 4, lambda x, y: [grey(x, y), alpha(x, y)]
elif kind == 'rgbTransparentColour':
    ctype, pixel, extra = 2, lambda x, y: [1, 2, 3] if keyed(x, y) else rgb(x, y), colour_key
elif kind == 'rgbUnusedTransparentColour':
    ctype, pixel, extra = 2, rgb, colour_key
elif kind == 'greyTransparentLevel':
    ctype, pixel = 0, lambda x, y: [250 if keyed(x, y) else grey(x, y)]
    extra = chunk(b'tRNS', struct.pack('>H', 250))
elif kind in ('palette8Transparency', 'palette4Transparency'):
    ctype, pixel = 3, lambda x, y: [(x + 3 * y) % 8]
    palette = [((i * 31 + 5) % 256, (i * 67 + 9) % 256, (255 - i * 29) % 256) for i in range(8)]
    extra = chunk(b'PLTE', b''.join(bytes(c) for c in palette))
    extra += chunk(b'tRNS', bytes([0, 255, 128, 64, 200, 30]))
elif kind == 'grey1TransparentLevel':
    ctype, pixel = 0, lambda x, y: [0 if keyed(x, y) else 1]
    extra = chunk(b'tRNS', struct.pack('>H', 0))
elif kind == 'palette1Transparency':
    ctype, pixel = 3, lambda x, y: [0 if keyed(x, y) else 1]
    extra = chunk(b'PLTE', bytes([200, 30, 90, 20, 160, 240])) + chunk(b'tRNS', bytes([0]))
else:
    sys.exit('unknown kind ' + kind)
def row(xs, y):
    values = [v for x in xs for v in pixel(x, y)]
    if depth == 16:
        return b''.join(struct.pack('>H', v * 257) for v in values)
    if depth == 8:
        return bytes(values)
    per_byte = 8 // depth
    values += [0] * (-len(values) % per_byte)
    packed = []
    for i in range(0, len(values), per_byte):
        byte = 0
        for v in values[i:i + per_byte]:
            byte = (byte << depth) | v
        packed.append(byte)
    return bytes(packed)
passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
          (0, 1, 1, 2)] if adam7 else [(0, 0, 1, 1)]
raw = b''
for x0, y0, dx, dy in passes[:kept_passes]:
    xs = list(range(x0, W, dx))
    if xs:
        for y in range(y0, H, dy):
            raw += b'\x00' + row(xs, y)
header = struct.pack('>IIBBBBB', W, H, depth, ctype, 0, 0, 1 if adam7 else 0)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + extra
# A cut file's data stops short of the end of the stream, flushed so that what is there decodes.
coder = zlib.compressobj()
data = coder.compress(raw) + coder.flush(zlib.Z_FULL_FLUSH if kept_passes < 7 else zlib.Z_FINISH)
png += chunk(b'IDAT', data) + chunk(b'IEND', b'')
open(path, 'wb').write(png)
)";

// Writes the kind's file into the folder and gives its path; empty, with a test failure, when
// Python fails. An interlaced file may keep the data of its first keptPasses passes only.
inline std::string MakeTransparentPNG(const ScratchFolder& folder, const std::string& kind,
                                      bool interlaced = false, int keptPasses = 7) {
  const std::string script = folder.File("make_transparent_png.py");
  std::ofstream(script) << kTransparentPNGScript;
  const std::string passes = interlaced ? " adam7 " + std::to_string(keptPasses) : "";
  const std::string path =
      folder.File(kind + (interlaced ? "_adam7_" + std::to_string(keptPasses) : "") + ".png");
  const ToolResult made = RunTool("/usr/bin/python3 " + ShellQuoted(script) + " " +
                                  ShellQuoted(path) + " " + kind + passes);
  if (made.Status != 0) {
    ADD_FAILURE() << kind << ": " << made.Output;
    return {};
  }
  return path;
}

}  // namespace calmora::test
