// The canvas's font cache: a short list searched from the most recently used font, so that a
// text alternating between a few formats, or a zoomed copy of each, keeps all of them.
#include "platform/canvas_text_font.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/font_names.h"

namespace calmora::platform {

namespace {

// Enough for a memo's formats in one paint; a longer list costs more to search than it saves.
constexpr size_t kKeptFonts = 8;

// The fields ToolkitFont makes a canvas font from.
bool SameFace(const TFont& a, const TFont& b) {
  return a.Size == b.Size && a.PixelsPerInch == b.PixelsPerInch && a.Bold == b.Bold &&
         a.Italic == b.Italic && a.Underline == b.Underline && a.StrikeOut == b.StrikeOut &&
         a.Name == b.Name;
}

}  // namespace

int32_t TCanvasFont::Advance(char16_t character) {
  const auto found = Advances_.find(character);
  if (found != Advances_.end()) return found->second;
  const int32_t advance = Metrics.horizontalAdvance(QString(QChar(character)));
  Advances_.emplace(character, advance);
  return advance;
}

const QGlyphRun& TCanvasFont::Glyph(char16_t character) {
  const auto found = Glyphs_.find(character);
  if (found != Glyphs_.end()) return found->second;
  QGlyphRun run;
  const bool control = character < 0x20 || (character >= 0x7F && character < 0xA0);
  const bool plain = !control && character != 0xAD && !QChar::isSurrogate(character);
  if (plain && !Font.underline() && !Font.strikeOut()) {
    if (!Raw_) Raw_ = QRawFont::fromFont(Font);
    const QList<quint32> glyphs = Raw_->glyphIndexesForString(QString(QChar(character)));
    if (Raw_->isValid() && glyphs.size() == 1 && glyphs.front() != 0) {
      run.setRawFont(*Raw_);
      run.setGlyphIndexes(glyphs);
      run.setPositions({QPointF(0, 0)});
    }
  }
  return Glyphs_.emplace(character, std::move(run)).first->second;
}

bool TCanvasFontCache::Matches(const TEntry& entry, const std::optional<LOGFONTA>& record,
                               const TFont& face) const {
  if (record.has_value() != entry.Record.has_value()) return false;
  // The record has no padding (60 bytes of fields), so its bytes are its value.
  if (record) return std::memcmp(&*record, &*entry.Record, sizeof(LOGFONTA)) == 0;
  return SameFace(face, entry.Face);
}

std::shared_ptr<TCanvasFont> TCanvasFontCache::For(const std::optional<LOGFONTA>& record,
                                                   const TFont& face) {
  auto found = std::find_if(Entries_.begin(), Entries_.end(),
                            [&](const TEntry& entry) { return Matches(entry, record, face); });
  if (found == Entries_.end()) {
    TEntry entry;
    entry.Record = record;
    if (!record) entry.Face = face;
    entry.Font = std::make_shared<TCanvasFont>(record ? ToolkitFont(*record) : ToolkitFont(face));
    if (Entries_.size() >= kKeptFonts) Entries_.pop_back();
    Entries_.insert(Entries_.begin(), std::move(entry));
    return Entries_.front().Font;
  }
  std::rotate(Entries_.begin(), found, found + 1);
  return Entries_.front().Font;
}

}  // namespace calmora::platform
