// The canvas's text: written in its TFont or in a font made from a selected LOGFONTA record,
// turned by the record's escapement about the text's reference point, measured unturned.
// Texts come as UTF-8 or as bytes of a code page; here, at the toolkit's edge, both become the
// toolkit's characters.
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "platform/canvas.h"
#include "platform/canvas_text_font.h"
#include "platform/code_pages.h"
#include "platform/font_names.h"
#include "platform/toolkit_styles.h"

namespace calmora::platform {

namespace {

// UTF-8 goes to the toolkit whole. Any other coding maps each byte through its code page table,
// giving one UTF-16 unit per byte, so the toolkit text is as long as the byte text.
QString ToolkitText(const std::string& bytes, TTextCoding coding) {
  if (coding == tcUtf8) return QString::fromStdString(bytes);
  return QString::fromStdU16String(CodePageText(coding, bytes));
}

// The one UTF-16 unit a text of one character stands for; none for longer texts and for a
// byte that is not a character by itself in UTF-8.
std::optional<char16_t> SingleUnit(const std::string& bytes, TTextCoding coding) {
  // Only one-byte texts qualify. A UTF-8 character above ASCII takes two or more bytes, so a text
  // such as "é" falls back to the whole-text path.
  if (bytes.size() != 1) return std::nullopt;
  const auto byte = static_cast<uint8_t>(bytes[0]);
  if (coding != tcUtf8) return CodePageCharacter(coding, byte);
  // A lone UTF-8 byte from 0x80 up is a lead or continuation byte, not a character.
  if (byte < 0x80) return static_cast<char16_t>(byte);
  return std::nullopt;
}

// The toolkit turns clockwise on the screen; the escapement counts counter-clockwise.
double ToolkitTurn(const std::optional<LOGFONTA>& font) {
  // The escapement is in tenths of a degree, so 900 (a quarter turn counter-clockwise) becomes -90
  // for the painter. With no record selected there is no turn.
  return font ? -font->lfEscapement / 10.0 : 0.0;
}

}  // namespace

std::shared_ptr<TCanvasFont> TCanvas::TextFont() const {
  // The cache is made on first use, even from const methods. Its key is the selected record when
  // there is one, else the canvas's TFont.
  if (!Fonts_) Fonts_ = std::make_unique<TCanvasFontCache>();
  return Fonts_->For(LogFont_, Font);
}

std::optional<LOGFONTA> TCanvas::SelectLogFont(const std::optional<LOGFONTA>& font) {
  // Returns the previous record so a caller can select it back. Passing none goes back to writing
  // in the TFont.
  return std::exchange(LogFont_, font);
}

void TCanvas::ReportText(int32_t x, int32_t y, const std::string& text, TTextCoding coding,
                         const std::optional<TRegionRect>& clip) const {
  if (!OnTextOutput) return;
  TCanvasTextOutput output;
  output.Bytes = text;
  output.Coding = coding;
  output.X = x;
  output.Y = y;
  // TextRect draws with the reference point as the text's top-left and ignores TextAlign_, so its
  // output is reported as left-top aligned.
  output.Align = clip ? TA_LEFT | TA_TOP : TextAlign_;
  output.Font = TextLogFont();
  output.Color = Font.Color;
  output.Clip = clip;
  OnTextOutput(output);
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text, TTextCoding coding) {
  // The report comes before the usability check, so the hook sees every call, even one that draws
  // nothing.
  ReportText(x, y, text, coding, std::nullopt);
  if (!FontsUsable()) return;
  // Holding the shared font keeps it alive while the paint callbacks below run, even if the cache
  // drops it meanwhile.
  const std::shared_ptr<TCanvasFont> held = TextFont();
  TCanvasFont& cached = *held;
  const QFont& font = cached.Font;
  const QFontMetrics& metrics = cached.Metrics;
  const QString shown = ToolkitText(text, coding);
  const std::optional<char16_t> unit = SingleUnit(text, coding);
  const int32_t width = unit ? cached.Advance(*unit) : metrics.horizontalAdvance(shown);
  const double turn = ToolkitTurn(LogFont_);
  // The text box's top-left relative to the reference point, before the turn.
  int32_t left = 0, top = 0;
  // TA_CENTER is tested whole and first because its GDI value shares a bit with TA_RIGHT. With a
  // width of 40, centred gives a left of -20 and right gives -40.
  if ((TextAlign_ & TA_CENTER) == TA_CENTER) left = -width / 2;
  else if (TextAlign_ & TA_RIGHT) left = -width;
  // TA_BASELINE likewise shares a bit with TA_BOTTOM. With an ascent of 12, the box top is 12
  // above y, so the baseline lands on y.
  if ((TextAlign_ & TA_BASELINE) == TA_BASELINE) top = -metrics.ascent();
  else if (TextAlign_ & TA_BOTTOM) top = -metrics.height();
  if (turn == 0.0) {
    FillRect(x + left, y + top, x + left + width, y + top + metrics.height());
  } else if (Brush.Style != bsClear) {
    // The box is filled in the turned frame (moved to the reference point, then rotated), so the
    // background turns with the text.
    Paint([&](QPainter& painter) {
      painter.translate(x, y);
      painter.rotate(turn);
      painter.fillRect(left, top, width, metrics.height(),
                       QBrush(ToolkitColor(Brush.Color), ToolkitBrushStyle(Brush.Style)));
    });
  }
  // The cached glyph is used only for an unturned one-character text. An empty run falls through
  // to the toolkit's text drawing.
  const QGlyphRun* glyph = turn == 0.0 && unit ? &cached.Glyph(*unit) : nullptr;
  if (glyph != nullptr && !glyph->isEmpty()) {
    PaintGlyphs(x + left, y + top + metrics.ascent(), *glyph, Font.Color);
    // The pen moves by the unturned advance along x only, also when the text is turned.
    PenPos_ = TCanvasPoint{x + width, y};
    return;
  }
  Paint([&](QPainter& painter) {
    painter.setFont(font);
    painter.setPen(ToolkitColor(Font.Color));
    if (turn == 0.0) {
      // drawText takes the baseline point, hence the box top plus the ascent.
      painter.drawText(x + left, y + top + metrics.ascent(), shown);
      return;
    }
    // Translating before rotating makes the turn go about the reference point, not the canvas
    // origin.
    painter.translate(x, y);
    painter.rotate(turn);
    painter.drawText(left, top + metrics.ascent(), shown);
  });
  PenPos_ = TCanvasPoint{x + width, y};
}

TCanvasTextMetrics TCanvas::GetTextMetrics() const {
  TCanvasTextMetrics result;
  if (!FontsUsable()) return result;
  const std::shared_ptr<TCanvasFont> held = TextFont();
  const TCanvasFont& cached = *held;
  const QFontMetrics& metrics = cached.Metrics;
  result.Ascent = metrics.ascent();
  result.Descent = metrics.descent();
  result.Height = result.Ascent + result.Descent;
  // For example, an ascent of 13 and a descent of 4 with a pixel size of 14 give a leading of 3. A
  // negative difference counts as 0.
  result.InternalLeading = std::max(0, result.Height - cached.Font.pixelSize());
  return result;
}

void TCanvas::GetGlyphBox(const std::string& character, TTextCoding coding, int32_t& width,
                          int32_t& height) const {
  width = height = 0;
  if (!FontsUsable()) return;
  const QString shown = ToolkitText(character, coding);
  if (shown.isEmpty()) return;
  // The tight box covers the inked pixels, not the advance, so a space measures empty.
  const QRect box = TextFont()->Metrics.tightBoundingRect(shown);
  width = box.width();
  height = box.height();
}

int32_t TCanvas::TextWidth(const std::string& text, TTextCoding coding) const {
  if (!FontsUsable()) return 0;
  const std::shared_ptr<TCanvasFont> held = TextFont();
  TCanvasFont& cached = *held;
  // This is the same measurement TextOut uses, so a measured width matches the pen's advance after
  // drawing.
  if (const std::optional<char16_t> unit = SingleUnit(text, coding)) return cached.Advance(*unit);
  return cached.Metrics.horizontalAdvance(ToolkitText(text, coding));
}

// The text is ignored: every text measures one line of the current font.
int32_t TCanvas::TextHeight(const std::string&, TTextCoding) const {
  if (!FontsUsable()) return 0;
  return TextFont()->Metrics.height();
}

void TCanvas::TextRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x,
                       int32_t y, const std::string& text, TTextCoding coding) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  ReportText(x, y, text, coding, TRegionRect{left, top, right, bottom});
  // The rectangle is filled before the usability check, so its background is painted even when no
  // text can be drawn.
  FillRect(left, top, right, bottom);
  if (!FontsUsable() || right <= left || bottom <= top) return;
  const std::shared_ptr<TCanvasFont> held = TextFont();
  const TCanvasFont& cached = *held;
  const QFont& font = cached.Font;
  const QFontMetrics& metrics = cached.Metrics;
  const double turn = ToolkitTurn(LogFont_);
  Paint([&](QPainter& painter) {
    // The rectangle narrows any clip the canvas already has rather than replacing it.
    painter.setClipRect(QRect(left, top, right - left, bottom - top), Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(ToolkitColor(Font.Color));
    painter.translate(x, y);
    if (turn != 0.0) painter.rotate(turn);
    // The text's top-left sits at x, y, with the ascent taking it down to the baseline.
    painter.drawText(0, metrics.ascent(), ToolkitText(text, coding));
  });
}

}  // namespace calmora::platform
