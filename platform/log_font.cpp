// The logical font record of a canvas font.
#include "platform/log_font.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/code_page_1252.h"

namespace calmora::platform {

LOGFONTA LogFontOf(const TFont& font) {
  LOGFONTA record;
  record.lfHeight = -font.PixelHeight();
  record.lfWeight = font.Bold ? 700 : 400;
  record.lfItalic = font.Italic ? 1 : 0;
  record.lfUnderline = font.Underline ? 1 : 0;
  record.lfStrikeOut = font.StrikeOut ? 1 : 0;
  record.lfCharSet = font.Charset;
  const std::string face = Utf8ToCp1252(font.Name);
  std::memcpy(record.lfFaceName, face.data(),
              std::min(face.size(), sizeof(record.lfFaceName) - 1));
  return record;
}

}  // namespace calmora::platform
