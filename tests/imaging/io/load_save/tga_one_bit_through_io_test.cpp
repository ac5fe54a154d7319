// One-bit PNG files (grey, and a palette of two colours) loaded through the I/O component and
// saved as TGA: the file reads back in our reader, tgatoppm and ImageMagick with the pixels
// pngtopam gives for the source, raw and run-length coded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/tga/tga_test_support.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// A 37 x 21 PNG of bit depth 1, written chunk by chunk: "grey" (colour type 0), "palette"
// (colour type 3 with two arbitrary colours) or "paletteOneUsed" (the same palette, every
// pixel on its second entry).
constexpr const char* kOneBitPNGScript = R"(import sys, zlib, struct
path, kind = sys.argv[1], sys.argv[2]
W, H = 37, 21
def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
def bit(x, y):
    if kind == 'paletteOneUsed': return 1
    return (y // 3) % 2 if x < W // 3 else (x * 3 + y * 7 + (x * y) % 5) % 2
ctype = 0 if kind == 'grey' else 3
extra = b'' if ctype == 0 else chunk(b'PLTE', bytes([200, 30, 90, 20, 160, 240]))
raw = b''
for y in range(H):
    bits = [bit(x, y) for x in range(W)] + [0] * 7
    raw += b'\0' + bytes(sum(bits[i + k] << (7 - k) for k in range(8)) for i in range(0, W, 8))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 1, ctype, 0, 0, 0))
png += extra + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(path, 'wb').write(png)
)";

class TgaOneBitThroughIO : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  ScratchFolder folder_{"calmora-tga-one-bit-io"};
};

TEST_F(TgaOneBitThroughIO, OneBitPNGsSavedAsTGAReadBackEverywhere) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  CALMORA_REQUIRE_TOOL("pngtopam");
  CALMORA_REQUIRE_TOOL("tgatoppm");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  for (const char* kind : {"grey", "palette", "paletteOneUsed"}) {
    const std::string source = folder_.File(std::string(kind) + ".png");
    const std::string script = folder_.File("one_bit_png.py");
    ASSERT_TRUE(WriteFileBytes(script, kOneBitPNGScript));
    const ToolResult made = RunTool("/usr/bin/python3 " + ShellQuoted(script) + " " +
                                    ShellQuoted(source) + " " + kind);
    ASSERT_EQ(made.Status, 0) << made.Output;
    TPVBitmap expected;
    ASSERT_TRUE(TgaReference("pngtopam", source, expected)) << source;
    for (const bool rle : {false, true}) {
      const std::string what = std::string(kind) + (rle ? " RLE" : " raw");
      SCOPED_TRACE(what);
      const std::string saved = folder_.File(std::string(kind) + (rle ? ".rle" : ".raw") + ".tga");
      {
        TPVBitmap picture;
        TPictavoIO io(nullptr);
        io.SetAttachedBitmap(&picture);
        io.LoadFromFile(Wide(source));
        ASSERT_FALSE(io.Aborting);
        ASSERT_EQ(io.Params->BitsPerSample, 1);
        ASSERT_EQ(io.Params->SamplesPerPixel, 1);
        io.Params->TGA_Compressed = rle;
        io.SaveToFile(Wide(saved));
        ASSERT_FALSE(io.Aborting);
      }
      TIOParamsVals readParams(nullptr);
      ASSERT_NO_FATAL_FAILURE(
          ExpectTgaReadsBackEverywhere(ReadFileBytes(saved), expected, what, readParams));
      EXPECT_EQ(readParams.TGA_Compressed, rle);
    }
  }
}

}  // namespace
}  // namespace calmora::test
