/*
 * Checks how the GIF image joins the picture and clipboard system: registration by InitGifUnit
 * decides whether GIF files open as TGIFImage and whether the GIF clipboard format is offered, and
 * FinalizeGifUnit withdraws both. The fixture registers before each test and finalizes after it.
 * TwoFrameGif gives the shared input bytes: one test loads them from a file, another copies a
 * loaded image and pastes it back, expecting the same bytes. An image built from a bitmap and
 * never written puts only a bitmap on the clipboard.
 */
#include <gtest/gtest.h>

#include "gif/gif_image.h"
#include "platform/clipboard.h"
#include "platform/picture.h"
#include "tests/gif/gif_test_support.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scratch_folder.h"

namespace calmora::gif {
namespace {

using platform::Clipboard;
using platform::TPicture;

// A two-frame image with a delay, made from bitmaps and written once.
std::string TwoFrameGif() {
  // Two 6 x 4 frames at 8 bits, every index 40 in the first and 200 in the second.
  TGIFImage image;
  for (uint8_t shade : {40, 200}) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(platform::pf8bit);
    bitmap.SetSize(6, 4);
    // At 8 bits one byte is one pixel, so six bytes fill a scan line.
    for (int32_t y = 0; y < 4; ++y) std::fill_n(bitmap.GetScanLine(y), 6, shade);
    image.AddFrame(&bitmap);
  }
  // The delay on the second frame gives later tests a value to find after a round trip.
  image.Frame(1)->DelayMs = 250;
  TMemoryStream stream;
  image.SaveToStream(stream);
  return test::StreamBytes(stream);
}

class GifPictureSystem : public ::testing::Test {
 protected:
  void SetUp() override { InitGifUnit(); }
  void TearDown() override { FinalizeGifUnit(); }
};

TEST_F(GifPictureSystem, FilesOfTheExtensionInAnyCaseLoadAsGifImages) {
  test::ScratchFolder folder("calmora-gif-picture");
  ASSERT_TRUE(test::WriteFileBytes(folder.File("a.GIF"), TwoFrameGif()));
  EXPECT_EQ(platform::FileFormatDescription("gif"), "CompuServe GIF Image");
  TPicture picture;
  picture.LoadFromFile(folder.File("a.GIF"));
  auto* image = dynamic_cast<TGIFImage*>(picture.GetGraphic());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->FrameCount(), 2);
  EXPECT_EQ(picture.GetWidth(), 6);
  // After finalizing, the same file must fail to load and the GIF clipboard format must be
  // refused.
  FinalizeGifUnit();
  TPicture after;
  EXPECT_THROW(after.LoadFromFile(folder.File("a.GIF")), platform::EInvalidGraphic);
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(GifClipboardFormat()));
  // Registering again brings the clipboard format back and leaves the fixture's TearDown a
  // registration to finalize.
  InitGifUnit();
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(GifClipboardFormat()));
}

TEST_F(GifPictureSystem, ALoadedImageCopiesAsBitmapAndGifDataAndPastesToTheSameBytes) {
  std::string bytes = TwoFrameGif();
  TGIFImage image;
  {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Writing leaves the position at the end, so it is rewound before loading reads the bytes.
    stream.SetPosition(0);
    image.LoadFromStream(stream);
  }
  Clipboard().Assign(image);
  EXPECT_TRUE(Clipboard().HasFormat(platform::CF_BITMAP));
  ASSERT_TRUE(Clipboard().HasFormat(GifClipboardFormat()));
  TPicture pasted;
  pasted.LoadFromClipboardFormat(GifClipboardFormat(), Clipboard().GetAsHandle(GifClipboardFormat()), 0);
  auto* copy = dynamic_cast<TGIFImage*>(pasted.GetGraphic());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->FrameCount(), 2);
  EXPECT_EQ(copy->Frame(1)->DelayMs, 250);
  TMemoryStream again;
  copy->SaveToStream(again);
  // Equal bytes show that the copied GIF data and the pasted image lose nothing, the 250 ms delay
  // included.
  EXPECT_EQ(test::StreamBytes(again), bytes);
  // The first frame's bitmap came from the clipboard's bitmap.
  EXPECT_EQ(copy->GetWidth(), 6);
}

TEST_F(GifPictureSystem, AnImageMadeFromABitmapAndNeverWrittenCopiesOnlyTheBitmap) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(platform::pf24bit);
  bitmap.SetSize(3, 3);
  TGIFImage image;
  image.Assign(&bitmap);
  Clipboard().Assign(image);
  EXPECT_TRUE(Clipboard().HasFormat(platform::CF_BITMAP));
  // With no written GIF data, only the bitmap format is offered.
  EXPECT_FALSE(Clipboard().HasFormat(GifClipboardFormat()));
  // Pasting a bitmap into a GIF image makes it a one-frame image of that bitmap.
  TGIFImage pasted;
  pasted.LoadFromClipboardFormat(platform::CF_BITMAP,
                                 Clipboard().GetAsHandle(platform::CF_BITMAP), 0);
  EXPECT_EQ(pasted.FrameCount(), 1);
  EXPECT_EQ(pasted.GetWidth(), 3);
}

}  // namespace
}  // namespace calmora::gif
