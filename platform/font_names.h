// Fonts that programs written for another system name, mapped to the fonts installed here,
// and the toolkit font of a canvas font.
#pragma once

#include <QFont>
#include <QString>
#include <string>

#include "platform/graphics_tools.h"
#include "platform/log_font.h"

namespace calmora::platform {

// The installed family that stands in for a family name: the name itself when installed, else
// a metric-compatible substitute ("Arial" -> "Liberation Sans", "Times New Roman" ->
// "Liberation Serif", "Courier New" -> "Liberation Mono"), else a wide sans-serif ("Verdana",
// "Tahoma" -> "DejaVu Sans"). Needs the GUI application.
QString InstalledFamilyFor(const std::string& name);

// The toolkit font for a canvas font; fonts can only be used with a GUI application.
QFont ToolkitFont(const TFont& font);
// The toolkit font made from a logical font record, as the platform's CreateFontIndirect
// makes one: a negative height is the character (em) height in pixels, a positive one the
// cell height (ascent plus descent), 0 the height of a default canvas font; weight 0 is
// normal; non-antialiased quality draws without smoothing. The escapement is not part of
// the font: text output turns the text by it.
QFont ToolkitFont(const LOGFONTA& record);

// Whether a GUI application exists, without which no font can be measured or drawn.
bool FontsUsable();

}  // namespace calmora::platform
