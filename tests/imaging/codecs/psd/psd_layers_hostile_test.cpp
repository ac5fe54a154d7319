// Layer records made byte by byte: masks, clean-up, channels the reader skips, resources, and
// hostile documents (cut, lying lengths and counts, huge and negative rectangles).
#include <gtest/gtest.h>

#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "tests/imaging/codecs/psd/psd_test_support.h"
#include "tests/imaging/support/bitmap_patterns.h"

namespace calmora {
namespace {

using namespace test;

// Width x height bytes counting up from Seed.
std::string SeedRows(int32_t width, int32_t height, char seed) {
  std::string rows;
  // The char arithmetic wraps, so any seed gives a run that ExpectGreyLayer can recompute byte by
  // byte.
  for (int32_t i = 0; i < width * height; ++i) rows += static_cast<char>(seed + i);
  return rows;
}

// A grey layer of width x height raw bytes at (left, top).
TestLayer GreyLayer(int32_t left, int32_t top, int32_t width, int32_t height, char seed) {
  TestLayer layer;
  layer.Left = left;
  layer.Top = top;
  layer.Right = left + width;
  layer.Bottom = top + height;
  layer.Channels.push_back({0, RawChannel(SeedRows(width, height, seed))});
  return layer;
}

// Channel -2 is the mask. first puts it ahead of the grey channel, to test that the reader does
// not depend on channel order.
void AddMask(TestLayer& layer, int32_t left, int32_t top, int32_t width, int32_t height, char seed,
             bool first = false) {
  layer.HasMask = true;
  layer.MaskLeft = left;
  layer.MaskTop = top;
  layer.MaskRight = left + width;
  layer.MaskBottom = top + height;
  const TestLayer::Channel mask{-2, RawChannel(SeedRows(width, height, seed))};
  if (first)
    layer.Channels.insert(layer.Channels.begin(), mask);
  else
    layer.Channels.push_back(mask);
}

// An 8 x 6 grey document with a raw composite of 0x40. countSign is passed on to LayerSection for
// the sign of the layer count.
std::string GreyDocument(const std::vector<TestLayer>& layers, int countSign = 1) {
  return PSDDocument(1, 8, 1, 8, 6, RawChannel(std::string(48, '\x40')), "", "",
                     LayerSection(layers, countSign));
}

void ExpectGreyLayer(const TPVLayerServices& services, int32_t x, int32_t y, int32_t width,
                     int32_t height, char seed, bool mask) {
  // dynamic_cast on a reference throws if the layer is not a FakeLayer.
  const auto& layer = dynamic_cast<const FakeLayer&>(services);
  EXPECT_EQ(layer.PosX, x);
  EXPECT_EQ(layer.PosY, y);
  // A mask comes out as a layer of its own, flagged IsMask and not visible.
  EXPECT_EQ(layer.IsMask, mask);
  EXPECT_EQ(layer.Visible, !mask);
  ASSERT_EQ(layer.Bitmap->GetWidth(), width);
  ASSERT_EQ(layer.Bitmap->GetHeight(), height);
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c)
      ASSERT_EQ(layer.Bitmap->GetScanline(r)[c], static_cast<uint8_t>(seed + r * width + c))
          << c << "," << r;
}

// Reads in the document's own pixel format rather than converting it.
PsdRead ReadNative(const std::string& bytes, TPVBitmap& bitmap, bool loadLayers = true) {
  TIOParamsVals params(nullptr);
  params.NativePixelFormat = true;
  return ReadPSDBytes(bytes, &bitmap, params, loadLayers);
}

TEST(ReadPSDLayers, MaskFollowsItsLayerWhateverTheChannelOrder) {
  const auto hook = UseFakeLayers();
  for (const bool maskFirst : {false, true}) {
    SCOPED_TRACE(maskFirst);
    TestLayer a = GreyLayer(1, 2, 4, 3, 10);
    TestLayer b = GreyLayer(3, 1, 2, 2, 50);
    AddMask(b, 6, 5, 2, 2, 90, maskFirst);
    TPVBitmap bitmap;
    // Two records give three layers: the mask follows b as a layer at its own rectangle (6, 5),
    // with a negative layer count.
    const PsdRead read = ReadNative(GreyDocument({a, b}, -1), bitmap);
    ASSERT_FALSE(read.Aborting);
    ASSERT_EQ(read.Layers.size(), 3u);
    ExpectGreyLayer(*read.Layers[0], 1, 2, 4, 3, 10, false);
    ExpectGreyLayer(*read.Layers[1], 3, 1, 2, 2, 50, false);
    ExpectGreyLayer(*read.Layers[2], 6, 5, 2, 2, 90, true);
  }
}

TEST(ReadPSDLayers, EmptyLayersGoWithTheirMasks) {
  const auto hook = UseFakeLayers();
  TestLayer a = GreyLayer(0, 0, 2, 2, 10);
  // A 0 x 0 layer with no grey bytes but with a 2 x 2 mask.
  TestLayer empty = GreyLayer(0, 0, 0, 0, 0);
  empty.Channels[0].Data = RawChannel("");
  AddMask(empty, 1, 1, 2, 2, 70);
  TestLayer c = GreyLayer(4, 4, 3, 2, 30);
  struct Case {
    const char* Name;
    std::vector<TestLayer> Layers;
    std::vector<char> Seeds;
  };
  // The empty layer is dropped together with its mask, whether it sits in the middle or at the
  // end. Seeds are the first bytes of the layers kept.
  const Case cases[] = {{"between", {a, empty, c}, {10, 30}}, {"last", {a, empty}, {10}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TPVBitmap bitmap;
    const PsdRead read = ReadNative(GreyDocument(k.Layers), bitmap);
    ASSERT_EQ(read.Layers.size(), k.Seeds.size());
    for (size_t i = 0; i < k.Seeds.size(); ++i)
      EXPECT_EQ(Fake(read.Layers[i]).Bitmap->GetScanline(0)[0], static_cast<uint8_t>(k.Seeds[i]));
  }
}

TEST(ReadPSDLayers, ChannelsNotDecodedAreSkippedByTheirLength) {
  const auto hook = UseFakeLayers();
  TestLayer a = GreyLayer(0, 0, 3, 2, 10);
  // A user mask (-3), zip data and an id beyond the mode's channels, before the grey channel.
  a.Channels.insert(a.Channels.begin(),
                    {{-3, RawChannel("abcdefghijk")}, {5, std::string("\0\x02zipzipzip", 11)}});
  TestLayer b = GreyLayer(2, 1, 2, 2, 40);
  b.Channels.push_back({0, std::string("\0\x03zz", 4)});  // zip again: b keeps its grey
  TPVBitmap bitmap;
  // Each channel the reader does not decode must be passed over by its recorded length, or the
  // grey bytes after it would be misread.
  const PsdRead read = ReadNative(GreyDocument({a, b}), bitmap);
  ASSERT_FALSE(read.Aborting);
  ASSERT_EQ(read.Layers.size(), 2u);
  ExpectGreyLayer(*read.Layers[0], 0, 0, 3, 2, 10, false);
  ExpectGreyLayer(*read.Layers[1], 2, 1, 2, 2, 40, false);
}

TEST(ReadPSDImageResources, NamedShortAndKnownResources) {
  std::string resolution;
  // Four big-endian words, 16 bytes in all: 200 in 16.16 fixed point, two 16-bit unit fields, 150,
  // and two more. DpiX takes the first.
  for (uint32_t v : {200u << 16, 0x00010001u, 150u << 16, 0x00010001u}) AppendBE(resolution, v, 4);
  struct Case {
    const char* Name;
    std::string Resources;
    int32_t DpiX;
    std::string Xmp;
    std::string ColorData = "";
  };
  // Short resolution, thumbnail or index data leave DpiX at 96, while the XMP resource after them
  // is still read.
  const Case cases[] = {
      {"named", PSDResource(1005, resolution, "abc") + PSDResource(1060, "<x/>"), 200, "<x/>"},
      {"unnamed", PSDResource(1005, resolution), 200, ""},
      {"short resolution", PSDResource(1005, resolution.substr(0, 8)) + PSDResource(1060, "x"), 96,
       "x"},
      {"short thumbnail", PSDResource(1036, "0123456789") + PSDResource(1060, "y"), 96, "y"},
      {"short index", PSDResource(1047, "\x01") + PSDResource(1060, "z"), 96, "z"},
      {"no signature", "8BIX" + PSDResource(1005, resolution).substr(4), 96, ""},
      {"size past the section", PSDResource(1005, resolution).substr(0, 12) + "\x7f\0\0\0", 96, ""},
      // Colour data has no padding: the resources then start at an odd offset in the file.
      {"after odd colour data", PSDResource(1005, resolution) + PSDResource(1060, "<x/>"), 200,
       "<x/>", "\x01\x02\x03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A 2 x 2 grey document with pixels 1 to 4, so pixel (1, 1) is 4.
    const std::string bytes = FlatPSD(1, 8, 1, 2, 2, "\x01\x02\x03\x04", c.ColorData, c.Resources);
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const PsdRead read = ReadPSDBytes(bytes, &bitmap, params);
    ASSERT_FALSE(read.Aborting);
    EXPECT_EQ(params.DpiX, c.DpiX);
    EXPECT_EQ(params.XMP_Info, c.Xmp);
    // The composite after the resources is read whatever they held.
    EXPECT_EQ(bitmap.GetPixelAsRGB(1, 1).r, 4);
  }
}

std::string ThumbnailResource(TPVBitmap& thumbnail) {
  TMemoryStream jpeg;
  TIOParamsVals params(nullptr);
  bool aborting = false;
  TPVProgressRecord progress;
  // WriteJPEGStream needs a progress record with an abort flag to point at.
  progress.Aborting = &aborting;
  WriteJPEGStream(&jpeg, thumbnail, params, progress);
  // Resource 1036 holds 28 zero bytes ahead of the JPEG data.
  std::string data(28, '\0');
  data.append(static_cast<const char*>(jpeg.GetMemory()), static_cast<size_t>(jpeg.GetSize()));
  return PSDResource(1036, data);
}

TEST(ReadPSDImageResources, ThumbnailReplacesTheImageWhenAskedFor) {
  const auto hook = UseFakeLayers();
  TPVBitmap thumbnail(16, 8, pv24RGB);
  thumbnail.Fill(200);
  const std::string bytes =
      PSDDocument(1, 8, 1, 8, 6, RawChannel(std::string(48, '\x40')), "",
                  ThumbnailResource(thumbnail), LayerSection({GreyLayer(0, 0, 2, 2, 1)}));
  for (const bool loadThumbnail : {false, true}) {
    SCOPED_TRACE(loadThumbnail);
    TIOParamsVals params(nullptr);
    params.SetLoadThumbnail(loadThumbnail);
    TPVBitmap bitmap;
    const PsdRead read = ReadPSDBytes(bytes, &bitmap, params, true);
    // The thumbnail is decoded into EXIF_Bitmap whether or not it is asked for as the image.
    ASSERT_NE(params.EXIF_Bitmap, nullptr);
    EXPECT_EQ(params.EXIF_Bitmap->GetWidth(), 16);
    // One layer is still read; the thumbnail (or, without the flag, nothing) is the image.
    EXPECT_EQ(read.Layers.size(), 1u);
    EXPECT_EQ(bitmap.GetWidth(), loadThumbnail ? 16 : 0);
  }
}

TEST(ReadPSDImageResources, AThumbnailThatDoesNotDecodeLeavesTheComposite) {
  const auto hook = UseFakeLayers();
  // An empty payload, and text that is no JPEG.
  for (const std::string& jpeg : {std::string(), std::string("not a JPEG file")}) {
    SCOPED_TRACE(jpeg);
    const std::string bytes =
        PSDDocument(1, 8, 1, 8, 6, RawChannel(std::string(48, '\x40')), "",
                    PSDResource(1036, std::string(28, '\0') + jpeg));
    TIOParamsVals params(nullptr);
    params.SetLoadThumbnail(true);
    TPVBitmap bitmap;
    const PsdRead read = ReadPSDBytes(bytes, &bitmap, params);
    EXPECT_FALSE(read.Aborting);
    // The composite must still come out whole: 8 x 6 with value 0x40.
    ASSERT_EQ(bitmap.GetWidth(), 8);
    ASSERT_EQ(bitmap.GetHeight(), 6);
    EXPECT_EQ(bitmap.GetPixelAsRGB(7, 5).r, 0x40);
  }
}

// One hostile document: whether reading aborts, how many layers it yields, and whether the 4 x 3
// composite must still be there.
struct HostileCase {
  const char* Name;
  std::string Bytes;
  bool Aborts;
  size_t Layers;
  bool LoadLayers = true;
  bool Composite = false;  // the composite is checked to be read
};

// Overwrites width bytes at offset at with value in big-endian order. bytes is taken by value, so
// the caller's string is unchanged.
std::string WithHeaderField(std::string bytes, size_t at, uint32_t value, int width) {
  std::string field;
  AppendBE(field, value, width);
  return bytes.replace(at, static_cast<size_t>(width), field);
}

TEST(ReadPSDStream, HostileDocuments) {
  const auto hook = UseFakeLayers();
  // A 4 x 3 grey file. The cases below write its height at offset 14, its width at 18 and the
  // resource section's length at 30.
  const std::string flat = FlatPSD(1, 8, 1, 4, 3, PatternBytes(12));
  TestLayer huge = GreyLayer(0, 0, 2, 2, 1);
  // A 100000 x 100000 rectangle backed by only 4 bytes of data.
  huge.Bottom = 100000;
  huge.Right = 100000;
  TestLayer negative = GreyLayer(0, 0, 2, 2, 1);
  negative.Bottom = -5;
  TestLayer lying = GreyLayer(0, 0, 2, 2, 1);
  lying.Channels[0].Length = 0x7FFFFFF0;
  TestLayer packed = GreyLayer(0, 0, 4, 4, 1);
  // Compression 1 with row counts of 0x7FFF each, far more than the 10 bytes hold.
  packed.Channels[0].Data =
      std::string("\0\x01\x7f\xff\x7f\xff\x7f\xff\x7f\xff", 10);  // counts lie
  std::string manyLayers = LayerSection({GreyLayer(0, 0, 1, 1, 1)});
  manyLayers = WithHeaderField(manyLayers, 4, 30000, 2);
  std::string manyChannels = LayerSection({GreyLayer(0, 0, 1, 1, 1)});
  manyChannels = WithHeaderField(manyChannels, 6 + 16, 32000, 2);
  // Offsets in the section of one layer with one channel: the extra data's length, then the
  // mask's, the blending ranges' and the name's.
  const std::string oneLayer = LayerSection({GreyLayer(0, 0, 2, 2, 1)});
  // Rewrites one field of oneLayer at the given offset, inside an otherwise sound 4 x 3 document.
  const auto lyingAt = [&](size_t at, uint32_t value, int width) {
    return PSDDocument(1, 8, 1, 4, 3, RawChannel(PatternBytes(12)), "", "",
                       WithHeaderField(oneLayer, at, value, width));
  };
  // A 1 x 30000 layer.
  TestLayer tall = GreyLayer(0, 0, 1, 30000, 1);
  tall.Channels[0].Data = std::string("\0\x01", 2);  // row counts the file does not hold
  // Bad header values abort the whole read. Bad layer data drops those layers while the read goes
  // on, and the last six cases must still yield the composite.
  const HostileCase cases[] = {
      {"width 0", WithHeaderField(flat, 18, 0, 4), true, 0},
      {"width 30001", WithHeaderField(flat, 18, 30001, 4), true, 0},
      {"height 2^31", WithHeaderField(flat, 14, 0x80000000u, 4), true, 0},
      {"30000 x 30000 from a few bytes",
       WithHeaderField(WithHeaderField(flat, 18, 30000, 4), 14, 30000, 4), true, 0},
      {"composite compression 2",
       PSDDocument(1, 8, 1, 4, 3, "\0\x02" + PatternBytes(12), "", "",
                   LayerSection({GreyLayer(0, 0, 2, 2, 1)})),
       true, 1, false},
      {"indexed without palette", FlatPSD(2, 8, 1, 4, 3, PatternBytes(12)), true, 0},
      {"resource section past the end", WithHeaderField(flat, 30, 0x10000000, 4), true, 0},
      {"huge layer", GreyDocument({huge, GreyLayer(1, 1, 2, 2, 5)}), false, 1},
      {"negative layer", GreyDocument({negative, GreyLayer(1, 1, 2, 2, 5)}), false, 1},
      {"channel length past the end", GreyDocument({lying, GreyLayer(1, 1, 2, 2, 5)}), false, 0},
      {"row counts past the data", GreyDocument({packed}), false, 0},
      {"30000 layers", PSDDocument(1, 8, 1, 4, 3, RawChannel(PatternBytes(12)), "", "", manyLayers),
       false, 0},
      {"32000 channels",
       PSDDocument(1, 8, 1, 4, 3, RawChannel(PatternBytes(12)), "", "", manyChannels), false, 0},
      {"composite cut", flat.substr(0, flat.size() - 5), true, 0},
      {"extra data past the section", lyingAt(42, 0x7FFFFFF0, 4), false, 0, true, true},
      {"mask past the section", lyingAt(46, 0x7FFFFFF0, 4), false, 0, true, true},
      {"negative mask length", lyingAt(46, 0xFFFFFFF0, 4), false, 0, true, true},
      {"blending ranges past the section", lyingAt(50, 0x7FFFFFF0, 4), false, 0, true, true},
      {"name past the extra data", lyingAt(54, 255, 1), false, 0, true, true},
      {"row counts past the end",
       PSDDocument(1, 8, 1, 4, 3, RawChannel(PatternBytes(12)), "", "", LayerSection({tall})),
       false, 0, true, true},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    const PsdRead read = ReadPSDBytes(c.Bytes, &bitmap, params, c.LoadLayers);
    EXPECT_EQ(read.Aborting, c.Aborts);
    EXPECT_EQ(read.Layers.size(), c.Layers);
    // Any layer that is read is one of the 2 x 2 ones, never a huge bitmap.
    for (const auto& layer : read.Layers) EXPECT_LE(layer->GetBitmap()->GetWidth(), 2);
    if (c.Composite) {
      EXPECT_EQ(bitmap.GetWidth(), 4);
      EXPECT_EQ(bitmap.GetHeight(), 3);
    }
  }
}

TEST(ReadPSDStream, EveryCutOfALayeredFileReadsSafely) {
  const auto hook = UseFakeLayers();
  TPVBitmap composite(9, 7, pv24RGB);
  WritePattern(composite, 3);
  FakeLayer base;
  base.Bitmap = std::make_unique<TPVBitmap>(9, 7, pv24RGB);
  WritePattern(*base.Bitmap, 4);
  FakeLayer top;
  top.Bitmap = std::make_unique<TPVBitmap>(3, 2, pv24RGB);
  top.PosX = 2;
  FakeLayer mask;
  mask.Bitmap = std::make_unique<TPVBitmap>(2, 2, pv8g);
  mask.IsMask = true;
  TIOParamsVals params(nullptr);
  params.XMP_Info = "<xmp/>";
  // A composite, a full-size base layer, a 3 x 2 layer, a mask and XMP, so the cuts fall in every
  // section.
  const std::string bytes = WritePSDBytes(composite, params, {&base, &top, &mask});
  // Every prefix, from empty to whole, is read with and without layers. A composite that appears
  // must have the full 9 x 7 size.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    for (const bool loadLayers : {false, true}) {
      TIOParamsVals readParams(nullptr);
      TPVBitmap bitmap;
      const PsdRead read = ReadPSDBytes(bytes.substr(0, cut), &bitmap, readParams, loadLayers);
      if (!bitmap.IsEmpty()) {
        ASSERT_EQ(bitmap.GetWidth(), 9) << cut;
        ASSERT_EQ(bitmap.GetHeight(), 7) << cut;
      }
      // Only the whole file must read without abort and give its three layers when layers are
      // loaded.
      if (cut == bytes.size()) {
        EXPECT_FALSE(read.Aborting);
        EXPECT_EQ(read.Layers.size(), loadLayers ? 3u : 0u);
      }
    }
  }
}

}  // namespace
}  // namespace calmora
