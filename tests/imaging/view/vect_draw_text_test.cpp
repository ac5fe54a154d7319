// Drawing text and memo objects, read from the fonts and texts the destination's canvas was
// asked to write: the zoomed font height and quality, the placement by alignment and pen, text
// along a curve, memos laid out as their editor lays them out, what an edited object leaves,
// and translucent text composed by its coverage.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/text/text_control.h"
#include "imaging/view/vect_draw_text_parts.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "tests/imaging/view/vect_view_pixels.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::Destination;
using test::MakeObject;
using test::PixelAt;
using test::VectInParentView;

// Colours are packed with red in the low byte and blue in the third, so red is 0x0000FF; the text
// objects here use red for their pen and text and green for their brush.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;

// Only the height and the face are set; a height of 0 lets the drawing take its height from the
// object's box, as FontIsTheObjectsZoomed checks.
LOGFONTA ArialRecord(int32_t Height) {
  LOGFONTA font;
  font.lfHeight = Height;
  std::strcpy(font.lfFaceName, "Arial");
  return font;
}

// A text object with a red pen and text colour and a green brush, in Arial at the given font
// height.
TPVVObject TextObject(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const char* Text,
                      int32_t Height) {
  TPVVObject obj = MakeObject(pvvkText, X1, Y1, X2, Y2, kRed, kGreen);
  obj.Text.emplace(Text);
  obj.Font.emplace(ArialRecord(Height));
  return obj;
}

// The width and height of a recorded text, measured again in the font it was written in.
void Measure(const platform::TCanvasTextOutput& Output, double& Width, double& Height) {
  // The bitmap's size does not matter: only its canvas is used, to select the recorded font and
  // measure the recorded bytes in the recorded coding.
  platform::TBitmap bitmap;
  bitmap.SetPixelFormat(platform::pf24bit);
  bitmap.SetSize(4, 4);
  platform::TCanvas& canvas = *bitmap.GetCanvas();
  canvas.SelectLogFont(Output.Font);
  Width = canvas.TextWidth(Output.Bytes, Output.Coding);
  Height = canvas.TextHeight(Output.Bytes, Output.Coding);
}

// Every text the destination's canvas writes is appended to outputs through OnTextOutput, so a
// test reads each drawn text's bytes, font, colour, position, alignment and clip without looking
// at pixels.
struct DrawingText : ::testing::Test {
  void SetUp() override {
    view = shown.view;
    dest = Destination(600, 400, [](int, int) { return kWhite; });
    dest->GetCanvas()->OnTextOutput = [this](const platform::TCanvasTextOutput& Output) {
      outputs.push_back(Output);
    };
  }
  // The object added and drawn at the view's zoom onto the white destination.
  int32_t Draw(const TPVVObject& Obj) {
    const int32_t h = view->AddObject(Obj);
    DrawAgain(h);
    return h;
  }
  // Outputs are cleared before each drawing so that only that drawing's texts are seen; the
  // destination's pixels are not cleared, so a second drawing paints over the first.
  void DrawAgain(int32_t h) {
    outputs.clear();
    view->DrawObjects(*view->GetObject(h), h, *dest, false, true, nullptr, 1, false);
  }

  VectInParentView shown;
  TPictavoVect* view = nullptr;
  std::unique_ptr<platform::TBitmap> dest;
  std::vector<platform::TCanvasTextOutput> outputs;
};

TEST_F(DrawingText, FontIsTheObjectsZoomed) {
  struct Case {
    int32_t Height;
    double Zoom;
    uint8_t TextQuality;
    int32_t DrawnHeight;
    uint8_t Quality;
  };
  // Height 0 takes the box's 40 bitmap pixels, 80 on the screen at 200 %.
  const Case cases[] = {{0, 200, 0, 80, platform::ANTIALIASED_QUALITY},
                        {0, 100, 3, 40, platform::DEFAULT_QUALITY},
                        {-20, 150, 5, -30, platform::NONANTIALIASED_QUALITY},
                        {-15, 150, 6, -22, platform::PROOF_QUALITY},
                        {25, 200, 9, 50, platform::DEFAULT_QUALITY}};
  // Each case starts from an empty view at its own zoom. For -15 at 150 %, the exact height is
  // -22.5 and -22 is written. TextQuality 0 is drawn antialiased, 3 and 9 as default, 5 as
  // nonantialiased and 6 as proof quality.
  for (const Case& c : cases) {
    view->RemoveAllObjects();
    shown.Zoom(c.Zoom);
    TPVVObject obj = TextObject(0, 0, 100, 40, "Text", c.Height);
    obj.TextQuality = c.TextQuality;
    Draw(obj);
    ASSERT_EQ(outputs.size(), 1u) << c.Height;
    EXPECT_EQ(outputs[0].Font.lfHeight, c.DrawnHeight) << c.Height << " at " << c.Zoom;
    EXPECT_EQ(outputs[0].Font.lfQuality, c.Quality) << int{c.TextQuality};
    EXPECT_STREQ(outputs[0].Font.lfFaceName, "Arial");
    EXPECT_EQ(outputs[0].Color, kRed);
    EXPECT_EQ(outputs[0].Coding, platform::tcCp1252);
    // The canvas has its own font again.
    EXPECT_FALSE(dest->GetCanvas()->GetLogFont().has_value());
  }
}

TEST_F(DrawingText, PlainTextSitsByAlignmentAndPen) {
  struct Case {
    const char* Name;
    uint8_t Align;
    platform::TPenStyle Pen;
    int32_t PenWidth;
    int32_t Escapement;
  };
  const Case cases[] = {
      {"right, pen 2", 1, platform::psSolid, 2, 0},
      {"right, clear pen", 1, platform::psClear, 2, 0},
      {"left, pen 2", 0, platform::psSolid, 2, 0},
      {"left, clear pen", 0, platform::psClear, 1, 0},
      {"centred", 2, platform::psSolid, 1, 0},
      {"justified is centred", 3, platform::psSolid, 1, 0},
      {"other alignments at the left edge", 7, platform::psSolid, 1, 0},
      {"left, turned upwards", 0, platform::psSolid, 1, 900},
      {"centred, turned", 2, platform::psClear, 1, 300},
  };
  // The box is 200 wide and 40 high, and every case draws the same text in the same font, so only
  // alignment, pen and escapement change where it sits.
  const int32_t x1 = 20, y1 = 30, x2 = 220, y2 = 70;
  for (const Case& c : cases) {
    view->RemoveAllObjects();
    TPVVObject obj = TextObject(x1, y1, x2, y2, "Some text", -20);
    obj.TextAlign = c.Align;
    obj.PenStyle = c.Pen;
    obj.PenWidth = c.PenWidth;
    obj.Font->lfEscapement = c.Escapement;
    Draw(obj);
    ASSERT_EQ(outputs.size(), 1u) << c.Name;
    const platform::TCanvasTextOutput& out = outputs[0];
    double tw = 0, th = 0;
    Measure(out, tw, th);
    // Escapement is in tenths of a degree, so 900 becomes 90 degrees, turned into radians for the
    // sine and cosine below.
    const double a = c.Escapement / 10.0 * std::numbers::pi / 180;
    const double w = x2 - x1, h = y2 - y1;
    // A visible pen keeps the text its width plus one pixel inside the box, so a pen of 2 gives 3;
    // a clear pen keeps no inset.
    const int32_t pen = c.Pen == platform::psClear ? 0 : c.PenWidth + 1;
    int32_t dx = 0;
    // Left-aligned text moves right by the horizontal reach of its turned height, which is none at
    // escapement 0, plus the pen's inset.
    if (c.Align == 0) dx = std::abs(static_cast<int32_t>(std::sin(a) * th)) + pen;
    if (c.Align == 1) dx = static_cast<int32_t>(w - std::cos(a) * tw) - pen;
    // Alignment 3 is placed exactly like centred text, and any other value, such as 7, leaves dx
    // at 0, the box's left edge.
    if (c.Align == 2 || c.Align == 3)
      dx = static_cast<int32_t>(w - std::cos(a) * tw - std::sin(a) * th) / 2;
    // Vertical centring uses the turned text's extent: at escapement 0, a text 23 high in the
    // 40-high box gives dy = trunc(17 / 2) = 8.
    const int32_t dy = static_cast<int32_t>(h - std::cos(a) * th + std::sin(a) * tw) / 2;
    EXPECT_EQ(out.X, x1 + dx) << c.Name;
    EXPECT_EQ(out.Y, y1 + dy) << c.Name;
    // Whatever the alignment or turn, the text is clipped to exactly the object's box.
    ASSERT_TRUE(out.Clip.has_value());
    EXPECT_EQ(out.Clip->Left, x1);
    EXPECT_EQ(out.Clip->Top, y1);
    EXPECT_EQ(out.Clip->Right, x2);
    EXPECT_EQ(out.Clip->Bottom, y2);
  }
}

TEST_F(DrawingText, RightAlignedTextEndsThreePixelsShortOfAPenOfTwo) {
  for (const bool clear : {false, true}) {
    view->RemoveAllObjects();
    TPVVObject obj = TextObject(20, 30, 220, 70, "Right", -20);
    obj.TextAlign = 1;
    obj.PenWidth = 2;
    obj.PenStyle = clear ? platform::psClear : platform::psSolid;
    Draw(obj);
    ASSERT_EQ(outputs.size(), 1u);
    double tw = 0, th = 0;
    Measure(outputs[0], tw, th);
    // X plus the truncated measured width is where the text ends: 220 - (2 + 1) = 217 with a solid
    // pen of 2, and the box's right edge 220 with a clear pen.
    EXPECT_EQ(outputs[0].X + static_cast<int32_t>(tw), clear ? 220 : 217);
  }
}

TEST_F(DrawingText, NilTextDrawsNoText) {
  // The store gives every added text object a text; one freed since has none.
  const int32_t h = view->AddObject(TextObject(20, 30, 220, 70, "", -20));
  // The object is first stored with a text, and that text is then removed in place, so the drawing
  // sees a text object whose text is missing.
  view->GetObject(h)->Text.reset();
  DrawAgain(h);
  EXPECT_TRUE(outputs.empty());
}

// Curve points are fractions of the box: in the 300 by 40 box used below, {0.5, 1} is 150 across
// and 40 down. A CharAngle of -10 turns each character to its step's direction; 450 is kept for
// every character. Escapements are in tenths of a degree.
struct CurveCase {
  const char* Name;
  std::vector<TPVDoublePoint> Curve;
  int32_t CharAngle;
  std::vector<TPoint> At;  // relative to the box's top-left
  std::vector<int32_t> Escapements;
};

TEST_F(DrawingText, CurvedTextStepsAlongItsPoints) {
  const CurveCase cases[] = {
      {"horizontal, following", {{0, 0.5}, {1, 0.5}}, -10, {{0, 20}, {100, 20}, {200, 20}},
       {0, 0, 0}},
      // The path is 40 long: a step of trunc(40 / 3) = 13.
      {"downward, following", {{0.5, 0}, {0.5, 1}}, -10, {{150, 0}, {150, 13}, {150, 26}},
       {2700, 2700, 2700}},
      {"upward, following", {{0.5, 1}, {0.5, 0}}, -10, {{150, 40}, {150, 27}, {150, 14}},
       {900, 900, 900}},
      {"right to left", {{1, 0.5}, {0, 0.5}}, -10, {{300, 20}, {200, 20}, {100, 20}},
       {1800, 1800, 1800}},
      {"fixed angle", {{0, 0.5}, {1, 0.5}}, 450, {{0, 20}, {100, 20}, {200, 20}},
       {450, 450, 450}},
      {"fixed angle, downward", {{0.5, 0}, {0.5, 1}}, 450, {{150, 0}, {150, 13}, {150, 26}},
       {450, 450, 450}},
      // 150 across and 40 down, a step of 63: the third character starts at the corner with
      // what was left of the first segment and turns down.
      {"two segments", {{0, 0}, {0.5, 0}, {0.5, 1}}, -10, {{0, 0}, {63, 0}, {150, 0}},
       {0, 0, 2700}},
      {"one point only", {{0.5, 0.5}}, -10, {}, {}},
  };
  const int32_t x1 = 10, y1 = 50;
  for (const CurveCase& c : cases) {
    view->RemoveAllObjects();
    TPVVObject obj = TextObject(x1, y1, x1 + 300, y1 + 40, "abc", -16);
    obj.CurvePoints.emplace(c.Curve);
    obj.CurveCharAngle = c.CharAngle;
    const int32_t h = Draw(obj);
    // One text is written per character placed; a curve of a single point places none.
    ASSERT_EQ(outputs.size(), c.At.size()) << c.Name;
    for (size_t i = 0; i < c.At.size(); ++i) {
      EXPECT_EQ(outputs[i].Bytes, std::string(1, "abc"[i])) << c.Name;
      EXPECT_EQ(outputs[i].X, x1 + c.At[i].x) << c.Name << " " << i;
      EXPECT_EQ(outputs[i].Y, y1 + c.At[i].y) << c.Name << " " << i;
      // Each character is centred on its curve point at its baseline.
      EXPECT_EQ(outputs[i].Align, platform::TA_BASELINE | platform::TA_CENTER);
      EXPECT_EQ(outputs[i].Font.lfEscapement, c.Escapements[i]) << c.Name << " " << i;
      EXPECT_EQ(outputs[i].Font.lfHeight, -16);
      // What was drawn is inside the object's drawn rectangle.
      const TRect& drawn = view->GetObject(h)->DrawnRect;
      EXPECT_LE(drawn.Left, outputs[i].X);
      EXPECT_GE(drawn.Right, outputs[i].X);
    }
    // After the curve is drawn, the canvas has its top-left alignment and its own font again.
    EXPECT_EQ(dest->GetCanvas()->GetTextAlign(), platform::TA_LEFT | platform::TA_TOP);
    EXPECT_FALSE(dest->GetCanvas()->GetLogFont().has_value());
  }
}

TEST_F(DrawingText, CurveCharFollowsItsStep) {
  struct Case {
    double FromX, FromY, ToX, ToY;
    int32_t Escapement;
  };
  // trunc(angle in tenths + 0.5): a step 45 degrees down gives trunc(-449.5) = -449.
  const Case cases[] = {{0, 0, 10, 0, 0},      {0, 0, 0, 10, 2700},    {0, 0, 0.005, -10, 900},
                        {10, 0, 0, 0, 1800},   {0, 0, 10, -10, 450},   {0, 0, 10, 10, -449},
                        {10, 10, 0, 0, 1350},  {0, 0, 0, 0, 900}};
  // DrawCurveChar is called directly here, on a drawing canvas wrapped around the destination's
  // canvas, with the font selected by hand.
  platform::TCanvas& canvas = *dest->GetCanvas();
  TPVCanvas pv(canvas, false, false);
  canvas.SelectLogFont(ArialRecord(-12));
  for (const Case& c : cases) {
    outputs.clear();
    // The rectangle starts inverted, so the first character drawn sets all four of its sides.
    TRect drawn{2000000000, 2000000000, -2000000000, -2000000000};
    // With -10 the escapement follows the step from From to To. Y grows downward, so a step
    // straight down is 2700 and one up is 900. A step of 0.005 across and 10 up gives about 899.7,
    // and adding 0.5 and truncating makes it 900. A step of no length gives 900.
    DrawCurveChar(pv, TPoint{5, 7}, 'x', drawn, -10, c.FromX, c.FromY, c.ToX, c.ToY);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].Font.lfEscapement, c.Escapement) << c.ToX << " " << c.ToY;
    // The character sits at the given point plus the step's start, each coordinate truncated.
    EXPECT_EQ(outputs[0].X, 5 + static_cast<int32_t>(c.FromX));
    EXPECT_EQ(outputs[0].Y, 7 + static_cast<int32_t>(c.FromY));
    int32_t gw = 0, gh = 0;
    GetGlyphBox(pv, 'x', gw, gh);
    EXPECT_GT(gw, 0);
    // The drawn rectangle grows one glyph width left of the character and one glyph height below
    // it.
    EXPECT_EQ(drawn.Left, outputs[0].X - gw);
    EXPECT_EQ(drawn.Bottom, outputs[0].Y + gh);
  }
  // The canvas gets its own font back, as the view's drawing leaves it after each text.
  canvas.SelectLogFont(std::nullopt);
}

TEST_F(DrawingText, EditedTextShowsOnlyAFrameAroundItsEditor) {
  // Antialiasing is turned off so that the frame and fill pixels below take exact colours.
  view->SetObjAntialias(false);
  TPVVObject obj = TextObject(20, 30, 220, 70, "Hidden", -20);
  obj.BrushStyle = platform::bsSolid;
  const int32_t h = view->AddObject(obj);
  view->EditedObject = h;
  DrawAgain(h);
  EXPECT_TRUE(outputs.empty());
  // While the object is edited, its red frame lies one pixel outside the box on each side, at x 19
  // and x 220, and the green brush is not painted.
  EXPECT_EQ(PixelAt(*dest, 19, 50), kRed);   // the frame one pixel outside the box
  EXPECT_EQ(PixelAt(*dest, 220, 50), kRed);
  EXPECT_EQ(PixelAt(*dest, 120, 50), kWhite);  // no fill under the editor
  view->EditedObject = -1;
  DrawAgain(h);
  EXPECT_EQ(outputs.size(), 1u);
  // When the edit ends, the same object draws its text, its pen on the box's edge at x 20 and its
  // green fill inside.
  EXPECT_EQ(PixelAt(*dest, 20, 50), kRed);
  EXPECT_EQ(PixelAt(*dest, 120, 35), kGreen);
}

// A navy memo on a silver brush, with two lines of text, right-aligned, and two of its margins
// set.
TPVVObject MemoObject() {
  TPVVObject obj = MakeObject(pvvkMemo, 10, 20, 110, 120, 0x000080, 0xC0C0C0);
  obj.Text.emplace("a memo of words\nwrapped in its box and laid out");
  obj.Font.emplace(ArialRecord(-14));
  obj.MemoMargins[0] = 4;
  obj.MemoMargins[1] = 3;
  obj.TextAlign = 1;
  return obj;
}

TEST_F(DrawingText, EditedMemoDrawsNothing) {
  const int32_t h = view->AddObject(MemoObject());
  view->EditedObject = h;
  DrawAgain(h);
  // An edited memo leaves everything to its editor: no text is written to the destination.
  EXPECT_TRUE(outputs.empty());
  view->EditedObject = -1;
  DrawAgain(h);
  EXPECT_FALSE(outputs.empty());
}

TEST_F(DrawingText, MemoIsLaidOutAsItsEditorLaysItOut) {
  // The editor paints into its back buffer, so the test waits until the parent window is shown
  // before asking it to repaint.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.parent.get()));
  const int32_t h = Draw(MemoObject());
  // The view's drawing is copied out of outputs before the editor opens, and compared with the
  // editor's own texts below.
  const std::vector<platform::TCanvasTextOutput> drawn = outputs;
  ASSERT_FALSE(drawn.empty());
  // The containers are still the object's, and the text unchanged.
  EXPECT_EQ(*view->GetObject(h)->Text, "a memo of words\nwrapped in its box and laid out");
  ASSERT_TRUE(view->GetObject(h)->MemoFormats);

  view->EditedObject = h;
  view->StartTextEdit();
  TPVTextControl& memo = *view->MemoEdit;
  std::vector<platform::TCanvasTextOutput> edited;
  // The editor's back buffer records its texts through the same hook. The hook is cleared right
  // after the repaint, since it refers to the local edited vector.
  memo.BackBuffer->GetCanvas()->OnTextOutput = [&](const platform::TCanvasTextOutput& Output) {
    edited.push_back(Output);
  };
  memo.repaint();
  memo.BackBuffer->GetCanvas()->OnTextOutput = nullptr;
  ASSERT_EQ(edited.size(), drawn.size());
  // The editor's texts are relative to the memo's top-left corner on screen, so each drawn
  // position has the box's corner, converted from bitmap to screen, taken off before comparing.
  const int32_t x1 = view->XBmp2Scr(10), y1 = view->YBmp2Scr(20);
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].Bytes, edited[i].Bytes) << i;
    EXPECT_EQ(drawn[i].X - x1, edited[i].X) << i;
    EXPECT_EQ(drawn[i].Y - y1, edited[i].Y) << i;
    EXPECT_EQ(drawn[i].Font.lfHeight, edited[i].Font.lfHeight) << i;
  }
  view->ResetMouseState();
}

TEST_F(DrawingText, TranslucentBlackTextComposesToItsOpacity) {
  for (const int32_t transparency : {128, 255}) {
    view->RemoveAllObjects();
    TPVVObject obj = TextObject(10, 10, 300, 90, "MMMM", -60);
    // A black text with a clear pen, so no frame is drawn, and only the text's coverage darkens
    // the white image.
    obj.PenColor = 0;
    obj.PenStyle = platform::psClear;
    obj.Transparency = transparency;
    view->AddObject(obj);
    auto image = Destination(400, 200, [](int, int) { return kWhite; });
    // Every object of the view is drawn onto a fresh white image, so nothing left from an earlier
    // case can darken it.
    view->DrawObjectsEx(nullptr, true, *image, false, -1);
    int32_t darkest = 255;
    for (int32_t y = 10; y <= 90; ++y)
      for (int32_t x = 10; x <= 300; ++x) {
        const uint32_t p = PixelAt(*image, x, y);
        // The low byte is red. With black over white every pixel must stay grey, so red equals
        // green.
        darkest = std::min<int32_t>(darkest, static_cast<int32_t>(p & 0xFF));
        EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);  // grey: black over white
      }
    // A transparency of 128 leaves the darkest ink about half grey, and 255 leaves it almost
    // black.
    if (transparency == 128)
      EXPECT_NEAR(darkest, 128, 10);
    else
      EXPECT_LT(darkest, 10);
  }
}

// Memos read from a file may carry any value: each of these is drawn through the view without
// undefined arithmetic (the sanitizers would stop the test), a crash or a hang.
TEST_F(DrawingText, HostileMemoFieldsDrawSafely) {
  // Each case spoils a fresh memo in its own way; the captureless lambdas below become plain
  // function pointers.
  const struct {
    const char* what;
    void (*spoil)(TPVVObject& obj);
  } cases[] = {
      {"NaN margins", [](TPVVObject& o) { for (double& m : o.MemoMargins) m = std::numeric_limits<double>::quiet_NaN(); }},
      {"infinite margins", [](TPVVObject& o) { o.MemoMargins[0] = std::numeric_limits<double>::infinity(); o.MemoMargins[1] = -std::numeric_limits<double>::infinity(); }},
      {"huge margins", [](TPVVObject& o) { for (double& m : o.MemoMargins) m = 1e300; }},
      {"huge negative margins", [](TPVVObject& o) { for (double& m : o.MemoMargins) m = -1e300; }},
      {"line spacing near INT_MAX", [](TPVVObject& o) { o.MemoLineSpacing = std::numeric_limits<int32_t>::max() - 1; }},
      {"line spacing INT_MIN", [](TPVVObject& o) { o.MemoLineSpacing = std::numeric_limits<int32_t>::min(); }},
      {"fixed height near INT_MAX", [](TPVVObject& o) { o.MemoFixedCharHeight = std::numeric_limits<int32_t>::max() - 1; }},
      {"fixed height INT_MIN", [](TPVVObject& o) { o.MemoFixedCharHeight = std::numeric_limits<int32_t>::min(); }},
      {"huge box", [](TPVVObject& o) { o.X1 = -2000000000; o.X2 = 2000000000; o.Y1 = -2000000000; o.Y2 = 2000000000; }},
      {"huge justified box", [](TPVVObject& o) { o.X1 = 0; o.X2 = 2147483000; o.TextAlign = 3; }},
      {"huge right-aligned box", [](TPVVObject& o) { o.X1 = -2147483000; o.X2 = 2147483000; o.TextAlign = 1; }},
      {"font height INT_MIN", [](TPVVObject& o) { o.Font->lfHeight = std::numeric_limits<int32_t>::min(); }},
      {"font height INT_MAX", [](TPVVObject& o) { o.Font->lfHeight = std::numeric_limits<int32_t>::max(); }},
      {"everything at once", [](TPVVObject& o) {
         o.MemoMargins[2] = std::numeric_limits<double>::quiet_NaN();
         o.MemoLineSpacing = std::numeric_limits<int32_t>::max();
         o.MemoFixedCharHeight = std::numeric_limits<int32_t>::max();
         o.X2 = 2147483000;
         o.Y2 = 2147483000;
         o.TextAlign = 3;
       }},
  };
  // Each case is drawn both at 100 % and at 250 %. The test passes if every drawing returns.
  for (const double zoom : {1.0, 2.5}) {
    shown.Zoom(zoom * 100);
    for (const auto& test : cases) {
      SCOPED_TRACE(testing::Message() << test.what << " at zoom " << zoom);
      TPVVObject obj = MemoObject();
      // The text has a double space, so the layout also meets an empty word.
      obj.Text.emplace("a memo of words\nwrapped in  its box and laid out with spaces");
      test.spoil(obj);
      Draw(obj);
    }
  }
}

}  // namespace
}  // namespace calmora
