// The toolkit fonts a canvas writes in, kept between its text calls: making a font and its
// metrics costs far more than drawing one character, and texts are mostly written in a few
// fonts over and over.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics_tools.h"
#include "platform/log_font.h"

namespace calmora::platform {

// One toolkit font with its metrics, as ToolkitFont makes it from the key it was asked for.
struct TCanvasFont {
  explicit TCanvasFont(const QFont& font) : Font(font), Metrics(font) {}
  QFont Font;
  QFontMetrics Metrics;

  // The advance of a one-character text, kept by the character: a text is mostly written and
  // measured one character at a time, and the toolkit lays out even one character as a whole
  // text.
  int32_t Advance(char16_t character);
  // The glyph of one character, drawn at the baseline point as the toolkit's text drawing
  // draws it, without laying the character out as a text again: none (an empty run) for a
  // character the font lacks (the text drawing takes it from another font), one the text
  // drawing treats specially (controls, the soft hyphen), and for underlined or struck-out
  // fonts, whose lines only the text drawing draws.
  const QGlyphRun& Glyph(char16_t character);

 private:
  std::unordered_map<char16_t, int32_t> Advances_;
  std::optional<QRawFont> Raw_;
  std::unordered_map<char16_t, QGlyphRun> Glyphs_;
};

// The fonts of the last few keys, the most recent first. A key is the selected record, else
// the face's fields that make the font (its colour and character set do not), so a change of
// either finds or makes the right font without anyone having to say that something changed.
class TCanvasFontCache {
 public:
  // The font for the record when there is one, else for the face. Shared, so that a caller
  // keeps it while a change notice it runs meanwhile makes other fonts.
  std::shared_ptr<TCanvasFont> For(const std::optional<LOGFONTA>& record, const TFont& face);

 private:
  struct TEntry {
    std::optional<LOGFONTA> Record;
    TFont Face;
    std::shared_ptr<TCanvasFont> Font;
  };
  bool Matches(const TEntry& entry, const std::optional<LOGFONTA>& record, const TFont& face) const;

  std::vector<TEntry> Entries_;
};

}  // namespace calmora::platform
