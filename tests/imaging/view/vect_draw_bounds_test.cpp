// Objects whose stored sizes are hostile (pen widths, corners and arrow sizes near the int32
// limits, rulers billions of pixels long) still load and draw on a small destination with work
// bounded by its pixels: the rings of bitmap frames walked and a ruler's canvas drawings are
// counted, and what is drawn is checked against models of the whole object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_draw_work.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "tests/imaging/view/vect_view_pixels.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using namespace test;

constexpr uint32_t kBackground = 0x336699;
constexpr uint32_t kPen = 0x0000FF;
constexpr uint32_t kPicture = 0x2040C0;
constexpr int32_t kHostile = 2000000000;
constexpr int32_t kSize = 64;  // the destination, kSize x kSize

// The rings of bitmap frames walked while Run runs.
template <typename F>
int64_t RingsWalkedBy(F&& Run) {
  const int64_t before = vect_draw_work::FrameRings();
  Run();
  return vect_draw_work::FrameRings() - before;
}

// The frame model: a pixel of the rectangle is painted when it lies on one of the first
// Thickness rings, counted from the outside in.
bool OnFrame(int64_t X, int64_t Y, int64_t X1, int64_t Y1, int64_t X2, int64_t Y2,
             int64_t Thickness) {
  if (X < X1 || X > X2 || Y < Y1 || Y > Y2) return false;
  return std::min({X - X1, Y - Y1, X2 - X, Y2 - Y}) < Thickness;
}

int32_t Saturated(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// ---- Frames ----

struct FrameCase {
  const char* name;
  int32_t x1, y1, x2, y2, thickness;
};

const FrameCase kFrames[] = {
    {"hostile pen on a small box", 2, 3, 40, 50, kHostile},
    {"hostile pen on a box past every edge", -kHostile, -kHostile, kHostile, kHostile, kHostile},
    {"the widest box and pen", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX},
    {"hostile pen at the far end of the range", kHostile, 5, INT32_MAX, 40, kHostile},
    {"hostile pen on a box beside the bitmap", -300000000, -10, -100000000, 70, kHostile},
    {"a column one pixel wide", 5, 5, 5, 20, 10},
    {"an ordinary frame", 4, 6, 30, 20, 3},
    {"a frame partly outside", -1, 2, 8, 70, 2},
};

// The frame walks only rings that paint, and its pixels and inner corners are those of every
// ring up to the thickness, however many rings that is.
TEST(VectDrawBounds, FramesWalkOnlyTheRingsThatPaint) {
  for (const FrameCase& c : kFrames) {
    SCOPED_TRACE(c.name);
    TPVBitmap bitmap(kSize, kSize, pv24RGB);
    bitmap.Fill(0x000000);
    bitmap.GetAlphaChannel()->Fill(0);
    int32_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    const int64_t rings =
        RingsWalkedBy([&] { DrawBitmapBorder(x1, y1, x2, y2, c.thickness, bitmap, kPen); });
    EXPECT_LE(rings, kSize);
    EXPECT_EQ((TRect{x1, y1, x2, y2}),
              (TRect{Saturated(int64_t{c.x1} + c.thickness), Saturated(int64_t{c.y1} + c.thickness),
                     Saturated(int64_t{c.x2} - c.thickness),
                     Saturated(int64_t{c.y2} - c.thickness)}));
    int32_t wrong = 0;
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x) {
        const bool painted = OnFrame(x, y, c.x1, c.y1, c.x2, c.y2, c.thickness);
        const TPVRGB px = reinterpret_cast<const TPVRGB*>(bitmap.GetScanline(y))[x];
        const uint8_t alpha = bitmap.GetAlphaChannel()->GetScanline(y)[x];
        if ((px.r == 255) != painted || (alpha == 255) != painted) {
          if (++wrong <= 3) ADD_FAILURE() << "at (" << x << ", " << y << ")";
        }
      }
    EXPECT_EQ(wrong, 0);
  }
}

// A bitmap object with a frame and a pen of 2,000,000,000 read from a stream keeps its pen
// width, and every drawing of it (plain, into a buffer, zoomed) walks no more rings than the
// destination has rows: the frame fills the object.
class VectDrawHostile : public ::testing::Test, public VectInParentView {
 protected:
  VectDrawHostile() {
    view->ObjAntialias = false;
    TPVBitmap picture(7, 5, pv24RGB);
    picture.Fill(kPicture);
    TPictavoVect writer(nullptr);
    TPVVObject obj = MakeObject(pvvkBitmap, 2, 3, 40, 50, kPen, 0);
    obj.BitmapBorder = true;
    obj.PenWidth = kHostile;
    writer.SetObjectBitmap(writer.AddObject(obj), &picture);
    TMemoryStream stream;
    writer.SaveToStreamPVV(&stream);
    stream.SetPosition(0);
    loaded = view->LoadFromStreamPVV(&stream);
  }
  bool loaded = false;
};

TEST_F(VectDrawHostile, AFramedBitmapWithAHostilePenDrawsInBoundedRings) {
  ASSERT_TRUE(loaded);
  ASSERT_EQ(view->DrawCount(), 1);
  TPVVObject& obj = *view->GetObject(view->DrawOrder()[0]);
  EXPECT_EQ(obj.PenWidth, kHostile);
  for (const double zoom : {100.0, 250.0}) {
    for (const bool buffered : {false, true}) {
      SCOPED_TRACE(testing::Message() << "zoom " << zoom << (buffered ? " buffered" : ""));
      Zoom(zoom);
      auto dest = Destination(kSize, kSize, [](int, int) { return kBackground; });
      TPVBitmap buffer(kSize, kSize, pv24RGB);
      buffer.Fill(kBackground);
      const int64_t rings = RingsWalkedBy([&] {
        view->DrawObjects(obj, 0, *dest, false, true, buffered ? &buffer : nullptr, 1, false);
      });
      EXPECT_LE(rings, kSize);
      const int32_t l = MapX(2), t = MapY(3);
      const int32_t r = zoom == 100 ? MapX(40) : MapX(41) - 1;
      const int32_t b = zoom == 100 ? MapY(50) : MapY(51) - 1;
      if (buffered) {
        for (int32_t y = 0; y < kSize; ++y)
          for (int32_t x = 0; x < kSize; ++x) {
            const TPVRGB px = reinterpret_cast<const TPVRGB*>(buffer.GetScanline(y))[x];
            const bool inside = Within(x, l, r) && Within(y, t, b);
            ASSERT_EQ(px.r == 255 && px.g == 0 && px.b == 0, inside) << x << "," << y;
          }
      } else {
        ExpectPixels(*dest, [&](int x, int y) {
          return Within(x, l, r) && Within(y, t, b) ? kPen : kBackground;
        }, "the frame fills the object");
      }
    }
  }
}

// ---- Pens ----

// A hostile pen zoomed to the int32 limit becomes a float just past it: the canvas's pen stays
// at the limit instead of wrapping round to a negative width.
TEST(VectDrawBounds, APenAtTheInt32LimitKeepsItsWidthOnTheCanvas) {
  auto dest = Destination(kSize, kSize, [](int, int) { return kBackground; });
  platform::TCanvas& canvas = *dest->GetCanvas();
  TPVCanvas surface(canvas, false, false);
  surface.Pen->SetWidth(static_cast<float>(INT32_MAX));
  EXPECT_EQ(canvas.Pen.Width, INT32_MAX);
  surface.Pen->SetWidth(3.75f);
  EXPECT_EQ(canvas.Pen.Width, 3);
}

// ---- Line ends ----

// An arrow whose corners would pass the int32 limit keeps them at the limit instead of
// wrapping round.
TEST_F(VectDrawHostile, LineEndsPastTheInt32LimitKeepTheirCornersAtIt) {
  constexpr int32_t x = INT32_MAX - 10;
  TPVVObject line = MakeObject(pvvkLine, x, 0, x, 100, kPen, 0);
  line.LineStartShape = 1;  // the triangle's base across the tip, 20 pixels each way
  line.ShapeWidth = 40;
  line.ShapeHeight = 10;
  auto dest = Destination(kSize, kSize, [](int, int) { return kBackground; });
  EXPECT_TRUE(view->DrawObjects(line, 0, *dest, false, false, nullptr, 1, false));
  // The drawn extent starts at left 2,000,000,000, which every corner here lies past.
  EXPECT_EQ(line.DrawnRect, (TRect{2000000000, 0, INT32_MAX, 100}));
}

}  // namespace
}  // namespace calmora
