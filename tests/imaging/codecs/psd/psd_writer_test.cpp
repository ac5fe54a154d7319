// The writer: its bytes, ImageMagick reading what it writes (composite and every layer), round
// trips through the reader, the caller's layers left alone, one-bit pictures that keep their
// transparency as grey, and PackBits against a model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/core/dpi_globals.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "tests/imaging/codecs/psd/psd_test_support.h"
#include "tests/imaging/support/bitmap_patterns.h"
#include "tests/imaging/support/short_stream.h"

namespace calmora {
namespace {

using namespace test;

// A bitmap of the format with a pattern in every byte; pv1g and pv8p too (pv8p with a palette
// of distinct colours).
std::unique_ptr<TPVBitmap> PatternBitmap(int32_t width, int32_t height, TPVPixelFormat format,
                                         int32_t seed) {
  auto bitmap = std::make_unique<TPVBitmap>(width, height, format);
  WritePattern(*bitmap, seed);
  // The palette gets a red ramp (i), a green ramp (255 - i) and blue i * 3 cut to a byte, so 10
  // becomes (10, 245, 30) and 86 wraps to blue 2; only red alone tells every entry apart.
  if (format == pv8p)
    for (int32_t i = 0; i < 256; ++i)
      bitmap->SetPaletteColor(i, TPVRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                        static_cast<uint8_t>(i * 3)});
  // The first of each pixel's three bytes is L; % 100 folds any byte into 0..99, so a pattern byte
  // of 150 becomes 50.
  if (format == pvCIELab) {
    // Keep L within 0..100 as the format's scale has it.
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) bitmap->GetScanline(y)[3 * x] %= 100;
  }
  return bitmap;
}

// Prints one line per image in the file, the composite first and then each layer, as width, height
// and page offsets X and Y; stderr is merged so a decode error shows up in the compared text.
std::string Identify(const std::string& path) {
  return RunTool("identify -format '%w %h %X %Y\\n' " + ShellQuoted(path) + " 2>&1").Output;
}

TEST(WritePSDStream, HeaderOfRose) {
  // The 70 x 46 size makes the header's order visible: height 46 is written before width 70.
  TPVBitmap bitmap(70, 46, pv24RGB);
  TIOParamsVals params(nullptr);
  const std::string bytes = WritePSDBytes(bitmap, params);
  // Expected: 4 signature bytes + version 2 + 6 reserved + channels 2 + height 4 + width 4 + depth
  // 2 + mode 2 + colour-mode length 4, which adds up to the 30 bytes compared.
  std::string expected = "8BPS";
  AppendBE(expected, 1, 2);
  expected += std::string(6, '\0');
  AppendBE(expected, 3, 2);
  AppendBE(expected, 46, 4);
  AppendBE(expected, 70, 4);
  AppendBE(expected, 8, 2);
  AppendBE(expected, 3, 2);
  AppendBE(expected, 0, 4);  // no colour-mode data
  EXPECT_EQ(bytes.substr(0, 30), expected);
}

// The resolution resource holds what the record says, the default for none, and never a value
// wrapped into another: our reader and ImageMagick read back the same.
TEST(WritePSDStream, ResolutionIsTheRecordsWithinWhatTheResourceHolds) {
  CALMORA_REQUIRE_TOOL("identify");
  struct Case {
    int32_t DpiX, DpiY, ReadX, ReadY;
  };
  // A record of 70000 reads back as 32767 and 32768 as 32767, while -5 and 0 fall back to the
  // default, so each case is one side of the range the resource can hold.
  const Case cases[] = {{72, 96, 72, 96}, {70000, -5, 32767, 300}, {0, 32768, 300, 32767}};
  // The defaults are set to 300 so that the fallback cannot be mistaken for 72 or 96 from the
  // first case.
  const ScopedOverride<int32_t> dpiX(DefaultDpiX, 300);
  const ScopedOverride<int32_t> dpiY(DefaultDpiY, 300);
  ScratchFolder folder("psd-resolution");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.DpiX) + " x " + std::to_string(c.DpiY));
    TPVBitmap bitmap(4, 3, pv24RGB);
    WritePattern(bitmap, 1);
    TIOParamsVals params(nullptr);
    params.SetDpiX(c.DpiX);
    params.SetDpiY(c.DpiY);
    const std::string bytes = WritePSDBytes(bitmap, params);
    TIOParamsVals read(nullptr);
    TPVBitmap back;
    ASSERT_FALSE(ReadPSDBytes(bytes, &back, read).Aborting);
    EXPECT_EQ(read.DpiX, c.ReadX);
    EXPECT_EQ(read.DpiY, c.ReadY);
    const std::string path = folder.File("resolution.psd");
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    // Index [0] asks identify for the composite only, and %x %y print its resolution.
    EXPECT_EQ(RunTool("identify -format '%x %y' " + ShellQuoted(path) + "'[0]'", false).Output,
              std::to_string(c.ReadX) + " " + std::to_string(c.ReadY));
  }
}

// Mode, Depth and Channels are what the test expects at header bytes 25, 23 and 13: the low bytes
// of the big-endian mode, depth and channel fields, as laid out in the HeaderOfRose test.
struct FormatCase {
  TPVPixelFormat Format;
  int Mode;
  int Depth;
  int Channels;
  int Tolerance;  // ImageMagick rounds 16-bit samples to 8 bits, the bitmap cuts them
};

TEST(WritePSDStream, ImageMagickReadsCompositeAndLayersOfEveryFormat) {
  CALMORA_REQUIRE_TOOL("convert");
  // pv1g is written as mode 0 at depth 1, and the 16-bit formats get a tolerance of 1 for
  // ImageMagick's 8-bit rounding.
  const FormatCase cases[] = {
      {pv1g, 0, 1, 1, 0},    {pv8g, 1, 8, 1, 0},     {pv16g, 1, 16, 1, 1}, {pv24RGB, 3, 8, 3, 0},
      {pv32RGB, 3, 8, 4, 0}, {pvRGB48, 3, 16, 3, 1}, {pvCMYK, 4, 8, 4, 0},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Format));
    auto composite = PatternBitmap(37, 21, c.Format, 1);
    FakeLayer first;
    first.Bitmap = PatternBitmap(11, 9, c.Format, 2);
    first.PosX = 3;
    first.PosY = 4;
    // Only the first layer gets a varied alpha, x * 20 + y, so pixel (10, 8) is 208; the second
    // layer has none, which is why its expected copy gains an opaque plane further down.
    TPVBitmap* alpha = first.Bitmap->GetAlphaChannel();
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 11; ++x) alpha->GetScanline(y)[x] = static_cast<uint8_t>(x * 20 + y);
    FakeLayer second;
    second.Bitmap = PatternBitmap(5, 6, c.Format, 3);
    second.PosX = 30;
    second.PosY = 12;
    TIOParamsVals params(nullptr);
    const std::string bytes = WritePSDBytes(*composite, params, {&first, &second});
    EXPECT_EQ(static_cast<uint8_t>(bytes[13]), c.Channels);
    EXPECT_EQ(static_cast<uint8_t>(bytes[23]), c.Depth);
    EXPECT_EQ(static_cast<uint8_t>(bytes[25]), c.Mode);
    ScratchFolder folder("calmora-psd");
    ASSERT_TRUE(WriteFileBytes(folder.File("w.psd"), bytes));
    // The sizes and the offsets (3, 4) and (30, 12) must survive the write for ImageMagick to list
    // them like this.
    EXPECT_EQ(Identify(folder.File("w.psd")), "37 21 +0 +0\n11 9 +3 +4\n5 6 +30 +12\n");
    if (c.Format == pvCMYK) continue;  // ImageMagick converts CMYK its own way
    TPVBitmap decoded;
    // Image index "0" is the composite; the loop below decodes "1" and "2", the two layers in the
    // order they were passed.
    ASSERT_TRUE(ReferenceDecode(folder.File("w.psd"), "0", decoded));
    ExpectSamePsdPixels(decoded, *composite, "composite", c.Tolerance);
    for (int i = 1; i <= 2; ++i) {
      FakeLayer& layer = i == 1 ? first : second;
      TPVBitmap decodedLayer;
      ASSERT_TRUE(ReferenceDecode(folder.File("w.psd"), std::to_string(i), decodedLayer));
      TPVBitmap expected;
      expected.Assign(layer.Bitmap.get());
      if (i == 2) expected.GetAlphaChannel();  // written opaque
      ExpectSamePsdPixels(decodedLayer, expected, "layer " + std::to_string(i), c.Tolerance,
                          c.Format != pv1g);
    }
  }
}

// With 16-bit samples compared exactly, byte order matters: a swapped sample would fail the r, g,
// b check even where the alpha matched.
TEST(WritePSDStream, RGB48IsBigEndianWithSixteenBitAlpha) {
  CALMORA_REQUIRE_TOOL("convert");
  auto composite = PatternBitmap(6, 4, pvRGB48, 5);
  FakeLayer layer;
  layer.Bitmap = PatternBitmap(6, 4, pvRGB48, 6);
  TPVBitmap* alpha = layer.Bitmap->GetAlphaChannel();
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) alpha->GetScanline(y)[x] = static_cast<uint8_t>(40 * x + y);
  TIOParamsVals params(nullptr);
  const std::string bytes = WritePSDBytes(*composite, params, {&layer});
  ScratchFolder folder("calmora-psd");
  ASSERT_TRUE(WriteFileBytes(folder.File("w.psd"), bytes));
  TPVBitmap decoded;
  // "-depth 16" keeps ImageMagick from rounding the samples to 8 bits, so no tolerance is needed
  // here, unlike in the test above.
  ASSERT_TRUE(ReferenceDecode(folder.File("w.psd"), "1", decoded, "-depth 16"));
  ASSERT_EQ(decoded.GetPixelFormat(), pvRGB48);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const TPVRGB48 a = decoded.GetPixel48(x, y);
      const TPVRGB48 e = layer.Bitmap->GetPixel48(x, y);
      ASSERT_TRUE(a.r == e.r && a.g == e.g && a.b == e.b) << x << " " << y;
      ASSERT_EQ(decoded.GetAlphaChannel()->GetScanline(y)[x], alpha->GetScanline(y)[x]);
    }
}

TEST(WritePSDStream, RoundTripKeepsLayerPropertiesMasksAndPixels) {
  // The hook is kept in a local for the whole test so that every read below can hand its layers
  // back through Fake().
  const auto hook = UseFakeLayers();
  // The loop includes pv8p and pvCIELab, which the ImageMagick test leaves out, since here only
  // the own reader checks them.
  for (const TPVPixelFormat format :
       {pv24RGB, pv8p, pv8g, pv16g, pvRGB48, pvCMYK, pvCIELab, pv1g}) {
    SCOPED_TRACE(static_cast<int>(format));
    auto composite = PatternBitmap(23, 17, format, 1);
    FakeLayer base;
    base.Bitmap = PatternBitmap(23, 17, format, 2);
    base.Name = "Background";
    FakeLayer top;
    top.Bitmap = PatternBitmap(9, 7, format, 3);
    top.PosX = 4;
    top.PosY = 6;
    top.Name = "top layer";
    top.Transparency = 128;
    top.Visible = false;
    FakeLayer mask;
    // The mask is pv8g whatever the document's format, and its offset (6, 7) must come back as
    // well.
    mask.Bitmap = PatternBitmap(5, 3, pv8g, 4);
    mask.PosX = 6;
    mask.PosY = 7;
    mask.IsMask = true;
    TIOParamsVals params(nullptr);
    const std::string bytes = WritePSDBytes(*composite, params, {&base, &top, &mask});
    // NativePixelFormat is set only after writing, so the read keeps each layer's stored format;
    // the format check in the loop depends on it.
    params.NativePixelFormat = true;
    TPVBitmap read;
    const PsdRead back = ReadPSDBytes(bytes, &read, params, true);
    ASSERT_FALSE(back.Aborting);
    ASSERT_EQ(back.Layers.size(), 3u);
    const FakeLayer* expected[] = {&base, &top, &mask};
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const FakeLayer& got = Fake(back.Layers[i]);
      EXPECT_EQ(got.PosX, expected[i]->PosX);
      EXPECT_EQ(got.PosY, expected[i]->PosY);
      EXPECT_EQ(got.IsMask, expected[i]->IsMask);
      // Masks are compared only on position, mask flag and pixels; name, transparency and
      // visibility apply to ordinary layers.
      if (!got.IsMask) {
        EXPECT_EQ(got.Name, expected[i]->Name);
        EXPECT_EQ(got.Transparency, expected[i]->Transparency);
        EXPECT_EQ(got.Visible, expected[i]->Visible);
      }
      ASSERT_EQ(got.Bitmap->GetPixelFormat(), expected[i]->Bitmap->GetPixelFormat());
      // Rows are compared over PixelBytes of the width in this format, the bytes that hold the
      // row's pixels.
      const int32_t bytesPerRow = PixelBytes(got.Bitmap->GetWidth(), got.Bitmap->GetPixelFormat());
      ExpectSameRows(*got.Bitmap, *expected[i]->Bitmap, bytesPerRow);
    }
    // Without layers loaded, the composite.
    TPVBitmap flat;
    // With layer loading off, the flat read must give the composite, not one of the layers.
    ASSERT_FALSE(ReadPSDBytes(bytes, &flat, params, false).Aborting);
    const int32_t bytesPerRow = PixelBytes(23, format);
    ExpectSameRows(flat, *composite, bytesPerRow, "composite");
  }
}

TEST(WritePSDStream, EmptyListWritesTheCompositeAsTheOneLayer) {
  const auto hook = UseFakeLayers();
  auto composite = PatternBitmap(10, 8, pv24RGB, 7);
  TIOParamsVals params(nullptr);
  const std::string bytes = WritePSDBytes(*composite, params);
  TPVBitmap read;
  const PsdRead back = ReadPSDBytes(bytes, &read, params, false);
  ASSERT_EQ(back.Layers.size(), 1u);
  // 30 bytes is one full row of the 10-pixel pv24RGB composite: 10 x 3.
  EXPECT_EQ(ReadRows(*Fake(back.Layers[0]).Bitmap, 30), ReadRows(*composite, 30));
  EXPECT_FALSE(Fake(back.Layers[0]).Bitmap->HasAlphaChannel());
}

// The deep layer must come out of the file as pv24RGB and the shown one at its 16 x 3 display
// size, while the caller's own bitmaps keep their format, 8 x 6 size, pixels and lack of alpha.
TEST(WritePSDStream, CallersLayersStayAsTheyWere) {
  const auto hook = UseFakeLayers();
  auto composite = PatternBitmap(20, 20, pv24RGB, 1);
  FakeLayer deep;
  deep.Bitmap = PatternBitmap(8, 6, pvRGB48, 2);
  FakeLayer shown;
  shown.Bitmap = PatternBitmap(8, 6, pv24RGB, 3);
  shown.DisplayWidth = 16;
  shown.DisplayHeight = 3;
  // Rows are snapshotted before the write so that any change the writer makes to the caller's
  // bitmaps shows up.
  const auto before = [](FakeLayer& l) { return ReadRows(*l.Bitmap); };
  const auto deepRows = before(deep);
  const auto shownRows = before(shown);
  TIOParamsVals params(nullptr);
  const std::string bytes = WritePSDBytes(*composite, params, {&deep, &shown});
  EXPECT_EQ(deep.Bitmap->GetPixelFormat(), pvRGB48);
  EXPECT_FALSE(deep.Bitmap->HasAlphaChannel());
  EXPECT_EQ(ReadRows(*deep.Bitmap), deepRows);
  EXPECT_EQ(shown.Bitmap->GetWidth(), 8);
  EXPECT_FALSE(shown.Bitmap->HasAlphaChannel());
  EXPECT_EQ(ReadRows(*shown.Bitmap), shownRows);
  // The file has them converted and at the display size.
  TPVBitmap read;
  const PsdRead back = ReadPSDBytes(bytes, &read, params, true);
  ASSERT_EQ(back.Layers.size(), 2u);
  EXPECT_EQ(Fake(back.Layers[0]).Bitmap->GetPixelFormat(), pv24RGB);
  EXPECT_EQ(Fake(back.Layers[1]).Bitmap->GetWidth(), 16);
  EXPECT_EQ(Fake(back.Layers[1]).Bitmap->GetHeight(), 3);
}

TEST(WritePSDStream, UnwritableDocumentsAbortBeforeTouchingAnything) {
  struct Case {
    const char* Name;
    TPVPixelFormat Format;
    int32_t Width;
    int32_t LayerDisplayWidth;
  };
  // The cases are a float format, a composite never allocated, a composite 30001 wide, and a layer
  // displayed 30001 wide over a 4 x 4 bitmap; each must abort.
  const Case cases[] = {{"float", pv32f, 4, 0},
                        {"no format", pvNoFormat, 0, 0},
                        {"30001 wide", pv8g, 30001, 0},
                        {"layer shown 30001 wide", pv8g, 4, 30001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TPVBitmap composite;
    if (c.Format != pvNoFormat) composite.Allocate(c.Width, 4, c.Format);
    FakeLayer layer;
    layer.Bitmap = PatternBitmap(4, 4, pv24RGB, 1);
    layer.DisplayWidth = c.LayerDisplayWidth;
    bool aborting = false;
    TIOParamsVals params(nullptr);
    const std::string bytes = WritePSDBytes(composite, params, {&layer}, &aborting);
    EXPECT_TRUE(aborting);
    EXPECT_TRUE(bytes.empty());
    // The layer's bitmap still has no alpha plane, so the writer gave up before changing it.
    EXPECT_FALSE(layer.Bitmap->HasAlphaChannel());
  }
}

TEST(WritePSDStream, AShortWriteAnywhereAborts) {
  auto composite = PatternBitmap(11, 7, pv24RGB, 1);
  FakeLayer base;
  base.Bitmap = PatternBitmap(11, 7, pv24RGB, 2);
  // "ab" leaves the record needing padding after the name, and the XMP text and the mask give
  // further sections for a short write to land in.
  base.Name = "ab";  // a name after which the record is padded
  FakeLayer mask;
  mask.Bitmap = PatternBitmap(3, 2, pv8g, 3);
  mask.IsMask = true;
  TIOParamsVals params(nullptr);
  params.XMP_Info = "<xmp/>";
  bool aborting = false;
  const std::string whole = WritePSDBytes(*composite, params, {&base, &mask}, &aborting);
  ASSERT_FALSE(aborting);
  // Every limit from 0 to one short of the whole file is tried, so a 500-byte file means 500
  // writes, each cut at a different byte.
  for (int64_t limit = 0; limit < static_cast<int64_t>(whole.size()); ++limit) {
    test::ShortStream stream(limit);
    aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    WritePSDStream(&stream, params, progress, {&base, &mask}, *composite);
    ASSERT_TRUE(aborting) << limit;
    // The stream never holds more than the limit it accepted, whatever the writer tried to write.
    ASSERT_LE(stream.GetSize(), limit);
  }
}

// "8BIM" followed by 0x04 0x17 is the signature and the id 1047 of the transparent-index resource.
TEST(WritePSDStream, TransparentIndexOnlyForMarkedPixels) {
  const auto hook = UseFakeLayers();
  auto composite = PatternBitmap(6, 5, pv8p, 1);
  TIOParamsVals params(nullptr);
  // No alpha: no resource 1047, and nothing reads as transparent.
  std::string bytes = WritePSDBytes(*composite, params);
  EXPECT_EQ(bytes.find(std::string("8BIM\x04\x17", 6)), std::string::npos);
  // Alpha 0 at one pixel: its index is the transparent one.
  const uint8_t index = composite->GetScanline(2)[3];
  composite->GetAlphaChannel()->GetScanline(2)[3] = 0;
  bytes = WritePSDBytes(*composite, params);
  const size_t at = bytes.find(std::string("8BIM\x04\x17", 6));
  ASSERT_NE(at, std::string::npos);
  // The stored index is expected 13 bytes after the start of the resource's signature.
  EXPECT_EQ(static_cast<uint8_t>(bytes[at + 13]), index);
  params.NativePixelFormat = true;
  TPVBitmap read;
  // The read keeps pv8p, so each pixel's index is still there to compare; every pixel sharing the
  // marked index, not only (3, 2), must read with alpha 0, and all the others with 255.
  const PsdRead back = ReadPSDBytes(bytes, &read, params, false, false);
  ASSERT_TRUE(read.HasAlphaChannel());
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x)
      EXPECT_EQ(read.GetAlphaChannel()->GetScanline(y)[x],
                read.GetScanline(y)[x] == index ? 0 : 255);
}

// See-through pixels make the one-bit picture a mode 1, depth 8 grey image with its alpha, while
// an opaque plane keeps mode 0 at depth 1; in both cases the header counts one channel.
TEST(WritePSDStream, OneBitPictureWithSeeThroughPixelsIsAGreyLayerWithItsAlpha) {
  CALMORA_REQUIRE_TOOL("convert");
  const auto hook = UseFakeLayers();
  const struct {
    const char* Name;
    bool SeeThrough;  // the plane holds values below 255 (its Opaque flag left as made)
    int Mode;
    int Depth;
  } cases[] = {{"see-through pixels", true, 1, 8}, {"opaque plane", false, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto composite = PatternBitmap(19, 7, pv1g, 1);
    TPVBitmap* alpha = composite->GetAlphaChannel();
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 19; ++x)
        alpha->GetScanline(y)[x] = c.SeeThrough && (x + 2 * y) % 5 < 2 ? 0 : 255;
    TIOParamsVals params(nullptr);
    const std::string bytes = WritePSDBytes(*composite, params);
    EXPECT_EQ(static_cast<uint8_t>(bytes[13]), 1) << "channels";
    EXPECT_EQ(static_cast<uint8_t>(bytes[23]), c.Depth);
    EXPECT_EQ(static_cast<uint8_t>(bytes[25]), c.Mode);
    EXPECT_EQ(composite->GetPixelFormat(), pv1g) << "the caller's picture stays as it was";
    ScratchFolder folder("calmora-psd");
    ASSERT_TRUE(WriteFileBytes(folder.File("w.psd"), bytes));
    TPVBitmap decoded;
    ASSERT_TRUE(ReferenceDecode(folder.File("w.psd"), "0", decoded));
    ExpectSamePsdPixels(decoded, *composite, "composite");
    TPVBitmap layer;
    ASSERT_TRUE(ReferenceDecode(folder.File("w.psd"), "1", layer));
    ExpectSamePsdPixels(layer, *composite, "layer", 0, c.SeeThrough);
    // Our reader gives the layer its transparency too.
    TPVBitmap read;
    const PsdRead back = ReadPSDBytes(bytes, &read, params, true);
    ASSERT_EQ(back.Layers.size(), 1u);
    TPVBitmap& own = *Fake(back.Layers[0]).Bitmap;
    // The own reader gives the layer an alpha plane only in the see-through case.
    EXPECT_EQ(own.HasAlphaChannel(), c.SeeThrough);
    ExpectSamePsdPixels(own, *composite, "our reading of the layer", 0, c.SeeThrough);
  }
}

// PackBits as the model says: runs of 4 or more equal bytes (up to 128) as runs, everything
// else in literals of up to 128 bytes.
std::string ModelPackBits(const std::string& in) {
  std::string out;
  std::string literal;
  // Each piece of at most 128 literal bytes gets a header of its length minus 1: 129 bytes become
  // header 127 with 128 bytes, then header 0 with 1 byte.
  const auto flush = [&] {
    for (size_t s = 0; s < literal.size(); s += 128) {
      const std::string part = literal.substr(s, 128);
      out += static_cast<char>(part.size() - 1);
      out += part;
    }
    literal.clear();
  };
  size_t p = 0;
  while (p < in.size()) {
    size_t r = 1;
    while (r < 128 && p + r < in.size() && in[p + r] == in[p]) ++r;
    // Two or three equal bytes stay in the literal: "abbbc" packs as header 4 and its five bytes.
    if (r >= 4) {
      flush();
      // The run header is 1 - r as a signed byte: 4 equal bytes give -3 and 128 give -127, so 300
      // 'y' become runs of 128, 128 and 44.
      out += static_cast<char>(1 - static_cast<int>(r));
      out += in[p];
      p += r;
    } else {
      literal += in[p++];
    }
  }
  flush();
  return out;
}

TEST(EncodePSDPackBits, MatchesTheModelAndUnpacksBack) {
  // The cases sit on the edges of the 128 limit for runs and literals, plus runs of three and of
  // four and the empty input.
  const std::string cases[] = {
      "",
      "a",
      "abc",
      "aaa",
      "aaaa",
      "abbbbc",
      "abbbc",
      std::string(128, 'x'),
      std::string(129, 'x'),
      std::string(300, 'y') + "z",
      PatternBytes(127),
      PatternBytes(128),
      PatternBytes(129),
      PatternBytes(300) + std::string(5, 'q') + PatternBytes(2),
  };
  for (const std::string& in : cases) {
    SCOPED_TRACE(in.size());
    std::vector<uint8_t> packed;
    EncodePSDPackBits(reinterpret_cast<const uint8_t*>(in.data()), static_cast<int32_t>(in.size()),
                      packed);
    EXPECT_EQ(std::string(packed.begin(), packed.end()), ModelPackBits(in));
    // And the reader's unpacking gives the bytes back.
    const std::string stream(packed.begin(), packed.end());
    TPVByteReader reader(stream.data(), static_cast<int64_t>(stream.size()));
    TPSDRows rows;
    // The row's only count is the packed length, so the decoder reads exactly the bytes the
    // encoder made.
    rows.Counts = {static_cast<int32_t>(packed.size())};
    // The row is one byte longer than the input and filled with 0xEE; that last byte must still be
    // 0xEE afterwards, showing the decoder wrote no more than in.size() bytes.
    std::vector<uint8_t> row(in.size() + 1, 0xEE);
    DecodePSDRow(reader, 1, row.data(), static_cast<int32_t>(in.size()), rows);
    EXPECT_EQ(std::string(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(in.size())), in);
    EXPECT_EQ(row.back(), 0xEE);
  }
}

}  // namespace
}  // namespace calmora
