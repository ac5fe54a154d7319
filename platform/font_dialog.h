// The platform's font dialog, replaceable by tests through a hook as the colour dialog is.
#pragma once

#include <functional>

#include "platform/graphics_tools.h"

class QWidget;

namespace calmora::platform {

struct FontRequest {
  QWidget* Owner = nullptr;
  TFont Initial;  // name, size, styles and colour the dialog starts with
};
using FontHook = std::function<bool(const FontRequest&, TFont&)>;
// Installs a hook that answers in place of the dialog; answers the one before.
FontHook SetFontHook(FontHook hook);

// Lets the user pick a font, starting at initial; true with it in font (name, size, styles,
// colour; the rest as initial has it), false when cancelled.
bool RunFontDialog(QWidget* owner, const TFont& initial, TFont& font);

}  // namespace calmora::platform
