// The pen, brush and font of a canvas, in place of the toolkit's TPen, TBrush and TFont.
// Colours are plain RGB values 0x00BBGGRR; system colours are resolved by the caller.
#pragma once

#include <cstdint>
#include <string>

namespace calmora::platform {

enum TPenStyle : uint8_t {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,
  psInsideFrame
};

// How a pen's colour P combines with a pixel D (the binary raster operations, in the
// toolkit's order).
enum TPenMode : uint8_t {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor,
};

enum TBrushStyle : uint8_t {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross,
};

struct TPen {
  uint32_t Color = 0x000000;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
  int32_t Width = 1;
  // A geometric pen made with round ends and joins: every outline a wide pen paints (shapes
  // as well as lines) gets round ends and corners instead of the canvas's square ones.
  bool RoundEnds = false;
};

struct TBrush {
  uint32_t Color = 0xFFFFFF;
  TBrushStyle Style = bsSolid;
};

// Character sets of TFont.Charset and LOGFONTA.lfCharSet, numbered as the platform numbers
// them. The glyphs do not depend on the set; a drawing that writes a document's 8-bit text in
// a font record reads its bytes in the code page the set names (TextCodingOfCharset).
inline constexpr uint8_t ANSI_CHARSET = 0;
inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t GREEK_CHARSET = 161;
inline constexpr uint8_t TURKISH_CHARSET = 162;
inline constexpr uint8_t HEBREW_CHARSET = 177;
inline constexpr uint8_t ARABIC_CHARSET = 178;
inline constexpr uint8_t BALTIC_CHARSET = 186;
inline constexpr uint8_t RUSSIAN_CHARSET = 204;
inline constexpr uint8_t THAI_CHARSET = 222;
inline constexpr uint8_t EASTEUROPE_CHARSET = 238;

// Size is in points at PixelsPerInch, as the screen's fonts are measured; the characters are
// Size * PixelsPerInch / 72 pixels high (rounded). Names of fonts that are not installed
// here map to installed ones of the same metrics where there are some ("Arial" to Liberation
// Sans, else DejaVu Sans).
struct TFont {
  std::string Name = "Tahoma";
  int32_t Size = 8;
  uint32_t Color = 0x000000;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  uint8_t Charset = DEFAULT_CHARSET;
  int32_t PixelsPerInch = 96;

  int32_t PixelHeight() const;
};

}  // namespace calmora::platform
