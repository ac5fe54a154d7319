// The error sign drawn in place of the system icon, and objects given it as their bitmap.
#include "imaging/view/vect_stock_icon.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/vect_objects.h"
#include "platform/device_bitmap.h"

namespace calmora {
namespace {

using Pixel = std::tuple<int, int, int>;  // b, g, r
const Pixel kMarker{0x11, 0x22, 0x33};

// A 24-bit bitmap filled with the marker colour.
std::unique_ptr<platform::TBitmap> Marked(int32_t w, int32_t h) {
  auto bmp = std::make_unique<platform::TBitmap>();
  bmp->SetPixelFormat(platform::pf24bit);
  bmp->SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = bmp->GetScanLine(y) + 3 * x;
      p[0] = 0x11;
      p[1] = 0x22;
      p[2] = 0x33;
    }
  return bmp;
}

Pixel At(platform::TBitmap& bmp, int32_t x, int32_t y) {
  const uint8_t* p = bmp.GetScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

Pixel At(const TPVBitmap& bmp, int32_t x, int32_t y) {
  const uint8_t* p = const_cast<TPVBitmap&>(bmp).GetScanline(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

bool Reddish(const Pixel& p) {
  const auto [b, g, r] = p;
  return r >= 128 && r > 2 * g && r > 2 * b;
}

const Pixel kWhite{255, 255, 255};

// The sign: a red disc (the background left around it), a white cross along the diagonals,
// symmetric about both middle lines, and about the diagonal when square.
TEST(VectStockIcon, ErrorSignOverWhatTheBitmapHeld) {
  struct Size {
    int32_t w, h;
  };
  for (Size s : {Size{64, 64}, Size{16, 16}, Size{33, 33}, Size{48, 32}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    auto bmp = Marked(s.w, s.h);
    ASSERT_TRUE(DrawStockIcon(*bmp, IDI_HAND, s.w, s.h));
    std::set<Pixel> colours;
    for (int32_t y = 0; y < s.h; ++y)
      for (int32_t x = 0; x < s.w; ++x) {
        const Pixel p = At(*bmp, x, y);
        colours.insert(p);
        EXPECT_EQ(p, At(*bmp, s.w - 1 - x, y)) << x << "," << y;
        EXPECT_EQ(p, At(*bmp, x, s.h - 1 - y)) << x << "," << y;
        if (s.w == s.h) {
          EXPECT_EQ(p, At(*bmp, y, x)) << x << "," << y;
        }
      }
    // Background, rim, face and cross.
    EXPECT_EQ(colours.size(), 4u);
    for (const Pixel& p : colours) EXPECT_TRUE(p == kMarker || p == kWhite || Reddish(p));
    // The corners are outside the disc, the centre is where the arms cross, and half-way
    // from the centre to the top edge lies the red face between the arms.
    EXPECT_EQ(At(*bmp, 0, 0), kMarker);
    EXPECT_EQ(At(*bmp, s.w - 1, s.h - 1), kMarker);
    EXPECT_EQ(At(*bmp, s.w / 2, s.h / 2), kWhite);
    EXPECT_TRUE(Reddish(At(*bmp, s.w / 2, s.h / 4)));
    // The disc touches no edge but reaches near each one.
    EXPECT_EQ(At(*bmp, s.w / 2, 0), kMarker);
    EXPECT_EQ(At(*bmp, 0, s.h / 2), kMarker);
    EXPECT_TRUE(Reddish(At(*bmp, s.w / 2, s.h / 8)));
    EXPECT_TRUE(Reddish(At(*bmp, s.w / 8, s.h / 2)));
  }
}

TEST(VectStockIcon, DrawsCutToTheBitmap) {
  auto whole = Marked(64, 64);
  auto part = Marked(20, 40);
  ASSERT_TRUE(DrawStockIcon(*whole, IDI_HAND, 64, 64));
  ASSERT_TRUE(DrawStockIcon(*part, IDI_HAND, 64, 64));
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(At(*part, x, y), At(*whole, x, y)) << x << "," << y;
}

TEST(VectStockIcon, UnknownIconsAndOtherFormatsDrawNothing) {
  auto bmp = Marked(8, 8);
  EXPECT_FALSE(DrawStockIcon(*bmp, 32512, 8, 8));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(At(*bmp, x, y), kMarker);
  platform::TBitmap wide;
  wide.SetPixelFormat(platform::pf32bit);
  wide.SetSize(8, 8);
  EXPECT_FALSE(DrawStockIcon(wide, IDI_HAND, 8, 8));
  EXPECT_EQ(wide.GetScanLine(4)[16], 0);
}

class CountingList : public TPVVObjectList {
 public:
  void Update() override { ++updates; }
  int updates = 0;
};

TEST(VectStockIcon, ObjectsGetTheSignOnBlackAsASharedBitmap) {
  CountingList list;
  list.SetObjectBitmapFromIcon(PVV_TEMPLATE, IDI_HAND, 64, 64);
  EXPECT_EQ(list.updates, 0);
  ASSERT_EQ(list.NewObject.BitmapIndex, 0);
  const TPVBitmap* sign = list.GetSharedBitmap(0);
  ASSERT_NE(sign, nullptr);
  ASSERT_EQ(sign->GetWidth(), 64);
  ASSERT_EQ(sign->GetHeight(), 64);
  EXPECT_EQ(sign->GetPixelFormat(), pv24RGB);
  // The same sign drawn over black, pixel for pixel.
  platform::TBitmap black;
  black.SetPixelFormat(platform::pf24bit);
  black.SetSize(64, 64);
  ASSERT_TRUE(DrawStockIcon(black, IDI_HAND, 64, 64));
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(At(*sign, x, y), At(black, x, y)) << x << "," << y;
  EXPECT_EQ(At(*sign, 0, 0), (Pixel{0, 0, 0}));

  // An object given the same icon shares the entry and updates the view.
  const int32_t h = list.AddObject(TPVVObject{});
  list.SetObjectBitmapFromIcon(h, IDI_HAND, 64, 64);
  EXPECT_EQ(list.updates, 1);
  EXPECT_EQ(list.GetObject(h)->BitmapIndex, 0);
  EXPECT_EQ(list.SharedBitmapEntry(0).UseCount, 2);

  // An icon that is not known leaves the bitmap black.
  list.SetObjectBitmapFromIcon(h, 1, 10, 6);
  const TPVBitmap* blank = list.GetSharedBitmap(list.GetObject(h)->BitmapIndex);
  ASSERT_NE(blank, nullptr);
  ASSERT_EQ(blank->GetWidth(), 10);
  ASSERT_EQ(blank->GetHeight(), 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(At(*blank, x, y), (Pixel{0, 0, 0}));
  EXPECT_EQ(list.SharedBitmapEntry(0).UseCount, 1);
  EXPECT_EQ(list.updates, 2);
}

}  // namespace
}  // namespace calmora
