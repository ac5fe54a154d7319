// The memo's character format records: the list they are shared in, the same-format rule and
// their 280-byte form (clipboard and stream), written and read field by field.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/view/vect_objects.h"
#include "platform/graphics_tools.h"

namespace calmora {

using TPVTextFormatList = std::vector<std::unique_ptr<TPVTextFormat>>;

// Offsets of the fields in the 280-byte form, little-endian integers, zero padding elsewhere.
inline constexpr int32_t kTextFormatUseCountAt = 0;
inline constexpr int32_t kTextFormatFontNameAt = 4;
inline constexpr int32_t kTextFormatFontHeightAt = 260;
inline constexpr int32_t kTextFormatFontStyleAt = 264;
inline constexpr int32_t kTextFormatFontColorAt = 268;
inline constexpr int32_t kTextFormatBackColorAt = 272;
inline constexpr int32_t kTextFormatBackStyleAt = 276;
inline constexpr int32_t kTextFormatAlignmentAt = 277;

// Same format: FontName (its length and characters) to Alignment equal; UseCount, the padding
// and the name's bytes past its length are not compared.
bool SameTextFormat(const TPVTextFormat& A, const TPVTextFormat& B);

// The record's 280 bytes at Out.
void WriteTextFormat(const TPVTextFormat& Record, uint8_t* Out);
// The record from 280 bytes at In; the padding is ignored.
TPVTextFormat ReadTextFormat(const uint8_t* In);

// The name as its length byte and up to 255 bytes; a longer name is cut.
void SetTextFormatFontName(TPVTextFormat& Record, const std::string& Name);
std::string TextFormatFontName(const TPVTextFormat& Record);
// The name as the toolkit's face name (UTF-8) and back: the record holds code page 1252 bytes,
// and a character the code page cannot write becomes '?'.
void SetTextFormatFaceName(TPVTextFormat& Record, const std::string& Face);
std::string TextFormatFaceName(const TPVTextFormat& Record);

// Style bits of a record.
inline constexpr uint8_t kTextStyleBold = 1;
inline constexpr uint8_t kTextStyleItalic = 2;
inline constexpr uint8_t kTextStyleUnderline = 4;
inline constexpr uint8_t kTextStyleStrikeOut = 8;
uint8_t TextStyleOf(const platform::TFont& Font);

// The toolkit's font height of a font (negative: the character height in pixels), and the
// point size that gives a height back.
int32_t FontHeightOf(const platform::TFont& Font);
int32_t FontSizeForHeight(int32_t Height, int32_t PixelsPerInch);

}  // namespace calmora
