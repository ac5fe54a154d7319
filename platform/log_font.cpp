// The logical font record of a canvas font, and the code page its character set names.
#include "platform/log_font.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/code_page_1252.h"

namespace calmora::platform {

// Builds the record from the font's size, style flags and character set. Fields not set here keep
// whatever LOGFONTA's construction gives them.
LOGFONTA LogFontOf(const TFont& font) {
  LOGFONTA record;
  // A negative height asks for the character height without internal leading, matching the font's
  // point size.
  record.lfHeight = -font.PixelHeight();
  // 700 and 400 are the platform's bold and normal weights.
  record.lfWeight = font.Bold ? 700 : 400;
  record.lfItalic = font.Italic ? 1 : 0;
  record.lfUnderline = font.Underline ? 1 : 0;
  record.lfStrikeOut = font.StrikeOut ? 1 : 0;
  record.lfCharSet = font.Charset;
  const std::string face = Utf8ToCp1252(font.Name);
  // Copies at most one byte less than the buffer, so the final byte of lfFaceName is never written
  // by the name.
  std::memcpy(record.lfFaceName, face.data(),
              std::min(face.size(), sizeof(record.lfFaceName) - 1));
  return record;
}

TTextCoding TextCodingOfCharset(uint8_t Charset) {
  switch (Charset) {
    case GREEK_CHARSET: return tcCp1253;
    case TURKISH_CHARSET: return tcCp1254;
    case HEBREW_CHARSET: return tcCp1255;
    case ARABIC_CHARSET: return tcCp1256;
    case BALTIC_CHARSET: return tcCp1257;
    case RUSSIAN_CHARSET: return tcCp1251;
    case THAI_CHARSET: return tcCp874;
    case EASTEUROPE_CHARSET: return tcCp1250;
    // ANSI, DEFAULT and any unlisted set fall back to code page 1252.
    default: return tcCp1252;
  }
}

}  // namespace calmora::platform
