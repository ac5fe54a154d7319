// The layers of an indexed document keep their transparency channel when read, as the layers
// of the other modes do: in documents built here byte by byte and in our writer's.
#include <gtest/gtest.h>

#include <string>

#include "tests/imaging/codecs/psd/psd_plain_reading.h"
#include "tests/imaging/codecs/psd/psd_test_support.h"

namespace calmora {
namespace {

using namespace test;

// The document is 20 x 16, and the layer sits at left 3, top 2, so it lies wholly inside.
constexpr int32_t kWidth = 12, kHeight = 9;

// Columns 0 to 2 are fully transparent and the rest are 20x + y, at most 20 x 11 + 8 = 228, so no
// value wraps.
uint8_t AlphaAt(int32_t x, int32_t y) { return static_cast<uint8_t>(x < 3 ? 0 : 20 * x + y); }
// Values reach at most 11 + 16 x 8 = 139, and each pixel gets its own index.
uint8_t IndexAt(int32_t x, int32_t y) { return static_cast<uint8_t>(x + 16 * y); }

// Three 256-byte planes, red first, as the loop below reads them. Entry i of a plane is i x (plane
// + 2) cut to a byte, so the three planes differ.
std::string Palette() {
  std::string palette;
  for (int plane = 0; plane < 3; ++plane)
    for (int i = 0; i < 256; ++i) palette += static_cast<char>(i * (plane + 2));
  return palette;
}

std::string Plane(uint8_t (*value)(int32_t, int32_t)) {
  std::string rows;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) rows += static_cast<char>(value(x, y));
  return rows;
}

// One layer of indexes and transparency; with a transparent index, that index is one the
// layer's opaque pixels use.
std::string BuiltDocument(bool transparentIndex) {
  TestLayer layer;
  layer.Top = 2;
  layer.Left = 3;
  layer.Bottom = 2 + kHeight;
  layer.Right = 3 + kWidth;
  // Channel -1 carries the transparency and channel 0 the indexes, with the transparency written
  // first.
  layer.Channels = {{-1, RawChannel(Plane(AlphaAt))}, {0, RawChannel(Plane(IndexAt))}};
  // Resource 1047 holds the big-endian index 0x25 = 37. At (5, 2), x + 16y = 37 and the alpha is
  // 102, so an opaque pixel uses that index, yet the alpha channel must still be read as it is.
  const std::string resources =
      transparentIndex ? PSDResource(1047, std::string("\0\x25", 2)) : std::string();
  // Two zero bytes for raw compression, then a 20 x 16 composite of index 1.
  const std::string composite = std::string(2, '\0') + std::string(20 * 16, '\x01');
  return PSDDocument(2, 8, 1, 20, 16, composite, Palette(), resources, LayerSection({layer}));
}

std::string WrittenDocument(bool) {
  FakeLayer layer;
  layer.Bitmap = std::make_unique<TPVBitmap>(kWidth, kHeight, pv8p);
  TPVBitmap& alpha = *layer.Bitmap->GetAlphaChannel();
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      layer.Bitmap->GetScanline(y)[x] = IndexAt(x, y);
      alpha.GetScanline(y)[x] = AlphaAt(x, y);
    }
  // The read-back check expects a non-opaque alpha, so it is marked not opaque here as well.
  alpha.Opaque = false;
  layer.PosX = 3;
  layer.PosY = 2;
  TPVBitmap composite(20, 16, pv8p);
  const std::string palette = Palette();
  for (int32_t i = 0; i < 256; ++i) {
    // Designated initializers follow TPVRGB's blue, green, red declaration order. The palette
    // planes are read with red at i, green at 256 + i and blue at 512 + i.
    const TPVRGB colour{.b = static_cast<uint8_t>(palette[512 + i]),
                        .g = static_cast<uint8_t>(palette[256 + i]),
                        .r = static_cast<uint8_t>(palette[i])};
    layer.Bitmap->SetPaletteColor(i, colour);
    composite.SetPaletteColor(i, colour);
  }
  TIOParamsVals params(nullptr);
  return WritePSDBytes(composite, params, {&layer});
}

TEST(PSDIndexedLayerAlpha, TheLayersTransparencyChannelIsRead) {
  struct Case {
    const char* name;
    std::string (*make)(bool);
    bool transparentIndex;
  };
  for (const Case& c : {Case{"built", BuiltDocument, false},
                        Case{"built with a transparent index", BuiltDocument, true},
                        Case{"our writer's", WrittenDocument, false}}) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.make(c.transparentIndex);
    // The document holds the transparency as the plain reading finds it.
    const PlainPSD plain = ReadPlainPSD(bytes);
    ASSERT_EQ(plain.Error, "");
    ASSERT_EQ(plain.Mode, 2);
    ASSERT_EQ(plain.Layers.size(), 1u);
    // The hook stays in place across both reads, so the layers come back as FakeLayer objects.
    const auto hook = UseFakeLayers();
    for (bool native : {true, false}) {
      SCOPED_TRACE(native ? "native" : "RGB");
      TIOParamsVals params(nullptr);
      // Both the native indexed format and conversion to RGB must keep the alpha.
      params.NativePixelFormat = native;
      TPVBitmap composite;
      PsdRead read = ReadPSDBytes(bytes, &composite, params, true);
      ASSERT_FALSE(read.Aborting);
      ASSERT_EQ(read.Layers.size(), 1u);
      TPVBitmap& got = *read.Layers[0]->GetBitmap();
      ASSERT_EQ(got.GetWidth(), kWidth);
      ASSERT_TRUE(got.HasAlphaChannel());
      int32_t wrong = 0;
      for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
          const size_t at = static_cast<size_t>(4 * (y * kWidth + x));
          const TPVRGB p = got.GetPixelAsRGB(x, y);
          // A pixel counts as wrong if either reading's alpha differs from AlphaAt, or if the two
          // readings' colours differ.
          if (got.GetAlphaChannel()->GetScanline(y)[x] != AlphaAt(x, y) ||
              plain.Layers[0].RGBA[at + 3] != AlphaAt(x, y) || p.r != plain.Layers[0].RGBA[at] ||
              p.g != plain.Layers[0].RGBA[at + 1] || p.b != plain.Layers[0].RGBA[at + 2])
            ++wrong;
        }
      EXPECT_EQ(wrong, 0) << "of " << kWidth * kHeight;
      EXPECT_FALSE(got.GetAlphaChannel()->Opaque);
    }
  }
}

}  // namespace
}  // namespace calmora
