// Rotation by three shears (RotateByShears, RotateByShears8): a plain model of the quarter
// turns, the size formulas, the three shears and the 12-bit blend over many random images and
// angles, the documented sizes, the dispatch of the other formats, in memory and in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/base/color_helpers.h"
#include "imaging/proc/rotate/rotation.h"
#include "tests/imaging/proc/rotate/rotation_test_support.h"

namespace calmora::test {
namespace {

// The shears written out plainly, pixel by pixel, in doubles: bg holds a pixel's bytes.
struct ShearModel {
  // Background bytes, one per byte of a pixel. Rotate reads size bytes from it for every empty
  // canvas pixel and for the blends at each line's ends, so it must hold at least the picture's
  // pixel size.
  std::vector<uint8_t> bg;
  bool blend = false;
  // Percentages in the order the passes finish their lines: one entry per row of the first shear,
  // per column of the second and per row of the third.
  std::vector<int> progress;

  // fw + cw is 4096 in every shear, and the 2048 followed by rounding halves to even brings equal
  // inputs back. For prev = cur = 100, (409600 + 2048) / 4096 = 100.5 rounds to 100. A negative fw
  // from the first shear can push the value past 0 .. 255, hence the clamp.
  static uint8_t BlendByte(int prev, int cur, int fw, int cw) {
    const double v = RoundEven((prev * fw + cur * cw + 2048) / 4096.0);
    return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
  }
  void BlendInto(uint8_t* out, const uint8_t* prev, const uint8_t* cur, int fw, int cw,
                 int size) const {
    for (int c = 0; c < size; ++c) out[c] = BlendByte(prev[c], cur[c], fw, cw);
  }

  // Returns the source itself for an exact zero, or for an angle that cuts to zero thousandths.
  // Otherwise it makes whole quarter turns first, then applies three shears (horizontal, vertical,
  // horizontal) to a remainder within -45 .. 45 degrees. Each shear writes into a fresh canvas
  // filled with bg.
  Picture Rotate(const Picture& source, double angle) {
    const int size = source.size;
    if (angle == 0) return source;
    // Keeps only whole thousandths of a degree, cut toward zero. For example, 0.0004 gives k = 0,
    // and 720.5 gives k = 720500, whose remainder of 500 leaves a = 0.5.
    const auto k = static_cast<long long>(std::trunc(angle * 1000));
    double a = static_cast<double>(k % 360000) / 1000;  // the remainder has the dividend's sign
    Picture t = source;
    // Exactly 45 stays a shear, while 45.001 takes one left quarter turn and is sheared by
    // -44.999. For -359.999 the second loop adds 90 four times, ending at 0.001.
    while (a > 45) {
      t = ModelTurn(t, Turned::Left);
      a = a - 90;
    }
    while (a < -45) {
      a = a + 90;
      t = ModelTurn(t, Turned::Right);
    }
    // A whole number of quarter turns needs no shear.
    if (a == 0) return t;
    const int W = t.width, H = t.height;
    const double theta = a * M_PI / 180;
    // tn is |tan(theta / 2)| by the half-angle formula and s is |sin(theta)|. Both signs share
    // these magnitudes; the sign only picks which edge each skew grows from.
    const double tn = std::fabs(std::sin(theta / 2) / std::cos(theta / 2));
    const double s = std::fabs(std::sin(theta));
    // Worked for 100 x 50 at 30 degrees: tn ≈ 0.268 and s = 0.5 give W1 = round(114.4) = 114, off1
    // = 7 and H2 = 108. Then off2 = round(0.268 × 51) = 14, H2 becomes 94 and W3 = round(25.2 +
    // 115 - 28) = 112.
    const int W1 = static_cast<int>(RoundEven(H * tn + W + 1));
    const int off1 = static_cast<int>(RoundEven((W1 - W) * s));
    int H2 = static_cast<int>(RoundEven(s * W1 + H + 1));
    const int off2 = static_cast<int>(RoundEven(tn * (H2 - H - off1)));
    H2 = H2 - 2 * off1;
    const int W3 = static_cast<int>(RoundEven(tn * H2 + W1 + 1 - 2 * off2));
    // Scales the total count of lines, H rows + W1 columns + H2 rows, to 100 percent.
    const double factor = 100.0 / (H + W1 + H2);
    // The shifts that put the centre of the image on the centre of the canvas.
    const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0;
    // x1 is where the image's centre column lands after the first shear. Row cy moves by cy × tn,
    // or by (H - cy) × tn for negative angles, whose skew grows from the bottom.
    const double x1 = cx + (theta > 0 ? cy : H - cy) * tn;
    const double y2 = (H2 - 1) / 2.0;
    const double shift2 = cy + (theta > 0 ? W1 - x1 : x1) * s - y2;
    const double shift3 = x1 + (theta > 0 ? y2 : H2 - y2) * tn - (W3 - 1) / 2.0;
    const uint8_t* back = bg.data();

    Picture b1(W1, H, size);
    for (int i = 0; i < H; ++i) {
      // Row i's skew grows downward for a positive angle and upward from the bottom for a negative
      // one. n is its whole part, rounded half to even.
      const double skew = theta > 0 ? i * tn : (H - i) * tn;
      const int n = static_cast<int>(RoundEven(skew));
      for (int x = 0; x < W1; ++x) b1.Set(x, i, back);
      if (blend) {
        // The first shear truncates its fraction to 4096ths, where the other two shears round it.
        // Since skew - n can be negative, fw can fall below 0 and cw rise above 4096.
        const int fw = Trunc((skew - n) * 4096), cw = Trunc(4096 - fw);
        const uint8_t* prev = back;
        for (int j = 0; j < W; ++j) {
          // Each output pixel mixes the pixel before it, weighted fw, with its own, weighted cw.
          // The row's first pixel mixes with the background.
          BlendInto(b1.at(n + j, i), prev, t.at(j, i), fw, cw, size);
          prev = t.at(j, i);
        }
        // The trailing pixel blends the last source pixel's share against the background, but only
        // while it still falls inside the canvas.
        if (fw > 0 && n + W < W1) BlendInto(b1.at(n + W, i), prev, back, fw, cw, size);
      } else {
        for (int j = 0; j < W; ++j) b1.Set(n + j, i, t.at(j, i));
      }
      progress.push_back(Trunc(i * factor));
    }

    Picture b2(W1, H2, size);
    for (int x = 0; x < W1; ++x) {
      // shift2 moves the column skews so that the image's centre lands on row y2, the middle of
      // the final H2 rows.
      const double skew = (theta > 0 ? (W1 - x) * s : x * s) - shift2;
      const int n = static_cast<int>(RoundEven(skew));
      const int fw = static_cast<int>(RoundEven((skew - n) * 4096)), cw = 4096 - fw;
      const int d = n;
      for (int y = 0; y < H2; ++y) b2.Set(x, y, back);
      const uint8_t* prev = back;
      for (int y = 0; y < H; ++y) {
        // Pixels shifted past the top or bottom are dropped without becoming prev, so the first
        // kept pixel still blends with the background.
        if (y + d < 0 || y + d > H2 - 1) continue;
        if (blend)
          BlendInto(b2.at(x, y + d), prev, b1.at(x, y), fw, cw, size);
        else
          b2.Set(x, y + d, b1.at(x, y));
        prev = b1.at(x, y);
      }
      if (blend && fw > 0 && d + H < H2) BlendInto(b2.at(x, d + H), prev, back, fw, cw, size);
      // Progress continues after the H rows of the first shear.
      progress.push_back(Trunc((H + x) * factor));
    }

    Picture out(W3, H2, size);
    for (int y = 0; y < H2; ++y)
      for (int x = 0; x < W3; ++x) out.Set(x, y, back);
    for (int y = 0; y < H2; ++y) {
      // shift3 likewise centres the image on the middle column of the W3-wide canvas.
      const double skew = (theta > 0 ? y * tn : (H2 - y) * tn) - shift3;
      const int n = static_cast<int>(RoundEven(skew));
      const int fw = static_cast<int>(RoundEven((skew - n) * 4096)), cw = 4096 - fw;
      const int d = n;
      const uint8_t* prev = back;
      for (int x = 0; x < W1; ++x) {
        if (x + d < 0 || x + d > W3 - 1) continue;
        if (blend)
          BlendInto(out.at(x + d, y), prev, b2.at(x, y), fw, cw, size);
        else
          out.Set(x + d, y, b2.at(x, y));
        prev = b2.at(x, y);
      }
      if (blend && fw > 0 && d + W1 < W3) BlendInto(out.at(d + W1, y), prev, back, fw, cw, size);
      // The last entry stays below 100, because y stops at H2 - 1.
      progress.push_back(Trunc((H + W1 + y) * factor));
    }
    return out;
  }
};

// Rotates through the library call that matches the format. 24-bit pictures go to RotateByShears
// with the first three bg bytes as an RGB colour; 8-bit pictures go to RotateByShears8 with bg[0].
// answered is handed on to RunInBothStorages.
Picture Sheared(const Picture& source, TPVPixelFormat format, bool blend,
                const std::vector<uint8_t>& bg, double angle, bool* answered = nullptr) {
  return RunInBothStorages(
      source, format,
      [&](TPVBitmap& bitmap) {
        if (format == pv24RGB)
          return RotateByShears(bitmap, blend, nullptr, nullptr, TPVRGB{bg[0], bg[1], bg[2]},
                                angle);
        return RotateByShears8(bitmap, blend, bg[0], nullptr, nullptr, angle);
      },
      answered);
}

// Angles where the parts of the rule meet: the 45-degree edges, thousandths cut off, several
// quarter turns, tiny shears and both signs.
const double kSpecialAngles[] = {45,      -45,      45.001,  -45.001, 30,      -30,     0.001,
                                 -0.001,  89.999,   90.0004, 135,     -135.5,  225.25,  315,
                                 359.999, -359.999, 17,      1e-3,    44.9999, 3.14159, 720.5};

class ShearRotation : public ::testing::TestWithParam<TPVPixelFormat> {
 protected:
  TempFolderScope temp_;
};

// For each angle and blend setting, a random picture of 1 to 37 pixels a side, with a random
// background, must come out byte for byte as the model's.
TEST_P(ShearRotation, AgreesWithThePlainModel) {
  const TPVPixelFormat format = GetParam();
  // The seed depends on the format, so each format sees its own pictures and angles.
  std::mt19937 random(31 + format);
  std::uniform_int_distribution<int32_t> side(1, 37), byte(0, 255);
  std::uniform_real_distribution<double> anyAngle(-400, 400);
  std::vector<double> angles(std::begin(kSpecialAngles), std::end(kSpecialAngles));
  // Forty more angles up to 400 degrees either way, reaching past a full turn.
  for (int i = 0; i < 40; ++i) angles.push_back(anyAngle(random));
  for (const double angle : angles)
    for (const bool blend : {true, false}) {
      const Picture source = RandomPicture(random, side(random), side(random), format);
      ShearModel model;
      // One random byte per byte of a pixel; the same bytes go to Sheared as its background.
      for (int c = 0; c < source.size; ++c) model.bg.push_back(static_cast<uint8_t>(byte(random)));
      model.blend = blend;
      const Picture expected = model.Rotate(source, angle);
      const Picture actual = Sheared(source, format, blend, model.bg, angle);
      ASSERT_EQ(actual, expected) << "angle " << angle << " blend " << blend << " " << source.width
                                  << "x" << source.height << ": "
                                  << FirstDifference(actual, expected);
    }
}

// Flat images with a sharp edge make the blend's rounding and its negative weights show.
TEST_P(ShearRotation, AgreesWithTheModelOnHardEdges) {
  const TPVPixelFormat format = GetParam();
  // Angles of both signs below 45 degrees, with fractions that give non-zero blend weights.
  for (const double angle : {7.3, -12.0, 29.999, 44.5}) {
    Picture source(23, 17, PixelSize(format));
    for (int32_t y = 0; y < source.height; ++y)
      for (int32_t x = 0; x < source.width; ++x)
        std::fill_n(source.at(x, y), source.size, static_cast<uint8_t>(x < 11 ? 255 : 1));
    ShearModel model;
    model.bg.assign(source.size, 0);
    model.blend = true;
    EXPECT_EQ(Sheared(source, format, true, model.bg, angle), model.Rotate(source, angle)) << angle;
  }
}

TEST_P(ShearRotation, NoChangeBelowAThousandthOrAtAFullTurn) {
  const TPVPixelFormat format = GetParam();
  std::mt19937 random(33);
  const Picture source = RandomPicture(random, 9, 7, format);
  // Each angle cuts to zero thousandths or to whole turns. -0.0009 gives k = 0 because truncation
  // goes toward zero, and -720000 % 360000 is 0.
  for (const double angle : {0.0, 0.0004, -0.0009, 360.0, -720.0})
    EXPECT_EQ(Sheared(source, format, true, std::vector<uint8_t>(3, 77), angle), source) << angle;
}

// W1 = 114, off1 = 7, H2 = 108 - 14 = 94, off2 = 14, W3 = 112; the corners stay background.
TEST_P(ShearRotation, OneHundredByFiftyAtThirtyDegrees) {
  const TPVPixelFormat format = GetParam();
  std::mt19937 random(34);
  const Picture source = RandomPicture(random, 100, 50, format);
  const std::vector<uint8_t> bg = {12, 34, 56};
  for (const bool blend : {true, false}) {
    const Picture rotated = Sheared(source, format, blend, bg, 30);
    ASSERT_EQ(rotated.width, 112);
    ASSERT_EQ(rotated.height, 94);
    // The four corners of the 112 x 94 canvas lie outside the rotated image, so each holds the
    // background cut to the pixel size.
    for (const auto& [x, y] : {std::pair{0, 0}, {111, 0}, {0, 93}, {111, 93}})
      EXPECT_EQ(PixelAt(rotated, x, y), std::vector<uint8_t>(bg.begin(), bg.begin() + rotated.size))
          << x << "," << y;
  }
}

// Every blend of two equal even values gives the value back, so a flat image keeps its colour
// inside (odd values move up by one: the 2048 and the halves to even round them up).
TEST_P(ShearRotation, BlendingKeepsAFlatEvenColourInside) {
  const TPVPixelFormat format = GetParam();
  Picture source(40, 30, PixelSize(format));
  const uint8_t colour[3] = {100, 150, 200};
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) source.Set(x, y, colour);
  // At 3 degrees the shears are short, so the centre pixel lies well inside the image, away from
  // the blended edges.
  const Picture rotated = Sheared(source, format, true, {0, 0, 0}, 3);
  EXPECT_EQ(PixelAt(rotated, rotated.width / 2, rotated.height / 2),
            std::vector<uint8_t>(colour, colour + source.size));
}

TEST_P(ShearRotation, ReportsProgressAfterEveryRowAndColumn) {
  const TPVPixelFormat format = GetParam();
  std::mt19937 random(35);
  const Picture source = RandomPicture(random, 31, 19, format);
  for (const double angle : {20.0, -130.0}) {
    ShearModel model;
    model.bg.assign(3, 0);
    model.blend = true;
    // Runs the model only to fill model.progress; its rotated picture is not used.
    model.Rotate(source, angle);
    TPVBitmap bitmap;
    MakePictureBitmap(bitmap, Storage::MemoryBlock, source, format);
    ProgressLog log;
    TObject sender;
    ASSERT_TRUE(format == pv24RGB
                    ? RotateByShears(bitmap, true, &sender, log.Event(), TPVRGB{0, 0, 0}, angle)
                    : RotateByShears8(bitmap, true, 0, &sender, log.Event(), angle));
    // One percent per line of each shear, matching the model's order and values.
    EXPECT_EQ(log.percents, model.progress) << angle;
    EXPECT_EQ(log.sender, &sender);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ShearRotation, ::testing::Values(pv24RGB, pv8g, pv8p),
                         [](const ::testing::TestParamInfo<TPVPixelFormat>& p) {
                           // Names the instances after the format, so a failure shows which format
                           // broke.
                           return p.param == pv24RGB ? "RGB24"
                                  : p.param == pv8g  ? "Grey8"
                                                     : "Palette8";
                         });

class ShearDispatch : public ::testing::TestWithParam<Storage> {
 protected:
  TempFolderScope temp_;
};

// The index of the palette entry nearest to the colour by |dR| + |dG| + |dB|.
uint8_t NearestEntry(const TPVBitmap& bitmap, TPVRGB colour) {
  // The strict less-than keeps the lowest index among entries at the same distance. An empty
  // palette gives index 0.
  int32_t best = 0, bestDistance = INT32_MAX;
  for (int32_t i = 0; i < bitmap.GetPaletteLen(); ++i) {
    const TPVRGB e = bitmap.GetPaletteColor(i);
    const int32_t distance =
        std::abs(e.r - colour.r) + std::abs(e.g - colour.g) + std::abs(e.b - colour.b);
    if (distance < bestDistance) best = i, bestDistance = distance;
  }
  return static_cast<uint8_t>(best);
}

// A grey bitmap stays grey: it goes through the 8-bit shears with the background's grey level;
// a palette bitmap with the index of the background's nearest entry.
TEST_P(ShearDispatch, EightBitFormatsTakeTheEightBitShears) {
  // Rotates two identical bitmaps: one through RotateByShears with an RGB background, the other
  // straight through RotateByShears8 with the fill worked out here. Both must agree and keep their
  // format.
  std::mt19937 random(36);
  const TPVRGB background{40, 90, 200};
  for (const TPVPixelFormat format : {pv8g, pv8p}) {
    const Picture source = RandomPicture(random, 21, 13, format);
    TPVBitmap viaDispatch, direct;
    MakePictureBitmap(viaDispatch, GetParam(), source, format);
    MakePictureBitmap(direct, GetParam(), source, format);
    const uint8_t fill = format == pv8g ? static_cast<uint8_t>(GrayLevelOf(background))
                                        : NearestEntry(direct, background);
    ASSERT_TRUE(RotateByShears(viaDispatch, true, nullptr, nullptr, background, 30));
    ASSERT_TRUE(RotateByShears8(direct, true, fill, nullptr, nullptr, 30));
    EXPECT_EQ(viaDispatch.GetPixelFormat(), format);
    EXPECT_EQ(ReadPicture(viaDispatch), ReadPicture(direct));
  }
}

// A 1-bit bitmap goes to Rotate1Bit, white outside when all three background bytes are set.
TEST_P(ShearDispatch, OneBitTakesTheNearestRotation) {
  std::mt19937 random(37);
  const Picture source = RandomPicture(random, 19, 12, pv1g);
  // The first background has every byte set, so white is true. The second has red at 0 and is
  // compared with white = false.
  for (const auto& [background, white] :
       {std::pair{TPVRGB{1, 1, 1}, true}, {TPVRGB{0, 255, 255}, false}}) {
    TPVBitmap viaDispatch, direct;
    MakePictureBitmap(viaDispatch, GetParam(), source, pv1g);
    MakePictureBitmap(direct, GetParam(), source, pv1g);
    TPVProgressRecord progress;
    ASSERT_TRUE(RotateByShears(viaDispatch, true, nullptr, nullptr, background, 33));
    ASSERT_TRUE(Rotate1Bit(direct, white, progress, 33));
    EXPECT_EQ(viaDispatch.GetPixelFormat(), pv1g);
    EXPECT_EQ(ReadPicture(viaDispatch), ReadPicture(direct));
  }
}

// Other formats rotate into a canvas, with the background as their own fill value: the grey
// formats its 16-bit or 0.0 .. 1.0 grey level.
TEST_P(ShearDispatch, OtherFormatsRotateIntoACanvas) {
  std::mt19937 random(38);
  const TPVRGB background{40, 90, 200};
  // Worked fills: for pv16g, 200 × 257 × 212 + 90 × 257 × 713 + 40 × 257 × 75 = 28159490, which
  // integer division brings to 28159. For pv32f, (42.52 + 64.368 + 2.888) / 255 ≈ 0.4305. The
  // colour formats take the byte-swapped colour as a number.
  const struct {
    TPVPixelFormat format;
    double fill;
  } cases[] = {{pv16g, (200 * 257 * 212 + 90 * 257 * 713 + 40 * 257 * 75) / 1000},
               {pv32f, (200 * 0.2126 + 90 * 0.7152 + 40 * 0.0722) / 255},
               {pvCMYK, static_cast<double>(SwapRedBlue(background))},
               {pvRGB48, static_cast<double>(SwapRedBlue(background))},
               {pvCIELab, static_cast<double>(SwapRedBlue(background))},
               {pv32RGB, static_cast<double>(SwapRedBlue(background))}};
  for (const auto& c : cases) {
    const Picture source = RandomPicture(random, 17, 11, c.format);
    TPVBitmap viaDispatch, from;
    MakePictureBitmap(viaDispatch, GetParam(), source, c.format);
    MakePictureBitmap(from, GetParam(), source, c.format);
    ASSERT_TRUE(RotateByShears(viaDispatch, true, nullptr, nullptr, background, 30));
    ASSERT_TRUE(RotateToFilledBoundingBox(from, c.fill, nullptr, nullptr, 30));
    EXPECT_EQ(viaDispatch.GetPixelFormat(), c.format);
    EXPECT_EQ(ReadPicture(viaDispatch), ReadPicture(from)) << int{c.format};
  }
}

// The alpha plane keeps the image's size, its old content at the top left.
TEST_P(ShearDispatch, TheAlphaPlaneFollowsTheNewSize) {
  std::mt19937 random(39);
  TPVBitmap bitmap;
  MakePictureBitmap(bitmap, GetParam(), RandomPicture(random, 100, 50, pv24RGB), pv24RGB);
  // Marks the alpha plane's top-left pixel, so its place after the rotation can be checked.
  bitmap.GetAlphaChannel()->SetPixel8(0, 0, 17);
  ASSERT_TRUE(RotateByShears(bitmap, true, nullptr, nullptr, TPVRGB{0, 0, 0}, 30));
  ASSERT_TRUE(bitmap.HasAlphaChannel());
  const TPVBitmap& plane = *bitmap.AlphaBitmap;
  EXPECT_EQ(plane.GetWidth(), 112);
  EXPECT_EQ(plane.GetHeight(), 94);
  EXPECT_EQ(plane.GetPixel8(0, 0), 17);
  EXPECT_EQ(plane.GetPixel8(111, 93), 0);
}

TEST_P(ShearDispatch, RefusalsLeaveTheBitmapAsItWas) {
  std::mt19937 random(40);
  const Picture source = RandomPicture(random, 8, 5, pv24RGB);
  // NaN, infinity and 1e308 must each be refused: the picture stays as it was and answered, set
  // true beforehand, comes back false.
  for (const double angle : {double{NAN}, double{INFINITY}, 1e308}) {
    bool answered = true;
    EXPECT_EQ(Sheared(source, pv24RGB, true, {0, 0, 0}, angle, &answered), source) << angle;
    EXPECT_FALSE(answered) << angle;
  }
  TPVBitmap rgb, empty;
  MakePictureBitmap(rgb, GetParam(), source, pv24RGB);
  // The 8-bit shears refuse a 24-bit bitmap and leave its pixels untouched. RotateByShears refuses
  // an empty bitmap.
  EXPECT_FALSE(RotateByShears8(rgb, true, 0, nullptr, nullptr, 30));
  EXPECT_EQ(ReadPicture(rgb), source);
  EXPECT_FALSE(RotateByShears(empty, true, nullptr, nullptr, TPVRGB{0, 0, 0}, 30));
}

// Each dispatch test runs once for every storage in kStorages.
INSTANTIATE_TEST_SUITE_P(Storages, ShearDispatch, ::testing::ValuesIn(kStorages), StorageCaseName);

}  // namespace
}  // namespace calmora::test
