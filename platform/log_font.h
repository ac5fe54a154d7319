// The platform's logical font record (LOGFONTA, 60 bytes, as documents carry it) and the
// record of a canvas font; canvases make fonts from it (canvas.h, font_names.h).
#pragma once

#include <cstdint>

#include "platform/code_pages.h"
#include "platform/graphics_tools.h"

namespace calmora::platform {

struct LOGFONTA {
  int32_t lfHeight = 0;       // < 0: character height in pixels; > 0: cell height; 0: default
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;   // tenths of a degree, counter-clockwise on the screen
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;       // 100..900, 0 the default (400)
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char lfFaceName[32] = {};   // code page 1252, zero-terminated
};
static_assert(sizeof(LOGFONTA) == 60);

// lfQuality values, numbered as the platform numbers them.
inline constexpr uint8_t DEFAULT_QUALITY = 0;
inline constexpr uint8_t DRAFT_QUALITY = 1;
inline constexpr uint8_t PROOF_QUALITY = 2;
inline constexpr uint8_t NONANTIALIASED_QUALITY = 3;
inline constexpr uint8_t ANTIALIASED_QUALITY = 4;
inline constexpr uint8_t CLEARTYPE_QUALITY = 5;
inline constexpr uint8_t CLEARTYPE_NATURAL_QUALITY = 6;

// The record of a canvas font, as the platform answers for a font handle: the character
// height in pixels as a negative lfHeight, weight 700 or 400, the styles, the character set
// and the name in code page 1252 (cut to 31 bytes; characters it lacks become '?').
LOGFONTA LogFontOf(const TFont& font);

// The code page the platform's 8-bit text output reads bytes in for a font of this character
// set: each one-byte set its own (Greek 1253, Turkish 1254, Hebrew 1255, Arabic 1256, Baltic
// 1257, Russian 1251, Thai 874, East European 1250); ANSI, DEFAULT and every other set 1252.
TTextCoding TextCodingOfCharset(uint8_t Charset);

}  // namespace calmora::platform
