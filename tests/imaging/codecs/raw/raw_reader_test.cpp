// ReadCameraRawStream over generated DNGs: pixels against a model of the output stage over
// LibRaw's own linear output (dcraw_emu), parameters against raw-identify, and the failures of
// the decoding child (a crash, a hang, lying records, an abort from the progress event), each
// ending with Aborting, the bitmap untouched and no child left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/raw/raw_codec.h"
#include "imaging/codecs/raw/raw_decode.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/raw/camera_raw_fixture.h"
#include "tests/imaging/codecs/raw/camera_raw_records.h"
#include "tests/imaging/support/bitmap_patterns.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

struct ReadResult {
  bool Aborted = false;
  TPVBitmap Bitmap;
  std::unique_ptr<TIOParamsVals> Params = std::make_unique<TIOParamsVals>(nullptr);
};

template <class Setup>
void Read(const std::string& bytes, ReadResult& result, bool paramsOnly, Setup setup,
          TPVProgressEvent onProgress = nullptr) {
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  setup(*result.Params);
  TPVProgressRecord progress;
  progress.Aborting = &result.Aborted;
  progress.OnProgress = std::move(onProgress);
  ReadCameraRawStream(&stream, result.Bitmap, *result.Params, progress, paramsOnly);
  EXPECT_EQ(stream.GetPosition(), 0);
}

bool ChildIsGone() {
  const pid_t child = raw_testing::LastChildId();
  return child > 0 && ::kill(child, 0) != 0 && ::waitpid(child, nullptr, WNOHANG) < 0;
}

// Our output stage over dcraw_emu's 16-bit linear output of the same file: brightness, white
// point, curve and the trimmed edge, in 8 or 16 bits.
void ModelOverReference(const TPVBitmap& linear, double gamma, double bright, bool sixteen,
                        int32_t trim, TPVBitmap& model) {
  const int32_t w = linear.GetWidth(), h = linear.GetHeight();
  std::vector<uint32_t> histogram(kRawHistogramBins, 0);
  const auto at = [&](int32_t x, int32_t y) {
    return reinterpret_cast<const TPVRGB48*>(linear.GetScanline(y))[x];
  };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const TPVRGB48 p = at(x, y);
      ++histogram[RawBrightness(p.r, p.g, p.b) >> 3];
    }
  const double white = RawWhitePoint(histogram, int64_t{w} * h, 0.01);
  const std::vector<double> curve = RawOutputCurve(white, gamma, bright, sixteen);
  model.Allocate(w - 2 * trim, h - 2 * trim, sixteen ? pvRGB48 : pv24RGB);
  const double most = sixteen ? 65535 : 255;
  for (int32_t y = trim; y < h - trim; ++y)
    for (int32_t x = trim; x < w - trim; ++x) {
      const TPVRGB48 p = at(x, y);
      const double f = curve[RawBrightness(p.r, p.g, p.b)];
      const auto s = [&](uint16_t v) { return std::min(std::trunc(v * f), most); };
      uint8_t* row = model.GetScanline(y - trim);
      if (sixteen) {
        reinterpret_cast<TPVRGB48*>(row)[x - trim] = {static_cast<uint16_t>(s(p.r)),
                                                      static_cast<uint16_t>(s(p.g)),
                                                      static_cast<uint16_t>(s(p.b))};
      } else {
        reinterpret_cast<TPVRGB*>(row)[x - trim] = {static_cast<uint8_t>(s(p.b)),
                                                    static_cast<uint8_t>(s(p.g)),
                                                    static_cast<uint8_t>(s(p.r))};
      }
    }
}

// The largest difference of any sample.
int MostDifference(const TPVBitmap& a, const TPVBitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() ||
      a.GetPixelFormat() != b.GetPixelFormat())
    return 1 << 20;
  const bool sixteen = a.GetPixelFormat() == pvRGB48;
  int most = 0;
  for (int32_t y = 0; y < a.GetHeight(); ++y)
    for (int32_t i = 0; i < a.GetWidth() * 3; ++i) {
      int va, vb;
      if (sixteen) {
        uint16_t x, z;
        std::memcpy(&x, a.GetScanline(y) + 2 * i, 2);
        std::memcpy(&z, b.GetScanline(y) + 2 * i, 2);
        va = x;
        vb = z;
      } else {
        va = a.GetScanline(y)[i];
        vb = b.GetScanline(y)[i];
      }
      most = std::max(most, std::abs(va - vb));
    }
  return most;
}

struct ReferenceCase {
  const char* Name;
  const char* Options;  // dcraw_emu's for the same decode
  bool HalfSize, FourColors, Sixteen;
  double Gamma, Bright;
  double RedScale = 1, BlueScale = 1;  // on the file's multipliers, which are all 1
  bool AutoWB = false, CameraWB = false;
  bool Linear = false;  // a linear DNG: no colour filter, so no interpolation, trim or halving
};

class CameraRawReference : public testing::TestWithParam<ReferenceCase> {};

TEST_P(CameraRawReference, PixelsEqualTheOutputStageOverLibRawsLinearOutput) {
  CALMORA_REQUIRE_TOOL("dcraw_emu");
  const ReferenceCase& c = GetParam();
  const test::ScratchFolder folder("calmora-raw-reference");
  test::CameraRawExtras extras;
  extras.Linear = c.Linear;
  const std::string bytes = test::CameraRawDNG(96, extras);
  const std::string file = folder.File("picture.dng");
  ASSERT_TRUE(test::WriteFileBytes(file, bytes));
  ASSERT_EQ(test::RunTool(std::string("dcraw_emu -4 -q 0 -t 0 -j ") + c.Options + " " +
                          test::ShellQuoted(file))
                .Status,
            0);
  TPVBitmap linear;
  std::string error;
  ASSERT_TRUE(test::LoadPNM(file + ".ppm", linear, &error)) << error;
  ASSERT_EQ(linear.GetPixelFormat(), pvRGB48);

  ReadResult result;
  Read(bytes, result, false, [&](TIOParamsVals& p) {
    p.RAW_HalfSize = c.HalfSize;
    p.RAW_FourColorRGB = c.FourColors;
    p.NativePixelFormat = c.Sixteen;
    p.RAW_Gamma = c.Gamma;
    p.RAW_Bright = c.Bright;
    p.RAW_RedScale = c.RedScale;
    p.RAW_BlueScale = c.BlueScale;
    p.RAW_AutoWB = c.AutoWB;
    p.RAW_CameraWB = c.CameraWB;
  });
  ASSERT_FALSE(result.Aborted);
  TPVBitmap model;
  const bool filters = !c.Linear;
  ModelOverReference(linear, c.Gamma, c.Bright, c.Sixteen, filters && !c.HalfSize ? 1 : 0, model);
  EXPECT_EQ(result.Bitmap.GetWidth(), !filters ? 96 : c.HalfSize ? 48 : 94);
  EXPECT_EQ(MostDifference(result.Bitmap, model), 0);
  int brightest = 0;  // a picture, not black
  for (int32_t y = 0; y < result.Bitmap.GetHeight(); ++y)
    for (int32_t i = 0; i < result.Bitmap.GetRowLen(); ++i)
      brightest = std::max<int>(brightest, result.Bitmap.GetScanline(y)[i]);
  EXPECT_EQ(brightest, 255);
  EXPECT_EQ(result.Params->Width, 94);  // the sensor's size less 2, half size or not
  EXPECT_EQ(result.Params->Height, 94);
  EXPECT_EQ(result.Params->BitsPerSample, c.Sixteen ? 16 : 8);
  EXPECT_EQ(result.Params->SamplesPerPixel, 3);
  EXPECT_TRUE(ChildIsGone());
}

INSTANTIATE_TEST_SUITE_P(
    Options, CameraRawReference,
    testing::Values(
        ReferenceCase{"Plain", "", false, false, false, 0.6, 1.0},
        ReferenceCase{"HalfSize", "-h", true, false, false, 0.6, 1.0},
        ReferenceCase{"FourColors", "-f", false, true, false, 0.6, 1.0},
        ReferenceCase{"Sixteen", "", false, false, true, 0.45, 1.5},
        ReferenceCase{"Balances", "-r 2 1 0.5 1", false, false, false, 0.6, 1.0, 2.0, 0.5},
        ReferenceCase{"AutoWB", "-a", false, false, false, 0.6, 1.0, 1, 1, true},
        ReferenceCase{"CameraWB", "-w", false, false, false, 0.6, 1.0, 1, 1, false, true},
        ReferenceCase{"Linear", "", false, false, false, 0.6, 1.0, 1, 1, false, false, true},
        ReferenceCase{"LinearHalfSize", "", true, false, false, 0.6, 1.0, 1, 1, false, false,
                      true}),
    [](const testing::TestParamInfo<ReferenceCase>& one) { return one.param.Name; });

// The red and blue scales multiply the multipliers that each white balance settles on. The
// file's levels make the automatic balance 2 1 4 1 and its as-shot neutral the camera's
// 1.25 1 2.5 1 (none: 1 1 1 1), which the first comparison confirms; the scaled decode then
// equals LibRaw's output with the scaled multipliers given outright, and against the same
// balance unscaled, red rises and blue falls.
struct BalanceCase {
  const char* Name;
  const char* Balance;  // dcraw_emu's option for it
  bool AutoWB, CameraWB;
  const char* Settled;  // the balance's multipliers, red green blue green
  const char* Scaled;   // the same, red times 2 and blue times 0.5
};

class CameraRawBalance : public testing::TestWithParam<BalanceCase> {};

// Each channel's sum over the green channel's.
std::array<double, 2> RedAndBlueOverGreen(const TPVBitmap& bitmap) {
  double red = 0, green = 0, blue = 0;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
      const TPVRGB p = reinterpret_cast<const TPVRGB*>(bitmap.GetScanline(y))[x];
      red += p.r;
      green += p.g;
      blue += p.b;
    }
  return {red / green, blue / green};
}

TEST_P(CameraRawBalance, ScalesActOnTheMultipliersOfEveryWhiteBalance) {
  CALMORA_REQUIRE_TOOL("dcraw_emu");
  const BalanceCase& c = GetParam();
  const test::ScratchFolder folder("calmora-raw-balance");
  test::CameraRawExtras extras;
  const double levels[3] = {4000, 8000, 2000}, neutral[3] = {0.8, 1, 0.4};
  std::copy(levels, levels + 3, extras.Levels);
  std::copy(neutral, neutral + 3, extras.AsShotNeutral);
  const std::string bytes = test::CameraRawDNG(96, extras);
  const std::string file = folder.File("picture.dng");
  ASSERT_TRUE(test::WriteFileBytes(file, bytes));
  const auto reference = [&](const std::string& options, TPVBitmap& linear) {
    const std::string out = folder.File("reference.ppm");
    ASSERT_EQ(test::RunTool("dcraw_emu -4 -q 0 -t 0 -j " + options + " -Z " +
                            test::ShellQuoted(out) + " " + test::ShellQuoted(file))
                  .Status,
              0);
    std::string error;
    ASSERT_TRUE(test::LoadPNM(out, linear, &error)) << error;
  };
  TPVBitmap balanced, settled, scaled;
  reference(c.Balance, balanced);
  reference(std::string("-r ") + c.Settled, settled);
  reference(std::string("-r ") + c.Scaled, scaled);
  if (HasFatalFailure()) return;
  ASSERT_EQ(MostDifference(balanced, settled), 0);
  ASSERT_NE(MostDifference(settled, scaled), 0);

  const auto decode = [&](double red, double blue, ReadResult& result) {
    Read(bytes, result, false, [&](TIOParamsVals& p) {
      p.RAW_RedScale = red;
      p.RAW_BlueScale = blue;
      p.RAW_AutoWB = c.AutoWB;
      p.RAW_CameraWB = c.CameraWB;
    });
    ASSERT_FALSE(result.Aborted);
  };
  ReadResult plain, ours;
  decode(1, 1, plain);
  decode(2, 0.5, ours);
  if (HasFatalFailure()) return;
  TPVBitmap model;
  ModelOverReference(scaled, 0.6, 1.0, false, 1, model);
  EXPECT_EQ(MostDifference(ours.Bitmap, model), 0);
  const std::array<double, 2> before = RedAndBlueOverGreen(plain.Bitmap);
  const std::array<double, 2> after = RedAndBlueOverGreen(ours.Bitmap);
  EXPECT_GT(after[0], before[0] * 1.5);
  EXPECT_LT(after[1], before[1] * 0.75);
  EXPECT_TRUE(ChildIsGone());
}

INSTANTIATE_TEST_SUITE_P(
    WhiteBalances, CameraRawBalance,
    testing::Values(BalanceCase{"None", "", false, false, "1 1 1 1", "2 1 0.5 1"},
                    BalanceCase{"Camera", "-w", false, true, "1.25 1 2.5 1", "2.5 1 1.25 1"},
                    BalanceCase{"Auto", "-a", true, false, "2 1 4 1", "4 1 2 1"}),
    [](const testing::TestParamInfo<BalanceCase>& one) { return one.param.Name; });

// raw-identify (LibRaw's) and dcraw -i -v agree on the camera and the sizes, and so do we.
TEST(ReadCameraRawStream, ParametersAgreeWithRawIdentifyAndDcraw) {
  const test::ScratchFolder folder("calmora-raw-identify");
  const std::string bytes = test::CameraRawTIFF(80);
  const std::string file = folder.File("picture.dng");
  ASSERT_TRUE(test::WriteFileBytes(file, bytes));
  ReadResult result;
  Read(bytes, result, true, [](TIOParamsVals&) {});
  ASSERT_FALSE(result.Aborted);
  EXPECT_TRUE(result.Bitmap.IsEmpty());
  EXPECT_EQ(result.Params->EXIF_Make, "Canon");  // from the embedded TIFF structure
  EXPECT_TRUE(ChildIsGone());
  for (const char* tool : {"raw-identify", "dcraw"}) {
    SCOPED_TRACE(tool);
    CALMORA_REQUIRE_TOOL(tool);
    const test::ToolResult told =
        test::RunTool(std::string(tool) + " -i -v " + test::ShellQuoted(file));
    ASSERT_EQ(told.Status, 0);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(told.Output, found, std::regex("Camera: ([^\n]*)")));
    std::string camera = found[1];
    camera = camera.substr(0, camera.find(" ID:"));  // raw-identify adds the camera's id
    ASSERT_TRUE(std::regex_search(told.Output, found, std::regex("Image size: +(\\d+) x (\\d+)")));
    const int width = std::stoi(found[1]), height = std::stoi(found[2]);
    EXPECT_EQ(camera, "Canon EOS Test");
    EXPECT_EQ(result.Params->RAW_Camera.rfind(camera + " ", 0), 0u) << result.Params->RAW_Camera;
    EXPECT_EQ(result.Params->Width, width - 2);
    EXPECT_EQ(result.Params->Height, height - 2);
    EXPECT_EQ(result.Params->OriginalWidth, width - 2);
  }
}

TEST(ReadCameraRawStream, StartsWhereTheStreamStands) {
  const std::string raw = test::CameraRawTIFF(64);
  const std::string bytes = std::string(333, '\x11') + raw;
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(333);
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  bool aborted = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborted;
  ReadCameraRawStream(&stream, bitmap, params, progress, false);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(bitmap.GetWidth(), 62);
  EXPECT_EQ(stream.GetPosition(), 333);
}

// A camera with non-square pixels: every pixel repeated across (aspect 2) or down (aspect 1/2).
TEST(ReadCameraRawStream, NonSquarePixelsAreRepeated) {
  ReadResult plain;
  test::CameraRawExtras square;
  Read(test::CameraRawDNG(64, square), plain, false, [](TIOParamsVals&) {});
  ASSERT_FALSE(plain.Aborted);
  ASSERT_EQ(plain.Bitmap.GetWidth(), 62);
  for (const bool across : {true, false}) {
    SCOPED_TRACE(across);
    test::CameraRawExtras extras;
    (across ? extras.ScaleAcross : extras.ScaleDown) = 2;
    ReadResult stretched;
    Read(test::CameraRawDNG(64, extras), stretched, false, [](TIOParamsVals&) {});
    ASSERT_FALSE(stretched.Aborted);
    const int ax = across ? 2 : 1, ay = across ? 1 : 2;
    ASSERT_EQ(stretched.Bitmap.GetWidth(), 62 * ax);
    ASSERT_EQ(stretched.Bitmap.GetHeight(), 62 * ay);
    EXPECT_EQ(stretched.Params->Width, 62);
    for (int32_t y = 0; y < stretched.Bitmap.GetHeight(); ++y)
      for (int32_t x = 0; x < stretched.Bitmap.GetWidth(); ++x)
        ASSERT_EQ(reinterpret_cast<const TPVRGB*>(stretched.Bitmap.GetScanline(y))[x],
                  reinterpret_cast<const TPVRGB*>(plain.Bitmap.GetScanline(y / ay))[x / ax])
            << x << "," << y;
  }
}

// The embedded preview in place of decoding, and as EXIF_Bitmap beside a decode.
TEST(ReadCameraRawStream, LoadsTheEmbeddedPreviewWhenAsked) {
  test::CameraRawExtras extras;
  extras.ThumbnailSide = 16;
  const std::string bytes = test::CameraRawDNG(64, extras);
  ReadResult preview;
  const int32_t childBefore = raw_testing::LastChildId();
  Read(bytes, preview, false, [](TIOParamsVals& p) { p.RAW_LoadEmbeddedPreview = true; });
  ASSERT_FALSE(preview.Aborted);
  EXPECT_TRUE(preview.Params->RAW_LoadEmbeddedPreview);
  ASSERT_EQ(preview.Bitmap.GetWidth(), 16);
  ASSERT_EQ(preview.Bitmap.GetPixelFormat(), pv24RGB);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const TPVRGB p = reinterpret_cast<const TPVRGB*>(preview.Bitmap.GetScanline(y))[x];
      ASSERT_EQ(p.r, extras.ThumbnailPixel(x, y, 0));
      ASSERT_EQ(p.g, extras.ThumbnailPixel(x, y, 1));
      ASSERT_EQ(p.b, extras.ThumbnailPixel(x, y, 2));
    }
  EXPECT_NE(raw_testing::LastChildId(), childBefore);  // identification only, in a child
  EXPECT_TRUE(ChildIsGone());

  ReadResult decoded;
  Read(bytes, decoded, false, [](TIOParamsVals&) {});
  ASSERT_FALSE(decoded.Aborted);
  EXPECT_EQ(decoded.Bitmap.GetWidth(), 62);
  ASSERT_TRUE(decoded.Params->EXIF_Bitmap);
  EXPECT_EQ(decoded.Params->EXIF_Bitmap->GetWidth(), 16);

  // Matched to the preview's histograms: the preview's range of levels.
  ReadResult matched;
  Read(bytes, matched, false, [](TIOParamsVals& p) { p.RAW_AutoAdjustColors = true; });
  ASSERT_FALSE(matched.Aborted);
  ASSERT_EQ(matched.Bitmap.GetWidth(), 62);
  uint8_t least = 255;
  for (int32_t y = 0; y < 62; ++y)
    for (int32_t x = 0; x < 62; ++x)
      least = std::min(least, reinterpret_cast<const TPVRGB*>(matched.Bitmap.GetScanline(y))[x].r);
  EXPECT_GE(least, extras.ThumbnailPixel(0, 0, 0));

  // Without a preview the option decodes.
  ReadResult none;
  Read(test::CameraRawTIFF(64), none, false,
       [](TIOParamsVals& p) { p.RAW_LoadEmbeddedPreview = true; });
  ASSERT_FALSE(none.Aborted);
  EXPECT_EQ(none.Bitmap.GetWidth(), 62);
}

// A parameter query with the preview option reads the parameters and leaves the bitmap.
TEST(ReadCameraRawStream, AParameterQueryLeavesTheBitmap) {
  test::CameraRawExtras extras;
  extras.ThumbnailSide = 16;
  ReadResult result;
  Read(test::CameraRawDNG(64, extras), result, true,
       [](TIOParamsVals& p) { p.RAW_LoadEmbeddedPreview = true; });
  ASSERT_FALSE(result.Aborted);
  EXPECT_TRUE(result.Bitmap.IsEmpty());
  EXPECT_EQ(result.Params->Width, 62);
  ASSERT_TRUE(result.Params->EXIF_Bitmap);
  EXPECT_EQ(result.Params->EXIF_Bitmap->GetWidth(), 16);
}

// The lossless JPEG tiles of a DNG and the samples of a Fujifilm RAF decode to the picture our
// output stage makes of dcraw_emu's decode of the same file.
TEST(ReadCameraRawStream, TiledDNGAndRAFEqualTheOutputStageOverLibRawsOutput) {
  CALMORA_REQUIRE_TOOL("dcraw_emu");
  const test::ScratchFolder folder("calmora-raw-tiles-raf");
  const struct {
    const char* Name;
    std::string Bytes;
    int32_t Width;
    const char* Camera;
  } cases[] = {{"picture.dng", test::CameraRawTiledDNG(128, 64).Bytes, 126, "Canon EOS Test "},
               {"picture.raf", test::CameraRawRAF(64, "").Bytes, 62, "Fujifilm Test "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = folder.File(c.Name);
    ASSERT_TRUE(test::WriteFileBytes(file, c.Bytes));
    ASSERT_EQ(test::RunTool("dcraw_emu -4 -q 0 -t 0 -j " + test::ShellQuoted(file)).Status, 0);
    TPVBitmap linear;
    std::string error;
    ASSERT_TRUE(test::LoadPNM(file + ".ppm", linear, &error)) << error;
    ReadResult result;
    Read(c.Bytes, result, false, [](TIOParamsVals&) {});
    ASSERT_FALSE(result.Aborted);
    ASSERT_EQ(result.Bitmap.GetWidth(), c.Width);
    // The white point takes 1 % of the pixels for the RAF too: LibRaw names its make
    // "Fujifilm", not "FUJIFILM".
    EXPECT_EQ(result.Params->RAW_Camera.rfind(c.Camera, 0), 0u) << result.Params->RAW_Camera;
    TPVBitmap model;
    ModelOverReference(linear, 0.6, 1.0, false, 1, model);
    EXPECT_EQ(MostDifference(result.Bitmap, model), 0);
  }
}

// ---- Failures ----

// Pixel data that the decoder finds corrupt, or looks for at or past the end of the file (where
// it would read nothing and keep zeros or a stale buffer), give no picture; the whole files
// they were made from do.
TEST(ReadCameraRawStream, FilesWithoutSoundPixelDataAreRefused) {
  for (const test::UnsoundCameraRaw& file : test::CameraRawWithoutSoundPixels()) {
    SCOPED_TRACE(file.Name);
    ReadResult result;
    ASSERT_TRUE(result.Bitmap.Allocate(3, 2, pv8g));
    for (int32_t y = 0; y < 2; ++y) std::memset(result.Bitmap.GetScanline(y), 0x5A + y, 3);
    const std::vector<std::vector<uint8_t>> before = test::ReadRows(result.Bitmap);
    Read(file.Bytes, result, false, [](TIOParamsVals&) {});
    EXPECT_TRUE(result.Aborted);
    EXPECT_EQ(result.Bitmap.GetPixelFormat(), pv8g);
    EXPECT_TRUE(test::ReadRows(result.Bitmap) == before) << "the bitmap changed";
    EXPECT_TRUE(ChildIsGone());

    ReadResult whole;
    Read(file.Whole, whole, false, [](TIOParamsVals&) {});
    EXPECT_FALSE(whole.Aborted);
    EXPECT_EQ(whole.Bitmap.GetWidth(), file.Extension == "raf" ? 62 : 126);
  }
}

void Hang(int) {
  for (;;) ::pause();
}
void Crash(int) { ::raise(SIGSEGV); }
// A header announcing far more rows than follow, then the end.
void Lie(int channel) {
  test::Records records;
  records.Header(62, 62, 1, 1, 8);
  records.End();
  [[maybe_unused]] const ssize_t sent =
      ::write(channel, records.Bytes.data(), records.Bytes.size());
  ::_exit(0);
}

struct ChildFailure {
  const char* Name;
  raw_testing::TChildHook Hook;
};

class CameraRawChildFailure : public testing::TestWithParam<ChildFailure> {};

TEST_P(CameraRawChildFailure, EndsWithAbortingAndNoChildLeft) {
  raw_testing::SetChildHook(GetParam().Hook);
  raw_testing::SetQuietLimitMilliseconds(1500);
  ReadResult result;
  result.Bitmap.Allocate(3, 2, pv8g);
  Read(test::CameraRawTIFF(64), result, false, [](TIOParamsVals&) {});
  raw_testing::SetChildHook(nullptr);
  raw_testing::SetQuietLimitMilliseconds(0);
  EXPECT_TRUE(result.Aborted);
  EXPECT_EQ(result.Bitmap.GetWidth(), 3);  // untouched
  EXPECT_EQ(result.Bitmap.GetPixelFormat(), pv8g);
  EXPECT_TRUE(ChildIsGone());
}

INSTANTIATE_TEST_SUITE_P(Children, CameraRawChildFailure,
                         testing::Values(ChildFailure{"Hang", Hang}, ChildFailure{"Crash", Crash},
                                         ChildFailure{"Lie", Lie}),
                         [](const testing::TestParamInfo<ChildFailure>& one) {
                           return one.param.Name;
                         });

// A sound header for a sensor of Side pixels each way and one 1 x 1 row, then the end.
template <int32_t Side>
void TinySensor(int channel) {
  test::Records records;
  records.Header(1, 1, 1, 1, 8, 0, Side);
  records.Row(std::string("\x10\x20\x30", 3));
  records.End();
  [[maybe_unused]] const ssize_t sent =
      ::write(channel, records.Bytes.data(), records.Bytes.size());
  ::_exit(0);
}

// The reported size is the sensor's less its two edge pixels, yet never below one pixel.
TEST(ReadCameraRawStream, SensorsOfOneOrTwoPixelsReportAtLeastOnePixel) {
  const struct {
    int32_t Side;
    raw_testing::TChildHook Hook;
    int32_t Reported;
  } cases[] = {{1, TinySensor<1>, 1}, {2, TinySensor<2>, 1}, {3, TinySensor<3>, 1},
               {4, TinySensor<4>, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Side);
    for (const bool paramsOnly : {false, true}) {
      SCOPED_TRACE(paramsOnly);
      raw_testing::SetChildHook(c.Hook);
      ReadResult result;
      Read(test::CameraRawTIFF(64), result, paramsOnly, [](TIOParamsVals&) {});
      raw_testing::SetChildHook(nullptr);
      ASSERT_FALSE(result.Aborted);
      EXPECT_EQ(result.Params->Width, c.Reported);
      EXPECT_EQ(result.Params->Height, c.Reported);
      EXPECT_EQ(result.Params->OriginalWidth, c.Reported);
      EXPECT_EQ(result.Params->OriginalHeight, c.Reported);
      EXPECT_EQ(result.Bitmap.GetWidth(), paramsOnly ? 0 : 1);
      EXPECT_TRUE(ChildIsGone());
    }
  }
}

// A 12 x 10 image of Bits per sample, with the Super CCD mark or without it.
template <int32_t Bits, bool SuperCCD>
void SmallImage(int channel) {
  constexpr int32_t kWidth = 12, kHeight = 10;
  test::Records records;
  records.Header(kWidth, kHeight, 1, 1, Bits);
  // The mark follows the type byte, the result, three texts, the sensor size and two flags.
  records.Bytes[1 + 4 + 3 * raw_wire::kTextBytes + 8 + 2] = SuperCCD ? 1 : 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    std::string row;
    for (int32_t x = 0; x < kWidth; ++x)
      for (const int32_t sample : {(x * 20 + y) % 250 + 1, (y * 23) % 250, (x * y) % 250})
        test::AppendLE(row, static_cast<uint32_t>(sample * (Bits == 16 ? 257 : 1)), Bits / 8);
    records.Row(row);
  }
  records.End();
  [[maybe_unused]] const ssize_t sent =
      ::write(channel, records.Bytes.data(), records.Bytes.size());
  ::_exit(0);
}

// A Super CCD image is turned in the depth it was read in: the read equals the plain image
// turned afterwards.
TEST(ReadCameraRawStream, SuperCCDImagesAreTurnedInBothDepths) {
  const struct {
    int32_t Bits;
    raw_testing::TChildHook Plain, Marked;
  } cases[] = {{8, SmallImage<8, false>, SmallImage<8, true>},
               {16, SmallImage<16, false>, SmallImage<16, true>}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bits);
    ReadResult plain, marked;
    raw_testing::SetChildHook(c.Plain);
    Read(test::CameraRawTIFF(64), plain, false, [](TIOParamsVals&) {});
    raw_testing::SetChildHook(c.Marked);
    Read(test::CameraRawTIFF(64), marked, false, [](TIOParamsVals&) {});
    raw_testing::SetChildHook(nullptr);
    ASSERT_FALSE(plain.Aborted);
    ASSERT_FALSE(marked.Aborted);
    ASSERT_TRUE(c.Bits == 16 ? RotateSuperCCD48(plain.Bitmap) : RotateSuperCCD24(plain.Bitmap));
    ASSERT_EQ(marked.Bitmap.GetPixelFormat(), c.Bits == 16 ? pvRGB48 : pv24RGB);
    ASSERT_EQ(marked.Bitmap.GetWidth(), plain.Bitmap.GetWidth());
    ASSERT_EQ(marked.Bitmap.GetHeight(), plain.Bitmap.GetHeight());
    EXPECT_NE(marked.Bitmap.GetWidth(), 12);
    const auto rowBytes = static_cast<size_t>(plain.Bitmap.GetWidth()) * 3 * (c.Bits / 8);
    for (int32_t y = 0; y < plain.Bitmap.GetHeight(); ++y)
      ASSERT_EQ(std::memcmp(marked.Bitmap.GetScanline(y), plain.Bitmap.GetScanline(y), rowBytes),
                0)
          << y;
  }
}

// The child's milestones reach the caller in order, and the read ends at 100.
TEST(ReadCameraRawStream, ReportsProgressInOrder) {
  ReadResult result;
  std::vector<int32_t> percents;
  Read(
      test::CameraRawTIFF(64), result, false, [](TIOParamsVals&) {},
      [&](TObject*, int32_t percent) { percents.push_back(percent); });
  ASSERT_FALSE(result.Aborted);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  for (const int32_t milestone : {70, 85, 90, 100})
    EXPECT_NE(std::find(percents.begin(), percents.end(), milestone), percents.end()) << milestone;
}

TEST(ReadCameraRawStream, AnAbortFromTheProgressEventStopsTheChild) {
  ReadResult result;
  int calls = 0;
  bool* flag = &result.Aborted;
  Read(
      test::CameraRawTIFF(64), result, false, [](TIOParamsVals&) {},
      [&](TObject*, int32_t) {
        ++calls;
        *flag = true;
      });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(result.Aborted);
  EXPECT_TRUE(result.Bitmap.IsEmpty());
  EXPECT_TRUE(ChildIsGone());
}

// Files LibRaw does not identify, or whose data end early: Aborting, nothing raised.
TEST(ReadCameraRawStream, DamagedFilesEndWithAborting) {
  const std::string raw = test::CameraRawTIFF(64);
  std::mt19937 random(5);
  // The seed whose damaged TIFF directory crashed LibRaw's identification.
  const std::string crashing =
      test::ReadFileBytes(std::string(CALMORA_TEST_SOURCE_DIR) +
                          "/../fuzz/corpus/detection/libraw_damaged_tiff_directory.bin");
  ASSERT_FALSE(crashing.empty());
  std::vector<std::string> files = {"", raw.substr(0, 200), test::CameraRawTIFF(16),
                                    std::string(5000, '\0'), crashing};
  for (int round = 0; round < 6; ++round) {
    std::string damaged = raw;
    for (int k = 0; k < 12; ++k) damaged[8 + random() % 200] = static_cast<char>(random());
    files.push_back(damaged);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    ReadResult result;
    Read(files[i], result, false, [](TIOParamsVals&) {});
    if (i < 5) {
      EXPECT_TRUE(result.Aborted);
    }
    if (result.Aborted) {
      EXPECT_TRUE(result.Bitmap.IsEmpty());
    } else {
      EXPECT_FALSE(result.Bitmap.IsEmpty());
    }
    EXPECT_TRUE(ChildIsGone());
  }
}

// The I/O component's entry answers 1 for a picture and 0 for a failed read.
TEST(ReadCameraRawForIO, AnswersWhetherThePictureWasRead) {
  for (const bool good : {true, false}) {
    const std::string bytes = good ? test::CameraRawTIFF(64) : std::string(6000, '\x42');
    TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    TPVProgressRecord progress;  // no flag: the boundary gives one
    std::unique_ptr<TPVMask> mask;
    EXPECT_EQ(ReadCameraRawForIO(stream, bitmap, params, false, progress, mask), good ? 1 : 0);
    EXPECT_EQ(bitmap.GetWidth(), good ? 62 : 0);
    EXPECT_EQ(progress.Aborting, nullptr);
  }
}

}  // namespace
}  // namespace calmora
