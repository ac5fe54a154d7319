// ReadBMPStream on damaged and hostile files: cuts at every byte, lying sizes, sizes refused
// before any storage is asked for, commands cut short, indices past the table, odd masks and
// layouts that fill nothing; in memory and in temporary-file storage. Also the I/O adapters.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/imaging/codecs/bmp/bmp_test_files.h"

namespace calmora::test {
namespace {

// Builds an n-entry grey table in which entry i has all three channels set to i * 17, so 16
// entries run 0, 17, ... 255 and a decoded index can be checked as index * 17.
std::vector<TPVRGB> Gray(int32_t n) {
  std::vector<TPVRGB> table;
  for (int32_t i = 0; i < n; ++i)
    table.push_back(TPVRGB{static_cast<uint8_t>(i * 17), static_cast<uint8_t>(i * 17),
                           static_cast<uint8_t>(i * 17)});
  return table;
}

// A 5x3 image of 8-bit indices. Each row holds 5 indices plus 3 padding zeros to reach 8 bytes, 24
// bytes in all, and indices 1 to 15 all fall inside the 16-entry table. The refusal cases start
// from this file and alter one thing.
HandMadeBMP EightBitFile() {
  HandMadeBMP f;
  f.Width = 5;
  f.Height = 3;
  f.BitCount = 8;
  f.Table = Gray(16);
  f.ColorsUsed = 16;
  f.Pixels = std::string("\x01\x02\x03\x04\x05\0\0\0\x06\x07\x08\x09\x0A\0\0\0\x0B\x0C\x0D\x0E\x0F\0\0\0", 24);
  return f;
}

// A 2x2 image of 32-bit pixels whose fourth bytes carry alphaA or alphaB. The file's first row,
// alphaA then alphaB, is the bottom row, so alphaB ends up at (1,1) and the other three pixels
// share alphaA. Equal arguments make every alpha value alike.
HandMadeBMP ThirtyTwoBitFile(uint8_t alphaA, uint8_t alphaB) {
  HandMadeBMP f;
  f.Width = 2;
  f.Height = 2;
  f.BitCount = 32;
  f.Pixels = BMPBytes()
                 .U8(1).U8(2).U8(3).U8(alphaA).U8(4).U8(5).U8(6).U8(alphaB)
                 .U8(7).U8(8).U8(9).U8(alphaA).U8(10).U8(11).U8(12).U8(alphaA)
                 .Bytes();
  return f;
}

// Pairs 8 bits with Compression 1 and any other bit count with Compression 2 and adds the grey
// table, so run-length tests supply only bits and command bytes. Width 4 and height 2 are the
// defaults that RunCase assumes.
HandMadeBMP RunLengthFile(uint32_t bits, const std::string& data, int32_t width = 4,
                          int32_t height = 2) {
  HandMadeBMP f;
  f.Width = width;
  f.Height = height;
  f.BitCount = bits;
  f.Compression = bits == 8 ? 1 : 2;
  f.Table = Gray(16);
  f.ColorsUsed = 16;
  f.Pixels = data;
  return f;
}

// Three files are each cut at every length and read both into memory (threshold INT64_MAX) and
// into temporary-file storage (threshold 0).
TEST(BMPHostile, EveryCutEndsCleanlyAndKeepsWhatWasRead) {
  const std::string files[] = {BuildBMP(EightBitFile()), BuildBMP(ThirtyTwoBitFile(0, 128)),
                               BuildBMP(RunLengthFile(8, BMPBytes().U8(4).U8(3).U8(0).U8(0)
                                                                .U8(0).U8(4).U8(1).U8(2).U8(3).U8(4)
                                                                .U8(0).U8(1).Bytes()))};
  for (const int64_t threshold : {INT64_MAX, int64_t{0}}) {
    for (const std::string& whole : files) {
      // The pixel offset field starts at byte 10. Only its low byte is read, which is enough for
      // offsets below 256 as in these small files.
      const size_t pixelStart = static_cast<uint8_t>(whole[10]);
      for (size_t cut = 0; cut < whole.size(); ++cut) {
        TIOParamsVals params(nullptr);
        TPVBitmap bitmap;
        bitmap.FileThreshold = threshold;
        const ReadResult result = ReadBMPBytes(whole.substr(0, cut), bitmap, params);
        // Every cut before the last pixel byte loses something; a run-length file may lose only
        // its end-of-bitmap command.
        if (cut < whole.size() - 2) {
          EXPECT_TRUE(result.Aborting) << "cut at " << cut;
        }
        // Before the pixel offset no pixel can have been read, so no storage may have been made.
        if (cut < pixelStart) {
          EXPECT_TRUE(bitmap.IsEmpty()) << "cut at " << cut;
        }
        // Eight pixel bytes are one whole padded row of the 8-bit file and one whole row of the
        // 32-bit file. By then a row has been decoded, so the image must exist and params.Width
        // must match it.
        if (cut >= pixelStart + 8) {
          EXPECT_FALSE(bitmap.IsEmpty()) << "rows read are kept, cut at " << cut;
          EXPECT_EQ(params.Width, bitmap.Width) << "parameters are kept, cut at " << cut;
        }
      }
    }
  }
}

// The expected colours show each row as two pixels of three bytes plus two padding bytes, 8 bytes
// in all. The file therefore holds one whole row and the first byte of the next, and the read must
// abort yet keep both.
TEST(BMPHostile, CutRowsKeepTheRowsRead) {
  HandMadeBMP f;
  f.Width = 2;
  f.Height = 3;
  f.Pixels = BMPBytes().U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(0).U8(0).U8(9).Bytes();
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  const ReadResult result = ReadBMPBytes(BuildBMP(f), bitmap, params);
  EXPECT_TRUE(result.Aborting);
  ASSERT_EQ(bitmap.Height, 3);
  EXPECT_EQ(bitmap.GetPixel24(0, 2), (TPVRGB{1, 2, 3}));  // the bottom row, read whole
  EXPECT_EQ(bitmap.GetPixel24(1, 2), (TPVRGB{4, 5, 6}));
  EXPECT_EQ(bitmap.GetPixel24(0, 1), (TPVRGB{9, 0, 0}));  // what there was of the next
  EXPECT_EQ(bitmap.GetPixel24(0, 0), (TPVRGB{0, 0, 0}));  // never reached: index 0, black
  EXPECT_EQ(params.Height, 3);
}

// A named file that the reader must refuse. The name is printed when a check fails.
struct RefusalCase {
  const char* Name;
  HandMadeBMP File;
};

// Each case copies EightBitFile and alters it through the given lambda, so apart from that change
// every case is the valid 5x3, 16-grey file.
std::vector<RefusalCase> RefusalCases() {
  std::vector<RefusalCase> cases;
  auto add = [&](const char* name, auto change) {
    HandMadeBMP f = EightBitFile();
    change(f);
    cases.push_back({name, f});
  };
  // A million by a million is 10^12 pixels, claimed with 24 bytes of data.
  add("hugeSidesTinyData", [](HandMadeBMP& f) {
    f.Width = 1000000;
    f.Height = 1000000;
  });
  // Width 25 gives 25-byte rows padded to 28, which makes 84 bytes for three rows against the 24
  // bytes the file holds.
  add("rowLongerThanTheData", [](HandMadeBMP& f) { f.Width = 25; });
  add("negativeWidth", [](HandMadeBMP& f) { f.Width = -5; });
  // The most negative int32_t has no positive counterpart in int32_t, so this top-down height
  // cannot become a row count of that type.
  add("mostNegativeHeight", [](HandMadeBMP& f) { f.Height = std::numeric_limits<int32_t>::min(); });
  add("twoBitsPerPixel", [](HandMadeBMP& f) { f.BitCount = 2; });
  add("sevenBitsPerPixel", [](HandMadeBMP& f) { f.BitCount = 7; });
  // Eight-bit indices paired with the run-length code that the other tests use for 4 bits.
  add("eightBitsAsRLE4", [](HandMadeBMP& f) { f.Compression = 2; });
  add("eightBitsAsBitFields", [](HandMadeBMP& f) { f.Compression = 3; f.Masks = {1, 2, 3}; });
  add("oneBitAsRLE8", [](HandMadeBMP& f) {
    f.BitCount = 1;
    f.Compression = 1;
    f.Table = Gray(2);
    f.ColorsUsed = 2;
  });
  // The pixel offset points far beyond the file's end.
  add("pixelsPastTheEnd", [](HandMadeBMP& f) { f.OffsetField = 100000; });
  // Run-length code with no command bytes at all.
  add("emptyRunLength", [](HandMadeBMP& f) {
    f.Compression = 1;
    f.Pixels.clear();
  });
  // 256 table entries are claimed, but only 20 are written and no pixels follow.
  add("tableLongerThanTheFile", [](HandMadeBMP& f) {
    f.ColorsUsed = 256;
    f.Table.resize(20);
    f.Pixels.clear();
  });
  add("headerLongerThanTheFile", [](HandMadeBMP& f) { f.HeaderSizeField = 4000; });
  // One row there, a thousand claimed: far more storage than the bytes could ever fill.
  add("tallImageOneRowOfData", [](HandMadeBMP& f) { f.Height = 1000; });
  // A negative height marks a top-down image, which must be refused just like the bottom-up one.
  add("topDownTallImageOneRowOfData", [](HandMadeBMP& f) { f.Height = -1000; });
  // Run-length commands write at most 255 pixels per 2 bytes: 6 bytes cannot reach 16 million.
  add("runLengthTooShortForItsPixels", [](HandMadeBMP& f) {
    f.Compression = 1;
    f.Width = 4000;
    f.Height = 4000;
    f.Pixels = BMPBytes().U8(255).U8(1).U8(0).U8(0).U8(0).U8(1).Bytes();
  });
  // 600 x 2 is 1200 pixels, but 4 bytes hold two commands and can place at most 2 x 255 = 510.
  add("rle4TooShortForItsPixels", [](HandMadeBMP& f) {
    f.BitCount = 4;
    f.Compression = 2;
    f.Width = 600;
    f.Height = 2;
    f.Pixels = BMPBytes().U8(255).U8(0x11).U8(0).U8(1).Bytes();
  });
  return cases;
}

// Refused before any storage is asked for: the bitmap stays empty.
TEST(BMPHostile, RefusalsComeBeforeAllocation) {
  // Each case is tried with both storage choices, so a temporary file must not be made either.
  for (const RefusalCase& c : RefusalCases()) {
    for (const int64_t threshold : {INT64_MAX, int64_t{0}}) {
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      bitmap.FileThreshold = threshold;
      const ReadResult result = ReadBMPBytes(BuildBMP(c.File), bitmap, params);
      EXPECT_TRUE(result.Aborting) << c.Name;
      EXPECT_TRUE(bitmap.IsEmpty()) << c.Name;
    }
  }
}

// Claims of gigabytes from a few bytes: refused before any storage is asked for, so neither
// memory nor a temporary file of that size is ever made (the bitmap stays empty).
TEST(BMPHostile, HugeClaimsFromTinyFilesAreRefusedBeforeStorage) {
  struct Claim {
    int32_t Width, Height;
    uint32_t Bits, Compression;
  };
  // 5 x 2^28 pixels of 4 bytes is 5 GiB. 13 x 2^30 pixels of 3 bytes, in rows padded to 40 bytes,
  // is 40 GiB. Both run-length claims ask for about 4.29 billion pixels, which 4096 bytes at most
  // 255 pixels per 2-byte command could never fill.
  for (const Claim c : {Claim{5, 1 << 28, 32, 0}, Claim{13, 1 << 30, 24, 0},
                        Claim{65535, 65535, 8, 1}, Claim{65535, 65535, 4, 2}}) {
    HandMadeBMP f = EightBitFile();
    f.Width = c.Width;
    f.Height = c.Height;
    f.BitCount = c.Bits;
    f.Compression = c.Compression;
    f.Pixels = std::string(4096, '\x01');
    for (const int64_t threshold : {INT64_MAX, int64_t{0}}) {
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      bitmap.FileThreshold = threshold;
      EXPECT_TRUE(ReadBMPBytes(BuildBMP(f), bitmap, params).Aborting) << c.Width << "x" << c.Height;
      EXPECT_TRUE(bitmap.IsEmpty()) << c.Width << "x" << c.Height;
      EXPECT_EQ(params.Height, c.Height) << "the header's fields are still told";
    }
  }
}

// Layouts that fill nothing still tell their parameters.
TEST(BMPHostile, LayoutsThatFillNothingKeepTheirParameters) {
  // Two bits per pixel decodes no pixels, yet the header fields are still reported: 2835 pixels
  // per metre times 0.0254 metres per inch gives about 72 dots per inch.
  HandMadeBMP f = EightBitFile();
  f.BitCount = 2;
  f.PixelsPerMetre = 2835;
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  EXPECT_TRUE(ReadBMPBytes(BuildBMP(f), bitmap, params).Aborting);
  EXPECT_EQ(params.Width, 5);
  EXPECT_EQ(params.Height, 3);
  EXPECT_EQ(params.DpiX, 72);
  EXPECT_EQ(params.ColorMapCount, 16);
}

TEST(BMPHostile, SignatureMissingChangesNothing) {
  // Once the first signature byte is changed, nothing may be written to params, so the width of 77
  // and the one-entry map set beforehand must survive.
  std::string bytes = BuildBMP(EightBitFile());
  bytes[0] = 'X';
  TIOParamsVals params(nullptr);
  params.Width = 77;
  params.ColorMap = std::make_unique<TPVRGB[]>(1);
  params.ColorMapCount = 1;
  TPVBitmap bitmap;
  EXPECT_TRUE(ReadBMPBytes(bytes, bitmap, params).Aborting);
  EXPECT_EQ(params.Width, 77);
  EXPECT_EQ(params.ColorMapCount, 1);
  EXPECT_NE(params.ColorMap, nullptr);
}

TEST(BMPHostile, ZeroSidesFillOnlyTheParameters) {
  // Width zero is not a failure. Nothing is allocated, yet height and bit depth are still
  // reported.
  HandMadeBMP f = EightBitFile();
  f.Width = 0;
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  EXPECT_FALSE(ReadBMPBytes(BuildBMP(f), bitmap, params).Aborting);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(params.Height, 3);
  EXPECT_EQ(params.BitsPerSample, 8);
}

// An index past the file's table reads black, whatever memory lies beyond it.
TEST(BMPHostile, IndicesPastTheTableReadBlack) {
  HandMadeBMP f = EightBitFile();
  f.Table = {TPVRGB{10, 20, 30}, TPVRGB{40, 50, 60}};
  f.ColorsUsed = 2;
  // Index 0xC8, which is 200, lies far past the 2-entry table, while index 1 is inside it. Both
  // sit in the first stored row, which is the bottom one, y = 2.
  f.Pixels[0] = '\xC8';
  f.Pixels[1] = '\x01';
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  ASSERT_FALSE(ReadBMPBytes(BuildBMP(f), bitmap, params).Aborting);
  EXPECT_EQ(bitmap.GetPixel24(0, 2), (TPVRGB{0, 0, 0}));
  EXPECT_EQ(bitmap.GetPixel24(1, 2), (TPVRGB{40, 50, 60}));
}

// A run-length block is at most what the file holds, whatever the file size field claims; what
// is there is decoded, and the shortfall reported.
TEST(BMPHostile, RunLengthBlockIsBoundByTheBytesLeft) {
  HandMadeBMP f = RunLengthFile(8, BMPBytes().U8(4).U8(3).U8(0).U8(0).U8(2).U8(5).Bytes());
  // A size field of 0xFFFFFFFF must not let the reader look past the bytes actually there.
  f.FileSizeField = 0xFFFFFFFF;
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  EXPECT_TRUE(ReadBMPBytes(BuildBMP(f), bitmap, params).Aborting);
  // 51 is 3 x 17 and 85 is 5 x 17 from the grey table, while (2,0) was never written and stays
  // index 0, black.
  EXPECT_EQ(bitmap.GetPixel24(3, 1), (TPVRGB{51, 51, 51}));
  EXPECT_EQ(bitmap.GetPixel24(1, 0), (TPVRGB{85, 85, 85}));
  EXPECT_EQ(bitmap.GetPixel24(2, 0), (TPVRGB{0, 0, 0}));
}

// One run-length stream with its expected outcome: the Aborting flag and eight indices, each
// checked as grey index * 17.
struct RunCase {
  const char* Name;
  uint32_t Bits;
  std::string Data;
  bool Aborting;
  std::vector<uint8_t> Indices;  // the image's rows top-down, width 4, height 2
};

// The first four Indices are the top row and the last four the bottom row, which the commands fill
// first. Where a command overruns a row or the image, the case name gives the expected behaviour:
// for example, 8-bit runs pile their extra pixels onto the last pixel while 4-bit runs drop them.
std::vector<RunCase> RunCases() {
  return {
      {"rle8RunPastTheEndPilesOnTheLastPixel", 8,
       BMPBytes().U8(3).U8(1).U8(3).U8(2).U8(0).U8(1).Bytes(), false,
       {0, 0, 0, 0, 1, 1, 1, 2}},
      {"rle4RunPastTheEndIsDropped", 4, BMPBytes().U8(3).U8(0x11).U8(3).U8(0x23).U8(0).U8(1).Bytes(),
       false, {0, 0, 0, 0, 1, 1, 1, 2}},
      {"rle8LiteralPastTheEndPiles", 8,
       BMPBytes().U8(0).U8(5).U8(1).U8(2).U8(3).U8(4).U8(5).U8(0).Bytes(), false,
       {0, 0, 0, 0, 1, 2, 3, 5}},
      {"rle4OddLiteralKeepsItsLastPixel", 4, BMPBytes().U8(0).U8(3).U8(0x12).U8(0x30).Bytes(), false,
       {0, 0, 0, 0, 1, 2, 3, 0}},
      {"deltaIntoTheNextRow", 8, BMPBytes().U8(0).U8(2).U8(1).U8(1).U8(2).U8(7).Bytes(), false,
       {0, 7, 7, 0, 0, 0, 0, 0}},
      {"deltaPastTheTopEnds", 8, BMPBytes().U8(0).U8(2).U8(0).U8(5).U8(2).U8(7).Bytes(), false,
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {"literalCutShort", 8, BMPBytes().U8(1).U8(9).U8(0).U8(4).U8(1).U8(2).Bytes(), true,
       {0, 0, 0, 0, 9, 0, 0, 0}},
      {"deltaCutShort", 8, BMPBytes().U8(1).U8(9).U8(0).U8(2).U8(1).Bytes(), true,
       {0, 0, 0, 0, 9, 0, 0, 0}},
      {"halfACommand", 8, BMPBytes().U8(1).U8(9).U8(4).Bytes(), true, {0, 0, 0, 0, 9, 0, 0, 0}},
      {"noEndOfBitmap", 8, BMPBytes().U8(4).U8(6).U8(0).U8(0).U8(4).U8(8).Bytes(), false,
       {8, 8, 8, 8, 6, 6, 6, 6}},
  };
}

TEST(BMPHostile, RunLengthCommands) {
  for (const RunCase& c : RunCases()) {
    // Each stream is read with and without NativePixelFormat. GetPixelAsRGB lets one set of
    // expected greys cover both pixel formats.
    for (const bool native : {false, true}) {
      TIOParamsVals params(nullptr);
      params.NativePixelFormat = native;
      TPVBitmap bitmap;
      const ReadResult result = ReadBMPBytes(BuildBMP(RunLengthFile(c.Bits, c.Data)), bitmap, params);
      EXPECT_EQ(result.Aborting, c.Aborting) << c.Name;
      // The width must be 4 even when the read aborts, because all eight pixels are then read
      // back.
      ASSERT_EQ(bitmap.Width, 4) << c.Name;
      for (int32_t i = 0; i < 8; ++i) {
        const uint8_t grey = static_cast<uint8_t>(c.Indices[i] * 17);
        EXPECT_EQ(bitmap.GetPixelAsRGB(i % 4, i / 4), (TPVRGB{grey, grey, grey}))
            << c.Name << (native ? " native" : "") << " pixel " << i;
      }
    }
  }
}

// Three 16-bit masks, one pixel word and the expected colour. TPVRGB lists blue first and red
// last, as the expectations here show.
struct MaskCase {
  const char* Name;
  uint32_t Masks[3];
  uint16_t Word;
  TPVRGB Expected;
};

// Channels as the masks' bit widths place them; a negative shift moves bits up.
TEST(BMPHostile, SixteenBitMasks) {
  // 0x7FFF under 5-5-5 masks gives 31 in each channel, scaled to 31 << 3 = 248. 0x07E0 gives green
  // 63 << 2 = 252. The 2-bit red 3 lands in the top bits as 0xC0. The 10-bit blue 0xFF keeps its
  // top eight bits, 0xFF >> 2 = 0x3F. With no masks every channel is zero.
  const MaskCase cases[] = {
      {"fiveFiveFive", {0x7C00, 0x03E0, 0x001F}, 0x7FFF, TPVRGB{248, 248, 248}},
      {"fiveSixFive", {0xF800, 0x07E0, 0x001F}, 0x07E0, TPVRGB{0, 252, 0}},
      {"narrowRedShiftsLeft", {0x0003, 0, 0}, 0x0003, TPVRGB{0, 0, 0xC0}},
      {"wideBlueShiftsRight", {0, 0, 0x03FF}, 0x00FF, TPVRGB{0x3F, 0, 0}},
      {"noMasks", {0, 0, 0}, 0xFFFF, TPVRGB{0, 0, 0}},
  };
  for (const MaskCase& c : cases) {
    HandMadeBMP f;
    f.Width = 1;
    f.Height = 1;
    f.BitCount = 16;
    f.Compression = 3;
    f.Masks = {c.Masks[0], c.Masks[1], c.Masks[2]};
    // One 2-byte pixel plus a zero word pads the row to 4 bytes.
    f.Pixels = BMPBytes().U16(c.Word).U16(0).Bytes();
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    ASSERT_FALSE(ReadBMPBytes(BuildBMP(f), bitmap, params).Aborting) << c.Name;
    EXPECT_EQ(bitmap.GetPixel24(0, 0), c.Expected) << c.Name;
  }
}

// Masks inside a header of 52 bytes or more are the ones used, by 32-bit pixels too.
TEST(BMPHostile, MasksInsideLongHeaders) {
  HandMadeBMP f;
  // A 56-byte information header holds the three masks inside itself.
  f.HeaderSize = 56;
  f.Width = 1;
  f.Height = 1;
  f.BitCount = 16;
  f.Compression = 3;
  f.Masks = {0xF800, 0x07E0, 0x001F};
  f.Pixels = BMPBytes().U16(0xF800).U16(0).Bytes();
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  ASSERT_FALSE(ReadBMPBytes(BuildBMP(f), bitmap, params).Aborting);
  EXPECT_EQ(bitmap.GetPixel24(0, 0), (TPVRGB{0, 0, 248}));

  // The same header and masks are reused for a single 32-bit pixel, read into the same bitmap and
  // params.
  f.BitCount = 32;
  f.Pixels = BMPBytes().U8(1).U8(2).U8(3).U8(4).Bytes();
  ASSERT_FALSE(ReadBMPBytes(BuildBMP(f), bitmap, params).Aborting);
  // The word 0x04030201: red bits 0, green 0x10 of 6 bits, blue 1 of 5 bits.
  EXPECT_EQ(bitmap.GetPixel24(0, 0), (TPVRGB{8, 0x40, 0}));
}

// A table of black and white (either way round, an entry past a short table reading black)
// loads as one bit; any other two colours as those colours, pixel by pixel.
TEST(BMPHostile, OneBitTablesLoadBlackAndWhiteOrTheirOwnColours) {
  struct TableCase {
    std::vector<TPVRGB> Table;
    bool OneBit, Inverted;
  };
  // TPVRGB lists blue first, so blue is {255, 0, 0}.
  const TPVRGB white{255, 255, 255}, black{0, 0, 0}, blue{255, 0, 0}, green{0, 255, 0};
  const TableCase cases[] = {
      {{white, black}, true, true},
      {{black, white}, true, false},
      {{white}, true, true},
      {{blue, green}, false, false},
      {{black, black}, false, false},
      {{blue}, false, false},
  };
  // Both storage choices are checked, and Location shows which one the reader used.
  for (const int64_t threshold : {INT64_MAX, int64_t{0}}) {
    for (const TableCase& c : cases) {
      HandMadeBMP f;
      f.Width = 8;
      f.Height = 2;
      f.BitCount = 1;
      f.Table = c.Table;
      f.ColorsUsed = static_cast<uint32_t>(c.Table.size());
      // Each byte holds eight 1-bit pixels with the first pixel in the top bit, and 3 padding
      // bytes fill each row to 4. The first stored row, 0xA5, is the bottom one, scanline 1.
      f.Pixels = std::string("\xA5\0\0\0\x0F\0\0\0", 8);
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      bitmap.FileThreshold = threshold;
      ASSERT_FALSE(ReadBMPBytes(BuildBMP(f), bitmap, params).Aborting);
      EXPECT_EQ(bitmap.Location, threshold == 0 ? pvFile : pvMemory);
      EXPECT_EQ(params.BitsPerSample, 1);
      ASSERT_EQ(params.ColorMapCount, static_cast<int32_t>(c.Table.size()));
      for (size_t i = 0; i < c.Table.size(); ++i) EXPECT_EQ(params.ColorMap[i], c.Table[i]);
      if (c.OneBit) {
        ASSERT_EQ(bitmap.Format, pv1g);
        // A table of white then black loads with its bits flipped: 0xA5 becomes 0x5A and 0x0F
        // becomes 0xF0.
        EXPECT_EQ(bitmap.GetScanline(1)[0], c.Inverted ? 0x5A : 0xA5);
        EXPECT_EQ(bitmap.GetScanline(0)[0], c.Inverted ? 0xF0 : 0x0F);
        continue;
      }
      ASSERT_EQ(bitmap.Format, pv24RGB);
      // With a one-entry table, index 1 lies past the end and reads black.
      const TPVRGB second = c.Table.size() > 1 ? c.Table[1] : black;
      for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(bitmap.GetPixel24(x, 1), (0xA5 >> (7 - x)) & 1 ? second : c.Table[0]) << x;
        EXPECT_EQ(bitmap.GetPixel24(x, 0), (0x0F >> (7 - x)) & 1 ? second : c.Table[0]) << x;
      }
    }
  }
}

// A mask appears only when the alpha values differ and IgnoreAlpha is off. Values all 0 or all 255
// give none, and so does the 255-then-0 case only when IgnoreAlpha is set.
TEST(BMPHostile, AlphaAllAlikeGivesNoMask) {
  struct AlphaCase {
    uint8_t A, B;
    bool IgnoreAlpha;
    bool Mask;
  };
  const AlphaCase cases[] = {
      {0, 0, false, false}, {255, 255, false, false}, {0, 128, false, true},
      {0, 128, true, false}, {255, 0, false, true},
  };
  for (const AlphaCase& c : cases) {
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    ReadOptions options;
    options.IgnoreAlpha = c.IgnoreAlpha;
    const ReadResult result =
        ReadBMPBytes(BuildBMP(ThirtyTwoBitFile(c.A, c.B)), bitmap, params, options);
    ASSERT_FALSE(result.Aborting);
    EXPECT_EQ(result.Mask != nullptr, c.Mask) << int(c.A) << " " << int(c.B);
    if (result.Mask != nullptr) {
      // (1,1) is the one pixel carrying alphaB and (0,0) carries alphaA.
      EXPECT_EQ(result.Mask->GetPixel(1, 1), c.B);
      EXPECT_EQ(result.Mask->GetPixel(0, 0), c.A);
    }
  }
}

// The stream starts at the information header.
TEST(BMPHostile, NoFileHeader) {
  // The first 14 bytes are the file header, so the substring starts at the information header.
  // Pixel (0,2) is index 1, grey 17.
  const std::string whole = BuildBMP(EightBitFile());
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  ReadOptions options;
  options.NoFileHeader = true;
  ASSERT_FALSE(ReadBMPBytes(whole.substr(14), bitmap, params, options).Aborting);
  EXPECT_EQ(bitmap.GetPixel24(0, 2), (TPVRGB{17, 17, 17}));
}

// ---- The I/O component's entries ----

TEST(BMPAdapters, LoadParamsOnlyAndSave) {
  const std::string bytes = BuildBMP(ThirtyTwoBitFile(0, 128));
  for (const bool alphaWanted : {false, true}) {
    TIOParamsVals params(nullptr);
    params.BMP_AlphaChannel = alphaWanted;
    TPVBitmap bitmap;
    TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    std::unique_ptr<TPVMask> mask;
    // ReadBMPForIO returns 1 on success and 0 on failure, and it gives a mask only when the
    // record's BMP_AlphaChannel asks for one.
    EXPECT_EQ(ReadBMPForIO(stream, bitmap, params, false, progress, mask), 1);
    EXPECT_FALSE(aborting);
    EXPECT_EQ(mask != nullptr, alphaWanted);
    EXPECT_EQ(bitmap.Width, 2);

    TIOParamsVals paramsOnly(nullptr);
    TPVBitmap untouched;
    // The stream is rewound and read with the fifth argument true. Params are filled, with four
    // samples for 32-bit pixels, while the bitmap and the mask stay empty.
    stream.SetPosition(0);
    std::unique_ptr<TPVMask> noMask;
    EXPECT_EQ(ReadBMPForIO(stream, untouched, paramsOnly, true, progress, noMask), 1);
    EXPECT_TRUE(untouched.IsEmpty());
    EXPECT_EQ(noMask, nullptr);
    EXPECT_EQ(paramsOnly.SamplesPerPixel, 4);
  }
  // With the second signature byte changed, the reader returns 0.
  const std::string bad = "BX" + bytes.substr(2);
  TPVMemStream badStream(bad.data(), static_cast<int64_t>(bad.size()));
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  TPVProgressRecord progress;
  std::unique_ptr<TPVMask> mask;
  EXPECT_EQ(ReadBMPForIO(badStream, bitmap, params, false, progress, mask), 0);

  // A save writes the alpha channel only when the record asks for it.
  for (const bool alphaWanted : {false, true}) {
    TPVBitmap picture(1, 1, pv24RGB);
    picture.GetAlphaChannel()->GetScanline(0)[0] = 77;
    TIOParamsVals saveParams(nullptr);
    saveParams.BMP_AlphaChannel = alphaWanted;
    TMemoryStream out;
    bool failed = false;
    TPVProgressRecord saveProgress;
    saveProgress.Aborting = &failed;
    WriteBMPForIO(out, picture, saveParams, saveProgress, nullptr);
    ASSERT_FALSE(failed);
    const auto* written = static_cast<const uint8_t*>(out.GetMemory());
    // Byte 10 holds the low byte of the pixel offset, and byte 28 is the bit-count field, 32
    // whether or not alpha is asked for. offset + 3 is the fourth byte of the first pixel: 77 from
    // the alpha channel, or 255 otherwise.
    const uint32_t offset = written[10];
    EXPECT_EQ(written[28], 32);
    EXPECT_EQ(written[offset + 3], alphaWanted ? 77 : 255);
  }
}

}  // namespace
}  // namespace calmora::test
