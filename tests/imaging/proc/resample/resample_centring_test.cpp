// Resampling keeps the picture in place: a one-pixel line at column (row) c of sw (sh) lands
// within a quarter pixel of (c + 0.5) x dw / sw - 0.5, where a centre-aligned model puts it,
// up and down, on both axes, for the interpolating engines and a kernel filter. An axis that
// keeps its size keeps the line where it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "imaging/proc/resample/resample_kernels.h"
#include "tests/imaging/proc/resample/resample_test_support.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

struct Sizes {
  int32_t sw, sh, dw, dh;
};

constexpr Sizes kSizes[] = {{11, 11, 33, 33}, {37, 23, 100, 60}, {40, 31, 57, 40},
                            {11, 5, 33, 5},   {100, 60, 37, 23}, {57, 40, 40, 31}};

// The line's column (or row, with across false) in a plane: the centroid of the samples along
// the middle row (column), the first channel.
double Centroid(const Plane& plane, bool across) {
  double sum = 0, weighted = 0;
  const int32_t length = across ? plane.width : plane.height;
  for (int32_t k = 0; k < length; ++k) {
    const int32_t v = across ? plane.at(k, plane.height / 2) : plane.at(plane.width / 2, k);
    sum += v;
    weighted += static_cast<double>(v) * k;
  }
  return sum > 0 ? weighted / sum : -1;
}

// A black picture with a white line at column c (across) or row c.
Plane LinePicture(int32_t width, int32_t height, int32_t channels, int32_t limit, bool across,
                  int32_t c) {
  Plane plane(width, height, channels);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int32_t ch = 0; ch < channels; ++ch)
        plane.at(x, y, ch) = (across ? x : y) == c ? limit : 0;
  return plane;
}

TEST(ResampleCentring, OnePixelLinesStayWhereTheyBelong) {
  TempFolderScope temp;
  for (const TPVPixelFormat format : {pv8g, pv24RGB, pv16g})
    for (const TResampleFilter filter : {rfBilinear, rfBicubic, rfFastLinear, rfTriangle})
      for (const Sizes& s : kSizes)
        for (const bool across : {true, false}) {
          const int32_t from = across ? s.sw : s.sh, to = across ? s.dw : s.dh;
          const int32_t c = from / 2;
          TPVBitmap source, destination;
          MakeBitmap(source, Storage::MemoryBlock,
                     LinePicture(s.sw, s.sh, PixelFormatChannels[format], SampleLimit(format),
                                 across, c),
                     format);
          MakeBitmap(destination, Storage::MemoryBlock, s.dw, s.dh, format);
          const std::string what = std::to_string(format) + " filter " + std::to_string(filter) +
                                   " " + std::to_string(s.sw) + "x" + std::to_string(s.sh) +
                                   " to " + std::to_string(s.dw) + "x" + std::to_string(s.dh) +
                                   (across ? " across" : " down");
          ASSERT_TRUE(ResampleBitmap(source, destination, filter, nullptr, nullptr)) << what;
          const double expected = (c + 0.5) * to / from - 0.5;
          EXPECT_NEAR(Centroid(ReadPlane(destination), across), expected, 0.25) << what;
        }
}

// ImageMagick's -resize with the triangle filter puts the same lines within a quarter pixel of
// where the bilinear engines put them, enlarging and reducing.
TEST(ResampleCentring, LinesLandWhereImageMagickPutsThem) {
  CALMORA_REQUIRE_TOOL("convert");
  TempFolderScope temp;
  ScratchFolder folder;
  for (const Sizes& s : {kSizes[1], kSizes[2], kSizes[4]})
    for (const TResampleFilter filter : {rfBilinear, rfFastLinear})
      for (const bool across : {true, false}) {
        const int32_t c = (across ? s.sw : s.sh) / 2;
        TPVBitmap source, destination, judged;
        MakeBitmap(source, Storage::MemoryBlock, LinePicture(s.sw, s.sh, 1, 255, across, c), pv8g);
        MakeBitmap(destination, Storage::MemoryBlock, s.dw, s.dh, pv8g);
        ASSERT_TRUE(ResampleBitmap(source, destination, filter, nullptr, nullptr));
        const std::string in = folder.File("line.pgm"), out = folder.File("resized.pgm");
        ASSERT_TRUE(SavePNM(source, in));
        const ToolResult resized =
            RunTool("convert " + ShellQuoted(in) + " -filter Triangle -resize " +
                    std::to_string(s.dw) + "x" + std::to_string(s.dh) + "! " + ShellQuoted(out));
        ASSERT_EQ(resized.Status, 0) << resized.Output;
        std::string error;
        ASSERT_TRUE(LoadPNM(out, judged, &error)) << error;
        EXPECT_NEAR(Centroid(ReadPlane(destination), across), Centroid(ReadPlane(judged), across),
                    0.25)
            << "filter " << int{filter} << " " << s.sw << "x" << s.sh << " to " << s.dw << "x"
            << s.dh << (across ? " across" : " down");
      }
}

}  // namespace
}  // namespace calmora::test
