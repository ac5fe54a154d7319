// WriteICOStream: the default file byte for byte, every depth read back equal by winicontopam,
// ImageMagick, PIL and our reader, AND bits exactly where alpha is below 255, the directory's
// fields, sizes up to 256 and none above, progress and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/base/bit_helpers.h"
#include "tests/imaging/codecs/ico/ico_test_support.h"

namespace calmora {
namespace {

uint32_t LE(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

std::string WriteIcon(TPVBitmap& bitmap, TIOParamsVals& params, std::vector<TICOSize> sizes,
                      std::vector<int32_t> bitCounts, bool* abortingOut = nullptr) {
  TMemoryStream stream;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  WriteICOStream(&stream, bitmap, params, progress, sizes, bitCounts);
  if (abortingOut) *abortingOut = aborting;
  return std::string(static_cast<const char*>(stream.GetMemory()),
                     static_cast<size_t>(stream.GetSize()));
}

// 37 x 23, at most 12 colours, an alpha plane with transparent, half-transparent and opaque
// pixels (all opaque when opaque is asked).
void MakeSource(TPVBitmap& bitmap, bool opaque = false) {
  bitmap.Allocate(37, 23, pv24RGB);
  TPVBitmap* alpha = bitmap.GetAlphaChannel();
  for (int32_t y = 0; y < 23; ++y) {
    for (int32_t x = 0; x < 37; ++x) {
      const int32_t i = (x / 3 + y / 2) % 12;
      bitmap.SetPixel24(x, y, TPVRGB{uint8_t(i * 20), uint8_t(255 - i * 17), uint8_t(i * i)});
      const int32_t a = (x + y) % 7 == 0 ? 0 : (x * y) % 11 == 1 ? 128 : 255;
      alpha->GetScanline(y)[x] = static_cast<uint8_t>(opaque ? 255 : a);
    }
  }
}

TEST(WriteICOStream, DefaultsGiveOne64PixelImageOf8Bits) {
  TPVBitmap source;
  MakeSource(source);
  TIOParamsVals params(nullptr);
  TMemoryStream stream;
  TPVProgressRecord progress;
  WriteICOForIO(stream, source, params, progress, nullptr);
  const std::string bytes(static_cast<const char*>(stream.GetMemory()),
                          static_cast<size_t>(stream.GetSize()));
  // 40 + 256 x 4 + 64 x 64 + 64 x 8 = 5672 bytes of image, right after the directory.
  const std::string expected("\0\0\1\0\1\0\x40\x40\xFF\0\0\0\0\0\x28\x16\0\0\x16\0\0\0", 22);
  ASSERT_GE(bytes.size(), 22u);
  EXPECT_EQ(bytes.substr(0, 22), expected);
  EXPECT_EQ(bytes.size(), 22u + 5672u);
  EXPECT_EQ(params.ColorMapCount, 256);
  // Entry 0 of the table is black and marks the transparent pixels, whose AND bits are set.
  EXPECT_EQ(bytes.substr(22 + 40, 4), std::string(4, '\0'));
  const size_t pixels = 22 + 40 + 1024;
  const size_t andMask = pixels + 64 * 64;
  int32_t transparent = 0;
  for (int32_t k = 0; k < 64; ++k) {
    for (int32_t x = 0; x < 64; ++x) {
      const bool andBit = GetBit(bytes.data() + andMask + 8 * k, x) != 0;
      EXPECT_EQ(bytes[pixels + 64 * k + x] == 0, andBit) << x << "," << k;
      transparent += andBit;
    }
  }
  EXPECT_GT(transparent, 0);
}

// A set AND bit over colour 1 (white) inverts the screen: the colour bits of every transparent
// pixel of a 1-bit image are 0 (black), whatever colour the resampler gave it; those of opaque
// pixels are the source's.
TEST(WriteICOStream, TransparentPixelsOfOneBitImagesAreBlack) {
  TPVBitmap source;
  MakeSource(source);
  for (int32_t y = 0; y < 23; ++y)
    for (int32_t x = 0; x < 37; ++x)
      source.SetPixel24(x, y, (x + y / 3) % 2 ? TPVRGB{0, 0, 0} : TPVRGB{255, 255, 255});
  TIOParamsVals params(nullptr);
  bool aborting = false;
  const std::string bytes = WriteIcon(source, params, {{37, 23}}, {1}, &aborting);
  ASSERT_FALSE(aborting);
  ASSERT_EQ(LE(bytes, 22 + 14, 2), 1u);
  // Rows of 8 bytes, bottom row first, after the header and the two-entry table.
  const size_t colours = 22 + 40 + 8;
  int32_t transparentPixels = 0;
  for (int32_t k = 0; k < 23; ++k) {
    const int32_t y = 22 - k;
    for (int32_t x = 0; x < 37; ++x) {
      const bool white = source.GetPixel24(x, y).r == 255;
      const bool transparent = source.GetAlpha(x, y) < 255;
      transparentPixels += transparent;
      ASSERT_EQ(GetBit(bytes.data() + colours + 8 * k, x) != 0, white && !transparent)
          << x << "," << y;
    }
  }
  EXPECT_GT(transparentPixels, 0);
}

struct DepthCase {
  int32_t BitCount;
  int32_t Depth;  // written
  int32_t Samples = 3;  // the parameter record's, which bit count 0 takes
  int32_t Bits = 8;
};

const DepthCase kDepths[] = {{1, 1},       {4, 4},       {8, 8},       {24, 24},
                             {32, 32},     {7, 24},      {0, 24},      {0, 32, 4, 8},
                             {0, 4, 1, 4}, {0, 8, 2, 8}, {0, 8, 1, 16}};

// At the source's own size the pixels are the source's: colours exact (at most 12 of them),
// transparency as the alpha channel says.
TEST(WriteICOStream, EveryDepthAtTheSourceSizeKeepsColoursAndTransparency) {
  for (const DepthCase& d : kDepths) {
    TPVBitmap source;
    MakeSource(source);
    if (d.Depth == 1) {
      // Two colours: the 1-bit image holds the darker as black, the lighter as white.
      for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37; ++x)
          source.SetPixel24(x, y, (x + y / 3) % 2 ? TPVRGB{0, 0, 0} : TPVRGB{255, 255, 255});
    }
    TIOParamsVals params(nullptr);
    params.SamplesPerPixel = d.Samples;
    params.BitsPerSample = d.Bits;
    bool aborting = false;
    const std::string bytes = WriteIcon(source, params, {{37, 23}}, {d.BitCount}, &aborting);
    const std::string what = std::to_string(d.BitCount) + " giving " + std::to_string(d.Depth);
    ASSERT_FALSE(aborting) << what;
    // The directory: low-depth entries name their colours, not their bits.
    const bool trueColor = d.Depth >= 24;
    EXPECT_EQ(LE(bytes, 8, 1), trueColor ? 0u : std::min(1u << d.Depth, 255u)) << what;
    EXPECT_EQ(LE(bytes, 10, 2), trueColor ? 1u : 0u) << what;
    EXPECT_EQ(LE(bytes, 12, 2), trueColor ? uint32_t(d.Depth) : 0u) << what;
    EXPECT_EQ(LE(bytes, 14, 4), bytes.size() - 22) << what;
    EXPECT_EQ(LE(bytes, 18, 4), 22u) << what;
    EXPECT_EQ(LE(bytes, 22 + 14, 2), uint32_t(d.Depth)) << what;
    // The AND mask ends the image: a bit exactly where alpha is below 255, none at 24 bits.
    const size_t maskRow = 8;
    const size_t andMask = bytes.size() - maskRow * 23;
    for (int32_t k = 0; k < 23; ++k) {
      for (int32_t x = 0; x < 37; ++x) {
        const bool expected = d.Depth != 24 && source.GetAlpha(x, 22 - k) < 255;
        ASSERT_EQ(GetBit(bytes.data() + andMask + maskRow * k, x) != 0, expected)
            << what << " at " << x << "," << k;
      }
    }
    TIOParamsVals readParams(nullptr);
    readParams.ICO_Background = TPVRGB{1, 2, 3};
    TPVBitmap back;
    const test::IconRead read = test::ReadIconBytes(bytes, back, readParams);
    ASSERT_FALSE(read.Aborting) << what;
    for (int32_t y = 0; y < 23; ++y) {
      for (int32_t x = 0; x < 37; ++x) {
        const uint8_t alpha = source.GetAlpha(x, y);
        const int32_t readAlpha = read.Mask ? read.Mask->GetPixel(x, y) : 255;
        if (d.Depth == 32) {
          ASSERT_EQ(readAlpha, alpha) << what << " at " << x << "," << y;
        } else if (d.Depth == 24) {
          ASSERT_EQ(readAlpha, 255) << what;
        } else {
          ASSERT_EQ(readAlpha, alpha < 255 ? 0 : 255) << what << " at " << x << "," << y;
        }
        // The resampler gives wholly transparent pixels a colour of their own.
        if (alpha == 0 || (d.Depth != 24 && d.Depth != 32 && alpha < 255)) continue;
        ASSERT_EQ(back.GetPixelAsRGB(x, y), source.GetPixel24(x, y))
            << what << " at " << x << "," << y;
      }
    }
  }
}

// PIL's decode as a PAM file, through a few lines of Python. PIL orders the images by size:
// the one wanted is found by its offset.
bool PILReference(const std::string& bytes, int32_t index, TPVBitmap& bitmap) {
  test::ScratchFolder folder("calmora-ico-pil");
  if (!test::WriteFileBytes(folder.File("in.ico"), bytes)) return false;
  const std::string script =
      "from PIL import Image\n"
      "im = Image.open('in.ico')\n"
      "offsets = [e['offset'] if isinstance(e, dict) else e.offset for e in im.ico.entry]\n"
      "frame = im.ico.frame(offsets.index(" + std::to_string(LE(bytes, 18 + 16 * index, 4)) +
      ")).convert('RGBA')\n"
      "with open('out.pam', 'wb') as f:\n"
      "    f.write(b'P7\\nWIDTH %d\\nHEIGHT %d\\nDEPTH 4\\nMAXVAL 255\\nTUPLTYPE RGB_ALPHA\\n"
      "ENDHDR\\n' % frame.size)\n"
      "    f.write(frame.tobytes())\n";
  if (!test::WriteFileBytes(folder.File("script.py"), script)) return false;
  if (test::RunTool("cd " + test::ShellQuoted(folder.Path()) +
                        " && /usr/bin/python3 script.py 2>/dev/null",
                    false)
          .Status != 0)
    return false;
  return test::LoadPNM(folder.File("out.pam"), bitmap);
}

TEST(WriteICOStream, EveryDepthReadsBackEqualInTheTools) {
  CALMORA_REQUIRE_TOOL("winicontopam");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  TPVBitmap source;
  MakeSource(source);
  TIOParamsVals params(nullptr);
  const std::vector<TICOSize> sizes{{16, 16}, {32, 32}, {48, 48}, {24, 20}, {40, 30}, {13, 9}};
  const std::vector<int32_t> bitCounts{1, 4, 8, 24, 32, 0};
  bool aborting = false;
  const std::string bytes = WriteIcon(source, params, sizes, bitCounts, &aborting);
  ASSERT_FALSE(aborting);
  EXPECT_EQ(LE(bytes, 4, 2), sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    const std::string what = "image " + std::to_string(i);
    TIOParamsVals readParams(nullptr);
    readParams.ICO_ImageIndex = static_cast<int32_t>(i);
    TPVBitmap back;
    const test::IconRead read = test::ReadIconBytes(bytes, back, readParams);
    ASSERT_FALSE(read.Aborting) << what;
    EXPECT_EQ(back.GetWidth(), sizes[i].Width) << what;
    EXPECT_EQ(back.GetHeight(), sizes[i].Height) << what;
    TPVBitmap netpbm, magick, pil;
    ASSERT_TRUE(test::IconReference("winicontopam -image=" + std::to_string(i) + " IN > OUT",
                                    bytes, netpbm))
        << what;
    test::ExpectSameIcon(back, read.Mask.get(), netpbm, what + " winicontopam");
    ASSERT_TRUE(test::IconReference(
        "/usr/bin/convert 'ico:IN[" + std::to_string(i) + "]' -depth 8 pam:OUT", bytes, magick))
        << what;
    test::ExpectSameIcon(back, read.Mask.get(), magick, what + " ImageMagick");
    ASSERT_TRUE(PILReference(bytes, static_cast<int32_t>(i), pil)) << what;
    test::ExpectSameIcon(back, read.Mask.get(), pil, what + " PIL");
  }
}

// A directory entry holds each side in a byte, 0 standing for 256: a larger side cannot be
// named, and such a save is refused before anything is written.
TEST(WriteICOStream, SidesAbove256AreRefusedAnd256IsWrittenZero) {
  CALMORA_REQUIRE_TOOL("winicontopam");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  TPVBitmap source;
  MakeSource(source);
  struct Case {
    TICOSize Size;
    int32_t Bits;
  };
  for (const Case& c : {Case{{257, 257}, 8}, Case{{257, 257}, 24}, Case{{257, 257}, 32},
                        Case{{300, 300}, 24}, Case{{300, 4}, 24}, Case{{4, 257}, 32}}) {
    SCOPED_TRACE(std::to_string(c.Size.Width) + "x" + std::to_string(c.Size.Height) + " at " +
                 std::to_string(c.Bits));
    TIOParamsVals params(nullptr);
    bool aborting = false;
    EXPECT_EQ(WriteIcon(source, params, {c.Size}, {c.Bits}, &aborting), "");
    EXPECT_TRUE(aborting);
    // Behind a size that can be named as well.
    aborting = false;
    EXPECT_EQ(WriteIcon(source, params, {{16, 16}, c.Size}, {c.Bits, c.Bits}, &aborting), "");
    EXPECT_TRUE(aborting);
  }
  for (const int32_t bits : {8, 32}) {
    SCOPED_TRACE(bits);
    TIOParamsVals params(nullptr);
    bool aborting = false;
    const std::string bytes = WriteIcon(source, params, {{256, 256}}, {bits}, &aborting);
    ASSERT_FALSE(aborting);
    EXPECT_EQ(LE(bytes, 6, 1), 0u);
    EXPECT_EQ(LE(bytes, 7, 1), 0u);
    EXPECT_EQ(LE(bytes, 22 + 4, 4), 256u);      // the image's own width
    EXPECT_EQ(LE(bytes, 22 + 8, 4), 2 * 256u);  // and height, doubled for the AND mask
    TIOParamsVals readParams(nullptr);
    TPVBitmap back;
    EXPECT_FALSE(test::ReadIconBytes(bytes, back, readParams).Aborting);
    EXPECT_EQ(back.GetWidth(), 256);
    EXPECT_EQ(back.GetHeight(), 256);
    // The reference readers take the entry's 0 as 256 and find the image they expect.
    TPVBitmap netpbm, magick;
    ASSERT_TRUE(test::IconReference("winicontopam IN > OUT", bytes, netpbm));
    EXPECT_EQ(netpbm.GetWidth(), 256);
    EXPECT_EQ(netpbm.GetHeight(), 256);
    ASSERT_TRUE(
        test::IconReference("/usr/bin/convert 'ico:IN[0]' -depth 8 pam:OUT", bytes, magick));
    EXPECT_EQ(magick.GetWidth(), 256);
    EXPECT_EQ(magick.GetHeight(), 256);
  }
}

TEST(WriteICOStream, AOneBitSourceStaysOneBitOrBecomesColour) {
  TPVBitmap source;
  source.Allocate(10, 6, pv1g);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x) SetBit(source.GetScanline(y), x, (x * y) % 3 == 0);
  for (const int32_t bits : {0, 1, 8, 24}) {
    TIOParamsVals params(nullptr);
    bool aborting = false;
    const std::string bytes = WriteIcon(source, params, {{20, 12}}, {bits}, &aborting);
    ASSERT_FALSE(aborting) << bits;
    // A pv1g source reports one 1-bit sample, so depth 0 writes 1 bit.
    EXPECT_EQ(LE(bytes, 22 + 14, 2), bits == 0 ? 1u : uint32_t(bits)) << bits;
    EXPECT_EQ(params.BitsPerSample, 1);
    TIOParamsVals readParams(nullptr);
    TPVBitmap back;
    ASSERT_FALSE(test::ReadIconBytes(bytes, back, readParams).Aborting) << bits;
    // Doubled by nearest neighbour for 1 bit; by a linear filter otherwise, so the exact
    // check is on 1 bit only.
    if (bits > 1) continue;
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 20; ++x)
        ASSERT_EQ(GetBit(back.GetScanline(y), x) != 0,
                  GetBit(source.GetScanline(y / 2), x / 2) != 0)
            << x << "," << y;
  }
}

TEST(WriteICOStream, ReportsProgressPerImage) {
  TPVBitmap source;
  MakeSource(source);
  TIOParamsVals params(nullptr);
  TMemoryStream stream;
  bool aborting = false;
  std::vector<int32_t> reported;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  progress.OnProgress = [&](TObject*, int32_t percent) { reported.push_back(percent); };
  const TICOSize sizes[] = {{8, 8}, {16, 16}, {4, 4}};
  const int32_t bitCounts[] = {8, 8, 8};
  WriteICOStream(&stream, source, params, progress, sizes, bitCounts);
  EXPECT_FALSE(aborting);
  EXPECT_EQ(reported, (std::vector<int32_t>{0, 33, 66}));
}

class ShortStream : public TMemoryStream {
 public:
  int32_t Write(const void* buffer, int32_t count) override {
    const int32_t room = static_cast<int32_t>(std::max<int64_t>(0, 100 - GetSize()));
    return TMemoryStream::Write(buffer, std::min(count, room));
  }
};

TEST(WriteICOStream, FailuresSetTheAbortFlag) {
  TPVBitmap source;
  MakeSource(source);
  TPVBitmap empty;
  TIOParamsVals params(nullptr);
  bool aborting = false;
  WriteIcon(empty, params, {{16, 16}}, {8}, &aborting);
  EXPECT_TRUE(aborting) << "no pixels";
  WriteIcon(source, params, {}, {}, &aborting);
  EXPECT_TRUE(aborting) << "no sizes";
  ShortStream stream;
  aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  const TICOSize sizes[] = {{16, 16}};
  const int32_t bitCounts[] = {32};
  WriteICOStream(&stream, source, params, progress, sizes, bitCounts);
  EXPECT_TRUE(aborting) << "a short write";
}

}  // namespace
}  // namespace calmora
