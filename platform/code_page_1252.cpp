// Code page 1252 both ways, through the code page tables.
#include "platform/code_page_1252.h"

#include <QList>
#include <QString>

#include "platform/code_pages.h"

namespace calmora::platform {

// Bytes below 0x80 pass through as ASCII; the rest come from the code page's upper-half table.
char32_t Cp1252ToUnicode(uint8_t byte) { return CodePageCharacter(tcCp1252, byte); }

std::optional<uint8_t> UnicodeToCp1252(char32_t character) {
  return CodePageByte(tcCp1252, character);
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  // Each byte becomes one UTF-16 unit, then UTF-8 through QString.
  return QString::fromStdU16String(CodePageText(tcCp1252, bytes)).toStdString();
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string bytes;
  for (const char32_t character :
       QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4())
    bytes.push_back(static_cast<char>(UnicodeToCp1252(character).value_or('?')));
  return bytes;
}

}  // namespace calmora::platform
