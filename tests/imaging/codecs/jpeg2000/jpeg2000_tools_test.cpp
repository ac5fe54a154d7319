// ReadJPEG2000Stream against OpenJPEG's own tools on files opj_compress makes from raw samples:
// grey, RGB, RGBA, 12 and 16 bits, 1 bit, J2K and JP2 equal opj_decompress's output cut to
// 8 bits; subsampled images (4:2:0, -s 2,2, with and without an image origin) equal a model
// of the coordinate maps and the YCbCr conversion over the planes the lossless files hold.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/imaging/codecs/jpeg2000/jpeg2000_test_files.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

struct ToolCase {
  const char* Name;
  int32_t Components, Bits;
  const char* Sampling;  // opj_compress's per-component steps, "" for none
  const char* Options;   // more opj_compress options
  const char* Extension;
  bool Split;  // subsampled: compare with a model over the components
};

const ToolCase kCases[] = {
    {"grey J2K", 1, 8, "", "", "j2k", false},
    {"grey JP2", 1, 8, "", "", "jp2", false},
    {"RGB J2K", 3, 8, "", "", "j2k", false},
    {"RGB JP2", 3, 8, "", "", "jp2", false},
    {"RGBA J2K", 4, 8, "", "", "j2k", false},
    {"RGBA JP2", 4, 8, "", "", "jp2", false},
    {"12-bit grey", 1, 12, "", "", "j2k", false},
    {"16-bit grey JP2", 1, 16, "", "", "jp2", false},
    {"16-bit RGB", 3, 16, "", "", "j2k", false},
    {"1-bit J2K", 1, 1, "", "", "j2k", false},
    {"1-bit JP2", 1, 1, "", "", "jp2", false},
    {"origin", 3, 8, "", "-d 3,5", "jp2", false},
    {"4:2:0", 3, 8, "@1x1:2x2:2x2", "", "j2k", true},
    {"4:2:0 with origin", 3, 8, "@1x1:2x2:2x2", "-d 3,5", "j2k", true},
    {"-s 2,2", 3, 8, "", "-s 2,2", "j2k", true},
};

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

// Smooth ramps with a few edges, different in every component.
std::vector<uint32_t> Plane(int32_t component, int32_t width, int32_t height, int32_t bits) {
  std::vector<uint32_t> plane;
  const uint32_t top = (1u << bits) - 1;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint64_t v = uint64_t{static_cast<uint32_t>(x * (3 + component)
          + y * (5 - component))} * top / 300;
      plane.push_back(static_cast<uint32_t>(((x / 9 + y / 7 + component) % 5 == 0 ? top - v % (top
          + 1) : v % (top + 1))));
    }
  return plane;
}

struct Geometry {
  int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  std::vector<int64_t> Dx, Dy;
};

// The image origin and size and the components' steps as opj_dump reports them.
Geometry FromDump(const std::string& dump) {
  Geometry g;
  auto number = [&](const std::string& key, size_t from) -> std::pair<int64_t, size_t> {
    const size_t at = dump.find(key, from);
    if (at == std::string::npos) return {-1, std::string::npos};
    return {std::stoll(dump.substr(at + key.size())), at + key.size()};
  };
  g.X0 = number(" x0=", 0).first;
  g.Y0 = number(" y0=", 0).first;
  g.X1 = number(" x1=", 0).first;
  g.Y1 = number(" y1=", 0).first;
  for (size_t at = 0;;) {
    const auto [dx, next] = number(" dx=", at);
    if (next == std::string::npos) break;
    g.Dx.push_back(dx);
    const auto [dy, after] = number(" dy=", next);
    g.Dy.push_back(dy);
    at = after;
  }
  return g;
}

uint8_t ModelClamp(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

TEST(JPEG2000Tools, OpjCompressFilesEqualOpjDecompress) {
  for (const char* tool : {"opj_compress", "opj_decompress",
      "opj_dump"}) CALMORA_REQUIRE_TOOL(tool);
  ScratchFolder folder("calmora-j2k");
  for (const ToolCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Component sizes follow the sampling steps.
    std::vector<std::vector<uint32_t>> planes;
    const int32_t step = std::string(c.Sampling).empty() ? 1 : 2;
    for (int32_t k = 0; k < c.Components; ++k) {
      const int32_t s = k == 0 ? 1 : step;
      planes.push_back(Plane(k, (kWidth + s - 1) / s, (kHeight + s - 1) / s, c.Bits));
    }
    ASSERT_TRUE(WriteFileBytes(folder.File("in.raw"), RawComponents(planes, c.Bits)));
    const std::string out = std::string("in.") + c.Extension;
    RunIn(folder, "opj_compress -i in.raw -o " + out + " -F " + std::to_string(kWidth) + "," +
                      std::to_string(kHeight) + "," + std::to_string(c.Components) + "," +
                      std::to_string(c.Bits) + ",u" + c.Sampling + " " + c.Options
                          + " > /dev/null");
    const J2KRead read = ReadJ2KBytes(ReadFileBytes(folder.File(out)));
    ASSERT_FALSE(read.Aborting);
    const Geometry g = FromDump(RunIn(folder, "opj_dump -i " + out));
    ASSERT_EQ(read.Bitmap->Width, g.X1 - g.X0);
    ASSERT_EQ(read.Bitmap->Height, g.Y1 - g.Y0);
    EXPECT_EQ(read.Params->BitsPerSample, c.Bits);
    // A code stream's fourth component is its opacity; these JP2 files mark none.
    const bool opacity = c.Components == 4 && std::string(c.Extension) == "j2k";
    EXPECT_EQ(read.Params->SamplesPerPixel, c.Components == 1 ? 1 : opacity ? 4 : 3);
    EXPECT_EQ(read.Bitmap->HasAlphaChannel(), opacity);
    const TPVBitmap& ours = *read.Bitmap;

    if (!c.Split) {
      RunIn(folder, "opj_decompress -i " + out + " -o ref.pnm > /dev/null");
      NetpbmImage ref;
      ASSERT_TRUE(ParseNetpbm(ReadFileBytes(folder.File("ref.pnm")), ref));
      ASSERT_EQ(ref.Width, ours.Width);
      ASSERT_EQ(ref.Height, ours.Height);
      ASSERT_EQ(ours.Format, c.Bits == 1 ? pv1g : pv24RGB);
      for (int32_t y = 0; y < ours.Height; ++y)
        for (int32_t x = 0; x < ours.Width; ++x) {
          const TPVRGB p = ours.GetPixelAsRGB(x, y);
          if (c.Bits == 1) {
            ASSERT_EQ(p.r != 0, ref.At(x, y, 0) != 0) << x << "," << y;
            continue;
          }
          const bool grey = c.Components == 1;
          ASSERT_EQ(p.r, TopByte(ref.At(x, y, 0), c.Bits)) << x << "," << y;
          ASSERT_EQ(p.g, TopByte(ref.At(x, y, grey ? 0 : 1), c.Bits)) << x << "," << y;
          ASSERT_EQ(p.b, TopByte(ref.At(x, y, grey ? 0 : 2), c.Bits)) << x << "," << y;
        }
      continue;
    }

    // The components at their own sizes (the lossless code stream holds the planes given to
    // opj_compress, whose -split-pnm output is already converted to RGB), upsampled by the
    // coordinate maps counted on the reference grid from the image's origin, then converted
    // from YCbCr.
    std::vector<int32_t> planeWidths;
    for (int32_t k = 0; k < 3; ++k) planeWidths.push_back(k == 0 ? kWidth : (kWidth
        + step - 1) / step);
    ASSERT_EQ(g.Dx.size(), 3u);
    int worst = 0;
    for (int32_t y = 0; y < ours.Height; ++y)
      for (int32_t x = 0; x < ours.Width; ++x) {
        double v[3];
        for (int k = 0; k < 3; ++k) {
          const int64_t originX = (g.X0 + g.Dx[k] - 1) / g.Dx[k];
          const int64_t originY = (g.Y0 + g.Dy[k] - 1) / g.Dy[k];
          int64_t col = (g.X0 + x) / g.Dx[k] - originX;
          int64_t row = (g.Y0 + y) / g.Dy[k] - originY;
          const int64_t planeHeight = static_cast<int64_t>(planes[k].size()) / planeWidths[k];
          if (col < 0 || col >= planeWidths[k]) col = 0;
          if (row < 0 || row >= planeHeight) row = 0;
          v[k] = planes[k][static_cast<size_t>(row * planeWidths[k] + col)];
        }
        const double cb = v[1] - 128, cr = v[2] - 128;
        const TPVRGB expected{ModelClamp(v[0] + std::nearbyint(1.772 * cb)),
                              ModelClamp(v[0] - std::nearbyint(0.114 * 1.772 / 0.587 * cb) -
                                         std::nearbyint(0.299 * 1.402 / 0.587 * cr)),
                              ModelClamp(v[0] + std::nearbyint(1.402 * cr))};
        const TPVRGB p = ours.GetPixelAsRGB(x, y);
        worst = std::max({worst, std::abs(p.r - expected.r), std::abs(p.g - expected.g),
                          std::abs(p.b - expected.b)});
      }
    // Single against double precision may round a half differently.
    EXPECT_LE(worst, 1);
  }
}

}  // namespace
}  // namespace calmora::test
