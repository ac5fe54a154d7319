// The canvas's paint session and font cache: drawing in a session gives the bytes separate
// calls give, in every format and clip, with direct pixel writes interleaved; each paint starts
// from a fresh painter's state; the cached fonts follow every change of the font.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/code_page_1252.h"
#include "platform/device_bitmap.h"
#include "platform/font_names.h"
#include "platform/log_font.h"
#include "tests/support/qt_test_app.h"

namespace calmora::platform {
namespace {

LOGFONTA Record(const char* face, int32_t height, int32_t escapement = 0) {
  LOGFONTA record;
  std::strncpy(record.lfFaceName, face, sizeof(record.lfFaceName) - 1);
  record.lfHeight = height;
  record.lfEscapement = escapement;
  return record;
}

std::vector<uint8_t> BytesOf(TBitmap& bitmap) {
  std::vector<uint8_t> bytes;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const uint8_t* row = bitmap.GetScanLine(y);
    bytes.insert(bytes.end(), row, row + bitmap.GetRowLength());
  }
  return bytes;
}

// Drawing that mixes painted operations (text, hatches, ellipses, turned text) with ones that
// write the rows directly (solid fills, one-pixel lines in XOR, pixels, copies), each over
// the one before, so that any reordering or lost write shows.
void MixedDrawing(TCanvas& canvas) {
  canvas.Brush.Color = 0xFFFFFF;
  canvas.FillRect(0, 0, 120, 60);
  canvas.Brush.Color = 0x30C0F0;
  canvas.Font.Color = 0x800000;
  canvas.Font.Size = 14;
  canvas.TextOut(4, 4, "Session");
  canvas.Pen.Mode = pmXor;
  canvas.Pen.Color = 0xFFFFFF;
  canvas.MoveTo(0, 12);
  canvas.LineTo(119, 14);
  canvas.Pen.Mode = pmCopy;
  canvas.Brush.Style = bsDiagCross;
  canvas.Brush.Color = 0x0000FF;
  canvas.FillRect(50, 20, 90, 50);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = 0x00FF00;
  canvas.Pen.Color = 0x000000;
  canvas.Ellipse(60, 10, 110, 40);
  canvas.FillRect(70, 25, 80, 35);
  {
    const TSelectedLogFont turned(canvas, Record("Arial", -12, 450));
    canvas.Brush.Style = bsClear;
    canvas.Font.Color = 0x0000C0;
    canvas.TextOut(20, 55, "up");
  }
  canvas.SetTextAlign(TA_BASELINE | TA_LEFT);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = 0xE0E0E0;
  for (int i = 0; i < 6; ++i)
    canvas.TextOut(10 + 7 * i, 45, std::string(1, "memo\xE9!"[i]), tcCp1252);
  canvas.SetTextAlign(TA_LEFT | TA_TOP);
  canvas.SetPixel(5, 5, 0x123456);
  canvas.CopyRect(90, 40, 120, 60, canvas, 0, 0, 30, 20);
  canvas.TextRect(2, 30, 40, 42, 0, 28, "clipped text");
  canvas.Pen.Width = 3;
  canvas.MoveTo(100, 0);
  canvas.LineTo(80, 59);
  canvas.Pen.Width = 1;
}

struct TSessionCase {
  TPixelFormat Format;
  bool Clipped;
};

class CanvasPaintSessionTest : public ::testing::TestWithParam<TSessionCase> {};

TEST_P(CanvasPaintSessionTest, GivesTheBytesOfSeparateCalls) {
  const auto draw = [&](bool inSession) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(GetParam().Format);
    bitmap.SetSize(120, 60);
    TCanvas& canvas = *bitmap.GetCanvas();
    if (GetParam().Clipped) {
      canvas.IntersectClipRect(3, 2, 115, 58);
      canvas.ExcludeClipRect(30, 20, 75, 30);
    }
    int changes = 0;
    canvas.OnChange = [&] { ++changes; };
    if (inSession) {
      const TCanvasPaintSession session(canvas);
      MixedDrawing(canvas);
    } else {
      MixedDrawing(canvas);
    }
    return std::make_pair(BytesOf(bitmap), changes);
  };
  const auto separate = draw(false);
  const auto shared = draw(true);
  EXPECT_EQ(shared.second, separate.second);  // one change notice per operation either way
  ASSERT_EQ(shared.first.size(), separate.first.size());
  size_t differing = 0;
  for (size_t i = 0; i < shared.first.size(); ++i)
    differing += shared.first[i] != separate.first[i];
  EXPECT_EQ(differing, 0u);
  // The drawing did reach the bitmap: more than the white fill.
  TBitmap white;
  white.SetPixelFormat(GetParam().Format);
  white.SetSize(120, 60);
  white.GetCanvas()->FillRect(0, 0, 120, 60);
  EXPECT_NE(BytesOf(white), shared.first);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CanvasPaintSessionTest,
    ::testing::Values(TSessionCase{pf8bit, false}, TSessionCase{pf4bit, true},
                      TSessionCase{pf15bit, false}, TSessionCase{pf16bit, true},
                      TSessionCase{pf24bit, false}, TSessionCase{pf24bit, true},
                      TSessionCase{pf32bit, false}, TSessionCase{pf32bit, true}));

// A bitmap resized and reformatted inside a session moves its pixels: the painting follows
// them as separate calls would.
TEST(CanvasPaintSessionTest, FollowsTheBitmapWhenItsPixelsMove) {
  const auto draw = [](bool inSession) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(40, 30);
    TCanvas& canvas = *bitmap.GetCanvas();
    std::vector<uint8_t> before;
    {
      std::optional<TCanvasPaintSession> session;
      if (inSession) session.emplace(canvas);
      canvas.Brush.Style = bsCross;
      canvas.Brush.Color = 0x0000FF;
      canvas.FillRect(0, 0, 40, 30);
      before = BytesOf(bitmap);
      bitmap.SetSize(120, 60);
      canvas.FillRect(0, 0, 120, 60);
      bitmap.SetPixelFormat(pf32bit);
      canvas.Brush.Style = bsFDiagonal;
      canvas.Brush.Color = 0x00FF00;
      canvas.FillRect(10, 10, 110, 50);
    }
    return std::make_pair(before, BytesOf(bitmap));
  };
  EXPECT_EQ(draw(true), draw(false));
}

// Each paint of a session sees the state a fresh painter has, whatever the paint before it
// left: transform, pen, brush, font, clip, composition.
TEST(CanvasPaintSessionTest, EveryPaintStartsFromAFreshPainter) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(20, 20);
  TCanvas& canvas = *bitmap.GetCanvas();
  struct TState {
    bool Identity, Clipping;
    QPen Pen;
    QBrush Brush;
    QFont Font;
    QPainter::CompositionMode Mode;
    QPainter::RenderHints Hints;
    qreal Opacity;
  };
  const auto stateOf = [](QPainter& painter) {
    return TState{painter.transform().isIdentity(),
                  painter.hasClipping(),
                  painter.pen(),
                  painter.brush(),
                  painter.font(),
                  painter.compositionMode(),
                  painter.renderHints(),
                  painter.opacity()};
  };
  TState fresh{};
  ASSERT_TRUE(canvas.Paint([&](QPainter& painter) { fresh = stateOf(painter); }));
  const TCanvasPaintSession session(canvas);
  for (int round = 0; round < 2; ++round) {
    TState seen{};
    ASSERT_TRUE(canvas.Paint([&](QPainter& painter) { seen = stateOf(painter); }));
    EXPECT_EQ(seen.Identity, fresh.Identity);
    EXPECT_EQ(seen.Clipping, fresh.Clipping);
    EXPECT_EQ(seen.Pen, fresh.Pen);
    EXPECT_EQ(seen.Brush, fresh.Brush);
    EXPECT_EQ(seen.Font, fresh.Font);
    EXPECT_EQ(seen.Mode, fresh.Mode);
    EXPECT_EQ(seen.Hints, fresh.Hints);
    EXPECT_EQ(seen.Opacity, fresh.Opacity);
    canvas.Paint([](QPainter& painter) {
      painter.translate(5, 5);
      painter.rotate(30);
      painter.setPen(QPen(Qt::red, 4));
      painter.setBrush(Qt::blue);
      painter.setFont(QFont(QStringLiteral("Liberation Serif"), 30));
      painter.setClipRect(0, 0, 3, 3);
      painter.setCompositionMode(QPainter::CompositionMode_Xor);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setOpacity(0.5);
    });
    // One character drawn from its glyph, which changes the pen of the shared painter.
    canvas.Font.Color = 0x0000FF;
    canvas.TextOut(1, 1, "x");
  }
  // The canvas's clip reaches a session's paint as it reaches a separate one.
  canvas.IntersectClipRect(2, 2, 8, 8);
  QRegion clip;
  canvas.Paint([&](QPainter& painter) { clip = painter.clipRegion(); });
  EXPECT_EQ(clip, QRegion(2, 2, 6, 6));
}

// The measures of the font a canvas writes in, made here from a fresh toolkit font.
struct TMeasures {
  int32_t Wide = 0, One = 0, Height = 0, Ascent = 0, Descent = 0, Leading = 0;
  friend bool operator==(const TMeasures&, const TMeasures&) = default;
};

TMeasures Expected(const QFont& font) {
  const QFontMetrics metrics(font);
  TMeasures m;
  m.Wide = metrics.horizontalAdvance(QStringLiteral("Wide text \u00E9"));
  m.One = metrics.horizontalAdvance(QStringLiteral("W"));
  m.Height = metrics.height();
  m.Ascent = metrics.ascent();
  m.Descent = metrics.descent();
  m.Leading = std::max(0, m.Ascent + m.Descent - font.pixelSize());
  return m;
}

TMeasures Measured(const TCanvas& canvas) {
  TMeasures m;
  m.Wide = canvas.TextWidth("Wide text \xC3\xA9");
  m.One = canvas.TextWidth("W");
  m.Height = canvas.TextHeight("W");
  const TCanvasTextMetrics metrics = canvas.GetTextMetrics();
  m.Ascent = metrics.Ascent;
  m.Descent = metrics.Descent;
  m.Leading = metrics.InternalLeading;
  return m;
}

TEST(CanvasFontCacheTest, MeasuresFollowEveryChangeOfTheFont) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(8, 8);
  TCanvas& canvas = *bitmap.GetCanvas();
  struct TStep {
    const char* What;
    std::function<void(TCanvas&)> Change;
  };
  const std::vector<TStep> steps = {
      {"size", [](TCanvas& c) { c.Font.Size = 20; }},
      {"name", [](TCanvas& c) { c.Font.Name = "Courier New"; }},
      {"bold", [](TCanvas& c) { c.Font.Bold = true; }},
      {"italic", [](TCanvas& c) { c.Font.Italic = true; }},
      {"pixels per inch", [](TCanvas& c) { c.Font.PixelsPerInch = 120; }},
      {"colour only", [](TCanvas& c) { c.Font.Color = 0xFF; }},
      {"record", [](TCanvas& c) { c.SelectLogFont(Record("Times New Roman", -30)); }},
      {"record's height", [](TCanvas& c) { c.SelectLogFont(Record("Times New Roman", 17)); }},
      {"record's weight",
       [](TCanvas& c) {
         LOGFONTA record = Record("Times New Roman", 17);
         record.lfWeight = 700;
         c.SelectLogFont(record);
       }},
      {"no record", [](TCanvas& c) { c.SelectLogFont(std::nullopt); }},
      {"size back", [](TCanvas& c) { c.Font.Size = 8; }},
  };
  EXPECT_EQ(Measured(canvas), Expected(ToolkitFont(canvas.Font)));
  for (const TStep& step : steps) {
    step.Change(canvas);
    const QFont font =
        canvas.GetLogFont() ? ToolkitFont(*canvas.GetLogFont()) : ToolkitFont(canvas.Font);
    EXPECT_EQ(Measured(canvas), Expected(font)) << step.What;
  }
  // More fonts than the cache keeps, twice round: the ones it let go are made again.
  for (int round = 0; round < 2; ++round)
    for (int size = 6; size <= 24; size += 2) {
      canvas.Font.Size = size;
      EXPECT_EQ(Measured(canvas), Expected(ToolkitFont(canvas.Font))) << size;
      canvas.SelectLogFont(Record("Arial", -size));
      EXPECT_EQ(Measured(canvas), Expected(ToolkitFont(Record("Arial", -size)))) << size;
      canvas.SelectLogFont(std::nullopt);
    }
}

// A text written after a change of the font is drawn in the new font: the pixels are those of
// a canvas that never wrote in the old one.
TEST(CanvasFontCacheTest, TextIsDrawnInTheFontAsItIsNow) {
  const auto write = [](bool earlier) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(90, 40);
    TCanvas& canvas = *bitmap.GetCanvas();
    canvas.FillRect(0, 0, 90, 40);
    if (earlier) {
      canvas.Font.Size = 9;
      canvas.TextOut(0, 0, "x");
      canvas.FillRect(0, 0, 90, 40);
    }
    canvas.Font.Size = 18;
    canvas.Font.Underline = true;
    canvas.TextOut(2, 2, "Ag");
    return BytesOf(bitmap);
  };
  EXPECT_EQ(write(true), write(false));
}

// One-character texts, drawn from cached glyphs, give the pixels of the toolkit's own text
// drawing of the same character, for every character of the code page, in plain, bold,
// italic, aliased and underlined fonts, inside a session and out.
TEST(CanvasFontCacheTest, OneCharacterTextsDrawAsTheToolkitDrawsThem) {
  std::vector<LOGFONTA> fonts = {Record("Arial", -11), Record("Times New Roman", -17),
                                 Record("Courier New", 14), Record("Arial", -9)};
  fonts[0].lfQuality = NONANTIALIASED_QUALITY;
  fonts[1].lfWeight = 700;
  fonts[2].lfItalic = 1;
  fonts[3].lfUnderline = 1;
  constexpr int kX = 6, kBaseline = 24;
  for (const LOGFONTA& record : fonts)
    for (const bool inSession : {false, true}) {
      TBitmap bitmap;
      bitmap.SetPixelFormat(pf24bit);
      bitmap.SetSize(40, 36);
      TCanvas& canvas = *bitmap.GetCanvas();
      canvas.SelectLogFont(record);
      canvas.SetTextAlign(TA_BASELINE | TA_LEFT);
      canvas.Brush.Style = bsClear;
      canvas.Font.Color = 0x2060C0;
      std::optional<TCanvasPaintSession> session;
      if (inSession) session.emplace(canvas);
      QImage expected(40, 36, QImage::Format_BGR888);
      for (int byte = 0x20; byte <= 0xFF; ++byte) {
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = 0xFFFFFF;
        canvas.FillRect(0, 0, 40, 36);
        canvas.Brush.Style = bsClear;
        canvas.TextOut(kX, kBaseline, std::string(1, static_cast<char>(byte)), tcCp1252);
        expected.fill(Qt::white);
        {
          QPainter painter(&expected);
          painter.setFont(ToolkitFont(record));
          painter.setPen(QColor(0xC0, 0x60, 0x20));
          painter.drawText(
              kX, kBaseline,
              QString(QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<uint8_t>(byte))))));
        }
        bool same = true;
        for (int y = 0; y < 36 && same; ++y)
          same = std::memcmp(bitmap.GetScanLine(y), expected.constScanLine(y), 3 * 40) == 0;
        EXPECT_TRUE(same) << record.lfFaceName << " byte " << byte
                          << (inSession ? " in a session" : "");
      }
    }
}

}  // namespace
}  // namespace calmora::platform
