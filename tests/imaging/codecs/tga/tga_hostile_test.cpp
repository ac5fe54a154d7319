// Damaged and lying Targa files: cut at every byte, huge sizes with little data, layouts
// without a decoding, lying map lengths and footer offsets, a failed allocation. None may crash
// or read out of bounds; refusals come before anything is allocated.
#include <gtest/gtest.h>

#include <string>

#include "tests/imaging/codecs/pcx/pcx_test_support.h"
#include "tests/imaging/codecs/tga/tga_test_support.h"

namespace calmora {
namespace {

// Builds the 18-byte Targa header with no id field: map type, image type, then map first index and
// map length as little-endian 16-bit values, map entry size, four zero bytes for the x and y
// origin, then width and height little-endian, depth and descriptor. For example, a width of 256
// gives the bytes 0x00 then 0x01. The default descriptor 0x20 sets the top-to-bottom origin bit.
std::string Header(int mapType, int type, int first, int length, int entry, int width,
                   int height, int depth, int descriptor = 0x20) {
  std::string h;
  h.push_back(0);
  h.push_back(static_cast<char>(mapType));
  h.push_back(static_cast<char>(type));
  for (int v : {first, length}) {
    h.push_back(static_cast<char>(v & 0xFF));
    h.push_back(static_cast<char>(v >> 8));
  }
  h.push_back(static_cast<char>(entry));
  h += std::string(4, '\0');
  for (int v : {width, height}) {
    h.push_back(static_cast<char>(v & 0xFF));
    h.push_back(static_cast<char>(v >> 8));
  }
  h.push_back(static_cast<char>(depth));
  h.push_back(static_cast<char>(descriptor));
  return h;
}

// Writes a 19 x 11 PPM picture as in.ppm into a fresh scratch folder, runs the shell command there
// with its errors discarded, and returns the bytes it left in out.tga.
std::string ToolFile(const char* command) {
  test::ScratchFolder folder("calmora-tga");
  test::WriteFileBytes(folder.File("in.ppm"), test::PicturePPM(19, 11, 16));
  test::RunTool("cd " + test::ShellQuoted(folder.Path()) + " && (" + command + ") 2>/dev/null",
                false);
  return test::ReadFileBytes(folder.File("out.tga"));
}

// For each of three tool-made files (raw RGB, uncompressed colour-mapped, RLE with alpha), decodes
// the whole file as the reference and then decodes every shorter prefix of it.
TEST(TgaHostile, CutAtEveryByte) {
  CALMORA_REQUIRE_TOOL("ppmtotga");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  for (const char* command :
       {"ppmtotga -rgb in.ppm > out.tga", "ppmtotga -cmap -norle in.ppm > out.tga",
        "/usr/bin/convert in.ppm -alpha set -channel A -evaluate set 40% +channel "
        "-compress RLE tga:out.tga"}) {
    const std::string whole = ToolFile(command);
    // A file no longer than its header would leave no pixel data to cut into.
    ASSERT_GT(whole.size(), 18u) << command;
    TIOParamsVals full(nullptr);
    TPVBitmap reference;
    ASSERT_FALSE(test::ReadTGABytes(whole, reference, full).Aborting) << command;
    // The cut runs from the empty string up to one byte short of the whole file.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      const test::TgaRead read = test::ReadTGABytes(whole.substr(0, cut), bitmap, params);
      // 18 is the header size, so these prefixes cannot even hold a header.
      if (cut < 18) {
        EXPECT_TRUE(read.Aborting) << command << " cut at " << cut;
        EXPECT_TRUE(bitmap.IsEmpty()) << command << " cut at " << cut;
      }
      if (read.Aborting && !bitmap.IsEmpty() && cut > whole.size() / 2) {
        // A file cut in its rows keeps the rows decoded before the cut: past half the file,
        // the first file row (the bottom one, as these files run bottom up) is whole.
        const int32_t y = bitmap.GetHeight() - 1;
        EXPECT_EQ(bitmap.GetPixelAsRGB(0, y), reference.GetPixelAsRGB(0, y))
            << command << " cut at " << cut;
      }
    }
  }
}

// Each case must abort a full read with an empty bitmap and no mask. A parameter-only read, the
// fourth argument true, aborts just where the header itself is refused. Where only the data are
// too short for the declared size, it still answers.
TEST(TgaHostile, RefusedHeadersAndLayouts) {
  // The same 600 filler bytes follow every header, far fewer than the large cases declare: 65535 x
  // 65535 at 24 bits would need 12884508675 raw bytes.
  const std::string rows(600, '\x11');
  struct Case {
    const char* Name;
    std::string Bytes;
    // True where the header alone already gives grounds to refuse.
    bool ParamsOnlyAborts;
  };
  // The cases past the existing limits go just over them: 193 x 100 is 19300 pixels, 100 above the
  // 19200 that 24-bit runs can fill, and 256 x 200 is 51200 pixels against 38400.
  const Case cases[] = {
      {"4-bit pixels", Header(0, 3, 0, 0, 0, 8, 8, 4) + rows, true},
      {"1-bit RLE", Header(0, 11, 0, 0, 0, 8, 8, 1) + rows, true},
      {"map entry size 8", Header(1, 1, 0, 16, 8, 8, 8, 8) + rows, true},
      {"map entry size 0", Header(1, 1, 0, 16, 0, 8, 8, 8) + rows, true},
      {"image type 0", Header(0, 0, 0, 0, 0, 8, 8, 24) + rows, true},
      {"depth 7", Header(0, 2, 0, 0, 0, 8, 8, 7) + rows, true},
      {"width 0", Header(0, 2, 0, 0, 0, 0, 8, 24) + rows, true},
      {"map longer than the file", Header(1, 1, 0, 65535, 24, 8, 8, 8) + rows, true},
      // Indexes wider than 8 bits (or of 1 bit) are not decoded through the map: refused.
      {"16-bit indexes", Header(1, 1, 0, 16, 24, 8, 8, 16) + rows, true},
      {"16-bit indexes RLE", Header(1, 9, 0, 16, 24, 8, 8, 16) + rows, true},
      {"24-bit indexes", Header(1, 1, 0, 16, 24, 8, 8, 24) + rows, true},
      {"32-bit indexes", Header(1, 1, 0, 16, 32, 8, 8, 32) + rows, true},
      {"1-bit indexes", Header(1, 1, 0, 2, 24, 8, 8, 1) + rows, true},
      {"65535 x 65535 raw", Header(0, 2, 0, 0, 0, 65535, 65535, 24) + rows, false},
      {"65535 x 65535 RLE", Header(0, 10, 0, 0, 0, 65535, 65535, 24) + rows, false},
      {"65535 x 65535 1-bit", Header(0, 3, 0, 0, 0, 65535, 65535, 1) + rows, false},
      // 600 bytes hold at most 128 pixels per packet of a header byte and one unit: 38400
      // pixels of 8 bits (or 1), 19200 of 24, 15360 of 32.
      {"8-bit RLE past 64 pixels a byte", Header(0, 11, 0, 0, 0, 256, 200, 8) + rows, false},
      {"8-bit raw past 64 pixels a byte", Header(0, 3, 0, 0, 0, 256, 200, 8) + rows, false},
      {"1-bit past 64 pixels a byte", Header(0, 3, 0, 0, 0, 256, 200, 1) + rows, false},
      {"24-bit RLE past 32 pixels a byte", Header(0, 10, 0, 0, 0, 193, 100, 24) + rows, false},
      {"32-bit RLE past 128 pixels in 5 bytes", Header(0, 10, 0, 0, 0, 128, 121, 32) + rows,
       false},
  };
  for (const Case& c : cases) {
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const test::TgaRead read = test::ReadTGABytes(c.Bytes, bitmap, params);
    EXPECT_TRUE(read.Aborting) << c.Name;
    EXPECT_TRUE(bitmap.IsEmpty()) << c.Name;
    EXPECT_EQ(read.Mask, nullptr) << c.Name;
    // The fresh params object keeps the parameter-only read free of values left by the full read.
    TIOParamsVals only(nullptr);
    EXPECT_EQ(test::ReadTGABytes(c.Bytes, bitmap, only, true).Aborting, c.ParamsOnlyAborts)
        << c.Name;
  }
}

// In Targa RLE a packet byte 0xFF is a run (high bit set) of 0x7F + 1 = 128 pixels, so each row is
// that byte plus one pixel unit.
TEST(TgaHostile, FilesAtTheirBestCompressionAreReadAndOneByteLessIsRefused) {
  // 128 x 4, every row one run packet of 128 pixels: the most a file of these bytes can hold.
  struct Case {
    int Type;
    int Depth;
    std::string Unit;
    TPVRGB Expected;
  };
  // The 16-bit unit 0x0421 has 5-bit fields of 1, 1 and 1, and the expected 8 shows each field
  // widened by three bits.
  const Case cases[] = {{11, 8, "\x40", {0x40, 0x40, 0x40}},
                        {10, 16, "\x21\x04", {8, 8, 8}},
                        {10, 24, "\x10\x20\x30", {0x10, 0x20, 0x30}},
                        {10, 32, "\x10\x20\x30\xFF", {0x10, 0x20, 0x30}}};
  for (const Case& c : cases) {
    std::string rows;
    for (int y = 0; y < 4; ++y) rows += '\xFF' + c.Unit;
    const std::string bytes = Header(0, c.Type, 0, 0, 0, 128, 4, c.Depth) + rows;
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    ASSERT_FALSE(test::ReadTGABytes(bytes, bitmap, params).Aborting) << c.Depth;
    EXPECT_EQ(bitmap.GetPixelAsRGB(127, 3), c.Expected) << c.Depth;
    TIOParamsVals shortParams(nullptr);
    TPVBitmap shortBitmap;
    // Dropping the last byte leaves the final run without its unit, so the whole read must be
    // refused and nothing allocated.
    const test::TgaRead cut =
        test::ReadTGABytes(bytes.substr(0, bytes.size() - 1), shortBitmap, shortParams);
    EXPECT_TRUE(cut.Aborting) << c.Depth;
    EXPECT_TRUE(shortBitmap.IsEmpty()) << c.Depth;
  }
}

// The map starts at index 250 with 20 entries of 24 bits, and entry i holds the bytes i, i+1 and
// i+2.
TEST(TgaHostile, MapEntriesPastTheLastIndexAreReadAndDropped) {
  // Entries 250 to 269: 250..255 kept, the rest read past; pixel indexes 250 and 255.
  std::string bytes = Header(1, 1, 250, 20, 24, 2, 1, 8);
  // All 60 map bytes must be skipped so that the two index bytes that follow are read as pixels.
  for (int i = 0; i < 20; ++i) bytes += std::string{char(i), char(i + 1), char(i + 2)};
  bytes += std::string{char(250), char(255)};
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  ASSERT_FALSE(test::ReadTGABytes(bytes, bitmap, params).Aborting);
  // Index 250 is entry 0, and index 255 is entry 5.
  EXPECT_EQ(bitmap.GetPixelAsRGB(0, 0), (TPVRGB{0, 1, 2}));
  EXPECT_EQ(bitmap.GetPixelAsRGB(1, 0), (TPVRGB{5, 6, 7}));
  // The count reports the 20 entries declared, not the 6 kept.
  EXPECT_EQ(params.ColorMapCount, 20);
}

// A 26-byte footer holds the extension offset, the developer-area offset, and then the signature
// in bytes 8 to 25.
TEST(TgaHostile, LyingFooterOffsetsKeepTheDefaults) {
  std::string bytes = Header(0, 2, 0, 0, 0, 2, 1, 24) + std::string(6, '\x40');
  std::string footer(26, '\0');
  footer[0] = '\x7F';
  // With bytes 0 and 3 set, the little-endian extension offset is 0x7F00007F.
  footer[3] = '\x7F';  // far beyond the end
  footer.replace(8, 17, "TRUEVISION-XFILE.");
  TIOParamsVals params(nullptr);
  // Preset to 9 so that the test can see the read put back the 2.2 default, with the extension
  // never read.
  params.TGA_Gamma = 9;
  TPVBitmap bitmap;
  ASSERT_FALSE(test::ReadTGABytes(bytes + footer, bitmap, params).Aborting);
  EXPECT_EQ(params.TGA_Gamma, 2.2);
  EXPECT_EQ(bitmap.GetPixelAsRGB(1, 0), (TPVRGB{0x40, 0x40, 0x40}));
}

TEST(TgaHostile, AStreamShorterThanAFooterIsReadFromItsPosition) {
  // 10 bytes of something else, then a 2 x 1 image of 24 bytes: no footer is looked for before
  // the image's start.
  const std::string image = Header(0, 2, 0, 0, 0, 2, 1, 24) + std::string(6, '\x22');
  const std::string bytes = std::string(10, '\x55') + image;
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  // The 24 bytes after position 10 are fewer than a header plus a 26-byte footer.
  stream.SetPosition(10);
  bool aborting = false;
  TPVProgressRecord progress;
  // The reader reports an abort through the flag this points at.
  progress.Aborting = &aborting;
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  std::unique_ptr<TPVMask> mask;
  ReadTGAStream(&stream, bitmap, params, progress, false, mask, false);
  EXPECT_FALSE(aborting);
  EXPECT_EQ(bitmap.GetPixelAsRGB(0, 0), (TPVRGB{0x22, 0x22, 0x22}));
}

// Allocate always fails, as if memory ran out. The reader must answer that with Aborting instead
// of writing pixels.
class UnallocatableBitmap : public TPVBitmap {
 public:
  bool Allocate(int32_t, int32_t, TPVPixelFormat) override { return false; }
};

TEST(TgaHostile, AFailedAllocationAborts) {
  const std::string bytes = Header(0, 2, 0, 0, 0, 2, 1, 24) + std::string(6, '\x22');
  TIOParamsVals params(nullptr);
  UnallocatableBitmap bitmap;
  EXPECT_TRUE(test::ReadTGABytes(bytes, bitmap, params).Aborting);
}

// Runs 400 rounds over eight layouts, each a 23 x 17 header followed by 900 pseudo-random bytes. A
// read passes by returning at all.
TEST(TgaHostile, GarbageAfterAHeaderNeverCrashes) {
  uint32_t seed = 11;
  const int layouts[][4] = {{0, 10, 0, 24}, {0, 10, 0, 32}, {1, 9, 24, 8}, {1, 9, 32, 8},
                            {0, 11, 0, 8},  {0, 10, 0, 16}, {0, 2, 0, 32}, {0, 3, 0, 1}};
  for (int round = 0; round < 400; ++round) {
    const int* l = layouts[round % 8];
    // Colour-mapped layouts declare 256 entries from index 0. At 32 bits that is 1024 bytes, more
    // than the 900 that follow. The descriptor cycles through 0x00, 0x10, 0x20 and 0x30, every mix
    // of the two origin bits.
    std::string bytes = Header(l[0], l[1], 0, l[0] ? 256 : 0, l[2], 23, 17, l[3],
                               (round * 16) & 0x30);
    for (int i = 0; i < 900; ++i) {
      // A linear congruential step from the fixed seed 11, so every run feeds the same bytes. The
      // cast keeps bits 16 to 23.
      seed = seed * 1103515245u + 12345u;
      bytes.push_back(static_cast<char>(seed >> 16));
    }
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    test::ReadTGABytes(bytes, bitmap, params);
  }
}

}  // namespace
}  // namespace calmora
