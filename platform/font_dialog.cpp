// The font dialog over the toolkit's QFontDialog; the colour is not part of the toolkit's
// dialog, so the initial colour is kept.
#include "platform/font_dialog.h"

#include <QFontDialog>
#include <cmath>
#include <utility>

#include "platform/font_names.h"

namespace calmora::platform {

namespace {

FontHook& FontsHook() {
  static FontHook hook;
  return hook;
}

}  // namespace

FontHook SetFontHook(FontHook hook) { return std::exchange(FontsHook(), std::move(hook)); }

bool RunFontDialog(QWidget* owner, const TFont& initial, TFont& font) {
  if (FontsHook()) return FontsHook()({owner, initial}, font);
  bool accepted = false;
  const QFont chosen = QFontDialog::getFont(&accepted, ToolkitFont(initial), owner);
  if (!accepted) return false;
  font = initial;
  font.Name = chosen.family().toStdString();
  if (chosen.pixelSize() > 0)
    font.Size = static_cast<int32_t>(
        std::lround(chosen.pixelSize() * 72.0 / std::max(1, initial.PixelsPerInch)));
  else if (chosen.pointSize() > 0)
    font.Size = chosen.pointSize();
  font.Bold = chosen.bold();
  font.Italic = chosen.italic();
  font.Underline = chosen.underline();
  font.StrikeOut = chosen.strikeOut();
  return true;
}

}  // namespace calmora::platform
