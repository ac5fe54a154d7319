// The vector view's measure hint: the measured texts against values worked out here (drag
// distance with the added pixel, polygon area and length, mask area), the last value standing
// in for an empty measure, the box kept inside the view, the client area restored byte for
// byte when the hint goes, a repaint drawing it again, and numbers that follow the number
// formatting in a comma locale.
#include <gtest/gtest.h>

#include <QWidget>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/base/text_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_units.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "tests/support/comma_locale.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

// The two UTF-8 bytes of the superscript two that area texts carry after their unit name.
constexpr const char* kSquared = "\xC2\xB2";

// A vector view in a shown parent with a 300 x 200 image, laid out and painted.
struct VectInParent {
  // The parent is shown and the image painted before any hint, so the client bitmap already holds
  // the picture that a hint covers and a hide must restore. The handler captures this instance and
  // records every text and value in the order the view fires them.
  explicit VectInParent(int width = 300, int height = 200) {
    parent = std::make_unique<QWidget>();
    parent->resize(width + 40, height + 40);
    view = new TPictavoVect(nullptr);
    view->setParent(parent.get());
    view->SetBorderStyle(platform::bsNone);
    view->SetBounds(0, 0, width, height);
    parent->show();
    view->GetPVBitmap()->Allocate(300, 200, pv24RGB);
    // A single solid colour, so a hint drawn anywhere changes client bytes.
    view->GetPVBitmap()->Fill(0x336699);
    view->Update();
    view->Paint();
    // Each fired hint must come from this view; the tests read the texts and values vectors back.
    view->OnMeasureHint = [this](TObject* Sender, std::string& Text, double Value) {
      EXPECT_EQ(Sender, view);
      texts.push_back(Text);
      values.push_back(Value);
    };
  }
  // The hint as the mouse tools want it while a measured drag runs from (x, y).
  void Measure(TPVVectorTools Tools, int32_t X, int32_t Y) {
    view->VectorTools = Tools;
    view->MeasureHintVisible = true;
    // The drag's start point: the measured distance runs from here to the point passed to
    // ShowMeasureHint.
    view->DownClampX = X;
    view->DownClampY = Y;
  }
  void SetPolygon(const std::vector<TPoint>& Points) { view->CurrentPolygon->Points = Points; }
  // Gives a readable placeholder when no hint fired, so a failed comparison prints it instead of
  // indexing an empty vector.
  std::string LastText() const { return texts.empty() ? std::string("<none>") : texts.back(); }
  // Every byte of the client area, row by row.
  std::vector<uint8_t> Client() {
    platform::TBitmap& bitmap = view->GetClientBitmap();
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
      const uint8_t* row = bitmap.GetScanLine(y);
      bytes.insert(bytes.end(), row, row + bitmap.GetRowLength());
    }
    return bytes;
  }

  std::unique_ptr<QWidget> parent;
  TPictavoVect* view;
  std::vector<std::string> texts;
  std::vector<double> values;
};

// Area is bit 1, perimeter bit 2 and drag bit 256, as ConstructionDefaults checks.
const TPVVectorTools kDrag = VectorToolBit(pvvtMeasureDrag);
const TPVVectorTools kArea = VectorToolBit(pvvtMeasureArea);
const TPVVectorTools kPerimeter = VectorToolBit(pvvtMeasurePerimeter);

// The number as the C library prints it with two decimals in the "C" locale.
std::string TwoDecimals(double Value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", Value);
  return buffer;
}

TEST(VectMeasureHintTest, ConstructionDefaults) {
  VectInParent v;
  TPictavoVect& view = *v.view;
  EXPECT_FALSE(view.MeasureHintVisible);
  // A hint bitmap one pixel wide means no hint is shown and no area is saved; later tests use it
  // to tell that a hint has gone.
  EXPECT_EQ(view.HintBitmap->GetWidth(), 1);
  EXPECT_EQ(view.HintFont.Color, 0x000000u);
  EXPECT_TRUE(view.HintFont.Bold);
  EXPECT_EQ(view.HintBrush.Color, 0x60FFFFu);
  EXPECT_EQ(view.HintBrush.Style, platform::bsSolid);
  EXPECT_EQ(view.HintLightColor, 0xFFFFFFu);
  EXPECT_EQ(view.HintDarkColor, 0x808080u);
  EXPECT_EQ(view.VectorTools, 0u);
  EXPECT_EQ(view.MUnit, pvuPIXELS);
  EXPECT_EQ(view.FloatDigits, 2);
  EXPECT_EQ(view.FloatPrecision, 15);
  EXPECT_EQ(view.UnitScaleX, 1.0);
  EXPECT_EQ(view.UnitScaleY, 1.0);
  EXPECT_EQ(view.LastMeasure, 0.0);
  EXPECT_EQ(VectorToolBit(pvvtMeasureArea), 1u);
  EXPECT_EQ(VectorToolBit(pvvtMeasurePerimeter), 2u);
  EXPECT_EQ(VectorToolBit(pvvtMeasureDrag), 256u);
  const std::vector<std::string> names{"pixels", "inches", "km",      "mt",
                                       "cm",     "mm",     "microns", "nanometers"};
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(UnitName(static_cast<TPVUnits>(i)), names[i]);
  // Unit indexes run from 0 to 7; index 8 is past the names and gives an empty name.
  EXPECT_STREQ(UnitName(static_cast<TPVUnits>(8)), "");
}

TEST(VectMeasureHintTest, DragDistanceCountsBothEndPixels) {
  struct Case {
    double zoom;
    int32_t dx, dy;
    TPVUnits unit;
    // 2.54 * 10 / 300 is one pixel at 300 pixels per inch, in millimetres.
    double scale;  // one image pixel in the unit
  };
  const Case cases[] = {
      {100, 100, 0, pvuPIXELS, 1.0},  {100, 0, 0, pvuPIXELS, 1.0},
      {100, 30, 40, pvuPIXELS, 1.0},  {200, 100, 0, pvuPIXELS, 1.0},
      {50, 20, 10, pvuPIXELS, 1.0},   {100, 100, 0, pvuMM, 2.54 * 10 / 300},
      {100, -20, -5, pvuPIXELS, 1.0},
  };
  for (const Case& c : cases) {
    VectInParent v;
    v.view->SetZoom(c.zoom);
    v.view->MUnit = c.unit;
    v.view->UnitScaleX = v.view->UnitScaleY = c.scale;
    v.Measure(kDrag, 40, 50);
    v.view->ShowMeasureHint(40 + c.dx, 50 + c.dy);
    // One pixel is added on each axis before scaling, negative drags included: a drag of -20, -5
    // becomes -19, -4 and sqrt(377), about 19.42. An empty drag still measures sqrt(2), about
    // 1.41. At zoom 200, a drag of 100, 0 gives 50.5 and 0.5, about 50.50.
    const double zx = (c.dx + 1) * c.scale * 100 / c.zoom;
    const double zy = (c.dy + 1) * c.scale * 100 / c.zoom;
    const double expected = std::sqrt(zx * zx + zy * zy);
    const std::string unit = c.unit == pvuMM ? "mm" : "pixels";
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " drag " << c.dx << "," << c.dy);
    EXPECT_EQ(v.LastText(), TwoDecimals(expected) + " " + unit);
    EXPECT_DOUBLE_EQ(v.view->LastMeasure, expected);
    // Each case uses a fresh view, so one show fires exactly one event.
    ASSERT_EQ(v.values.size(), 1u);
    EXPECT_DOUBLE_EQ(v.values[0], expected);
  }
  VectInParent v;
  v.Measure(kDrag, 10, 10);
  // 100, 0 becomes 101, 1, and sqrt(10202) is about 101.005, which prints as 101.00.
  v.view->ShowMeasureHint(110, 10);
  EXPECT_EQ(v.LastText(), "101.00 pixels");
}

// With the area tool on and the selection empty, the hint shows the last drag value with the
// squared area unit, and LastMeasure keeps that value.
TEST(VectMeasureHintTest, EmptyAreaShowsTheLastValue) {
  VectInParent v;
  v.Measure(kDrag, 10, 10);
  v.view->ShowMeasureHint(50, 40);
  const double last = v.view->LastMeasure;
  ASSERT_GT(last, 0.0);
  v.view->HideMeasureHint();
  v.view->Deselect();
  ASSERT_EQ(v.view->MeasureSelectionArea(), 0.0);
  v.view->VectorTools = kArea | kDrag;
  v.view->ShowMeasureHint(80, 90);
  EXPECT_EQ(v.LastText(), TwoDecimals(last) + " pixels" + kSquared);
  EXPECT_EQ(v.view->LastMeasure, last);
  EXPECT_EQ(v.values.back(), last);
}

TEST(VectMeasureHintTest, AreaComesBeforeTheDrag) {
  VectInParent v;
  v.Measure(kArea | kPerimeter | kDrag, 10, 10);
  v.SetPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // The area tool wins over perimeter and drag: the 10 x 10 square gives 100 although the drag
  // spans far more.
  v.view->ShowMeasureHint(200, 150);
  EXPECT_EQ(v.LastText(), std::string("100.00 pixels") + kSquared);
  // The superscript two is one UTF-8 character of two bytes.
  EXPECT_EQ(v.LastText().size(), std::string("100.00 pixels").size() + 2);
  v.view->HideMeasureHint();
  v.view->VectorTools = kPerimeter | kDrag;
  v.view->ShowMeasureHint(200, 150);
  // Without area, the perimeter wins over the drag: 4 edges of 10 give 40.
  EXPECT_EQ(v.LastText(), "40.00 pixels");
}

TEST(VectMeasureHintTest, ToolsOtherThanMeasuringShowNothing) {
  VectInParent v;
  // Bit 7 is none of the three measuring tools, so nothing is drawn, saved or fired.
  v.Measure(VectorToolBit(static_cast<TPVVectorToolItems>(7)), 10, 10);
  const std::vector<uint8_t> before = v.Client();
  v.view->ShowMeasureHint(50, 50);
  EXPECT_TRUE(v.texts.empty());
  EXPECT_EQ(v.view->HintBitmap->GetWidth(), 1);
  EXPECT_EQ(v.Client(), before);
  // Nor anything while the hint is not wanted.
  v.Measure(kDrag, 10, 10);
  v.view->MeasureHintVisible = false;
  v.view->ShowMeasureHint(50, 50);
  EXPECT_TRUE(v.texts.empty());
  EXPECT_EQ(v.Client(), before);
}

TEST(VectMeasureHintTest, PolygonLengthAndArea) {
  // SelPolygonSeparator splits the points into rings. While PolySelecting is set, the rubber point
  // adds a segment from the last point and the ring is not closed. Otherwise a ring of three or
  // more points is closed back to its first point.
  const TPoint sep = SelPolygonSeparator;
  struct Case {
    const char* name;
    std::vector<TPoint> points;
    bool drawing;
    TPoint rubber;  // bitmap point under the rubber band's free end
    double length;
    double area;
  };
  const Case cases[] = {
      {"closed square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false, {}, 40, 100},
      {"square being drawn", {{0, 0}, {10, 0}, {10, 10}}, true, {0, 10}, 30, 50},
      {"drawn, rubber away", {{0, 0}, {10, 0}}, true, {10, 20}, 30, 0},
      {"two squares, last open", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, sep, {20, 20}, {24, 20},
        {24, 24}, {20, 24}}, false, {}, 56, 116},
      {"two squares, both closed", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, sep, {20, 20}, {24, 20},
        {24, 24}, {20, 24}, sep}, false, {}, 56, 116},
      {"ends with a separator while drawn", {{0, 0}, {10, 0}, {10, 10}, sep}, true, {50, 50},
       10 + 10 + std::sqrt(200.0), 50},
      {"a 3-4-5 segment", {{0, 0}, {3, 4}}, false, {}, 5, 0},
      {"one point", {{5, 5}}, false, {}, 0, 0},
      {"one point being drawn", {{5, 5}}, true, {8, 9}, 5, 0},
      {"no points", {}, false, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectInParent v;
    v.SetPolygon(c.points);
    v.view->PolySelecting = c.drawing;
    // The rubber point is kept in client coordinates; the round trip check makes sure it maps back
    // to the intended bitmap point.
    v.view->RubberX = v.view->XBmp2Scr(c.rubber.x);
    v.view->RubberY = v.view->YBmp2Scr(c.rubber.y);
    ASSERT_EQ(v.view->XScr2Bmp(v.view->RubberX), c.rubber.x);
    EXPECT_NEAR(v.view->MeasurePolygonLength(), c.length, 1e-9);
    // The area is checked only for rings of three or more points.
    if (c.points.size() > 2) {
      EXPECT_DOUBLE_EQ(v.view->MeasureSelectionArea(), c.area);
    }
    // Unit scales apply per axis.
    v.view->UnitScaleX = 2.0;
    v.view->UnitScaleY = 3.0;
    if (c.points.size() > 2) {
      // Each cell of area is scaled by 2 * 3, so the area grows six times.
      EXPECT_DOUBLE_EQ(v.view->MeasureSelectionArea(), c.area * 6);
    }
  }
}

TEST(VectMeasureHintTest, LengthScalesPerAxis) {
  VectInParent v;
  v.SetPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  v.view->UnitScaleX = 2.0;
  v.view->UnitScaleY = 3.0;
  // Horizontal edges scale by 2 and vertical ones by 3: 20 + 30 + 20 + 30 = 100.
  EXPECT_DOUBLE_EQ(v.view->MeasurePolygonLength(), 100.0);
  v.SetPolygon({{0, 0}, {3, 4}});
  // 3, 4 becomes 6, 12, giving sqrt(180).
  EXPECT_DOUBLE_EQ(v.view->MeasurePolygonLength(), std::sqrt(36.0 + 144.0));
}

TEST(VectMeasureHintTest, MaskAreaCountsItsSetPixels) {
  VectInParent v;
  v.view->Deselect();
  TPVMask& mask = *v.view->SelectionMask;
  ASSERT_EQ(mask.BitsPerPixel, 1);
  int32_t set = 0;
  for (int32_t y = 5; y < 40; ++y)
    for (int32_t x = 3; x < 70; ++x)
      if ((x * 7 + y * 3) % 5 != 0) {
        mask.SetPixel(x, y, 1);
        ++set;
      }
  v.view->UnitScaleX = 0.5;
  v.view->UnitScaleY = 0.25;
  // Each set pixel counts 0.5 * 0.25 = 0.125 units squared.
  EXPECT_DOUBLE_EQ(v.view->MeasureSelectionArea(), set * 0.125);
  // An eight-bit mask is not counted.
  mask.Allocate(300, 200, 8);
  mask.SetPixel(4, 4, 255);
  // Only a one-bit mask is counted; an eight-bit mask with a set pixel measures zero.
  EXPECT_EQ(v.view->MeasureSelectionArea(), 0.0);
}

TEST(VectMeasureHintTest, BoxStaysInsideNearTheCorner) {
  for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{
           {299, 199}, {290, 10}, {10, 195}, {-5, -7}, {5000, 5000}}) {
    VectInParent v;
    v.Measure(kDrag, 0, 0);
    const std::vector<uint8_t> before = v.Client();
    v.view->ShowMeasureHint(x, y);
    const int32_t w = v.view->HintBitmap->GetWidth(), h = v.view->HintBitmap->GetHeight();
    ASSERT_GT(w, 12);
    ASSERT_GT(h, 12);
    SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
    EXPECT_GE(v.view->HintPosX, 0);
    EXPECT_GE(v.view->HintPosY, 0);
    EXPECT_LE(v.view->HintPosX + w, v.view->GetViewWidth() - 1);
    EXPECT_LE(v.view->HintPosY + h, v.view->GetViewHeight() - 1);
    // For a pointer far right or low, the box is pushed back until its edge sits on the view's
    // last pixel.
    if (x > 100) {
      EXPECT_EQ(v.view->HintPosX + w, v.view->GetViewWidth() - 1);
    }
    if (y > 100) {
      EXPECT_EQ(v.view->HintPosY + h, v.view->GetViewHeight() - 1);
    }
    EXPECT_NE(v.Client(), before);
    v.view->HideMeasureHint();
    // The hide puts back the saved area byte for byte and frees the saved bitmap to width 1.
    EXPECT_EQ(v.Client(), before);
    EXPECT_EQ(v.view->HintBitmap->GetWidth(), 1);
  }
}

TEST(VectMeasureHintTest, HidingRestoresTheClientAreaExactly) {
  VectInParent v;
  // A picture with no two neighbours alike, so a misplaced restore shows.
  platform::TCanvas& canvas = *v.view->GetCanvas();
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 300; ++x)
      canvas.SetPixel(x, y, static_cast<uint32_t>((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFF);
  const std::vector<uint8_t> before = v.Client();
  v.Measure(kDrag, 20, 20);
  v.view->ShowMeasureHint(60, 70);
  ASSERT_NE(v.Client(), before);
  // A second show without a hide moves the box without leaving the first one behind.
  v.view->ShowMeasureHint(64, 75);
  // LastHintPosition on both axes shows the hint again where it last was: 64, 75.
  v.view->ShowMeasureHint(TPictavoVect::LastHintPosition, TPictavoVect::LastHintPosition);
  EXPECT_EQ(v.view->HintPosX, 64);
  EXPECT_EQ(v.view->HintPosY, 75);
  v.view->HideMeasureHint();
  EXPECT_EQ(v.Client(), before);
  // Hiding again changes nothing.
  v.view->HideMeasureHint();
  EXPECT_EQ(v.Client(), before);
  // Refreshing draws it where asked, and the restore is still exact.
  v.view->RefreshMeasureHint(100, 20);
  EXPECT_EQ(v.view->HintPosX, 100);
  v.view->HideMeasureHint();
  EXPECT_EQ(v.Client(), before);
}

TEST(VectMeasureHintTest, RepaintDrawsTheHintAgainOverTheNewPicture) {
  VectInParent v;
  const std::vector<uint8_t> painted = v.Client();
  v.Measure(kDrag, 20, 20);
  v.view->ShowMeasureHint(60, 70);
  const std::vector<uint8_t> withHint = v.Client();
  // A repaint draws the picture and then the hint again, firing a second event, and leaves the
  // same bytes.
  v.view->Paint();
  EXPECT_EQ(v.Client(), withHint);
  EXPECT_EQ(v.texts.size(), 2u);
  EXPECT_EQ(v.view->HintPosX, 60);
  v.view->HideMeasureHint();
  EXPECT_EQ(v.Client(), painted);
  // A locked paint draws no new picture: the hint and the area it saved stay as they were.
  v.view->ShowMeasureHint(60, 70);
  // While paint is locked, Paint draws no new picture, and the hint keeps its saved area.
  v.view->LockPaint();
  v.view->Paint();
  EXPECT_GT(v.view->HintBitmap->GetWidth(), 1);
  v.view->HideMeasureHint();
  EXPECT_EQ(v.Client(), painted);
  v.view->UnlockPaintSilently();
  // Without the hint wanted a repaint draws none.
  v.view->MeasureHintVisible = false;
  v.view->Paint();
  EXPECT_EQ(v.Client(), painted);
}

TEST(VectMeasureHintTest, TheEventMayChangeTheText) {
  VectInParent v;
  v.Measure(kDrag, 10, 10);
  v.view->ShowMeasureHint(110, 10);
  const int32_t defaultWidth = v.view->HintBitmap->GetWidth();
  v.view->HideMeasureHint();
  v.view->OnMeasureHint = [](TObject*, std::string& Text, double) { Text = "i"; };
  v.view->ShowMeasureHint(110, 10);
  // The box is the text width plus 12 pixels, so the shorter text makes it narrower.
  EXPECT_EQ(v.view->HintBitmap->GetWidth(), v.view->GetCanvas()->TextWidth("i") + 12);
  EXPECT_LT(v.view->HintBitmap->GetWidth(), defaultWidth);
}

TEST(VectMeasureHintTest, NumbersFollowTheNumberFormattingInACommaLocale) {
  std::string plain;
  {
    // This view is built and destroyed before the locale changes, so its text is the "C" one.
    VectInParent v;
    v.Measure(kDrag, 10, 10);
    v.view->ShowMeasureHint(110, 10);
    plain = v.LastText();
  }
  ASSERT_EQ(plain, "101.00 pixels");
  test::CommaLocale locale(LC_ALL);
  CALMORA_REQUIRE_COMMA_LOCALE(locale);
  VectInParent v;
  v.Measure(kDrag, 10, 10);
  v.view->ShowMeasureHint(110, 10);
  const double value = std::sqrt(101.0 * 101.0 + 1.0);
  // The expected text uses precision 15 and 2 digits, the view's FloatPrecision and FloatDigits
  // defaults.
  EXPECT_EQ(v.LastText(), FormatFloatText(value, ffFixed, 15, 2) + " pixels");
  std::string dotted = v.LastText();
  for (char& c : dotted)
    if (c == ',') c = '.';
  // Apart from the decimal separator, the comma-locale text matches the "C" text.
  EXPECT_EQ(dotted, plain);
  EXPECT_DOUBLE_EQ(v.view->LastMeasure, value);
}

TEST(VectMeasureHintTest, ObjectsExtentAndRefusedEmptyStreams) {
  VectInParent v;
  TRect extent{1, 2, 3, 4};
  v.view->GetObjectsExtent(extent);
  // With no objects the extent is all zeros, whatever the rectangle held before.
  EXPECT_EQ(extent, (TRect{0, 0, 0, 0}));
  TPVVObject a;
  a.Kind = pvvkLine;
  a.X1 = 40, a.Y1 = 5, a.X2 = 10, a.Y2 = 70;
  v.view->AddObject(a);
  TPVVObject b;
  b.Kind = pvvkBox;
  b.X1 = 0, b.Y1 = 0, b.X2 = 90, b.Y2 = 20;
  v.view->AddObject(b);
  v.view->GetObjectsExtent(extent);
  // The box's right edge 90 and the line's lowest point 70 give 91 and 71: right and bottom lie
  // one past the largest coordinate.
  EXPECT_EQ(extent, (TRect{0, 0, 91, 71}));

  // An empty stream is refused and the objects stay.
  TMemoryStream stream;
  // Both loaders refuse an empty stream, and the two objects are kept.
  EXPECT_FALSE(v.view->LoadFromStreamPVV(&stream));
  EXPECT_FALSE(v.view->LoadAllFromStream(&stream));
  EXPECT_EQ(v.view->ObjectCount(), 2);
}

}  // namespace
}  // namespace calmora
