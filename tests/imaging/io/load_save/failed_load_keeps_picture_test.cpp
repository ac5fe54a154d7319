// A load that fails and keeps the component's picture keeps it whole: a cut Photoshop document
// (16 and 8 bits, cut inside the layer data, from a file or a stream) or a cut TIFF, over a
// picture without alpha, leaves its size, format and pixels, and attaches no alpha channel.
#include <gtest/gtest.h>

#include <string>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "tests/imaging/support/fake_pictavo_view.h"
#include "tests/support/outside_tool.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

struct Case {
  const char* Name;
  const char* Made;       // ImageMagick's options and output for the plasma
  double CutAt;           // the file is cut at this share of the layer data (or of the file)
  bool CutInLayerData;    // PSD: cut inside the layer section; else at that share of the file
  TPVFileFormatId Format;
  bool FromStream;
};

const Case kCases[] = {
    {"16-bit PSD from a file", "-depth 16 cut.psd", 0.5, true, kFormatPSD, false},
    {"8-bit PSD from a file", "-depth 8 cut.psd", 0.5, true, kFormatPSD, false},
    {"8-bit PSD from a stream", "-depth 8 cut.psd", 0.7, true, kFormatPSD, true},
    {"TIFF from a file", "-depth 8 cut.tif", 0.5, false, kFormatTIFF, false},
};

// The offset of the layer section's data in a PSD and its length.
bool LayerSection(const std::string& bytes, size_t& start, size_t& length) {
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  size_t at = 26;
  for (int section = 0; section < 2; ++section) {  // colour mode data, image resources
    if (at + 4 > bytes.size()) return false;
    at += 4 + be32(at);
  }
  if (at + 4 > bytes.size()) return false;
  start = at + 4;
  length = be32(at);
  return length > 0 && start + length <= bytes.size();
}

class FailedLoadKeepsPicture : public ::testing::TestWithParam<TPVPixelFormat> {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }
  ScratchFolder folder_{"calmora-failed-load"};
  // The document's layers are read as they are beside a view.
  ScopedOverride<TPVLayerCreator> layers_{
      CreateLayerHook, [] { return std::unique_ptr<TPVLayerServices>(new FakeLayer()); }};
};

TEST_P(FailedLoadKeepsPicture, ACutFileLeavesThePictureWithoutAlphaAsItWas) {
  CALMORA_REQUIRE_TOOL("convert");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(RunTool("cd " + ShellQuoted(folder_.Path()) +
                      " && /usr/bin/convert -size 40x30 -seed 3 plasma:fractal -alpha off " +
                      c.Made)
                  .Status,
              0);
    const std::string name = std::string(c.Made).substr(std::string(c.Made).rfind(' ') + 1);
    std::string bytes = ReadFileBytes(folder_.File(name));
    size_t start = 0, length = bytes.size();
    if (c.CutInLayerData) {
      ASSERT_TRUE(LayerSection(bytes, start, length));
    }
    bytes.resize(start + size_t(double(length) * c.CutAt));
    const std::string cut = folder_.File("short-" + name);
    ASSERT_TRUE(WriteFileBytes(cut, bytes));

    TPVBitmap picture;
    ASSERT_TRUE(picture.Allocate(7, 5, GetParam()));
    const int32_t bytesPerPixel = GetParam() == pv24RGB ? 3 : 1;
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t i = 0; i < 7 * bytesPerPixel; ++i)
        picture.GetScanline(y)[i] = static_cast<uint8_t>(i * 37 + y * 11);
    TPVBitmap before;
    before.Assign(&picture);
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&picture);
    if (c.FromStream) {
      TMemoryStream stream;
      stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
      stream.SetPosition(0);
      io.LoadFormatFromStream(c.Format, &stream);
    } else {
      io.LoadFormatFromFile(c.Format, Wide(cut));
    }
    EXPECT_TRUE(io.Aborting);
    EXPECT_FALSE(picture.HasAlphaChannel());
    ASSERT_EQ(picture.GetPixelFormat(), GetParam());
    ASSERT_EQ(picture.GetWidth(), 7);
    ASSERT_EQ(picture.GetHeight(), 5);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7; ++x)
        ASSERT_EQ(picture.GetPixelAsRGB(x, y), before.GetPixelAsRGB(x, y)) << x << "," << y;
  }
}

std::string FormatName(const ::testing::TestParamInfo<TPVPixelFormat>& format) {
  return format.param == pv24RGB ? "RGB" : "Grey";
}

INSTANTIATE_TEST_SUITE_P(Formats, FailedLoadKeepsPicture, ::testing::Values(pv24RGB, pv8g),
                         FormatName);

}  // namespace
}  // namespace calmora::test
