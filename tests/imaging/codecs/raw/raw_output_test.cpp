// The output stage (brightness, white point, curve), the Super CCD rotation against a model
// written from its definition, and the parent's side of the decoding child's records: a good
// record stream with repeats, and a table of hostile ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/codecs/raw/raw_codec.h"
#include "imaging/codecs/raw/raw_decode.h"
#include "imaging/core/bitmap/bitmap.h"
#include "tests/imaging/codecs/raw/camera_raw_records.h"

namespace calmora {
namespace {

using test::Records;

TEST(RawOutputStage, NeutralWhiteAtTheWhitePointComesOutWhite) {
  for (const uint16_t level : {1000, 20000, 65535}) {
    SCOPED_TRACE(level);
    // At equal channels the brightness is √3·level/2, truncated: level 20000 gives 34641.0 / 2 =
    // 17320.5, so 17320.
    const uint16_t b = RawBrightness(level, level, level);
    EXPECT_EQ(b, static_cast<uint16_t>(std::sqrt(3.0) * level / 2));
    std::vector<uint32_t> histogram(kRawHistogramBins, 0);
    // Histogram bins are eight brightness levels wide, so bin b >> 3 holds this value; 17320 falls
    // in bin 2165.
    histogram[b >> 3] = 100;  // every pixel this white
    const double white = RawWhitePoint(histogram, 100, 0.01);
    // The white point is the chosen bin's index times 16, here twice the bin's starting
    // brightness: bin 2165 gives 34640.
    EXPECT_EQ(white, (b >> 3) * 16.0);
    for (const double gamma : {0.6, 1.0, 0.45}) {
      const std::vector<double> eight = RawOutputCurve(white, gamma, 1.0, false);
      const std::vector<double> sixteen = RawOutputCurve(white, gamma, 1.0, true);
      // b is at least its bin's start (bin × 8), so within is 1 or a little more; the tolerances
      // below widen with how far b sits above that start.
      const double within = b / ((b >> 3) * 8.0);  // the bin's start against the value
      // The eight-bit curve scales a channel at the white point to about 255; trunc mirrors a
      // conversion that drops the fraction.
      EXPECT_NEAR(std::trunc(level * eight[b]), 255, 255 * (within - 1) + 1);
      EXPECT_NEAR(level * sixteen[b], 65535, 65535 * (within - 1) + 300);
    }
  }
  // Full-scale input gives 113509.95 / 2 → 56754, which still fits in 16 bits.
  EXPECT_EQ(RawBrightness(65535, 65535, 65535), 56754);
}

// The run over many pixels (two at a time where it can) agrees with the one-pixel form,
// including the extremes and an odd count that leaves one pixel on its own.
TEST(RawOutputStage, BrightnessRunMatchesOnePixelAtATime) {
  std::vector<uint16_t> pixels;
  // A linear congruential generator with a fixed seed, so every run sees the same pixels; its
  // upper 16 bits become samples.
  uint32_t state = 12345;
  for (int i = 0; i < 20001; ++i) {
    for (int c = 0; c < 4; ++c) {
      state = state * 1664525u + 1013904223u;
      // Pixel 0 is all 65535 and pixel 1 all zero, so both extremes go through the run.
      pixels.push_back(static_cast<uint16_t>(i < 2 ? (i == 0 ? 65535 : 0) : state >> 16));
    }
  }
  // Views the flat samples as pixels of four; only the first three feed RawBrightness.
  const auto* image = reinterpret_cast<const uint16_t(*)[4]>(pixels.data());
  // 20001 pixels, an odd count, so a run taking two at a time has one left over.
  const int64_t count = static_cast<int64_t>(pixels.size() / 4);
  std::vector<uint16_t> brightness(static_cast<size_t>(count));
  std::vector<uint32_t> histogram(kRawHistogramBins, 0), expected(kRawHistogramBins, 0);
  // The run's histogram is compared whole with one built from the one-pixel results, so bins and
  // counts must both agree.
  RawBrightnessRun(image, count, brightness.data(), histogram.data());
  for (int64_t i = 0; i < count; ++i) {
    const uint16_t one = RawBrightness(image[i][0], image[i][1], image[i][2]);
    ASSERT_EQ(brightness[static_cast<size_t>(i)], one) << i;
    ++expected[one >> 3];
  }
  EXPECT_EQ(histogram, expected);
}

TEST(RawOutputStage, WhitePointWalksTheHistogramFromTheTop) {
  std::vector<uint32_t> histogram(kRawHistogramBins, 0);
  histogram[8191] = 5;
  histogram[4000] = 6;
  histogram[10] = 1000;
  // The limit is 1000 × 0.01 = 10 pixels; from the top, bin 8191 holds 5 and adding bin 4000 gives
  // 11, past 10, so the white point is 4000 × 16 = 64000.
  EXPECT_EQ(RawWhitePoint(histogram, 1000, 0.01), 4000 * 16.0);   // 5 + 6 passes 10
  // The limit is 4 pixels; bin 8191 alone holds 5, so the answer is 8191 × 16 = 131056.
  EXPECT_EQ(RawWhitePoint(histogram, 1000, 0.004), 8191 * 16.0);  // 5 passes 4
  // An empty histogram gives 1.0 rather than zero.
  EXPECT_EQ(RawWhitePoint(std::vector<uint32_t>(kRawHistogramBins, 0), 10, 0.01), 1.0);
  const std::vector<double> curve = RawOutputCurve(1000, 0.5, 2.0, false);
  // Black maps to zero whatever the gamma and brightness.
  EXPECT_EQ(curve[0], 0.0);
  EXPECT_DOUBLE_EQ(curve[250], std::pow(0.5, -0.5) * 2.0 * 442 / 1000);
}

// ---- Super CCD ----

struct Pixel {
  // Plain ints, so the model's four-way averages are exact integers before the shift.
  int r, g, b;
};

// The rotation as defined: extent from row 0, intermediate, then the interleave.
std::vector<std::vector<Pixel>> RotationModel(const std::vector<std::vector<Pixel>>& image) {
  // a and l become the first and last non-black columns of row 0; they stay -1 when the row is all
  // black.
  const int h = static_cast<int>(image.size()), w = static_cast<int>(image[0].size());
  int a = -1, l = -1;
  for (int c = 0; c < w; ++c)
    if (image[0][c].r || image[0][c].g || image[0][c].b) {
      if (a < 0) a = c;
      l = c;
    }
  // With the test's 12 × 10 image, a = 2 and l = 10, so e = 24 − 4 − 4 = 16 rows.
  const int e = 2 * w - 2 * a - 4;
  std::vector<std::vector<Pixel>> inter(e, std::vector<Pixel>(l, Pixel{0, 0, 0}));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      // Each source pixel lands on a diagonal: its output row rises with r + c and its half-column
      // with c − r.
      const int row = r + c - l + 5, n = c + l - r - 1;
      // Pixels that map outside the e × l intermediate are dropped.
      if (row >= 0 && row < e && n >= 0 && n / 2 < l) inter[row][n / 2] = image[r][c];
    }
  std::vector<std::vector<Pixel>> out(e, std::vector<Pixel>(2 * l, Pixel{0, 0, 0}));
  for (int j = 1; j < e; ++j)
    for (int m = 1; m < 2 * l; ++m) {
      // Where j + m is even the pixel is copied straight from the intermediate; odd places are the
      // average of the four neighbours.
      if ((j + m) % 2 == 0) {
        out[j - 1][m] = inter[j][m / 2];
      } else if (j - 1 < e - 2 && m - 1 < 2 * l - 2) {
        const Pixel& u = inter[j - 1][m / 2];
        const Pixel& d = inter[j + 1][m / 2];
        const Pixel& left = inter[j][(m - 1) / 2];
        const Pixel& right = inter[j][(m + 1) / 2];
        // The shift by 2 truncates each average, as integer arithmetic would.
        out[j - 1][m] = {(u.r + d.r + left.r + right.r) >> 2, (u.g + d.g + left.g + right.g) >> 2,
                         (u.b + d.b + left.b + right.b) >> 2};
      }
    }
  return out;
}

TEST(RotateSuperCCD, TurnsTheImageAsDefinedInBothDepths) {
  const int w = 12, h = 10;
  std::vector<std::vector<Pixel>> image(h, std::vector<Pixel>(w));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image[y][x] = {(x * 20 + y) % 250 + 1, (y * 23) % 250, (x * y) % 250};
  image[0][0] = image[0][1] = {0, 0, 0};
  image[0][w - 1] = {0, 0, 0};
  const auto expected = RotationModel(image);
  for (const bool sixteen : {false, true}) {
    SCOPED_TRACE(sixteen);
    TPVBitmap bitmap;
    ASSERT_TRUE(bitmap.Allocate(w, h, sixteen ? pvRGB48 : pv24RGB));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Pixel& p = image[y][x];
        if (sixteen) {
          // Multiplying by 257 spreads 0..255 over 0..65535 (255 × 257 = 65535).
          reinterpret_cast<TPVRGB48*>(bitmap.GetScanline(y))[x] = {
              static_cast<uint16_t>(p.r * 257), static_cast<uint16_t>(p.g * 257),
              static_cast<uint16_t>(p.b * 257)};
        } else {
          // The initialiser gives blue first, then green, then red.
          reinterpret_cast<TPVRGB*>(bitmap.GetScanline(y))[x] = {
              static_cast<uint8_t>(p.b), static_cast<uint8_t>(p.g), static_cast<uint8_t>(p.r)};
        }
      }
    ASSERT_TRUE(sixteen ? RotateSuperCCD48(bitmap) : RotateSuperCCD24(bitmap));
    ASSERT_EQ(bitmap.GetHeight(), static_cast<int32_t>(expected.size()));
    ASSERT_EQ(bitmap.GetWidth(), static_cast<int32_t>(expected[0].size()));
    // 2 × l = 2 × 10 = 20 = 2 × (w − 2).
    EXPECT_EQ(bitmap.GetWidth(), 2 * (w - 2));
    for (int y = 0; y < bitmap.GetHeight(); ++y)
      for (int x = 0; x < bitmap.GetWidth(); ++x) {
        const Pixel& m = expected[y][x];
        if (sixteen) {
          const TPVRGB48 p = reinterpret_cast<const TPVRGB48*>(bitmap.GetScanline(y))[x];
          // The average of 16-bit samples: within one 8-bit step of the 8-bit model.
          EXPECT_NEAR(p.r, m.r * 257, 257) << x << "," << y;
          EXPECT_NEAR(p.b, m.b * 257, 257);
        } else {
          const TPVRGB p = reinterpret_cast<const TPVRGB*>(bitmap.GetScanline(y))[x];
          ASSERT_EQ(p.r, m.r) << x << "," << y;
          ASSERT_EQ(p.g, m.g);
          ASSERT_EQ(p.b, m.b);
        }
      }
  }
}

TEST(RotateSuperCCD, AnAllBlackFirstRowLeavesTheImage) {
  TPVBitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(8, 6, pv24RGB));
  // Row 0 is zero and the others are 90; 24 bytes is 8 pixels of three bytes.
  for (int y = 0; y < 6; ++y) std::memset(bitmap.GetScanline(y), y == 0 ? 0 : 90, 24);
  // A first row with no non-black pixel leaves the image as it was and still succeeds.
  EXPECT_TRUE(RotateSuperCCD24(bitmap));
  EXPECT_EQ(bitmap.GetWidth(), 8);
  EXPECT_EQ(bitmap.GetHeight(), 6);
  EXPECT_FALSE(RotateSuperCCD48(bitmap));  // not its format
}

// ---- The child's records ----

bool Receive(const std::string& bytes, bool paramsOnly, TRawDecodeHeader& header, TPVBitmap& bitmap,
             std::vector<int32_t>* percents = nullptr) {
  size_t at = 0;
  const TRawRecordSource source = [&](void* buffer, size_t size) {
    // at never passes bytes.size(), so the subtraction cannot wrap; a read asking for more than
    // remains fails.
    if (bytes.size() - at < size) return false;
    std::memcpy(buffer, bytes.data() + at, size);
    at += size;
    return true;
  };
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  if (percents != nullptr)
    progress.OnProgress = [percents](TObject*, int32_t p) { percents->push_back(p); };
  return ReceiveRawDecode(source, paramsOnly, progress, header, bitmap);
}

TEST(ReceiveRawDecode, BuildsTheBitmapWithTheRepeats) {
  Records r;
  r.Progress(20);
  // A 2 × 2 image whose pixels repeat 2 times across and 3 times down, in 8 bits, gives a 4 × 6
  // bitmap.
  r.Header(2, 2, 2, 3, 8);
  r.Row("\x10\x20\x30\x40\x50\x60");
  r.Progress(60);
  r.Row("\x70\x80\x90\xA0\xB0\xC0");
  r.End();
  TRawDecodeHeader header;
  TPVBitmap bitmap;
  std::vector<int32_t> percents;
  ASSERT_TRUE(Receive(r.Bytes, false, header, bitmap, &percents));
  EXPECT_EQ(percents, (std::vector<int32_t>{20, 60}));
  EXPECT_EQ(header.Make, "Maker");
  EXPECT_EQ(header.Model, std::string(64, 'M'));
  ASSERT_EQ(bitmap.GetWidth(), 4);
  ASSERT_EQ(bitmap.GetHeight(), 6);
  ASSERT_EQ(bitmap.GetPixelFormat(), pv24RGB);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) {
      const TPVRGB p = reinterpret_cast<const TPVRGB*>(bitmap.GetScanline(y))[x];
      // index picks the source pixel: y / 3 undoes the vertical repeat and x / 2 the horizontal.
      // For y = 4, x = 3, index is 3 and red is 0x10 + 0x90 = 0xA0, the second row's second pixel.
      const int index = (y / 3) * 2 + x / 2;
      EXPECT_EQ(p.r, 0x10 + 0x30 * index);
      EXPECT_EQ(p.b, 0x30 + 0x30 * index);
    }
  Records sixteen;
  sixteen.Header(1, 1, 1, 1, 16);
  // Samples arrive low byte first: 01 02 makes 0x0201.
  sixteen.Row(std::string("\x01\x02\x03\x04\x05\x06", 6));
  sixteen.End();
  ASSERT_TRUE(Receive(sixteen.Bytes, false, header, bitmap));
  ASSERT_EQ(bitmap.GetPixelFormat(), pvRGB48);
  const TPVRGB48 p = reinterpret_cast<const TPVRGB48*>(bitmap.GetScanline(0))[0];
  EXPECT_EQ(p.r, 0x0201);
  EXPECT_EQ(p.b, 0x0605);
  Records query;
  query.Header(0, 0, 1, 1, 8);  // no output size in a parameter query
  EXPECT_TRUE(Receive(query.Bytes, true, header, bitmap));
  // The same zero-size stream fails when a full decode is asked for.
  EXPECT_FALSE(Receive(query.Bytes, false, header, bitmap));
}

TEST(ReceiveRawDecode, RefusesShortOutOfOrderAndLyingRecords) {
  const std::string row(6, '\x40');
  struct Case {
    const char* Name;
    Records R;
  };
  std::vector<Case> cases;
  // Each case is built by its own callback on an empty record stream, so cases share nothing.
  const auto add = [&](const char* name, auto build) {
    Case c{name, {}};
    build(c.R);
    cases.push_back(std::move(c));
  };
  add("nothing", [](Records&) {});
  add("failed identification", [&](Records& r) {
    // The sixth argument is the result, negative here.
    r.Header(2, 1, 1, 1, 8, -2);
    r.Row(row);
    r.End();
  });
  add("short header", [](Records& r) {
    r.Header(2, 1, 1, 1, 8);
    // Cuts the header off after 20 bytes.
    r.Bytes.resize(20);
  });
  add("rows before the header", [&](Records& r) {
    r.Row(row);
    r.Header(2, 1, 1, 1, 8);
    r.End();
  });
  add("two headers", [&](Records& r) {
    r.Header(2, 1, 1, 1, 8);
    r.Header(2, 1, 1, 1, 8);
  });
  add("fewer rows", [&](Records& r) {
    r.Header(2, 2, 1, 1, 8);
    r.Row(row);
    r.End();
  });
  add("more rows", [&](Records& r) {
    r.Header(2, 1, 1, 1, 8);
    r.Row(row);
    r.Row(row);
    r.End();
  });
  add("short row", [&](Records& r) {
    r.Header(2, 1, 1, 1, 8);
    r.Row(row.substr(0, 5));
  });
  add("no end", [&](Records& r) {
    r.Header(2, 1, 1, 1, 8);
    r.Row(row);
  });
  add("unknown record", [&](Records& r) {
    r.Header(2, 1, 1, 1, 8);
    r.Bytes += "Z";
  });
  add("bad depth", [&](Records& r) {
    r.Header(2, 1, 1, 1, 12);
    r.Row(row);
    r.End();
  });
  add("zero width", [&](Records& r) {
    r.Header(0, 1, 1, 1, 8);
    r.End();
  });
  add("negative height", [&](Records& r) {
    r.Header(2, -1, 1, 1, 8);
    r.End();
  });
  add("huge size", [&](Records& r) {
    r.Header(65535, 65535, 1, 1, 16);
    r.Row(row);
  });
  add("huge repeats", [&](Records& r) {
    r.Header(2, 1, 1000, 1, 8);
    r.Row(row);
    r.End();
  });
  // 9000 pixels each repeated 8 times across.
  add("repeats past the side", [&](Records& r) { r.Header(9000, 1, 8, 1, 8); });
  add("zero repeats", [&](Records& r) {
    r.Header(2, 1, 0, 1, 8);
    r.Row(row);
    r.End();
  });
  add("sensor of zero", [&](Records& r) {
    // A sensor size of zero with an otherwise valid image.
    r.Header(2, 1, 1, 1, 8, 0, 0);
    r.Row(row);
    r.End();
  });
  add("progress past 100", [&](Records& r) {
    r.Progress(101);
    r.Header(2, 1, 1, 1, 8);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRawDecodeHeader header;
    TPVBitmap bitmap;
    // A 3 × 3 grayscale bitmap, so any change by a failed read shows in its format.
    bitmap.Allocate(3, 3, pv8g);
    EXPECT_FALSE(Receive(c.R.Bytes, false, header, bitmap));
    EXPECT_EQ(bitmap.GetPixelFormat(), pv8g);  // untouched
  }
}

}  // namespace
}  // namespace calmora
