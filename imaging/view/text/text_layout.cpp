// The memo's layout: the box, then every line walked twice from its start (measuring where it
// ends and how high it is, then drawing it aligned), recording each character's position and
// the caret. With zoom the walk runs in layout units and only the output is scaled.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "imaging/base/color_helpers.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/text/text_control.h"
#include "imaging/view/view_math.h"

namespace calmora {

namespace {

// One character drawn with zoom: its point in layout units (left and top of the box added),
// the byte and the character whose format it takes.
struct TDeferredChar {
  int32_t X = 0;
  int32_t Y = 0;
  char C = 0;
  int32_t Index = 0;
};

// Positions are sums of values a file may set to anything (margins, line spacing, fixed
// heights, boxes): they are added in 64 bits and kept within int32, never overflowing.
template <typename... Values>
int32_t Sum(Values... values) {
  const int64_t sum = (int64_t{0} + ... + static_cast<int64_t>(values));
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A margin in percent of the box: one that is not a number counts as none, and no margin
// reaches past the box.
double SaneMargin(double percent) {
  return std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0.0;
}

uint32_t Complement(uint32_t color) { return ~color & 0xFFFFFFu; }

// Selected characters are drawn inverted: brush and font colours complemented, brush solid.
void SelectionColors(TPVCanvas& canvas) {
  platform::TCanvas& surface = *canvas.Canvas;
  canvas.Brush->SetColor(static_cast<TColor>(Complement(surface.Brush.Color)));
  surface.Font.Color = Complement(surface.Font.Color);
  canvas.Brush->SetStyle(platform::bsSolid);
}

void DrawChar(TPVCanvas& canvas, int32_t x, int32_t y, char c) {
  // A point this far out lies on no bitmap, and the canvas adds the glyph's size to it: a huge
  // box or spacing from a file must not overflow that sum.
  constexpr int64_t kFarOut = int64_t{1} << 30;
  if (std::abs(int64_t{x}) > kFarOut || std::abs(int64_t{y}) > kFarOut) return;
  canvas.Canvas->TextOut(x, y, std::string(1, c), platform::tcCp1252);
}

// What a character's format puts on the canvas: its font, its colours and its background.
struct TCharLook {
  platform::LOGFONTA Font;
  uint32_t FontColor = 0;
  uint32_t BackColor = 0;
  platform::TBrushStyle BackStyle = platform::bsSolid;
};

TCharLook LookOfFace(const platform::TFont& face, int32_t height) {
  TCharLook look;
  look.Font = platform::LogFontOf(face);
  look.Font.lfHeight = height;
  return look;
}

TCharLook LookOfRecord(const TPVTextFormat& record) {
  platform::TFont face;
  face.Name = TextFormatFaceName(record);
  face.Bold = (record.FontStyle & kTextStyleBold) != 0;
  face.Italic = (record.FontStyle & kTextStyleItalic) != 0;
  face.Underline = (record.FontStyle & kTextStyleUnderline) != 0;
  face.StrikeOut = (record.FontStyle & kTextStyleStrikeOut) != 0;
  TCharLook look = LookOfFace(face, record.FontHeight);
  look.FontColor = static_cast<uint32_t>(record.FontColor);
  look.BackColor = static_cast<uint32_t>(record.BackColor);
  look.BackStyle = static_cast<platform::TBrushStyle>(
      std::min<uint8_t>(record.BackStyle, platform::bsDiagCross));
  return look;
}

// Puts a look on the canvas, each property only when it differs: changing the font is the
// costly step.
void ApplyLook(const TCharLook& look, bool keepColors, TPVCanvas& canvas) {
  platform::TCanvas& surface = *canvas.Canvas;
  const std::optional<platform::LOGFONTA>& selected = surface.GetLogFont();
  if (!selected || std::memcmp(&*selected, &look.Font, sizeof look.Font) != 0)
    surface.SelectLogFont(look.Font);
  if (!keepColors) {
    const uint32_t rgbFont = ColorToRGB(static_cast<TColor>(look.FontColor));
    if (surface.Font.Color != rgbFont) surface.Font.Color = rgbFont;
    if (surface.Brush.Color != ColorToRGB(static_cast<TColor>(look.BackColor)))
      canvas.Brush->SetColor(static_cast<TColor>(look.BackColor));
  }
  if (surface.Brush.Style != look.BackStyle) canvas.Brush->SetStyle(look.BackStyle);
}

// The looks of one layout. The formats do not change while a layout runs, and a text holds few
// of them, so each character's look is built again only when its record differs from the
// previous character's.
class TLookCache {
 public:
  explicit TLookCache(const TPVTextControl& control) : Control_(control) {}

  const TCharLook& Of(int32_t I) {
    if (Control_.UniformFormat) {
      if (!Uniform_) {
        Uniform_ = LookOfFace(Control_.DefaultFont, FontHeightOf(Control_.DefaultFont));
        Uniform_->FontColor = Control_.DefaultFont.Color;
        Uniform_->BackColor = Control_.DefaultBackBrush.Color;
        Uniform_->BackStyle = Control_.DefaultBackBrush.Style;
      }
      return *Uniform_;
    }
    TPVTextFormat record = Control_.CurrentFormat;
    Control_.GetCharFormat(I, record);
    if (!Last_ || !SameTextFormat(record, LastRecord_)) {
      LastRecord_ = record;
      Last_ = LookOfRecord(record);
    }
    return *Last_;
  }

 private:
  const TPVTextControl& Control_;
  std::optional<TCharLook> Uniform_;
  TPVTextFormat LastRecord_;
  std::optional<TCharLook> Last_;
};

}  // namespace

void TPVTextControl::SelectCharFormat(int32_t I, TPVCanvas& Canvas) {
  ApplyLook(TLookCache(*this).Of(I), KeepColors, Canvas);
}

void TPVTextControl::LayoutText(TPVCanvas& Canvas, int32_t Left, int32_t Top, int32_t Width,
                                int32_t Height) {
  if (Width <= 1 || Height <= 1 || !(Zoom > 0.0) || !std::isfinite(Zoom)) return;
  platform::TCanvas& surface = *Canvas.Canvas;
  // One painter for the thousands of characters, instead of one each.
  const platform::TCanvasPaintSession session(surface);
  TLookCache looks(*this);
  LaidOutText.clear();
  const bool zoomed = Zoom != 1.0;
  std::vector<TDeferredChar> deferred;
  EnsureCapacity(TextLength + 1);
  // Every layout places the characters afresh: one it never reaches has no place, rather than
  // the place an earlier layout gave it, which a zoomed layout would scale once more.
  const auto positions = static_cast<std::ptrdiff_t>(TextLength) + 1;
  std::fill_n(CharX.begin(), positions, -1);
  std::fill_n(CharY.begin(), positions, -1);

  // The box.
  Canvas.Pen->SetWidth(1.0f);
  surface.Font.Color = ColorToRGB(static_cast<TColor>(DefaultFont.Color));
  Canvas.Pen->SetColor(static_cast<TColor>(DefaultFont.Color));
  Canvas.Pen->SetStyle(FramePen.Style);
  if (!KeepColors) Canvas.Pen->SetColor(static_cast<TColor>(FramePen.Color));
  Canvas.Pen->SetMode(platform::pmCopy);
  Canvas.Brush->SetColor(static_cast<TColor>(BoxBrush.Color));
  Canvas.Brush->SetStyle(BoxBrush.Style);
  // A box reaching millions of pixels past what may be drawn (a huge box or zoom) is cut
  // there: its outline is drawn pixel by pixel, and beyond that distance none of it shows.
  const platform::TRegionRect drawable = surface.ClipRect();
  constexpr int64_t kReach = int64_t{1} << 20;
  const auto near = [&](int64_t v, int32_t low, int32_t high) {
    return Sum(std::clamp<int64_t>(v, low - kReach, high + kReach));
  };
  Canvas.Rectangle(
      TRect{near(Left, drawable.Left, drawable.Right), near(Top, drawable.Top, drawable.Bottom),
            near(int64_t{Left} + view_math::Round(Width * Zoom), drawable.Left, drawable.Right),
            near(int64_t{Top} + view_math::Round(Height * Zoom), drawable.Top, drawable.Bottom)});
  Canvas.Pen->SetStyle(platform::psSolid);

  // The text area, relative to the box.
  const double w = Width, h = Height;
  const double marginL = SaneMargin(MarginLeft), marginT = SaneMargin(MarginTop);
  const double marginR = SaneMargin(MarginRight), marginB = SaneMargin(MarginBottom);
  const int32_t areaW = Sum(view_math::Trunc(w - w * marginR / 100 - w * marginL / 100), -2);
  const int32_t areaH = Sum(view_math::Trunc(h - h * marginB / 100 - h * marginT / 100), -2);
  const int32_t x0 = Sum(view_math::Trunc(w * marginL / 100), 1);
  const int32_t y0 = Sum(view_math::Trunc(h * marginT / 100), 1);

  // Gap spaces of a stretched line are drawn only up to the right of what may be drawn: a huge
  // box stretches a line by billions of units, each a space.
  const int32_t gapLimit =
      Sum(view_math::Trunc((static_cast<double>(surface.ClipRect().Right) - Left) / Zoom),
          -int64_t{x0}, 1);

  const uint32_t savedAlign = surface.SetTextAlign(platform::TA_BASELINE | platform::TA_LEFT);
  const std::optional<platform::LOGFONTA> savedFont = surface.GetLogFont();

  // The walk's state.
  bool measuring = true;
  int32_t p = 0, lineStart = 0, breakAt = -1, lineTop = 0;
  int32_t unscaledX = 0, scaledX = 0, previousEnd = 0;
  double factor = 1.0;
  int32_t lineHeight = 0, lineLeading = 0, lineDescent = 0;
  int32_t lastHeight = 0, lastLeading = 0, lastDescent = 0;
  int32_t firstVisited = -1;
  int32_t measured = 0, lineFeedsDrawn = 0, drawn = 0;
  bool growing = false;
  const auto at = [](std::vector<int32_t>& v, int32_t k) -> int32_t& {
    return v[static_cast<size_t>(k)];
  };

  const auto measureChar = [&](int32_t q, uint8_t c) {
    const char shown = (c < 31 || c == 127) ? ' ' : static_cast<char>(c);
    ApplyLook(looks.Of(q), KeepColors, Canvas);
    if (at(WidthCache, q) == 0)
      at(WidthCache, q) = surface.TextWidth(std::string(1, shown), platform::tcCp1252);
    if (at(HeightCache, q) == 0) {
      if (FixedCharHeight != 0) {
        at(HeightCache, q) = FixedCharHeight;
        at(LeadingCache, q) = at(DescentCache, q) = 0;
      } else {
        const platform::TCanvasTextMetrics metrics = surface.GetTextMetrics();
        at(HeightCache, q) = metrics.Height;
        at(LeadingCache, q) = Sum(std::abs(int64_t{metrics.InternalLeading}));
        at(DescentCache, q) = Sum(std::abs(int64_t{metrics.Descent}));
      }
    }
    if (measuring) {
      lastHeight = at(HeightCache, q);
      lastLeading = at(LeadingCache, q);
      lastDescent = at(DescentCache, q);
      lineHeight = std::max(lineHeight, lastHeight);
      lineLeading = std::max(lineLeading, lastLeading);
      lineDescent = std::max(lineDescent, lastDescent);
    }
    return at(WidthCache, q);
  };

  const auto lineOffset = [&](int32_t e, int32_t& offset) {
    factor = 1.0;
    offset = 0;
    uint8_t alignment = CurrentFormat.Alignment;
    const int32_t last = std::max(0, e - 1);
    if (UniformFormat) {
      alignment = DefaultAlignment;
    } else if (last < TextLength) {
      TPVTextFormat record = CurrentFormat;
      GetCharFormat(last, record);
      alignment = record.Alignment;
    }
    if (alignment == 0) return;
    int32_t q = e - 1;
    if (q >= 0 && CharAt(q) == 10) --q;
    if (q >= 0 && CharAt(q) == 32) --q;
    q = std::max(q, 0);
    const int32_t right = Sum(at(CharX, q), at(WidthCache, q));
    switch (alignment) {
      case 1: offset = Sum(areaW, -int64_t{right}, -1); break;
      case 2: offset = Sum((int64_t{areaW} - right) / 2); break;
      case 3: {
        const uint8_t next = CharAt(q + 1);
        const bool lastLine =
            next == 0 || next == 10 || (q + 2 >= TextLength && CharAt(q + 2) == 0);
        if (!lastLine && right >= 0) factor = static_cast<double>(areaW) / (right + 1.0);
        break;
      }
      default: break;
    }
  };

  const auto startDrawing = [&](int32_t e) {
    measuring = false;
    int32_t offset = 0;
    lineOffset(e, offset);
    unscaledX = scaledX = offset;
    previousEnd = 0;
    p = lineStart;
  };

  const auto nextLine = [&] {
    if (CollectText) LaidOutText.push_back('\n');
    lineTop = Sum(lineTop, lineHeight, LineSpacing);
    lineStart = p;
    measuring = true;
    lineHeight = lastHeight;
    lineLeading = lastLeading;
    lineDescent = lastDescent;
    breakAt = -1;
    unscaledX = scaledX = previousEnd = 0;
    factor = 1.0;
  };

  const auto draw = [&](int32_t x, int32_t y, char c, int32_t index) {
    if (zoomed) deferred.push_back({x, y, c, index});
    else DrawChar(Canvas, x, y, c);
  };

  bool walking = Text() != nullptr;
  while (walking) {
    // The arrays hold TextLength + 1 entries: a text that grew behind the control's back (the
    // lender replacing it) ends there for the walk, which never indexes past them.
    const uint8_t c = p < TextLength ? CharAt(p) : 0;
    at(CharX, p) = Sum(x0, scaledX);
    at(CharY, p) = Sum(y0, lineTop);
    if (c == 0) {
      if (!measuring) break;
      breakAt = -1;
      startDrawing(p);
      continue;
    }
    if (firstVisited < 0) firstVisited = p;
    if (c == 10) {
      measureChar(p, c);
      if (CaretIndex == firstVisited && p == firstVisited) {
        CaretX = x0;
        CaretY = y0;
        CaretHeight = lineHeight;
      } else if (p < CaretIndex) {
        CaretX = x0;
        CaretY = Sum(y0, lineTop, lineHeight);
        CaretHeight = lineHeight;
      }
      ++p;
      if (measuring) {
        startDrawing(p);
      } else {
        ++lineFeedsDrawn;
        if (CharAt(p) == 0) break;
        nextLine();
      }
      continue;
    }
    if (!measuring && p == breakAt) {
      nextLine();
      continue;
    }
    const int32_t charWidth = measureChar(p, c);
    if (measuring) {
      ++measured;
      if (int64_t{scaledX} + charWidth + 2 >= areaW) {
        // Wrap: back to the last space of the line, which stays on it; without one the line
        // breaks before the character that does not fit.
        int32_t q = p;
        while (q > lineStart && CharAt(q) != 32) --q;
        if (q == lineStart) q = p;
        if (CharAt(q) == 32) ++q;
        breakAt = q;
        if (breakAt == lineStart) break;  // not even one character fits
        startDrawing(q);
        continue;
      }
    } else {
      ++drawn;
      const int32_t baseline = Sum(Top, y0, lineTop, lineHeight, -int64_t{lineLeading});
      if (int64_t{baseline} + lineDescent < int64_t{Top} + y0 + areaH) {
        const bool selected = SelStart <= p && p < SelEnd;
        if (selected) SelectionColors(Canvas);
        if (unscaledX != scaledX && previousEnd < scaledX)
          for (int32_t g = previousEnd; g < std::min(scaledX, gapLimit); ++g)
            draw(Sum(Left, x0, g), baseline, ' ', p);
        if (int64_t{scaledX} + charWidth < areaW)
          draw(Sum(Left, x0, scaledX), baseline, static_cast<char>(c), p);
        if (CollectText) LaidOutText.push_back(static_cast<char>(c));
        // With KeepColors no look puts the caller's colours back: the inversion is undone, or
        // the next selected character would be inverted twice.
        if (selected && KeepColors) SelectionColors(Canvas);
      } else if (AutoGrow && isVisible() && parentWidget() != nullptr) {
        const int32_t grown = view_math::Trunc(
            (static_cast<double>(baseline) + lineDescent + lineHeight) * Zoom);
        SetBounds(x(), y(), this->width(), std::max(grown, 0));
        growing = true;
        break;
      }
      if (CaretIndex == p) {
        CaretX = Sum(x0, scaledX);
        CaretY = Sum(y0, lineTop);
        CaretHeight = lineHeight;
      } else if (p < CaretIndex) {
        CaretX = Sum(x0, scaledX, charWidth);
        CaretY = Sum(y0, lineTop);
        CaretHeight = lineHeight;
      }
    }
    unscaledX = Sum(unscaledX, charWidth);
    previousEnd = Sum(scaledX, charWidth);
    scaledX = view_math::Trunc(unscaledX * factor);
    ++p;
  }

  if (!growing) {
    if (measured == 0 && lineFeedsDrawn == 0 && drawn == 0) {
      CaretX = x0;
      CaretY = y0;
      // The height of the canvas's font in pixels: a negative toolkit height is the character
      // height, and a caret needs a positive one.
      CaretHeight = Sum(std::abs(int64_t{surface.TextLogFont().lfHeight}));
    }
    if (zoomed) {
      const int32_t drawableRight = surface.ClipRect().Right;
      for (size_t k = 0; k < deferred.size(); ++k) {
        const TDeferredChar& entry = deferred[k];
        // The character's format with its font height zoomed, put on the canvas at once.
        TCharLook look = looks.Of(entry.Index);
        look.Font.lfHeight = view_math::Trunc(look.Font.lfHeight * Zoom);
        ApplyLook(look, KeepColors, Canvas);
        const int32_t x = view_math::Trunc((static_cast<double>(entry.X) - Left) * Zoom);
        const int32_t y = view_math::Trunc((static_cast<double>(entry.Y) - Top) * Zoom);
        const bool selected = SelStart <= entry.Index && entry.Index < SelEnd;
        if (selected) SelectionColors(Canvas);
        if (k + 1 < deferred.size() && deferred[k + 1].Y == entry.Y) {
          // A space narrower than a pixel still moves on, or the gap would never fill.
          const int32_t space =
              std::max(1, surface.TextWidth(" ", platform::tcCp1252));
          const int64_t next =
              int64_t{Left} + view_math::Trunc((static_cast<double>(deferred[k + 1].X) - Left) * Zoom);
          // Spaces starting right of what may be drawn show nothing: a huge zoom makes gaps
          // of millions of pixels, which would otherwise take millions of spaces.
          const int64_t end = std::min<int64_t>(next, drawableRight);
          for (int64_t gap = int64_t{Left} + x; gap < end; gap += space)
            DrawChar(Canvas, Sum(gap), Sum(Top, y), ' ');
        }
        DrawChar(Canvas, Sum(Left, x), Sum(Top, y), entry.C);
        if (selected && KeepColors) SelectionColors(Canvas);
      }
      for (int32_t i = 0; i < TextLength; ++i) {
        at(CharX, i) = view_math::Trunc(at(CharX, i) * Zoom);
        at(CharY, i) = view_math::Trunc(at(CharY, i) * Zoom);
      }
      CaretX = view_math::Trunc(CaretX * Zoom);
      CaretY = view_math::Trunc(CaretY * Zoom);
      CaretHeight = view_math::Trunc(CaretHeight * Zoom);
    }
    if (AutoGrow && isVisible() && parentWidget() != nullptr &&
        int64_t{CaretY} + CaretHeight > view_math::Trunc(areaH * Zoom))
      SetBounds(x(), y(), width(), Sum(CaretY, CaretHeight, lineDescent));
    const int32_t caret = std::clamp(CaretIndex, 0, TextLength);
    at(CharX, caret) = CaretX;
    at(CharY, caret) = CaretY;
  }
  surface.SelectLogFont(savedFont);
  surface.SetTextAlign(savedAlign);
}

}  // namespace calmora
