// The memo's pixels: texts in several formats and alignments, with a selection, laid out on a
// 24-bit bitmap at zoom 1 and 2, against a picture painted here with QPainter from a model of
// the lines (breaks and line heights from the measured widths and metrics; each character's
// left from CharX): the box, each character's background box and glyph, the gaps of stretched
// lines in the following character's background, selected characters inverted.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/core/drawing/pv_canvas.h"
#include "platform/canvas.h"
#include "platform/code_page_1252.h"
#include "platform/device_bitmap.h"
#include "platform/font_names.h"
#include "platform/log_font.h"
#include "tests/imaging/view/text_control_support.h"

namespace calmora {
namespace {

using test::MakeFormat;

constexpr uint32_t kPaper = 0x8090A0;  // the bitmap before the layout

QColor ColorOf(uint32_t color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

Qt::BrushStyle PatternOf(uint8_t style) {
  switch (style) {
    case platform::bsHorizontal: return Qt::HorPattern;
    case platform::bsVertical: return Qt::VerPattern;
    case platform::bsFDiagonal: return Qt::FDiagPattern;
    case platform::bsBDiagonal: return Qt::BDiagPattern;
    case platform::bsCross: return Qt::CrossPattern;
    case platform::bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

// How one character is painted: the font made from its record at a height, its colours.
struct TLook {
  QFont Font;
  uint32_t Ink = 0, Back = 0;
  uint8_t BackStyle = 0;
};

TLook LookOf(const TPVTextFormat& record, int32_t height, bool selected) {
  platform::TFont face;
  face.Name = TextFormatFontName(record);
  face.Bold = (record.FontStyle & kTextStyleBold) != 0;
  face.Italic = (record.FontStyle & kTextStyleItalic) != 0;
  face.Underline = (record.FontStyle & kTextStyleUnderline) != 0;
  face.StrikeOut = (record.FontStyle & kTextStyleStrikeOut) != 0;
  platform::LOGFONTA font = platform::LogFontOf(face);
  font.lfHeight = height;
  TLook look{platform::ToolkitFont(font), static_cast<uint32_t>(record.FontColor),
             static_cast<uint32_t>(record.BackColor), record.BackStyle};
  if (selected) {
    look.Ink = ~look.Ink & 0xFFFFFF;
    look.Back = ~look.Back & 0xFFFFFF;
    look.BackStyle = platform::bsSolid;
  }
  return look;
}

QString Shown(char c) {
  return QString(QChar(static_cast<char16_t>(platform::Cp1252ToUnicode(static_cast<uint8_t>(c)))));
}

// One character as the canvas writes it with the baseline at (x, y): the background over its
// advance and the font's height, unless clear, then the glyph.
void PaintChar(QPainter& painter, const TLook& look, int32_t x, int32_t y, char c) {
  const QFontMetrics metrics(look.Font);
  const QString text = Shown(c);
  const int32_t top = y - metrics.ascent();
  if (look.BackStyle != platform::bsClear)
    painter.fillRect(x, top, metrics.horizontalAdvance(text), metrics.height(),
                     QBrush(ColorOf(look.Back), PatternOf(look.BackStyle)));
  painter.setFont(look.Font);
  painter.setPen(ColorOf(look.Ink));
  painter.drawText(x, y, text);
}

// A character drawn by the layout: its point in layout units and the character whose format
// (and selection) it takes; gap fills are spaces.
struct TEntry {
  int32_t X = 0, Y = 0;
  char C = 0;
  int32_t Index = 0;
};

struct TCase {
  const char* Name;
  std::string Text;
  std::vector<TPVTextFormat> Formats;
  // The format of each character, by runs: the run's first character and its format.
  std::vector<std::pair<int32_t, int32_t>> Runs;
  double Zoom;
  int32_t SelStart, SelEnd;
  double Margin;
  int32_t LineSpacing;
  bool Stretched;  // has justified lines with gaps to fill
};

void PrintTo(const TCase& c, std::ostream* out) { *out << c.Name; }

class TextControlPixelsTest : public ::testing::TestWithParam<TCase> {};

TEST_P(TextControlPixelsTest, LayoutPaintsWhatTheModelPaints) {
  test::EnsureTextEditorStatics();
  const TCase& tc = GetParam();
  constexpr int32_t kLeft = 7, kTop = 5, kW = 230, kH = 160;
  const int32_t n = static_cast<int32_t>(tc.Text.size());

  TPVTextSlot text;
  TPVFormatListSlot records;
  TPVFormatIndexSlot index;
  text.emplace(tc.Text);
  auto& list = records.emplace();
  for (const TPVTextFormat& f : tc.Formats) list.push_back(std::make_unique<TPVTextFormat>(f));
  auto& formatOf = index.emplace(static_cast<size_t>(n) + 1, 0);
  for (size_t r = 0; r < tc.Runs.size(); ++r)
    for (int32_t i = tc.Runs[r].first; i <= n; ++i)
      formatOf[static_cast<size_t>(i)] = tc.Runs[r].second;
  TPVTextControl control(nullptr);
  control.Lend(text, records, index);
  control.PrepareText();
  control.Zoom = tc.Zoom;
  control.SelStart = tc.SelStart;
  control.SelEnd = tc.SelEnd;
  control.MarginLeft = control.MarginTop = control.MarginRight = control.MarginBottom = tc.Margin;
  control.LineSpacing = tc.LineSpacing;
  control.FramePen.Color = 0x204060;
  control.BoxBrush.Color = 0xF0F8FF;
  control.BoxBrush.Style = platform::bsSolid;

  const int32_t boxW = static_cast<int32_t>(std::nearbyint(kW * tc.Zoom));
  const int32_t boxH = static_cast<int32_t>(std::nearbyint(kH * tc.Zoom));
  const int32_t width = kLeft + boxW + 9, height = kTop + boxH + 9;
  platform::TBitmap bitmap;
  bitmap.SetPixelFormat(platform::pf24bit);
  bitmap.SetSize(width, height);
  bitmap.GetCanvas()->Brush.Color = kPaper;
  bitmap.GetCanvas()->FillRect(0, 0, width, height);
  {
    TPVCanvas canvas(*bitmap.GetCanvas(), false, false);
    control.LayoutText(canvas, kLeft, kTop, kW, kH);
  }

  // ---- The model of the lines, in layout units ----
  const auto ch = [&](int32_t q) -> uint8_t {
    return q >= 0 && q < n ? static_cast<uint8_t>(tc.Text[static_cast<size_t>(q)]) : 0;
  };
  const auto at = [](const std::vector<int32_t>& v, int32_t q) {
    return v[static_cast<size_t>(q)];
  };
  const auto recordOf = [&](int32_t q) -> const TPVTextFormat& {
    return tc.Formats[static_cast<size_t>(formatOf[static_cast<size_t>(std::clamp(q, 0, n - 1))])];
  };
  const auto unzoom = [&](int32_t v) { return static_cast<int32_t>(v / tc.Zoom); };
  const double w = kW, h = kH;
  const int32_t areaW = static_cast<int32_t>(std::trunc(w - 2 * w * tc.Margin / 100)) - 2;
  const int32_t areaH = static_cast<int32_t>(std::trunc(h - 2 * h * tc.Margin / 100)) - 2;
  const int32_t x0 = static_cast<int32_t>(std::trunc(w * tc.Margin / 100)) + 1;
  const int32_t y0 = static_cast<int32_t>(std::trunc(h * tc.Margin / 100)) + 1;

  std::vector<TEntry> entries;
  int32_t start = 0, top = 0, lines = 0, gaps = 0;
  int32_t lastH = 0, lastL = 0, lastD = 0;
  for (bool more = n > 0; more;) {
    // Measuring: where the line ends and its greatest height, leading and descent.
    int32_t lineH = lastH, lineL = lastL, lineD = lastD, x = 0, end = start, breakAt = -1;
    for (int32_t q = start;; ++q) {
      const uint8_t c = ch(q);
      if (c == 0) {
        end = q;
        break;
      }
      lastH = at(control.HeightCache, q), lastL = at(control.LeadingCache, q);
      lastD = at(control.DescentCache, q);
      lineH = std::max(lineH, lastH), lineL = std::max(lineL, lastL),
      lineD = std::max(lineD, lastD);
      if (c == 10) {
        end = q + 1;
        break;
      }
      if (x + at(control.WidthCache, q) + 2 >= areaW) {
        int32_t r = q;
        while (r > start && ch(r) != 32) --r;
        if (r == start) r = q;
        if (ch(r) == 32) ++r;
        ASSERT_GT(r, start) << "the cases keep every line wider than a character";
        end = breakAt = r;
        break;
      }
      x += at(control.WidthCache, q);
    }
    // Drawing: the characters of the line, with the gaps of a stretched line.
    const int32_t baseline = kTop + y0 + top + lineH - lineL;
    const bool fits = baseline + lineD < kTop + y0 + areaH;
    int32_t unscaled = unzoom(at(control.CharX, start)) - x0, previousEnd = 0;
    for (int32_t p = start; p < end; ++p) {
      if (ch(p) == 10) break;
      ASSERT_EQ(unzoom(at(control.CharY, p)), y0 + top) << "line top of " << p;
      const int32_t scaled = unzoom(at(control.CharX, p)) - x0;
      const int32_t charW = at(control.WidthCache, p);
      if (fits) {
        if (unscaled != scaled && previousEnd < scaled)
          for (int32_t g = previousEnd; g < scaled; ++g, ++gaps)
            entries.push_back({kLeft + x0 + g, baseline, ' ', p});
        if (scaled + charW < areaW)
          entries.push_back({kLeft + x0 + scaled, baseline, static_cast<char>(ch(p)), p});
      }
      unscaled += charW;
      previousEnd = scaled + charW;
    }
    ++lines;
    top += lineH + tc.LineSpacing;
    start = end;
    more = ch(start) != 0 && (breakAt >= 0 || ch(end - 1) == 10);
  }
  ASSERT_GE(lines, 3);
  ASSERT_GT(entries.size(), 20u);
  EXPECT_EQ(gaps > 0, tc.Stretched);

  // ---- The picture the model paints ----
  QImage expected(width, height, QImage::Format_BGR888);
  expected.fill(ColorOf(kPaper));
  {
    QPainter painter(&expected);
    // The box: filled inside a one-pixel outline on its last row and column too.
    const int32_t r = kLeft + boxW - 1, b = kTop + boxH - 1;
    painter.fillRect(kLeft + 1, kTop + 1, boxW - 2, boxH - 2, ColorOf(control.BoxBrush.Color));
    for (int32_t x = kLeft; x <= r; ++x)
      for (const int32_t y : {kTop, b})
        expected.setPixelColor(x, y, ColorOf(control.FramePen.Color));
    for (int32_t y = kTop; y <= b; ++y)
      for (const int32_t x : {kLeft, r})
        expected.setPixelColor(x, y, ColorOf(control.FramePen.Color));
    const auto selected = [&](int32_t q) { return tc.SelStart <= q && q < tc.SelEnd; };
    if (tc.Zoom == 1.0) {
      for (const TEntry& e : entries)
        PaintChar(painter,
                  LookOf(recordOf(e.Index), recordOf(e.Index).FontHeight, selected(e.Index)), e.X,
                  e.Y, e.C);
    } else {
      // Each entry scaled; spaces in its format fill from it to the next entry of its line.
      const auto scale = [&](int32_t v) { return static_cast<int32_t>(std::trunc(v * tc.Zoom)); };
      for (size_t k = 0; k < entries.size(); ++k) {
        const TEntry& e = entries[k];
        const TPVTextFormat& record = recordOf(e.Index);
        const TLook look = LookOf(record, scale(record.FontHeight), selected(e.Index));
        const int32_t x = kLeft + scale(e.X - kLeft), y = kTop + scale(e.Y - kTop);
        if (k + 1 < entries.size() && entries[k + 1].Y == e.Y) {
          const int32_t space =
              std::max(1, QFontMetrics(look.Font).horizontalAdvance(QStringLiteral(" ")));
          const int32_t next = kLeft + scale(entries[k + 1].X - kLeft);
          for (int32_t s = x; s < next; s += space) PaintChar(painter, look, s, y, ' ');
        }
        PaintChar(painter, look, x, y, e.C);
      }
    }
  }

  // ---- Every pixel ----
  int32_t differing = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* laid = bitmap.GetScanLine(y);
    const uchar* model = expected.constScanLine(y);
    for (int32_t x = 0; x < width; ++x)
      if (std::memcmp(laid + 3 * x, model + 3 * x, 3) != 0 && ++differing <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y;
  }
  EXPECT_EQ(differing, 0);
  // The selection shows: its inverted background is on the bitmap.
  const uint32_t inverted = ~static_cast<uint32_t>(recordOf(tc.SelStart).BackColor) & 0xFFFFFF;
  int32_t invertedPixels = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      invertedPixels += bitmap.GetCanvas()->GetPixel(x, y) == inverted;
  EXPECT_GT(invertedPixels, 20);
}

// Formats: a plain face, a larger bold serif on a coloured ground, an italic underlined mono
// face of a positive (cell) height on a clear ground, a hatched ground.
const TPVTextFormat kPlain = MakeFormat("Arial", -13, 0, 0x000000, 0xFFFFFF, 0, 0);
TPVTextFormat With(TPVTextFormat record, uint8_t alignment) {
  record.Alignment = alignment;
  return record;
}
const TPVTextFormat kBold =
    MakeFormat("Times New Roman", -18, kTextStyleBold, 0x0000C0, 0x80FFFF, 0, 0);
const TPVTextFormat kMono =
    MakeFormat("Courier New", 15, kTextStyleItalic | kTextStyleUnderline, 0x800000, 0xFFFFFF, 1, 0);
const TPVTextFormat kHatched = MakeFormat("Arial", -14, 0, 0x006000, 0xC0C0FF, 6, 0);

const std::string kProse =
    "The quick brown fox jumps over the lazy dog while \xE9t\xE9 caf\xE9s open their "
    "doors, and justified lines spread their words to the right edge of the box.\n"
    "A second paragraph: short.\nThird line with words enough to wrap once more here.";

INSTANTIATE_TEST_SUITE_P(
    Layouts, TextControlPixelsTest,
    ::testing::Values(TCase{"FormatsLeftRightCentre",
                            kProse,
                            {With(kPlain, 0), With(kBold, 1), With(kMono, 2), With(kHatched, 0)},
                            {{0, 0}, {10, 1}, {30, 3}, {60, 0}, {127, 1}, {145, 2}},
                            1.0,
                            4,
                            25,
                            0.0,
                            0,
                            false},
                      TCase{"JustifiedWithSelection",
                            kProse,
                            {With(kPlain, 3), With(kBold, 3), With(kHatched, 3)},
                            {{0, 0}, {40, 1}, {50, 0}, {90, 2}, {127, 0}},
                            1.0,
                            35,
                            120,
                            3.0,
                            2,
                            true},
                      TCase{"JustifiedZoomed",
                            kProse,
                            {With(kPlain, 3), With(kBold, 3), With(kMono, 2)},
                            {{0, 0}, {20, 1}, {28, 0}, {150, 2}},
                            2.0,
                            10,
                            70,
                            0.0,
                            0,
                            true},
                      TCase{"FormatsZoomed",
                            kProse,
                            {With(kPlain, 1), With(kHatched, 0), With(kBold, 2)},
                            {{0, 0}, {35, 1}, {80, 2}, {140, 0}},
                            2.0,
                            60,
                            140,
                            5.0,
                            1,
                            false}),
    [](const ::testing::TestParamInfo<TCase>& param) { return std::string(param.param.Name); });

}  // namespace
}  // namespace calmora
