/*
 * Tests the platform bitmap and picture classes: BMP saving and loading at five pixel formats,
 * checked against ImageMagick's identify and convert, rejection of malformed BMP data with one
 * fixed error, assignment between graphics, transparent drawing, and picture loading chosen by
 * file extension. Bytes and Fill turn streams into strings and build patterned bitmaps for every
 * test. The first test needs the convert tool, checked by CALMORA_REQUIRE_TOOL, and writes its
 * files to a scratch folder.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::platform {
namespace {

// Takes the stream's whole buffer from its memory start up to its size, ignoring the current
// position, so the result is every byte written so far.
std::string Bytes(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.GetMemory()),
                     static_cast<size_t>(stream.GetSize()));
}

// A bitmap of the format whose pixels vary with position.
void Fill(TBitmap& bitmap, TPixelFormat format, int32_t width, int32_t height) {
  bitmap.SetPixelFormat(format);
  bitmap.SetSize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap.GetScanLine(y);
    // Byte i of row y gets (i * 13 + y * 71) mod 256; for example row 1, byte 2 gives 97.
    // Neighbouring bytes and rows therefore differ, and in the 1- and 4-bit formats each byte
    // packs several differing pixel indices.
    for (int32_t i = 0; i < bitmap.GetRowLength(); ++i) row[i] = static_cast<uint8_t>(i * 13 + y * 71);
  }
}

struct FormatCase {
  TPixelFormat Format;
  int Bits;
};

TEST(BitmapGraphic, BmpFilesKeepEveryPixelAndImageMagickReadsThem) {
  CALMORA_REQUIRE_TOOL("convert");
  test::ScratchFolder folder("calmora-bmp");
  for (FormatCase c : {FormatCase{pf1bit, 1}, FormatCase{pf4bit, 4}, FormatCase{pf8bit, 8},
                       FormatCase{pf24bit, 24}, FormatCase{pf32bit, 32}}) {
    SCOPED_TRACE(c.Bits);
    TBitmap bitmap;
    Fill(bitmap, c.Format, 13, 5);
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    std::string path = folder.File("b.bmp");
    ASSERT_TRUE(test::WriteFileBytes(path, Bytes(stream)));
    test::ToolResult info = test::RunTool("identify -format '%w %h' " + test::ShellQuoted(path));
    EXPECT_EQ(info.Status, 0);
    EXPECT_EQ(info.Output, "13 5");
    // ImageMagick's colours of each pixel are ours.
    std::string rgb = test::RunTool("convert " + test::ShellQuoted(path) +
                                        " -depth 8 -type TrueColor rgb:-",
                                    false)
                          .Output;
    // ImageMagick's raw rgb output has three bytes per pixel, row by row from the top, so 13 by 5
    // pixels gives 195 bytes.
    ASSERT_EQ(rgb.size(), 13u * 5 * 3);
    for (int32_t y = 0; y < 5; ++y) {
      for (int32_t x = 0; x < 13; ++x) {
        uint32_t color = bitmap.GetCanvas()->GetPixel(x, y);
        const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) + 3 * (y * 13 + x);
        // GetPixel's colour holds red in the low byte, so ImageMagick's triple (r, g, b) is packed
        // as r | g << 8 | b << 16 before comparing.
        EXPECT_EQ(color, p[0] | p[1] << 8 | p[2] << 16u) << x << "," << y;
      }
    }
    // Rewinds to the start; reading back must give the same pixel format and every row byte for
    // byte.
    stream.SetPosition(0);
    TBitmap loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.GetPixelFormat(), c.Format);
    for (int32_t y = 0; y < 5; ++y) {
      EXPECT_EQ(std::memcmp(loaded.GetScanLine(y), bitmap.GetScanLine(y),
                            static_cast<size_t>(bitmap.GetRowLength())),
                0);
    }
  }
}

TEST(BitmapGraphic, LyingBmpHeadersFailWithoutAskingForTheirSizes) {
  TBitmap bitmap;
  Fill(bitmap, pf8bit, 4, 4);
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  const std::string good = Bytes(stream);
  auto put32 = [](std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  std::vector<std::string> bad;
  // In the standard BMP layout, offset 18 is the info header's width and offset 22 its height;
  // these heights are huge, zero, and 0x80000000, which is the most negative value when read as a
  // signed 32-bit number.
  for (uint32_t height : {0x7FFFFFFFu, 0u, 0x80000000u}) {
    std::string bytes = good;
    put32(bytes, 22, height);
    bad.push_back(bytes);
  }
  std::string wide = good;
  put32(wide, 18, 0x10000000);
  bad.push_back(wide);
  // The remaining bad inputs are the file one byte short, the file cut to 30 bytes inside its
  // header, and the first two signature bytes replaced.
  bad.push_back(good.substr(0, good.size() - 1));
  bad.push_back(good.substr(0, 30));
  bad.push_back("XX" + good.substr(2));
  for (const std::string& bytes : bad) {
    TMemoryStream in;
    in.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    in.SetPosition(0);
    TBitmap loaded;
    try {
      loaded.LoadFromStream(in);
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& error) {
      EXPECT_STREQ(error.what(), "Bitmap image is not valid");
    }
  }
}

// A picture class that knows no other: assigning it fails with the conversion error.
class TStrangeGraphic : public TGraphic {
 public:
  std::string ClassName() const override { return "TStrangeGraphic"; }
  void Draw(TCanvas&, const TRect&) override {}
  bool GetEmpty() const override { return false; }
  int32_t GetWidth() const override { return 1; }
  int32_t GetHeight() const override { return 1; }
  bool SetWidth(int32_t) override { return false; }
  bool SetHeight(int32_t) override { return false; }
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}
  void LoadFromClipboardFormat(uint32_t, const std::string&, uint32_t) override {}
  void SaveToClipboardFormat(uint32_t&, std::string&, uint32_t&) override {}
};

TEST(BitmapGraphic, AssignmentCopiesBitmapsAndRefusesStrangers) {
  TBitmap source;
  Fill(source, pf4bit, 3, 2);
  source.SetTransparent(true);
  TBitmap copy;
  copy.Assign(&source);
  EXPECT_EQ(copy.GetPixelFormat(), pf4bit);
  EXPECT_TRUE(copy.GetTransparent());
  EXPECT_EQ(std::memcmp(copy.GetScanLine(1), source.GetScanLine(1), 4), 0);
  // The default transparent colour is the bottom-left pixel's.
  EXPECT_EQ(copy.GetTransparentColor(), copy.GetCanvas()->GetPixel(0, 1));
  // TStrangeGraphic is no TBitmap, so Assign must throw EConvertError naming both class names.
  TStrangeGraphic strange;
  try {
    copy.Assign(&strange);
    ADD_FAILURE();
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "Cannot assign a TStrangeGraphic to a TBitmap");
  }
}

// The 2 by 1 source is stretched over 4 by 2, so each source pixel covers a 2 by 2 block; the left
// pixel is the key colour, so its block keeps the white fill, while the right block turns green.
TEST(BitmapGraphic, TransparentBitmapsDrawWithoutTheirKeyColour) {
  TBitmap source;
  source.SetPixelFormat(pf24bit);
  source.SetSize(2, 1);
  source.GetCanvas()->SetPixel(0, 0, 0x0000FF);
  source.GetCanvas()->SetPixel(1, 0, 0x00FF00);
  source.SetTransparent(true);
  source.SetTransparentColor(0x0000FF);
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(4, 2);
  target.GetCanvas()->Brush.Color = 0xFFFFFF;
  target.GetCanvas()->FillRect(0, 0, 4, 2);
  source.Draw(*target.GetCanvas(), TRect{0, 0, 4, 2});
  EXPECT_EQ(target.GetCanvas()->GetPixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(target.GetCanvas()->GetPixel(1, 1), 0xFFFFFFu);
  EXPECT_EQ(target.GetCanvas()->GetPixel(2, 0), 0x00FF00u);
  EXPECT_EQ(target.GetCanvas()->GetPixel(3, 1), 0x00FF00u);
}

TEST(BitmapGraphic, PicturesOfBmpFilesAreBitmapsAndUnknownExtensionsFail) {
  test::ScratchFolder folder("calmora-picture");
  TBitmap bitmap;
  Fill(bitmap, pf8bit, 3, 3);
  TPicture picture;
  picture.SetGraphic(&bitmap);
  picture.SaveToFile(folder.File("p.BMP"));
  TPicture loaded;
  loaded.LoadFromFile(folder.File("p.BMP"));
  ASSERT_NE(dynamic_cast<TBitmap*>(loaded.GetGraphic()), nullptr);
  EXPECT_EQ(loaded.GetWidth(), 3);
  // p.xyz was never written, yet the error names the extension, so the upper-case .BMP above was
  // recognised while .xyz is not.
  try {
    loaded.LoadFromFile(folder.File("p.xyz"));
    ADD_FAILURE();
  } catch (const EInvalidGraphic& error) {
    EXPECT_STREQ(error.what(), "Unknown picture file extension (.xyz)");
  }
}

}  // namespace
}  // namespace calmora::platform
