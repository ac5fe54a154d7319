/*
 * Exercises the GIF writer and the TGIFImage and TGIFFrame model. A parametrised test writes 1-,
 * 4- and 8-bit bitmaps of random indices to a file, then checks the header bytes, the indices
 * test::PilIndices reads back and gifsicle's report. A true-colour test checks the 256-entry
 * global table and that a second save reuses the first encoding. The model tests cover emptiness,
 * assignment between images, frames and bitmaps, undecoded frames, frames with no image and the
 * key colour.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gif/gif_image.h"
#include "platform/canvas.h"
#include "tests/gif/gif_test_support.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::gif {
namespace {

using platform::TPixelFormat;

// The code size each bit depth must give: 1-bit pictures still get 2, the smallest code size GIF
// allows.
struct EncodeCase {
  TPixelFormat Format;
  int32_t Bits;
  uint8_t MinimumCodeSize;
};

// A bitmap of random indices whose colour table has distinct entries.
void FillRandom(TBitmap& bitmap, const EncodeCase& c, const std::vector<uint8_t>& indices,
                int32_t width, int32_t height) {
  bitmap.SetPixelFormat(c.Format);
  bitmap.SetSize(width, height);
  // Only the 8-bit case gets a table, made distinct by its first component i; the 1- and 4-bit
  // bitmaps keep their default tables.
  if (c.Bits == 8) {
    platform::TRGBQuad table[256];
    for (int i = 0; i < 256; ++i) {
      table[i] = platform::TRGBQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                    static_cast<uint8_t>(i * 3), 0};
    }
    bitmap.SetColorTable(0, 256, table);
  }
  std::vector<uint8_t> rows = test::PackDibRows(indices, width, height, c.Bits);
  const int64_t stride = DibStride(width, c.Bits);
  // Packed row height - 1 - y is copied into scanline y.
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(bitmap.GetScanLine(y), rows.data() + (height - 1 - y) * stride,
                static_cast<size_t>(stride));
  }
}

class GifEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(GifEncode, RandomFramesAreReadByPilAsTheSameIndices) {
  CALMORA_REQUIRE_TOOL("gifsicle");
  const EncodeCase c = GetParam();
  const int32_t width = 300;
  const int32_t height = 200;
  // A fixed seed of 11 makes the indices the same on every run.
  std::vector<uint8_t> indices = test::RandomIndices(width * height, c.Bits, 11);
  TBitmap bitmap;
  FillRandom(bitmap, c, indices, width, height);
  TGIFImage image;
  image.Assign(&bitmap);
  test::ScratchFolder folder("calmora-gif-encode");
  std::string path = folder.File("random.gif");
  {
    TFileStream stream(path, fmCreate);
    image.SaveToStream(stream);
  }
  std::string bytes = test::ReadFileBytes(path);
  // Header 13, the global table, the image descriptor 10: then the code size.
  size_t at = 13 + 3 * (size_t{1} << c.Bits) + 10;
  ASSERT_GT(bytes.size(), at);
  EXPECT_EQ(bytes.substr(0, 6), "GIF87a");
  EXPECT_EQ(static_cast<uint8_t>(bytes[at]), c.MinimumCodeSize);
  std::string pil = test::PilIndices(path);
  // The indices are compared as strings of raw bytes.
  EXPECT_TRUE(pil == std::string(indices.begin(), indices.end()));
  test::ToolResult info = test::RunTool("gifsicle --info " + test::ShellQuoted(path));
  EXPECT_EQ(info.Status, 0);
  EXPECT_NE(info.Output.find("+ image #0 300x200"), std::string::npos) << info.Output;
}

INSTANTIATE_TEST_SUITE_P(Bits, GifEncode,
                         ::testing::Values(EncodeCase{platform::pf1bit, 1, 2},
                                           EncodeCase{platform::pf4bit, 4, 4},
                                           EncodeCase{platform::pf8bit, 8, 8}));

TEST(GifEncodeTrueColour, GetsA256EntryGlobalTableAndIsEncodedOnce) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(platform::pf24bit);
  bitmap.SetSize(16, 8);
  for (int32_t y = 0; y < 8; ++y) {
    uint8_t* row = bitmap.GetScanLine(y);
    for (int32_t x = 0; x < 16; ++x) {
      // Blue varies by column and green by row, with red fixed at 200: 128 distinct colours.
      row[3 * x] = static_cast<uint8_t>(x * 16);
      row[3 * x + 1] = static_cast<uint8_t>(y * 32);
      row[3 * x + 2] = 200;
    }
  }
  TGIFImage image;
  image.Assign(&bitmap);
  TMemoryStream first;
  image.SaveToStream(first);
  std::string bytes = test::StreamBytes(first);
  ASSERT_GT(bytes.size(), 13u);
  // Byte 10 is the packed screen field: 0x80 flags a global table, and size bits of 7 mean 2^(7 +
  // 1) = 256 entries.
  EXPECT_EQ(static_cast<uint8_t>(bytes[10]) & 0x87, 0x87);  // global table of 256
  TMemoryStream* coded = image.Frame(0)->FrameData->CodeStream.get();
  TMemoryStream second;
  image.SaveToStream(second);
  // The same code stream object after the second save, and identical bytes, show the frame was
  // encoded only once.
  EXPECT_EQ(image.Frame(0)->FrameData->CodeStream.get(), coded);
  EXPECT_EQ(test::StreamBytes(second), bytes);
  // 128 colours fit: every pixel comes back exactly.
  TGIFImage loaded;
  second.SetPosition(0);
  loaded.LoadFromStream(second);
  TBitmap* decoded = loaded.CurrentBitmap();
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      // In the pixel value red is the low byte, green the second and blue the third.
      uint32_t expected = 200u | uint32_t(y * 32) << 8 | uint32_t(x * 16) << 16;
      EXPECT_EQ(decoded->GetCanvas()->GetPixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST(GifImageModel, NewImagesAssignmentAndEmptiness) {
  TGIFImage image;
  EXPECT_TRUE(image.GetEmpty());
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetHeight(), 0);
  TBitmap target;
  target.SetSize(4, 4);
  // An image with no frames draws nothing on the canvas.
  image.Draw(*target.GetCanvas(), TRect{0, 0, 4, 4});  // draws nothing
  TBitmap bitmap;
  bitmap.SetPixelFormat(platform::pf8bit);
  bitmap.SetSize(5, 3);
  image.Assign(&bitmap);
  EXPECT_EQ(image.FrameCount(), 1);
  EXPECT_EQ(image.GetWidth(), 5);
  EXPECT_FALSE(image.GetTransparent());  // Transparent is on, but no frame has a key
  TGIFImage copy;
  copy.Assign(&image);
  EXPECT_TRUE(copy.Equals(&image));
  // A fresh, empty image does not equal one with a frame.
  EXPECT_FALSE(TGIFImage().Equals(&image));
  // A frame assigned from an empty picture has neither bitmap nor data.
  TBitmap empty;
  image.Frame(0)->Assign(&empty);
  EXPECT_EQ(image.Frame(0)->FrameBitmap, nullptr);
  EXPECT_EQ(image.Frame(0)->FramePixelWidth(), 0);
  // An out-of-range current frame draws and measures nothing.
  copy.CurrentFrame = 7;
  EXPECT_TRUE(copy.GetEmpty());
  EXPECT_EQ(copy.GetWidth(), 0);
  copy.Draw(*target.GetCanvas(), TRect{0, 0, 4, 4});
  // The image's own frame assigned to it: what it needs is copied before the reset.
  copy.CurrentFrame = 0;
  copy.Assign(copy.Frame(0));
  EXPECT_EQ(copy.FrameCount(), 1);
  EXPECT_EQ(copy.GetWidth(), 5);
  copy.RemoveFrame(0);
  // Removing the only frame leaves no current frame.
  EXPECT_EQ(copy.CurrentFrame, -1);
}

TEST(GifImageModel, AFrameAssignedFromAnUndecodedFrameShowsThatFramesPixels) {
  // The second frame of a loaded image is not decoded yet: it has coded data but no bitmap.
  TGIFImage source;
  for (uint8_t index : {1, 2}) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(platform::pf8bit);
    bitmap.SetSize(2, 3);
    for (int32_t y = 0; y < 3; ++y) std::memset(bitmap.GetScanLine(y), index, 2);
    source.AddFrame(&bitmap);
  }
  TMemoryStream bytes;
  source.SaveToStream(bytes);
  bytes.SetPosition(0);
  TGIFImage loaded;
  loaded.LoadFromStream(bytes);
  ASSERT_EQ(loaded.FrameCount(), 2);
  ASSERT_EQ(loaded.Frame(1)->FrameBitmap, nullptr);
  // The colour the undecoded frame's own table gives index 2, the value its pixels hold.
  const uint32_t expected = loaded.Frame(1)->FrameData->ItemColors.ColorOf(2);
  TBitmap wide;
  wide.SetPixelFormat(platform::pf24bit);
  wide.SetSize(5, 4);
  TGIFImage target;
  // The target starts as a 5x4 true-colour frame, so the assignment must replace its size and
  // pixels.
  target.Assign(&wide);
  TGIFFrame& frame = *target.Frame(0);
  ASSERT_NE(frame.FrameBitmap, nullptr);
  frame.Assign(loaded.Frame(1));
  TBitmap* bitmap = frame.FrameBitmapOf();
  EXPECT_EQ(bitmap->GetWidth(), 2);
  EXPECT_EQ(bitmap->GetHeight(), 3);
  EXPECT_EQ(bitmap->GetCanvas()->GetPixel(1, 2), expected);
  // The image's logical width follows the newly assigned frame.
  EXPECT_EQ(target.LogicalWidth, 2);
}

TEST(GifImageModel, AFrameWithoutAnImageIsEncodedWithItsOwnColours) {
  const EncodeCase c{platform::pf4bit, 4, 4};
  std::vector<uint8_t> indices = test::RandomIndices(7 * 5, c.Bits, 3);
  TBitmap bitmap;
  FillRandom(bitmap, c, indices, 7, 5);
  // A frame with no owning image must take its colours from its own bitmap.
  TGIFFrame frame(nullptr);
  frame.Assign(&bitmap);
  EncodeFrame(frame);
  EXPECT_TRUE(frame.OwnColors);
  EXPECT_EQ(frame.FrameData->ItemWidth, 7);
  // All 16 entries of the 4-bit table are kept.
  EXPECT_EQ(frame.FrameData->ItemColors.Count, 16);
  EXPECT_EQ(test::FrameIndices(frame), indices);
}

TEST(GifImageModel, AssigningToABitmapCarriesTheKeyColour) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(platform::pf24bit);
  bitmap.SetSize(2, 2);
  bitmap.SetTransparent(true);
  bitmap.SetTransparentColor(0x0000FF);
  TGIFImage image;
  image.Assign(&bitmap);
  // The bitmap's transparent colour becomes the frame's key colour, and it carries over again when
  // the image is assigned back to a bitmap.
  EXPECT_EQ(image.Frame(0)->KeyColor, 0x0000FFu);
  EXPECT_TRUE(image.GetTransparent());
  TBitmap out;
  out.Assign(&image);
  EXPECT_TRUE(out.GetTransparent());
  EXPECT_EQ(out.GetTransparentColor(), 0x0000FFu);
  EXPECT_EQ(out.GetWidth(), 2);
}

}  // namespace
}  // namespace calmora::gif
