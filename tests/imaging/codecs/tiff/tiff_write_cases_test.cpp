// The TIFF writer's particular cases: CCITT and JPEG strips checked with libtiff, PIL and our
// reader, PackBits vectors and a model, the strip layout, IPTC counts, the eleven decisions
// over a table, insert mode on good and hostile files, a loaded record saved again, and
// positions of any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "imaging/codecs/lzw/lzw_codec.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/codecs/tiff/tiff_write_settings.h"
#include "imaging/codecs/tiff/tiff_writer.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/core/color/color_rows.h"
#include "imaging/params/io_params.h"
#include "imaging/proc/colors/quantizer.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"
#include "tests/imaging/codecs/tiff/tiff_write_tools.h"
#include "tests/imaging/support/short_stream.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

using namespace test;

// Builds a 24-bit test image. TPVRGB's fields run blue, green, red, so red rises across the width,
// green rises down the height, and blue moves with x − y around 128. At 64 x 48, x − y spans −47
// to 63, so blue stays between 105 and 159. At 1000 x 1000 the uint8_t cast wraps it modulo 256.
std::unique_ptr<TPVBitmap> Gradient(int32_t width, int32_t height) {
  auto bitmap = std::make_unique<TPVBitmap>();
  EXPECT_TRUE(bitmap->Allocate(width, height, pv24RGB));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      bitmap->SetPixel24(x, y, TPVRGB{static_cast<uint8_t>(128 + (x - y) / 2),
                                      static_cast<uint8_t>(y * 255 / height),
                                      static_cast<uint8_t>(x * 255 / width)});
  return bitmap;
}

// Builds a one-bit pattern whose width need not be a multiple of 8. A bit is set unless (x/5 +
// y/3) % 3 is 0 or the pixel lies on the diagonal x == y. Example: in row 0, x = 0..4 stays clear
// and x = 5..9 is set.
std::unique_ptr<TPVBitmap> Bilevel(int32_t width, int32_t height) {
  auto bitmap = std::make_unique<TPVBitmap>();
  EXPECT_TRUE(bitmap->Allocate(width, height, pv1g));
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->GetScanline(y);
    // Clears the whole row, padding bits past the width included, so that only the pattern's own
    // bits are ever set.
    std::memset(row, 0, size_t(bitmap->GetRowLen()));
    for (int32_t x = 0; x < width; ++x)
      if (!((x / 5 + y / 3) % 3 == 0 || x == y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  return bitmap;
}

// The bitmap as 8-bit RGBA (white for set bits of pv1g).
std::vector<uint8_t> RGBAOf(TPVBitmap& bitmap) {
  // Each pixel takes four bytes in red, green, blue order, with alpha fixed at 255. PSNR skips
  // that byte.
  std::vector<uint8_t> rgba;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
      const TPVRGB c = bitmap.GetPixelAsRGB(x, y);
      rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
    }
  return rgba;
}

// Peak signal-to-noise ratio of the colour channels, in dB (infinite when equal; 0 when the
// sizes differ).
double PSNR(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // A size mismatch or an empty vector scores 0, so an aborted read (OwnReader returns {}) fails
  // any positive minimum.
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // Every fourth byte is alpha and is left out.
    if (i % 4 == 3) continue;
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
    ++n;
  }
  // Identical colours return 1e9, the value the tests use to mean exact. Example: a mean squared
  // error of 6.5 gives 10·log10(65025 / 6.5) ≈ 40.0 dB.
  return sum == 0 ? 1e9 : 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

// Our reader's pixels of page 0.
std::vector<uint8_t> OwnReader(const std::string& bytes) {
  TPVBitmap bitmap;
  TIOParamsVals params(nullptr);
  // Alpha is ignored, so only colour is compared. The result is empty when the read aborts.
  const TIFFReadResult read = ReadTIFFBytes(bytes, bitmap, params, {.IgnoreAlpha = true});
  if (read.Aborting) return {};
  return RGBAOf(bitmap);
}

// One strip-coding case. Code is the compression asked for in the record, and Tag259 and Tag262
// are the Compression and Photometric tag values expected in the file.
struct StripCase {
  const char* Name;
  bool BilevelSource;
  int Code;
  int JPEGColorSpace;  // -1 for none
  int FillOrder;
  uint16_t Tag259;
  uint16_t Tag262;
  double MinPSNR;  // 0: exact
};

TEST(WriteTIFFStream, FaxAndJPEGStripsPassLibtiffPILAndOurReader) {
  CALMORA_REQUIRE_TOOL("tiffinfo");
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  ScratchFolder folder("tiff-write-strips");
  // The "Group 4 on colour" case expects Compression 1 and Photometric 2, because a fax coding on
  // a colour source is stored uncompressed RGB. Both JPEG codes, 7 and 6, are held to a PSNR floor
  // rather than exact pixels.
  const StripCase cases[] = {
      {"modified Huffman", true, 1, -1, 1, 2, 0, 0},
      {"Group 3 one-dimensional", true, 2, -1, 1, 3, 0, 0},
      {"Group 3 two-dimensional", true, 3, -1, 1, 3, 0, 0},
      {"Group 4", true, 4, -1, 1, 4, 0, 0},
      {"Group 4, fill order 2", true, 4, -1, 2, 4, 0, 0},
      {"Group 4 on colour is written uncompressed", false, 4, -1, 1, 1, 2, 0},
      {"JPEG YCbCr", false, 7, 2, 1, 7, 6, 40},
      {"JPEG RGB", false, 7, 0, 1, 7, 2, 40},
      {"JPEG grey", false, 7, 1, 1, 7, 1, 40},
      {"JPEG CMYK as ink", false, 7, 3, 1, 7, 5, 35},
      {"old-style JPEG", false, 6, 2, 1, 6, 6, 40},
  };
  for (const StripCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // 61 pixels is not a multiple of 8, so the fax rows end in padding bits.
    auto source = c.BilevelSource ? Bilevel(61, 47) : Gradient(64, 48);
    TIOParamsVals params(nullptr);
    params.TIFF_Compression = static_cast<uint8_t>(c.Code);
    params.TIFF_FillOrder = c.FillOrder;
    params.TIFF_JPEGQuality = 95;
    // Bilevel sources ask for one bit and one sample, which the fax codings need.
    if (c.BilevelSource) {
      params.BitsPerSample = 1;
      params.SamplesPerPixel = 1;
    }
    if (c.JPEGColorSpace >= 0) params.TIFF_JPEGColorSpace = static_cast<uint8_t>(c.JPEGColorSpace);
    const std::string bytes = WriteTIFFBytes(source.get(), params);
    ASSERT_FALSE(bytes.empty());
    // The case's index in the array, taken by pointer difference, names the file.
    const std::string path = folder.File(std::string("case") + std::to_string(&c - cases) + ".tif");
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    // libtiff warns about every old-style JPEG file, ours included.
    EXPECT_EQ(TiffinfoComplaints(path),
              c.Code != 6 ? ""
                          : "OJPEGSetupDecode: Warning, Deprecated and troublesome old-style JPEG "
                            "compression mode, please convert to new-style JPEG compression and "
                            "notify vendor of writing software.\n");
    const DumpedDirectory tags = TIFFDump(path).at(0);
    EXPECT_EQ(tags.at(259).Values, std::to_string(c.Tag259));
    EXPECT_EQ(tags.at(262).Values, std::to_string(c.Tag262));
    // Compression 2 to 4 are the CCITT codings. They must carry FillOrder (266) and CleanFaxData
    // (327) = 0. Group 3 carries T4Options (292): 1 for the two-dimensional request (code 3) and 0
    // for one-dimensional. Group 4 carries T6Options (293) = 0.
    if (c.Tag259 >= 2 && c.Tag259 <= 4) {
      EXPECT_EQ(tags.at(266).Values, std::to_string(c.FillOrder));
      EXPECT_EQ(tags.at(327).Values, "0");
      EXPECT_EQ(tags.count(292), c.Tag259 == 3 ? 1u : 0u);
      EXPECT_EQ(tags.count(293), c.Tag259 == 4 ? 1u : 0u);
      if (c.Tag259 == 4) {
        EXPECT_EQ(tags.at(293).Values, "0");
      }
      if (c.Tag259 == 3) {
        EXPECT_EQ(tags.at(292).Values, c.Code == 3 ? "1" : "0");
      }
    }
    // The caller's bitmap keeps its bits (the inversion works on a copy).
    if (c.BilevelSource) {
      // 0x04 of byte 0 is pixel x = 5 of row 0, which Bilevel sets.
      EXPECT_EQ(source->GetScanline(0)[0] & 0x04, 0x04);
    }

    // The expected pixels are the source's, adjusted below for the colour spaces that cannot hold
    // them as they are.
    std::vector<uint8_t> expected = RGBAOf(*source);
    for (size_t i = 0; i < expected.size(); i += 4) {
      // Example: red 200, green 100, blue 50 gives 59.8 + 58.7 + 5.7 = 124.2, so a grey of 124.
      if (c.JPEGColorSpace == 1) {
        // JPEG's own luminance.
        const auto grey = static_cast<uint8_t>(
            std::lround(0.299 * expected[i] + 0.587 * expected[i + 1] + 0.114 * expected[i + 2]));
        expected[i] = expected[i + 1] = expected[i + 2] = grey;
      } else if (c.JPEGColorSpace == 3) {
        // InkAsShown takes a TPVRGB, whose fields run blue, green, red, hence the reversed
        // indexes.
        const TPVRGB shown = InkAsShown(TPVRGB{expected[i + 2], expected[i + 1], expected[i]});
        expected[i] = shown.r;
        expected[i + 1] = shown.g;
        expected[i + 2] = shown.b;
      }
    }
    // Pixels as decoded by libtiff's tiff2rgba. These are also the reference for our reader below.
    const std::vector<uint8_t> libtiff = Tiff2RGBA(path);
    // A MinPSNR of 0 becomes 1e9, which only identical pixels reach.
    const double minimum = c.MinPSNR > 0 ? c.MinPSNR : 1e9;  // 0: exact
    EXPECT_GE(PSNR(libtiff, expected), minimum) << "tiff2rgba";
    // PIL is not consulted for old-style JPEG or CMYK JPEG.
    if (c.Code != 6 && c.JPEGColorSpace != 3) {
      EXPECT_GE(PSNR(PILRGBA(path), expected), minimum) << "PIL";
    }
    // Our reader decodes what libtiff decodes (its own upsampling of old-style JPEG aside), the
    // fax strips exactly. CMYK JPEG strips are held to the ink model above only.
    if (c.JPEGColorSpace != 3) {
      // Judged against libtiff rather than the source: 40 dB for JPEG cases, identical for the
      // rest.
      EXPECT_GE(PSNR(OwnReader(bytes), libtiff), c.MinPSNR > 0 ? 40 : 1e9) << "our reader";
    }
  }
}

TEST(PackBitsEncodeRow, WritesRunsOfFourOrMoreAndLiteralsOfAtMost128) {
  // Encodes one row into a memory stream and returns its bytes. The row must not set failed.
  const auto encode = [](const std::vector<uint8_t>& row) {
    TMemoryStream stream;
    bool failed = false;
    PackBitsEncodeRow(row.data(), static_cast<int32_t>(row.size()), &stream, failed);
    EXPECT_FALSE(failed);
    const std::string bytes = StreamBytes(stream);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  };
  // 200 equal bytes become two runs. 0x81 is −127, meaning 128 copies, and 0xB9 is −71, meaning 72
  // copies: 128 + 72 = 200.
  EXPECT_EQ(encode(std::vector<uint8_t>(200, 7)), (std::vector<uint8_t>{0x81, 7, 0xB9, 7}));
  // A pair of 2s is shorter than the four a run needs, so all four bytes go as one literal. Header
  // 3 means 3 + 1 bytes.
  EXPECT_EQ(encode({1, 2, 2, 3}), (std::vector<uint8_t>{3, 1, 2, 2, 3}));
  // 0xFD is −3, meaning four 5s, then header 0 carries the single 1.
  EXPECT_EQ(encode({5, 5, 5, 5, 1}), (std::vector<uint8_t>{0xFD, 5, 0, 1}));

  // Any row decodes back (an independent decoder), with no run shorter than 4 or longer than
  // 128 and no literal run longer than 128.
  std::mt19937 random(5);
  for (int trial = 0; trial < 300; ++trial) {
    // Rows of 0 to 699 bytes. Each byte is a fresh random value one time in three and otherwise
    // repeats the one before, so runs of many lengths occur.
    std::vector<uint8_t> row(static_cast<size_t>(random() % 700));
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = random() % 3 == 0 ? static_cast<uint8_t>(random()) : (i > 0 ? row[i - 1] : 0);
    const std::vector<uint8_t> code = encode(row);
    std::vector<uint8_t> decoded;
    for (size_t i = 0; i < code.size();) {
      // The header is read as signed. 0 to 127 means 1 to 128 literal bytes follow, and −1 to −127
      // means the next byte is repeated 2 to 128 times.
      const auto header = static_cast<int8_t>(code[i++]);
      // PackBits reserves −128 as a no-op header, which this encoder must never emit.
      ASSERT_NE(header, -128);
      if (header >= 0) {
        ASSERT_LE(i + size_t(header) + 1, code.size());
        decoded.insert(decoded.end(), code.begin() + long(i), code.begin() + long(i) + header + 1);
        i += size_t(header) + 1;
      } else {
        // A run header h repeats its byte 1 − h times, required here to be between 4 and 128.
        ASSERT_LE(1 - header, 128);
        ASSERT_GE(1 - header, 4);
        ASSERT_LT(i, code.size());
        decoded.insert(decoded.end(), size_t(1 - header), code[i++]);
      }
    }
    ASSERT_EQ(decoded, row);
  }
}

TEST(WriteTIFFStream, StripsHoldAbout512KiBAndIPTCIsCountedInLongs) {
  CALMORA_REQUIRE_TOOL("tiffdump");
  ScratchFolder folder("tiff-write-layout");
  // 1,000 rows of 3,000 bytes: five strips of 200 rows.
  auto large = Gradient(1000, 1000);
  ASSERT_EQ(large->GetRowLen(), 3000);
  TIOParamsVals params(nullptr);
  std::string path = folder.File("strips.tif");
  ASSERT_TRUE(WriteFileBytes(path, WriteTIFFBytes(large.get(), params)));
  DumpedDirectory tags = TIFFDump(path).at(0);
  // RowsPerStrip (278) is 200, so 1,000 rows need five StripOffsets (273) and five StripByteCounts
  // (279).
  EXPECT_EQ(tags.at(278).Values, "200");
  EXPECT_EQ(tags.at(273).Count, 5u);
  EXPECT_EQ(tags.at(279).Count, 5u);
  EXPECT_EQ(TiffinfoComplaints(path), "");

  // A block of 12 bytes is counted 3, one of 13 or 14 (odd blocks get a pad byte) 4.
  std::set<int64_t> lengths;
  // Data sizes 0 to 7 give saved IPTC blocks of several lengths modulo 4.
  for (int32_t dataBytes = 0; dataBytes < 8; ++dataBytes) {
    TIOParamsVals iptc(nullptr);
    const std::string text(size_t(dataBytes), 'x');
    iptc.IPTC_Info.AddItem(2, 120, dataBytes, text.data());
    UniqueMallocBlock<uint8_t> block;
    int64_t length = 0;
    iptc.IPTC_Info.SaveToBuffer(block, length, false);
    lengths.insert(length);
    // The LONG count is the block length rounded up to whole 4-byte units. Example: 13 bytes gives
    // (13 + 3) / 4 = 4.
    const uint32_t count = static_cast<uint32_t>((length + 3) / 4);
    SCOPED_TRACE(length);
    auto small = Gradient(8, 8);
    path = folder.File("iptc" + std::to_string(dataBytes) + ".tif");
    ASSERT_TRUE(WriteFileBytes(path, WriteTIFFBytes(small.get(), iptc)));
    tags = TIFFDump(path).at(0);
    // Tag 33723 must be written once, typed LONG, with that count.
    ASSERT_EQ(tags.count(33723), 1u);
    EXPECT_EQ(tags.at(33723).Type, "LONG");
    EXPECT_EQ(tags.at(33723).Count, count);
  }
  // Both kinds met: blocks that fill their last LONG and blocks that do not.
  EXPECT_TRUE(std::any_of(lengths.begin(), lengths.end(), [](int64_t l) { return l % 4 == 0; }));
  EXPECT_TRUE(std::any_of(lengths.begin(), lengths.end(), [](int64_t l) { return l % 4 != 0; }));
}

// The eleven decisions, typed from the writer's rules: what is asked for, and the kind of
// rows, compression tag, predictor and the values stored back.
struct StepCase {
  // Kind, Tag and Predictor are the context's decisions. The Stored fields are the record's values
  // after preparation, and WorkFormat is the format of the bitmap that will be written.
  const char* Name;
  TPVPixelFormat Format;
  int32_t Bits, Samples, Photometric, Code;
  bool Alpha;
  uint8_t Kind;
  uint16_t Tag;
  int32_t Predictor;
  int32_t StoredBits, StoredSamples, StoredPhotometric, StoredCode;
  TPVPixelFormat WorkFormat;
};

// One bit of a picture of two colours other than black and white: a palette of them, its
// indexes one bit each. A fax coding, which knows no palette, keeps the bilevel rows it needs:
// the darker colour black, the lighter white, and the request stays in the record. Black and
// white stays bilevel.
TEST(PrepareTIFFWrite, OneBitOfTwoColoursIsAPaletteOfThem) {
  // TPVRGB's fields run blue, green, red: {0, 255, 255} is yellow and {255, 0, 0} is blue.
  const TPVRGB yellow{0, 255, 255}, blue{255, 0, 0};
  struct TwoCase {
    TPVRGB Dark, Light;
    uint8_t Code;
    uint8_t Kind, StoredPhotometric, StoredCode;
  };
  // No compression (code 0) and code 5 keep the two colours as a palette (kind 3, photometric 3).
  // The fax code 4 turns them into bilevel rows with photometric 0. True black and white is kind
  // 1, unless a fax code is asked for.
  const TwoCase cases[] = {
      {blue, yellow, 0, 3, 3, 0},
      {blue, yellow, 4, 0, 0, 4},
      {blue, yellow, 5, 3, 3, 5},
      {TPVRGB{0, 0, 0}, TPVRGB{255, 255, 255}, 0, 1, 1, 0},
      {TPVRGB{0, 0, 0}, TPVRGB{255, 255, 255}, 4, 0, 0, 4},
  };
  for (const TwoCase& c : cases) {
    // Example: kind 3 with code 5 is traced as 35.
    SCOPED_TRACE(int(c.Kind) * 10 + c.Code);
    TPVBitmap bitmap(9, 5, pv24RGB);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 9; ++x) bitmap.SetPixel24(x, y, x < 4 ? c.Light : c.Dark);
    TIOParamsVals params(nullptr);
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    params.TIFF_Compression = c.Code;
    TTIFFWriteContext context;
    TTIFFWorkBitmap work;
    // Installs the library's LZW coder for the code 5 cases.
    ScopedOverride<TTIFFLZWCompressProc> lzw(DefaultTIFFLZWCompress, CompressTIFFLZW);
    ASSERT_TRUE(PrepareTIFFWrite(bitmap, params, context, work));
    EXPECT_EQ(context.PhotometricKind, c.Kind);
    EXPECT_EQ(params.TIFF_Photometric, c.StoredPhotometric);
    EXPECT_EQ(params.TIFF_Compression, c.StoredCode);
    EXPECT_EQ(params.BitsPerSample, 1);
    EXPECT_EQ(context.BitsPerSample, 1);
    ASSERT_EQ(work.Bitmap->GetPixelFormat(), pv1g);
    // Fax rows code black as 1: the lighter pixels on the left are clear.
    if (c.Kind == 0) {
      // Fax rows set dark pixels, so x = 4..7 of byte 0 give 0x0F.
      EXPECT_EQ(work.Bitmap->GetScanline(1)[0], 0x0F);
    }
    if (c.Kind != 3) continue;
    // Index 0 is the darker colour and index 1 the lighter, so the set bits of x = 0..3 give 0xF0.
    EXPECT_EQ(work.Palette[0], c.Dark);
    EXPECT_EQ(work.Palette[1], c.Light);
    // Set bits index the lighter colour, on the left.
    EXPECT_EQ(work.Bitmap->GetScanline(1)[0], 0xF0);
  }
}

TEST(PrepareTIFFWrite, MakesTheElevenDecisionsInOrder) {
  ScopedOverride<TTIFFLZWCompressProc> lzw(DefaultTIFFLZWCompress, CompressTIFFLZW);
  // Each name starts with the decision it exercises. Read the fields in StepCase order. For
  // example, "2: colours through the quantizer" asks for 4 bits, 1 sample, photometric 2 and code
  // 8. It expects palette kind 3, the PackBits tag 32773, predictor 1, and the record left at 4
  // bits with photometric 3. The rows also show that codes 9 and 10 map to tag 32946 and code 5 to
  // tag 5.
  const StepCase cases[] = {
      {"1: bilevel of a colour image", pv24RGB, 1, 1, 2, 0, false, 1, 1, 1, 1, 1, 1, 0, pv1g},
      {"1: bilevel source at 8 bits is colour", pv1g, 8, 3, 2, 0, false, 2, 1, 1, 8, 3, 2, 0,
       pv24RGB},
      {"2: grey through the quantizer", pv8g, 8, 1, 2, 5, false, 1, 5, 1, 8, 1, 1, 5, pv8g},
      {"2: colours through the quantizer", pv24RGB, 4, 1, 2, 8, false, 3, 32773, 1, 4, 1, 3, 8,
       pv24RGB},
      {"2: JPEG is not for palettes", pv8p, 8, 1, 3, 7, false, 3, 1, 1, 8, 1, 3, 0, pv8p},
      {"2: a 16-bit palette becomes 8", pv8p, 16, 1, 3, 0, false, 3, 1, 1, 8, 1, 3, 0, pv8p},
      {"2: code 10 is Deflate for grey too", pv8g, 8, 1, 1, 10, false, 1, 32946, 1, 8, 1, 1, 10,
       pv8g},
      {"4: deep colour becomes 8-bit RGB", pv24RGB, 16, 4, 2, 0, false, 2, 1, 1, 8, 3, 2, 0,
       pv24RGB},
      {"5: grey asked for three samples is RGB", pv24RGB, 8, 3, 1, 0, false, 2, 1, 1, 8, 3, 2, 0,
       pv24RGB},
      {"5: grey and alpha is RGB with alpha", pv24RGB, 8, 2, 1, 0, true, 2, 1, 1, 8, 4, 2, 0,
       pv24RGB},
      {"5: grey of four samples is RGB", pv24RGB, 8, 4, 0, 5, false, 2, 5, 2, 8, 3, 2, 5,
       pv24RGB},
      {"5: grey of three 4-bit samples is RGB", pv24RGB, 4, 3, 1, 8, false, 2, 32773, 1, 8, 3, 2,
       8, pv24RGB},
      {"5: a bilevel source as grey and alpha is RGB", pv1g, 8, 2, 0, 0, false, 2, 1, 1, 8, 3, 2,
       0, pv24RGB},
      {"5: YCbCr without new JPEG is RGB", pv24RGB, 8, 3, 6, 5, false, 2, 5, 2, 8, 3, 2, 5,
       pv24RGB},
      {"5: RGB of four samples keeps three", pv24RGB, 8, 4, 2, 8, false, 2, 32773, 1, 8, 3, 2, 8,
       pv24RGB},
      {"6: RGB48 stays 16-bit", pvRGB48, 8, 3, 2, 9, false, 2, 32946, 1, 16, 3, 2, 9, pvRGB48},
      {"6: CMYK stays CMYK", pvCMYK, 8, 3, 2, 5, false, 5, 5, 1, 8, 4, 5, 5, pvCMYK},
      {"8: old-style JPEG YCbCr", pv24RGB, 8, 3, 2, 6, false, 6, 6, 1, 8, 3, 6, 6, pv24RGB},
      {"8: code 11 writes none", pv24RGB, 8, 3, 2, 11, false, 2, 1, 1, 8, 3, 2, 0, pv24RGB},
      {"9: Group 4 on colour is none", pv24RGB, 8, 3, 2, 4, false, 2, 1, 1, 8, 3, 2, 0, pv24RGB},
      {"9: Group 3 2D on bilevel", pv1g, 1, 1, 1, 3, false, 0, 3, 1, 1, 1, 0, 3, pv1g},
      {"10: LZW keeps the predictor for RGB", pv24RGB, 8, 3, 2, 5, false, 2, 5, 2, 8, 3, 2, 5,
       pv24RGB},
      {"10: not with alpha", pv24RGB, 8, 3, 2, 5, true, 2, 5, 1, 8, 4, 2, 5, pv24RGB},
      {"10: nor for Lab", pv24RGB, 8, 3, 7, 5, false, 7, 5, 1, 8, 3, 8, 5, pv24RGB},
      {"pv16g is 16-bit grey", pv16g, 8, 3, 2, 0, false, 1, 1, 1, 16, 1, 1, 0, pv16g},
      {"pv32f from a 24-bit copy", pv32f, 8, 3, 2, 0, false, 2, 1, 1, 8, 3, 2, 0, pv24RGB},
      {"a palette at 12 bits uses 8", pv24RGB, 12, 1, 1, 0, false, 3, 1, 1, 8, 1, 3, 0, pv24RGB},
      {"pv8g asked for RGB", pv8g, 8, 3, 2, 0, false, 2, 1, 1, 8, 3, 2, 0, pv24RGB},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPVBitmap bitmap;
    // 9 x 5 pixels. Only pv24RGB and pv8p sources get content below.
    ASSERT_TRUE(bitmap.Allocate(9, 5, c.Format));
    // Three colours at least, so that one bit asked for is black and white.
    if (c.Format == pv24RGB)
      for (int32_t x = 0; x < 9; ++x) {
        bitmap.SetPixel24(x, 2, TPVRGB{10, 20, 30});
        bitmap.SetPixel24(x, 3, TPVRGB{200, 100, 50});
      }
    // A full 256-entry ramp from blue to red, so a palette source has more than two colours.
    if (c.Format == pv8p)
      for (int32_t i = 0; i < 256; ++i)
        bitmap.SetPaletteColor(i, TPVRGB{static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i)});
    // One partly transparent pixel marks the cases that must write alpha.
    if (c.Alpha) bitmap.SetAlpha(3, 3, 100);
    TIOParamsVals params(nullptr);
    params.BitsPerSample = c.Bits;
    params.SamplesPerPixel = c.Samples;
    params.TIFF_Photometric = static_cast<uint8_t>(c.Photometric);
    params.TIFF_Compression = static_cast<uint8_t>(c.Code);
    TTIFFWriteContext context;
    TTIFFWorkBitmap work;
    ASSERT_TRUE(PrepareTIFFWrite(bitmap, params, context, work));
    EXPECT_EQ(context.PhotometricKind, c.Kind);
    EXPECT_EQ(context.Compression, c.Tag);
    EXPECT_EQ(context.Predictor, c.Predictor);
    EXPECT_EQ(params.BitsPerSample, c.StoredBits);
    EXPECT_EQ(params.SamplesPerPixel, c.StoredSamples);
    EXPECT_EQ(params.TIFF_Photometric, c.StoredPhotometric);
    EXPECT_EQ(params.TIFF_Compression, c.StoredCode);
    EXPECT_EQ(work.Bitmap->GetPixelFormat(), c.WorkFormat);
    // All conversions happen on the work bitmap, so the source's format is unchanged.
    EXPECT_EQ(bitmap.GetPixelFormat(), c.Format) << "the caller's bitmap is never changed";
    // Alpha is written exactly in the cases whose source has alpha.
    EXPECT_EQ(context.WriteAlpha, c.Alpha);
  }
}

// A grey image with alpha loads as 24-bit colour whose record says grey of two samples; saved
// again with that record it keeps its grey levels and its alpha, in our reader and in libtiff's.
TEST(WriteTIFFStream, AGreyAndAlphaFileLoadedIsSavedAgainWithItsAlpha) {
  constexpr int32_t kWidth = 7, kHeight = 5;
  TIFFBuilder b;
  std::string samples;
  // Samples interleave grey i·7 with alpha 255 − i·5. At i = 34 these are 238 and 85, so every
  // value fits a byte.
  for (int32_t i = 0; i < kWidth * kHeight; ++i) {
    samples += static_cast<char>(i * 7);
    samples += static_cast<char>(255 - i * 5);
  }
  TIFFDirectory& d = b.Image(kWidth, kHeight, 8, 2, 1, {samples}, kHeight);
  // An ExtraSamples value of 2 marks the second sample as unassociated alpha.
  b.Shorts(d, tiff::kTagExtraSamples, {2});
  TIOParamsVals params(nullptr);
  TPVBitmap loaded;
  const TIFFReadResult read = ReadTIFFBytes(b.Build(), loaded, params);
  ASSERT_FALSE(read.Aborting);
  ASSERT_NE(read.Mask, nullptr);
  // The reader returns alpha as a separate mask. Copying it into the bitmap lets the writer see
  // the alpha.
  ASSERT_TRUE(loaded.GetAlphaChannel()->CopyFromMask(read.Mask.get()));
  ASSERT_EQ(params.TIFF_Photometric, 1);
  ASSERT_EQ(params.SamplesPerPixel, 2);

  for (int code : {0, 5, 8, 9, 10}) {
    SCOPED_TRACE("compression " + std::to_string(code));
    TIOParamsVals saved(nullptr);
    // Starts from the loaded record, which says grey of two samples, and changes only the
    // compression.
    saved.Assign(&params);
    saved.TIFF_Compression = static_cast<uint8_t>(code);
    ScopedOverride<TTIFFLZWCompressProc> lzw(DefaultTIFFLZWCompress, CompressTIFFLZW);
    // The loaded bitmap is 24-bit colour, yet the record asks for grey with alpha.
    const std::string bytes = WriteTIFFBytes(&loaded, saved);
    ASSERT_FALSE(bytes.empty());
    TIOParamsVals again(nullptr);
    TPVBitmap back;
    const TIFFReadResult reread = ReadTIFFBytes(bytes, back, again);
    ASSERT_FALSE(reread.Aborting);
    // Every lossless compression keeps the alpha.
    const bool alpha = true;
    ASSERT_EQ(reread.Mask != nullptr, alpha);
    for (int32_t i = 0; i < kWidth * kHeight; ++i) {
      const int32_t x = i % kWidth, y = i / kWidth;
      const auto grey = static_cast<uint8_t>(i * 7);
      // Grey levels come back exactly. Each pixel's red, green and blue all equal i·7.
      EXPECT_EQ(back.GetPixelAsRGB(x, y), (TPVRGB{grey, grey, grey})) << x << "," << y;
      if (alpha) {
        // Alpha comes back exactly as 255 − i·5.
        EXPECT_EQ(reread.Mask->GetPixel(x, y), static_cast<uint8_t>(255 - i * 5)) << x << "," << y;
      }
    }
  }
}

// Positions are whole inches, written in ten-thousandths while the numerator holds them and as
// whole inches beyond; a negative position has no unsigned rational and is written as 0.
TEST(WriteTIFFStream, PositionsOfAnySizeAreWrittenWithoutOverflow) {
  struct Case {
    int32_t Given, ReadBack;
  };
  // 214748 ten-thousandths is 2,147,480,000, within a signed 32-bit value. 214749 gives
  // 2,147,490,000, just past it, and 300000 and INT32_MAX lie far beyond. The three negative cases
  // all read back as 0.
  const Case cases[] = {{12, 12},
                        {214748, 214748},
                        {214749, 214749},
                        {300000, 300000},
                        {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
                        {-7, 0},
                        {-300000, 0},
                        {std::numeric_limits<int32_t>::min(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Given);
    auto bitmap = Gradient(4, 3);
    TIOParamsVals params(nullptr);
    params.TIFF_XPos = c.Given;
    params.TIFF_YPos = c.Given;
    const std::string bytes = WriteTIFFBytes(bitmap.get(), params);
    ASSERT_FALSE(bytes.empty());
    TIOParamsVals read(nullptr);
    TPVBitmap back;
    // ParamsOnly reads the tags, which is all the positions need.
    ASSERT_FALSE(ReadTIFFBytes(bytes, back, read, {.ParamsOnly = true}).Aborting);
    EXPECT_EQ(read.TIFF_XPos, c.ReadBack);
    EXPECT_EQ(read.TIFF_YPos, c.ReadBack);
  }
}

// A page written by itself, then further pages inserted.
std::string Page(int32_t width, TIOParamsVals& params, TMemoryStream* into, bool insert,
                 int32_t& result) {
  // Four rows of the gradient, with the width telling pages apart.
  auto bitmap = Gradient(width, 4);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  // Rewinds, so a fresh write and an insertion both start from the stream's beginning.
  into->SetPosition(0);
  result = WriteTIFFStream(into, insert, bitmap.get(), params, progress);
  // The return is "aborted" only when the writer set the progress flag, and result keeps the
  // writer's return value.
  return aborting ? "aborted" : "";
}

std::vector<std::string> PageWidths(const std::string& path) {
  std::vector<std::string> widths;
  // ImageWidth (256) of each directory, in the order tiffdump walks the chain.
  for (const DumpedDirectory& d : TIFFDump(path)) widths.push_back(d.at(256).Values);
  return widths;
}

TEST(WriteTIFFStream, InsertModeLinksAPageBeforeTheIndexOrAppendsIt) {
  CALMORA_REQUIRE_TOOL("tiffdump");
  ScratchFolder folder("tiff-write-insert");
  // Writes a 10-wide page fresh (one page), then inserts an 11-wide page at index 1, after it (two
  // pages).
  const auto twoPages = [&](TMemoryStream& stream) {
    TIOParamsVals params(nullptr);
    int32_t result = 0;
    Page(10, params, &stream, false, result);
    EXPECT_EQ(result, 1);
    params.TIFF_ImageIndex = 1;
    Page(11, params, &stream, true, result);
    EXPECT_EQ(result, 2);
  };
  // Index 0 puts the new page first and 1 puts it between the others. An index past the end (5) or
  // −1 appends it.
  for (const auto& [index, order] :
       {std::pair{0, "12,10,11"}, std::pair{1, "10,12,11"}, std::pair{5, "10,11,12"},
        std::pair{-1, "10,11,12"}}) {
    SCOPED_TRACE(index);
    TMemoryStream stream;
    twoPages(stream);
    TIOParamsVals params(nullptr);
    params.TIFF_ImageIndex = index;
    int32_t result = 0;
    EXPECT_EQ(Page(12, params, &stream, true, result), "");
    // The writer returns the page count after insertion.
    EXPECT_EQ(result, 3);
    const std::string path = folder.File("insert.tif");
    ASSERT_TRUE(WriteFileBytes(path, StreamBytes(stream)));
    std::string widths;
    for (const std::string& w : PageWidths(path)) widths += (widths.empty() ? "" : ",") + w;
    EXPECT_EQ(widths, order);
    EXPECT_EQ(TiffinfoComplaints(path), "");
  }

  // Refused, nothing written: big-endian, not TIFF, a chain that loops or leaves the stream.
  TMemoryStream good;
  twoPages(good);
  const std::string bytes = StreamBytes(good);
  // The first directory's offset, from header bytes 4 to 7 in little-endian order.
  const uint32_t first = uint8_t(bytes[4]) | uint32_t(uint8_t(bytes[5])) << 8 |
                         uint32_t(uint8_t(bytes[6])) << 16 | uint32_t(uint8_t(bytes[7])) << 24;
  // A directory's next-directory link follows its 2-byte entry count and 12 bytes per entry.
  const auto linkOf = [&](const std::string& b, uint32_t directory) {
    const uint32_t count = uint8_t(b[directory]) | uint32_t(uint8_t(b[directory + 1])) << 8;
    return directory + 2 + count * 12;
  };
  // A copy of the file with the four little-endian bytes at the given offset replaced.
  const auto withLink = [&](uint32_t at, uint32_t value) {
    std::string b = bytes;
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = static_cast<char>(value >> (8 * i));
    return b;
  };
  std::string bigEndian = bytes;
  // Only the byte-order mark says big-endian; the rest is still little-endian.
  bigEndian[0] = bigEndian[1] = 'M';
  // In "loop" the first directory links to itself. In "outside" its link points 1 GiB in, beyond
  // the stream. "cut" ends 4 bytes into the first directory's entries.
  for (const auto& [name, hostile] :
       {std::pair{"big-endian", bigEndian}, std::pair{"not TIFF", std::string("GIF89a..")},
        std::pair{"loop", withLink(linkOf(bytes, first), first)},
        std::pair{"outside", withLink(linkOf(bytes, first), 1u << 30)},
        std::pair{"cut", bytes.substr(0, first + 6)}}) {
    SCOPED_TRACE(name);
    TMemoryStream stream;
    stream.Write(hostile.data(), static_cast<int32_t>(hostile.size()));
    TIOParamsVals params(nullptr);
    // Index 9 asks for a position past the end, which would otherwise be an append.
    params.TIFF_ImageIndex = 9;
    int32_t result = 0;
    EXPECT_EQ(Page(12, params, &stream, true, result), "aborted");
    EXPECT_EQ(result, 0);
    // A refused insertion writes nothing, so the stream keeps its bytes exactly.
    EXPECT_EQ(StreamBytes(stream), hostile);
  }
}

TEST(WriteTIFFStream, AShortWriteAbortsAndKeepsThePageCount) {
  ScopedOverride<TTIFFLZWCompressProc> lzw(DefaultTIFFLZWCompress, CompressTIFFLZW);
  for (int code : {0, 4, 5, 8, 9, 7}) {
    // Code 4 gets a bilevel source and one-bit settings, since Group 4 needs them. The other codes
    // get the gradient.
    auto bitmap = code == 4 ? Bilevel(100, 40) : Gradient(100, 40);
    const auto paramsFor = [code](TIOParamsVals& params) {
      params.TIFF_Compression = static_cast<uint8_t>(code);
      if (code == 4) params.BitsPerSample = params.SamplesPerPixel = 1;
    };
    TIOParamsVals whole(nullptr);
    paramsFor(whole);
    // The full file's size sets the limits for the short streams below.
    const int64_t size = static_cast<int64_t>(WriteTIFFBytes(bitmap.get(), whole).size());
    ASSERT_GT(size, 100);
    // The limits are nothing at all, 9 bytes (just past the 8-byte header), half the file, and one
    // byte short of it.
    for (int64_t limit : {int64_t(0), int64_t(9), size / 2, size - 1}) {
      SCOPED_TRACE(std::to_string(code) + " " + std::to_string(limit));
      TIOParamsVals params(nullptr);
      paramsFor(params);
      test::ShortStream stream(limit);
      bool aborting = false;
      TPVProgressRecord progress;
      progress.Aborting = &aborting;
      // The writer still returns a count of one page while raising the abort flag.
      EXPECT_EQ(WriteTIFFStream(&stream, false, bitmap.get(), params, progress), 1);
      EXPECT_TRUE(aborting);
    }
  }
}

TEST(TIFFEntries, ValuesFitTheEntryOrGoToAnEvenOffsetWithTheirCount) {
  TMemoryStream stream;
  stream.Write("x", 1);  // an odd position: every block must first be aligned
  bool failed = false;
  TTIFFDirectoryBuilder directory;
  directory.Stream = &stream;
  directory.Failed = &failed;
  // "ab" fits the 4-byte value field, so it is stored there with no terminating zero and a count
  // of 2.
  AddTIFFInlineText(directory, 1, "ab");
  AddTIFFInlineText(directory, 2, "abcdef");  // too long for the entry: same count, at an offset
  // WriteTIFFText counts the terminating zero: "abcd" has count 5, which is too long to sit
  // inline.
  WriteTIFFText(directory, 3, "abcd");
  WriteTIFFText(directory, 4, "Hello");
  // An empty text writes no entry at all.
  WriteTIFFText(directory, 5, "");
  // Two SHORTs fit inline, little-endian: 1 in the low half and 2 in the high.
  WriteTIFFShorts(directory, 6, {1, 2});
  // Three SHORTs take 6 bytes, so they go to an offset.
  WriteTIFFShorts(directory, 7, {1, 2, 3});
  WriteTIFFRational(directory, 8, 10, -3);  // RATIONAL cannot be negative
  WriteTIFFRational(directory, 9, 10, -3, tiff::kTypeSRational);
  ASSERT_FALSE(failed);
  const std::string bytes = StreamBytes(stream);
  std::map<uint16_t, TTIFFEntry> entries;
  for (const TTIFFEntry& e : directory.Entries) entries[e.Tag] = e;
  // The given number of bytes at the entry's Value taken as an offset.
  const auto at = [&](uint16_t tag, size_t size) { return bytes.substr(entries[tag].Value, size); };
  EXPECT_EQ(entries.count(5), 0u);
  EXPECT_EQ(entries[1].Count, 2u);
  // Inline bytes in file order, read as a little-endian value: 'a' in the low byte.
  EXPECT_EQ(entries[1].Value, uint32_t('a') | uint32_t('b') << 8);
  EXPECT_EQ(entries[2].Count, 6u);
  EXPECT_EQ(entries[2].Value % 2, 0u);
  EXPECT_EQ(at(2, 6), "abcdef");
  EXPECT_EQ(entries[3].Count, 5u);  // with its zero, so at an offset
  EXPECT_EQ(entries[4].Count, 6u);  // with its zero
  EXPECT_EQ(at(4, 6), std::string("Hello\0", 6));
  EXPECT_EQ(entries[6].Value, 0x00020001u);
  EXPECT_EQ(entries[7].Count, 3u);
  EXPECT_EQ(at(7, 6), std::string("\1\0\2\0\3\0", 6));
  // The bytes show 0 as numerator and 10 as denominator, so the −3 has become 0.
  EXPECT_EQ(at(8, 8), std::string("\0\0\0\0\x0A\0\0\0", 8));
  // The signed form keeps −3 as its numerator, FD FF FF FF in little-endian.
  EXPECT_EQ(at(9, 4), std::string("\xFD\xFF\xFF\xFF", 4));
  // Apart from tags 1, 3 and 6, every Value must be even. This is the alignment that the odd first
  // byte puts to the test.
  for (const TTIFFEntry& e : directory.Entries) {
    if (e.Tag != 1 && e.Tag != 3 && e.Tag != 6) {
      EXPECT_EQ(e.Value % 2, 0u) << e.Tag;
    }
  }
}

}  // namespace
}  // namespace calmora

namespace calmora {
namespace {

using namespace test;

// TIFF_DeflateLevel picks zlib's fastest, default or best level; values outside 0-2 are
// clamped to the nearest. The zlib header's level field tells which was used (0 fastest,
// 2 default, 3 best), and every file decodes to its source in libtiff and our reader.
TEST(WriteTIFFStream, DeflateLevelIsClampedToItsThreeSettings) {
  CALMORA_REQUIRE_TOOL("tiffinfo");
  CALMORA_REQUIRE_TOOL("tiffdump");
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  ScratchFolder folder("tiff-write-deflate-level");
  struct Case {
    int32_t Level;
    int32_t Clamped;
    int32_t HeaderLevel;
  };
  // Levels below 0 clamp to 0 and those above 2 clamp to 2. The zlib header's FLEVEL reads 0 for
  // the fastest level (0), 2 for the default (1) and 3 for the best (2).
  const Case cases[] = {{-7, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {1, 1, 2},
                        {2, 2, 3},  {3, 2, 3},  {200, 2, 3}};
  auto source = Gradient(64, 48);
  const std::vector<uint8_t> expected = RGBAOf(*source);
  // Codes 9 and 10 both write Deflate, tag 32946.
  for (const int code : {9, 10}) {
    // The bytes of the first file written at each clamped level.
    std::map<int32_t, std::string> byClamped;
    for (const Case& c : cases) {
      const std::string what = "code " + std::to_string(code) + " level " + std::to_string(c.Level);
      TIOParamsVals params(nullptr);
      params.TIFF_Compression = static_cast<uint8_t>(code);
      params.TIFF_DeflateLevel = c.Level;
      const std::string bytes = WriteTIFFBytes(source.get(), params);
      ASSERT_FALSE(bytes.empty()) << what;
      const std::string path = folder.File("level.tif");
      ASSERT_TRUE(WriteFileBytes(path, bytes));
      EXPECT_EQ(TiffinfoComplaints(path), "") << what;
      const std::vector<DumpedDirectory> dump = TIFFDump(path);
      ASSERT_EQ(dump.size(), 1u) << what;
      ASSERT_TRUE(dump[0].count(259) && dump[0].count(273)) << what;
      EXPECT_EQ(dump[0].at(259).Values, "32946") << what;
      // The offset of the first strip, where the zlib stream starts.
      const size_t offset = std::stoul(dump[0].at(273).Values);
      ASSERT_LT(offset + 1, bytes.size()) << what;
      // The low nibble of zlib's first header byte is the method, and 8 means deflate.
      EXPECT_EQ(uint8_t(bytes[offset]) & 0x0F, 8) << what;  // deflate
      // The top two bits of the second header byte carry FLEVEL.
      EXPECT_EQ(uint8_t(bytes[offset + 1]) >> 6, c.HeaderLevel) << what;
      // Deflate is lossless, so both readers must return the source exactly.
      EXPECT_EQ(Tiff2RGBA(path), expected) << what;
      EXPECT_EQ(OwnReader(bytes), expected) << what;
      // A clamped level writes the very file of the level it is clamped to.
      if (byClamped.count(c.Clamped)) {
        EXPECT_EQ(bytes, byClamped[c.Clamped]) << what;
      } else {
        byClamped[c.Clamped] = bytes;
      }
    }
  }
}

// RGB rows are reordered several pixels at a time with the rest one by one: every width from
// one pixel up, through a few whole groups and a tail of each length, keeps every pixel's red,
// green and blue in place.
TEST(WriteTIFFStream, UncompressedRGBKeepsEveryPixelAtEveryWidth) {
  // A fixed seed makes each width's pixels the same on every run.
  std::mt19937 random(5);
  // Widths 1 to 40 cover a few whole groups and a tail of every length after them.
  for (int32_t width = 1; width <= 40; ++width) {
    TPVBitmap bitmap(width, 3, pv24RGB);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < width; ++x)
        bitmap.SetPixel24(x, y,
                          TPVRGB{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                 static_cast<uint8_t>(random())});
    TIOParamsVals params(nullptr);
    // Code 0 writes uncompressed rows, so they reach the reader exactly as reordered.
    params.TIFF_Compression = 0;
    const std::string bytes = WriteTIFFBytes(&bitmap, params);
    ASSERT_FALSE(bytes.empty()) << width;
    // Every pixel's red, green and blue must come back in place.
    EXPECT_EQ(OwnReader(bytes), RGBAOf(bitmap)) << width;
  }
}

}  // namespace
}  // namespace calmora
