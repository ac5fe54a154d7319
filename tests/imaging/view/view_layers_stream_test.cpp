// The layers stream: round trips, the byte layout, older versions written from the field table, and
// hostile streams that must leave the view as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "imaging/view/pv_layer.h"
#include "imaging/view/view_unit.h"
#include "imaging/view/view_streams.h"
#include "imaging/zlib/z_streams.h"
#include "tests/imaging/view/view_test_support.h"
#include "tests/support/largest_allocation.h"


namespace calmora {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Contents(TMemoryStream& s) {
  const auto* p = static_cast<const uint8_t*>(s.GetMemory());
  return Bytes(p, p + s.GetSize());
}

void Put32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void Put64(Bytes& b, int64_t v) {
  for (int i = 0; i < 8; ++i)
    b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
}
void Set32(Bytes& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
void Set64(Bytes& b, size_t at, int64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
}
int64_t Get64(const Bytes& b, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[at + static_cast<size_t>(i)];
  return static_cast<int64_t>(v);
}

// A view of a 100 x 80 red image and two more layers with properties.
struct ThreeLayers {
  ThreeLayers() {
    v.SetImage(100, 80);
    TPictavoView& view = *v.view;
    view.CurrentBitmap->Fill(0x0000FF);
    view.LayersAdd();
    view.CurrentBitmap->Allocate(30, 20, pv24RGB);
    view.CurrentBitmap->Fill(0x00FF00);
    TPVLayer& one = *view.Layers[1];
    one.PosX = -10;
    one.PosY = 7;
    one.Transparency = 128;
    one.Name = "green";
    one.MagnifyRate = 3.25;
    one.Rotate = 45;
    one.SetUserData("abcdef", 6);
    view.LayersAdd();
    view.CurrentBitmap->Allocate(8, 9, pv8g);
    view.CurrentBitmap->Fill(0x808080);
    TPVLayer& two = *view.Layers[2];
    two.IsMask = true;
    two.Selectable = false;
    two.DimOutside = true;
    two.Width = 16;
    view.SetLayersCurrent(1);
  }
  Bytes Save() {
    TMemoryStream s;
    v.view->SaveLayersToStream(&s, -1);
    return Contents(s);
  }
  test::ViewInParent v{200, 200};
};

bool Load(TPictavoView& view, const Bytes& b) {
  TPVMemStream s(b.data(), static_cast<int64_t>(b.size()));
  return view.LoadLayersFromStream(&s);
}

// The same bytes read from a stream that starts Skip bytes into its buffer: the image positions
// are absolute, so they count the skipped bytes too.
bool LoadAfter(TPictavoView& view, const Bytes& b, size_t skip) {
  Bytes shifted(skip, 0);
  shifted.insert(shifted.end(), b.begin(), b.end());
  TPVMemStream s(shifted.data(), static_cast<int64_t>(shifted.size()));
  s.SetPosition(static_cast<int64_t>(skip));
  return view.LoadLayersFromStream(&s);
}

// A stream of Layers' first record alone whose image is Raw, deflated.
Bytes WithInflatedImage(const Bytes& layers, const Bytes& raw) {
  TMemoryStream packed;
  {
    TZCompressionStream z(&packed, 2);
    z.WriteBuffer(raw.data(), static_cast<int32_t>(raw.size()));
    z.Finish();
  }
  const auto image0 = static_cast<size_t>(Get64(layers, 74));
  Bytes b(layers.begin(), layers.begin() + static_cast<long>(image0));
  Put32(b, static_cast<int32_t>(packed.GetPosition()));
  const auto* p = static_cast<const uint8_t*>(packed.GetMemory());
  b.insert(b.end(), p, p + packed.GetPosition());
  Set32(b, 21, 1);
  Set64(b, 74, static_cast<int64_t>(image0));
  return b;
}

// The raw bitmap stream of a small image with Extra zero bytes after it.
Bytes RawImageAndMore(size_t extra) {
  TPVBitmap small(2, 2, pv24RGB);
  TMemoryStream raw;
  EXPECT_TRUE(small.SaveRawToStream(&raw));
  Bytes b = Contents(raw);
  b.resize(b.size() + extra, 0);
  return b;
}

TEST(LayersStreamTest, ThreeLayersRoundTrip) {
  ThreeLayers a;
  const Bytes saved = a.Save();
  TMemoryStream probe;
  probe.WriteBuffer(saved.data(), static_cast<int32_t>(saved.size()));
  probe.SetPosition(0);
  EXPECT_TRUE(IsLayersStream(&probe));

  test::ViewInParent b{200, 200};
  b.SetImage(10, 10);
  ASSERT_TRUE(Load(*b.view, saved));
  TPictavoView& view = *b.view;
  ASSERT_EQ(view.GetLayersCount(), 3);
  EXPECT_EQ(view.CurrentLayer, 2);
  EXPECT_EQ(view.CurrentBitmap, view.Layers[2]->Bitmap);
  EXPECT_EQ(view.Layers[0]->Bitmap->GetWidth(), 100);
  EXPECT_EQ(view.Layers[0]->Bitmap->GetScanline(5)[2], 0xFF);
  const TPVLayer& one = *view.Layers[1];
  EXPECT_EQ(one.PosX, -10);
  EXPECT_EQ(one.PosY, 7);
  EXPECT_EQ(one.Transparency, 128);
  EXPECT_EQ(one.Name, "green");
  EXPECT_EQ(one.MagnifyRate, 3.25);
  EXPECT_EQ(one.Rotate, 0);  // not stored
  ASSERT_EQ(one.UserDataLen, 6);
  EXPECT_EQ(std::memcmp(one.UserData, "abcdef", 6), 0);
  EXPECT_EQ(one.Bitmap->GetWidth(), 30);
  EXPECT_EQ(one.Bitmap->GetScanline(19)[1], 0xFF);
  const TPVLayer& two = *view.Layers[2];
  EXPECT_TRUE(two.IsMask);
  EXPECT_FALSE(two.Selectable);
  EXPECT_TRUE(two.DimOutside);
  EXPECT_EQ(two.Width, 16);
  EXPECT_EQ(two.Bitmap->GetPixelFormat(), pv8g);
  // The view's I/O component takes layer 0's size.
  TPictavoIO* io = view.GetIO();
  ASSERT_TRUE(Load(view, saved));
  EXPECT_EQ(io->Params->Width, 100);
  EXPECT_EQ(io->Params->OriginalHeight, 80);
  // Writing what was read gives the same bytes.
  TMemoryStream again;
  view.SaveLayersToStream(&again, -1);
  EXPECT_EQ(Contents(again), saved);
}

TEST(LayersStreamTest, HeaderAndFirstImagePosition) {
  test::ViewInParent v{100, 100};
  v.SetImage(4, 3);
  TMemoryStream s;
  s.WriteBuffer("pre", 3);  // positions are absolute in the stream
  v.view->SaveLayersToStream(&s, -1);
  const Bytes b = Contents(s);
  EXPECT_EQ(std::string(b.begin() + 3, b.begin() + 16), "PICTAVOLAYERS");
  EXPECT_EQ(b[16], 6);                        // version
  EXPECT_EQ(static_cast<int8_t>(b[20]), -1);  // images kept raw
  EXPECT_EQ(b[24], 1);                        // one layer
  EXPECT_EQ(Get64(b, 3 + 74), 3 + 82);
}

// A stream of the given version written from the field table, with the image of a saved one.
Bytes OldStream(int32_t version, const Bytes& image) {
  Bytes b{'P', 'I', 'C', 'T', 'A', 'V', 'O', 'L', 'A', 'Y', 'E', 'R', 'S'};
  Put32(b, version);
  Put32(b, -1);
  Put32(b, 1);
  b.push_back(1);  // Visible
  b.push_back(0);  // VisibleBox
  Put32(b, 99);    // Transparency
  Put32(b, 3);     // PosX
  Put32(b, 4);     // PosY
  b.insert(b.end(), {0, 0, 0});
  Put64(b, 0);                       // MagnifyRate 0.0
  b.push_back(1);                    // MagnifyShape
  if (version >= 3) b.push_back(0);  // MagnifySource
  b.push_back(0);                    // Operation
  Put32(b, 0);
  Put32(b, 0);
  if (version >= 3) {
    b.push_back(2);
    b.push_back(1);
    Put32(b, 2);
    b.push_back('n');
    b.push_back('m');
    Put32(b, 0);
    b.push_back(1);  // IsMask
  }
  if (version >= 4) b.push_back(0);  // Selectable
  if (version >= 6) b.push_back(1);  // DimOutside
  Put64(b, static_cast<int64_t>(b.size()) + 8);
  b.insert(b.end(), image.begin(), image.end());
  return b;
}

TEST(LayersStreamTest, OlderVersionsKeepLayerZerosNewerFields) {
  test::ViewInParent src{100, 100};
  src.SetImage(6, 5);
  TMemoryStream s;
  src.view->SaveLayersToStream(&s, -1);
  const Bytes saved = Contents(s);
  const Bytes image(saved.begin() + static_cast<long>(Get64(saved, 74)), saved.end());
  for (int32_t version = 1; version <= 7; ++version) {
    test::ViewInParent v{100, 100};
    v.SetImage(2, 2);
    TPVLayer& zero = *v.view->Layers[0];
    zero.Name = "own";
    zero.MagnifySource = 1;
    zero.Selectable = true;
    zero.DimOutside = false;
    ASSERT_TRUE(Load(*v.view, OldStream(version, image))) << version;
    EXPECT_EQ(zero.Transparency, 99);
    EXPECT_EQ(zero.PosY, 4);
    EXPECT_EQ(zero.MagnifyShape, 1);
    EXPECT_EQ(zero.Bitmap->GetWidth(), 6);
    EXPECT_EQ(zero.Name, version >= 3 ? "nm" : "own") << version;
    EXPECT_EQ(zero.MagnifySource, version >= 3 ? 0 : 1) << version;
    EXPECT_EQ(zero.IsMask, version >= 3) << version;
    EXPECT_EQ(zero.Selectable, version < 4) << version;
    EXPECT_EQ(zero.DimOutside, version >= 6) << version;
  }
}

TEST(LayersStreamTest, HostileStreamsLeaveTheViewUnchanged) {
  ThreeLayers a;
  const Bytes good = a.Save();
  std::vector<Bytes> bad;
  for (size_t cut = 0; cut < good.size(); cut += (cut < 300 ? 1 : 97))
    bad.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
  auto with = [&](size_t at, int32_t value) {
    Bytes b = good;
    Set32(b, at, value);
    bad.push_back(b);
  };
  with(21, 0);             // layer count 0
  with(21, -1);            // negative count
  with(21, 0x7FFFFFFF);    // huge count
  with(13, 0);             // version 0
  with(17, 8);             // a codec the reader does not keep
  with(25 + 38, -5);       // name length of layer 0 negative
  with(25 + 38, 1 << 30);  // name length past the end
  with(25 + 42, 1 << 30);  // user data past the end
  with(25 + 42, -2);       // negative user data length
  with(25 + 28, -1);       // negative display width
  with(25 + 32, -7);       // negative display height
  with(25 + 49, 1 << 30);  // image position outside
  // Layer edges beyond what any document uses (layer 0 is 100 x 80).
  with(25 + 6, INT32_MAX - 5);     // far right
  with(25 + 6, INT32_MIN);         // far left
  with(25 + 10, (1 << 29) + 1);    // just below the reach
  with(25 + 10, -(1 << 29) - 1);   // just above it
  with(25 + 6, (1 << 29) - 99);    // the image's right edge just past the reach
  with(25 + 10, (1 << 29) - 79);   // its bottom edge just past it
  with(25 + 28, (1 << 29) + 1);    // display width past the reach
  with(25 + 32, INT32_MAX);        // display height past the reach
  {
    Bytes b = good;
    Set32(b, 25 + 6, -(1 << 29));  // from the left end, one pixel too wide
    Set32(b, 25 + 28, (1 << 30) + 1);
    bad.push_back(b);
  }
  with(25 + 49, 2);        // image position inside the header
  {
    Bytes b = good;
    Set64(b, 74, INT64_MIN);  // image position before the stream's start
    bad.push_back(b);
  }
  {
    Bytes b = good;
    b[0] = 'X';  // signature
    bad.push_back(b);
  }
  const auto image0 = static_cast<size_t>(Get64(good, 74));
  with(image0, 1 << 30);  // compressed length past the end
  with(image0, -1);       // negative compressed length
  {
    Bytes b = good;
    for (size_t i = image0 + 6; i < image0 + 20; ++i) b[i] ^= 0x5A;  // damaged deflate data
    bad.push_back(b);
  }
  // A well-formed zlib block that holds no raw bitmap.
  const char* notRaw = "not a raw bitmap stream at all";
  bad.push_back(WithInflatedImage(good, Bytes(notRaw, notRaw + 30)));
  // A raw bitmap that inflates to more than its header declares, even with an alpha plane.
  bad.push_back(WithInflatedImage(good, RawImageAndMore(100)));
  bad.push_back(WithInflatedImage(good, RawImageAndMore(1 << 20)));
  test::ViewInParent v{100, 100};
  v.SetImage(7, 7);
  v.view->LayersAdd();
  v.view->Layers[1]->PosX = 3;
  TPVBitmap* current = v.view->CurrentBitmap;
  for (size_t i = 0; i < bad.size(); ++i) {
    for (const size_t skip : {0, 5}) {
      EXPECT_FALSE(skip == 0 ? Load(*v.view, bad[i]) : LoadAfter(*v.view, bad[i], skip))
          << i << " after " << skip;
      ASSERT_EQ(v.view->GetLayersCount(), 2) << i;
      EXPECT_EQ(v.view->CurrentBitmap, current) << i;
      EXPECT_EQ(v.view->Layers[0]->Bitmap->GetWidth(), 7) << i;
      EXPECT_EQ(v.view->Layers[1]->PosX, 3) << i;
    }
  }
  // The image that inflates exactly to what its header declares is read.
  test::ViewInParent w{100, 100};
  ASSERT_TRUE(Load(*w.view, WithInflatedImage(good, RawImageAndMore(0))));
  EXPECT_EQ(w.view->Layers[0]->Bitmap->GetWidth(), 2);
  EXPECT_TRUE(Load(*v.view, good));
}

// A stream of a 100 x 100 red layer 0 and a 4 x 3 green layer 1 placed as given, read into a
// fresh view.
struct FarLayer {
  FarLayer(int32_t x, int32_t y, int32_t width, int32_t height, bool cropped, bool magnify) {
    test::ViewInParent a{200, 200};
    a.SetImage(100, 100);
    a.view->CurrentBitmap->Fill(0x0000FF);
    a.view->LayersAdd();
    a.view->CurrentBitmap->Allocate(4, 3, pv24RGB);
    a.view->CurrentBitmap->Fill(0x00FF00);
    TPVLayer& layer = *a.view->Layers[1];
    layer.PosX = x;
    layer.PosY = y;
    layer.Width = width;
    layer.Height = height;
    layer.Cropped = cropped;
    layer.Magnify = magnify;
    layer.MagnifyRate = 2;
    TMemoryStream saved;
    a.view->SaveLayersToStream(&saved, -1);
    loaded = Load(*v.view, Contents(saved));
    target.SetLocation(pvTBitmap);
    target.Allocate(200, 200, pv24RGB);
  }
  // Paints with layer 1's box, grips and dimming when Overlays is set.
  void Paint(bool overlays) {
    TPictavoView& view = *v.view;
    view.Layers[1]->VisibleBox = overlays;
    view.Layers[1]->DimOutside = overlays;
    view.SetMouseInteract(overlays ? 1u << 8 | 1u << 9 : 0);
    target.Fill(0x808080);
    view.PaintLayersTo(target, nullptr, true, true, nullptr);
  }
  test::ViewInParent v{200, 200};
  bool loaded = false;
  TPVBitmap target;
};

// Layers at the edges of the reach a stream may give are read and painted: the screen
// coordinates, spans and midpoints the painter forms from them stay within int32 (the sanitizers
// would report a sum that does not).
TEST(LayersStreamTest, FarLayersWithinTheReachArePainted) {
  constexpr int32_t kFar = 1 << 29;
  struct Case {
    int32_t x, y, width, height;
    bool cropped, magnify, overlays;
  };
  // Layers spanning the whole reach are cropped, else a billion columns would be rendered, and
  // drawn without their box, whose walk along billions of pixels the next test takes once.
  for (const Case c : {Case{-kFar, -kFar, 0, 0, false, false, true},
                       Case{kFar - 4, kFar - 3, 0, 0, false, false, true},
                       Case{kFar - 4, -kFar, 0, 0, true, false, true},
                       Case{-kFar, kFar - 3, 0, 0, false, true, true},
                       Case{-kFar, -kFar, 2 * kFar, 2 * kFar, true, false, false}}) {
    FarLayer f(c.x, c.y, c.width, c.height, c.cropped, c.magnify);
    ASSERT_TRUE(f.loaded) << c.x << "," << c.y;
    ASSERT_EQ(f.v.view->Layers[1]->PosX, c.x);
    for (const double zoom : {100.0, 50.0}) {
      f.v.view->SetZoom(zoom);
      f.Paint(c.overlays);
      // Layer 0 is drawn where it always is (at a pixel the dimming leaves).
      EXPECT_EQ(f.target.GetPixel24(101, 100).r, 0xFF) << c.x << "," << c.y << " at " << zoom;
    }
  }
}

// The box of a layer as wide as the reach is an outline of more than 2^31 pixels: its dot
// pattern carries on across the part outside the view, inverting every other pixel inside.
TEST(LayersStreamTest, BoxOfALayerAcrossTheWholeReachIsDotted) {
  constexpr int32_t kFar = 1 << 29;
  FarLayer f(-kFar, 0, 2 * kFar, 0, true, false);
  ASSERT_TRUE(f.loaded);
  // The box's top side runs along layer 0's top row; its middle grip lies around column 50.
  f.Paint(false);
  const uint8_t* row = f.target.GetScanline(50);
  const Bytes plain(row, row + 3 * 200);
  f.Paint(true);
  row = f.target.GetScanline(50);
  int inverted = 0;
  for (size_t x = 100; x < 200; ++x)
    if (std::memcmp(row + 3 * x, plain.data() + 3 * x, 3) != 0) ++inverted;
  EXPECT_EQ(inverted, 50);
}

// A few kilobytes that inflate to 32 MiB after a 2 x 2 image: refused before the excess is held.
TEST(LayersStreamTest, ImageIsNotInflatedPastWhatItsHeaderDeclares) {
  if (!test::LargestAllocation::Available())
    GTEST_SKIP() << "needs the address sanitizer's allocation hooks";
  test::ViewInParent v{100, 100};
  v.SetImage(3, 3);
  TMemoryStream saved;
  v.view->SaveLayersToStream(&saved, -1);
  const Bytes bomb = WithInflatedImage(Contents(saved), RawImageAndMore(size_t{32} << 20));
  ASSERT_LT(bomb.size(), size_t{1} << 20);
  test::LargestAllocation::Start();
  const bool loaded = Load(*v.view, bomb);
  const size_t largest = test::LargestAllocation::Stop();
  EXPECT_FALSE(loaded);
  EXPECT_LT(largest, size_t{1} << 20);
  EXPECT_EQ(v.view->Layers[0]->Bitmap->GetWidth(), 3);
}

TEST(LayersStreamTest, LayerFilesLoadAndMissingFilesFail) {
  ThreeLayers a;
  const Bytes saved = a.Save();
  const std::string name = ::testing::TempDir() + "layers_stream_test.lyr";
  {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(saved.data(), 1, saved.size(), f);
    std::fclose(f);
  }
  test::ViewInParent v{100, 100};
  v.SetImage(3, 3);
  EXPECT_TRUE(v.view->LoadLayersFromFile(name));
  EXPECT_EQ(v.view->GetLayersCount(), 3);
  std::remove(name.c_str());
  EXPECT_FALSE(v.view->LoadLayersFromFile(name));
  EXPECT_EQ(v.view->GetLayersCount(), 3);
}

TEST(LayersStreamTest, CodecOneWritesPngImagesThatReadBack) {
  InitIOUnit();  // the codec table
  ThreeLayers a;
  TMemoryStream s;
  a.v.view->SaveLayersToStream(&s, 1);
  const Bytes saved = Contents(s);
  ASSERT_GT(saved.size(), 25u);
  EXPECT_EQ(saved[17], 8);  // the header says PNG
  // Layer 0's image starts with the PNG signature at its recorded position.
  const int64_t first = Get64(saved, 74);
  ASSERT_LT(first + 8, static_cast<int64_t>(saved.size()));
  EXPECT_EQ(std::memcmp(saved.data() + first, "\x89PNG", 4), 0);

  test::ViewInParent b{200, 200};
  b.SetImage(10, 10);
  ASSERT_TRUE(Load(*b.view, saved));
  TPictavoView& view = *b.view;
  ASSERT_EQ(view.GetLayersCount(), 3);
  EXPECT_EQ(view.Layers[0]->Bitmap->GetWidth(), 100);
  EXPECT_EQ(view.Layers[0]->Bitmap->GetScanline(5)[2], 0xFF);
  EXPECT_EQ(view.Layers[1]->Bitmap->GetScanline(19)[1], 0xFF);
  EXPECT_EQ(view.Layers[1]->Name, "green");
  // The mask keeps its grey pixel format.
  EXPECT_EQ(view.Layers[2]->Bitmap->GetPixelFormat(), pv8g);
  EXPECT_EQ(view.Layers[2]->Bitmap->GetScanline(3)[4], 0x80);
}

TEST(LayersStreamTest, DamagedCodecImagesLeaveTheViewUnchanged) {
  InitIOUnit();
  ThreeLayers a;
  TMemoryStream s;
  a.v.view->SaveLayersToStream(&s, 8);
  const Bytes saved = Contents(s);
  const int64_t second = Get64(saved, 25 + 57 + 49 + 11);  // layer 1: name and user data before it
  struct Case {
    const char* what;
    Bytes bytes;
  };
  ASSERT_LT(second, static_cast<int64_t>(saved.size()));
  ASSERT_EQ(saved[static_cast<size_t>(second)], 0x89);
  std::vector<Case> cases;
  Bytes wrongSignature = saved;
  wrongSignature[static_cast<size_t>(second)] = 'X';
  cases.push_back({"damaged signature", wrongSignature});
  cases.push_back({"cut in the last image", Bytes(saved.begin(), saved.end() - 20)});
  Bytes outside = saved;
  for (int i = 0; i < 8; ++i) outside[74 + static_cast<size_t>(i)] = 0x7F;
  cases.push_back({"image position outside", outside});
  Bytes inRecords = saved;
  for (int i = 0; i < 8; ++i) inRecords[74 + static_cast<size_t>(i)] = i == 0 ? 3 : 0;
  cases.push_back({"image position in the header", inRecords});
  Bytes ownKind = saved;
  Set32(ownKind, 17, 26);  // a layers file as the image codec
  cases.push_back({"layers codec", ownKind});
  Bytes unknown = saved;
  Set32(unknown, 17, 9999);
  cases.push_back({"unknown codec", unknown});
  for (const Case& c : cases) {
    test::ViewInParent b{200, 200};
    b.SetImage(12, 7);
    b.view->CurrentBitmap->Fill(0x123456);
    EXPECT_FALSE(Load(*b.view, c.bytes)) << c.what;
    EXPECT_EQ(b.view->GetLayersCount(), 1) << c.what;
    EXPECT_EQ(b.view->CurrentBitmap->GetWidth(), 12) << c.what;
    EXPECT_EQ(b.view->CurrentBitmap->GetScanline(3)[0], 0x12) << c.what;
  }
}

TEST(LayersStreamTest, LayerFilesWithoutAViewGiveTheMergedImage) {
  InitIOUnit();
  ThreeLayers a;
  const Bytes saved = a.Save();
  // What a view makes of the stream, merged.
  test::ViewInParent b{200, 200};
  ASSERT_TRUE(Load(*b.view, saved));
  b.view->LayersMergeAll();
  const TPVBitmap& merged = *b.view->CurrentBitmap;

  const std::string name = ::testing::TempDir() + "layers_without_view.lyr";
  {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(saved.data(), 1, saved.size(), f);
    std::fclose(f);
  }
  const std::u16string wide(name.begin(), name.end());
  auto same = [&](TPVBitmap& got) {
    ASSERT_EQ(got.GetWidth(), merged.GetWidth());
    ASSERT_EQ(got.GetHeight(), merged.GetHeight());
    for (int y = 0; y < got.GetHeight(); ++y)
      ASSERT_EQ(std::memcmp(got.GetScanline(y), merged.GetScanline(y),
                            static_cast<size_t>(got.GetRowLen())),
                0)
          << y;
  };
  // Before the view's unit is set up a layer file needs a view.
  const TLoadLayersWithoutViewProc installed = LoadLayersWithoutViewProc;
  LoadLayersWithoutViewProc = nullptr;
  {
    TPictavoIO io(nullptr);
    io.LoadFromFilePVV(wide, kFormatLayers);
    EXPECT_TRUE(io.Aborting);
  }
  InitViewUnit();
  {
    TPictavoIO io(nullptr);
    io.LoadFromFilePVV(wide, kFormatLayers);
    EXPECT_FALSE(io.Aborting);
    same(*io.GetWorkBitmap());
  }
  {
    TPictavoIO io(nullptr);
    TPVMemStream stream(saved.data(), static_cast<int64_t>(saved.size()));
    io.LoadFromStreamPVV(&stream, kFormatLayers);
    EXPECT_FALSE(io.Aborting);
    same(*io.GetWorkBitmap());
    Bytes cut(saved.begin(), saved.end() - 3);
    TPVMemStream damaged(cut.data(), static_cast<int64_t>(cut.size()));
    io.LoadFromStreamPVV(&damaged, kFormatLayers);
    EXPECT_TRUE(io.Aborting);
    same(*io.GetWorkBitmap());  // unchanged
  }
  std::remove(name.c_str());
  LoadLayersWithoutViewProc = installed;
}

// Layers that no bitmap can hold together cannot be merged: the layer file is refused and the
// working bitmap keeps its image, rather than take the top layer's alone.
TEST(LayersStreamTest, LayerFilesWithoutAViewThatCannotBeMergedAreRefused) {
  InitIOUnit();
  test::ViewInParent a{100, 100};
  a.SetImage(30, 20);
  a.view->LayersAdd();
  a.view->CurrentBitmap->Allocate(4, 3, pv24RGB);
  a.view->CurrentBitmap->Fill(0x00FF00);
  // Far apart, though within the reach a stream may give: the bitmap that holds both would take
  // more bytes than any machine has.
  a.view->Layers[1]->PosX = -(1 << 29);
  a.view->Layers[1]->PosY = -(1 << 29);
  TMemoryStream saved;
  a.view->SaveLayersToStream(&saved, -1);
  const Bytes b = Contents(saved);
  const TLoadLayersWithoutViewProc installed = LoadLayersWithoutViewProc;
  InitViewUnit();
  TPictavoIO io(nullptr);
  io.GetWorkBitmap()->Allocate(7, 5, pv24RGB);
  io.GetWorkBitmap()->Fill(0x123456);
  TPVMemStream stream(b.data(), static_cast<int64_t>(b.size()));
  io.LoadFromStreamPVV(&stream, kFormatLayers);
  EXPECT_TRUE(io.Aborting);
  EXPECT_EQ(io.GetWorkBitmap()->GetWidth(), 7);
  EXPECT_EQ(io.GetWorkBitmap()->GetHeight(), 5);
  EXPECT_EQ(io.GetWorkBitmap()->GetScanline(2)[0], 0x12);
  LoadLayersWithoutViewProc = installed;
}

}  // namespace
}  // namespace calmora
