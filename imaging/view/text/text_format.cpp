// The memo's character format records: comparison and their byte form.
#include "imaging/view/text/text_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/code_page_1252.h"

namespace calmora {

namespace {

// Stores the value little-endian: byte i takes bits 8i to 8i+7, so 0x01020304 is written as 04 03
// 02 01. Going through uint32_t first keeps the shifts well defined for negative values.
void PutInt32(uint8_t* out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Rebuilds the value from four little-endian bytes, so that FF FF FF FF comes back as -1.
int32_t GetInt32(const uint8_t* in) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(in[i]) << (8 * i);
  return static_cast<int32_t>(bits);
}

}  // namespace

bool SameTextFormat(const TPVTextFormat& A, const TPVTextFormat& B) {
  const uint8_t length = A.FontName[0];
  // The length from A is used for the memcmp only after B's length has matched, because && stops
  // early. Names of different lengths are therefore never compared byte by byte.
  return length == B.FontName[0] && std::memcmp(A.FontName + 1, B.FontName + 1, length) == 0 &&
         A.FontHeight == B.FontHeight && A.FontStyle == B.FontStyle &&
         A.FontColor == B.FontColor && A.BackColor == B.BackColor &&
         A.BackStyle == B.BackStyle && A.Alignment == B.Alignment;
}

void WriteTextFormat(const TPVTextFormat& Record, uint8_t* Out) {
  // Zeroing first sets the padding bytes (265 to 267 after the style byte, and 278 to 279 after
  // the alignment) to zero, so equal records give equal bytes.
  std::memset(Out, 0, TextFormatRecordSize);
  PutInt32(Out + kTextFormatUseCountAt, Record.UseCount);
  // The whole name array is copied, including bytes past its length, so a later read gives them
  // back unchanged.
  std::memcpy(Out + kTextFormatFontNameAt, Record.FontName, sizeof Record.FontName);
  PutInt32(Out + kTextFormatFontHeightAt, Record.FontHeight);
  Out[kTextFormatFontStyleAt] = Record.FontStyle;
  PutInt32(Out + kTextFormatFontColorAt, Record.FontColor);
  PutInt32(Out + kTextFormatBackColorAt, Record.BackColor);
  Out[kTextFormatBackStyleAt] = Record.BackStyle;
  Out[kTextFormatAlignmentAt] = Record.Alignment;
}

TPVTextFormat ReadTextFormat(const uint8_t* In) {
  TPVTextFormat record;
  record.UseCount = GetInt32(In + kTextFormatUseCountAt);
  // The length byte is taken as stored and is not checked against the bytes that follow it.
  std::memcpy(record.FontName, In + kTextFormatFontNameAt, sizeof record.FontName);
  record.FontHeight = GetInt32(In + kTextFormatFontHeightAt);
  record.FontStyle = In[kTextFormatFontStyleAt];
  record.FontColor = GetInt32(In + kTextFormatFontColorAt);
  record.BackColor = GetInt32(In + kTextFormatBackColorAt);
  record.BackStyle = In[kTextFormatBackStyleAt];
  record.Alignment = In[kTextFormatAlignmentAt];
  return record;
}

void SetTextFormatFontName(TPVTextFormat& Record, const std::string& Name) {
  // Clearing first leaves every byte past the new length zero. For example, a 300-byte name stores
  // length 255 and its first 255 bytes, and an empty name stores length 0.
  std::memset(Record.FontName, 0, sizeof Record.FontName);
  const size_t length = std::min<size_t>(Name.size(), 255);
  Record.FontName[0] = static_cast<uint8_t>(length);
  std::memcpy(Record.FontName + 1, Name.data(), length);
}

std::string TextFormatFontName(const TPVTextFormat& Record) {
  return std::string(reinterpret_cast<const char*>(Record.FontName + 1), Record.FontName[0]);
}

void SetTextFormatFaceName(TPVTextFormat& Record, const std::string& Face) {
  // The name is converted to code page 1252 before the 255-byte cut, so the cut counts code page
  // bytes rather than UTF-8 bytes.
  SetTextFormatFontName(Record, platform::Utf8ToCp1252(Face));
}

std::string TextFormatFaceName(const TPVTextFormat& Record) {
  return platform::Cp1252ToUtf8(TextFormatFontName(Record));
}

uint8_t TextStyleOf(const platform::TFont& Font) {
  // Each set flag adds its bit: bold with underline gives 1 | 4 = 5.
  return static_cast<uint8_t>((Font.Bold ? kTextStyleBold : 0) |
                              (Font.Italic ? kTextStyleItalic : 0) |
                              (Font.Underline ? kTextStyleUnderline : 0) |
                              (Font.StrikeOut ? kTextStyleStrikeOut : 0));
}

// A 16-pixel font gives -16.
int32_t FontHeightOf(const platform::TFont& Font) { return -Font.PixelHeight(); }

int32_t FontSizeForHeight(int32_t Height, int32_t PixelsPerInch) {
  // The toolkit's size from a height: -height * 72 / ppi, to the nearest point.
  if (PixelsPerInch <= 0) return 0;
  // Example: a height of -16 at 96 ppi gives 16 * 72 / 96 = 12, and -13 gives 9.75, which rounds
  // to 10. std::lround rounds halves away from zero.
  return static_cast<int32_t>(
      std::lround(-static_cast<double>(Height) * 72.0 / PixelsPerInch));
}

}  // namespace calmora
