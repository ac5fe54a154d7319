// The code page tables looked up by coding, both ways: the lower half of every one is ASCII,
// the upper half comes from the generated tables.
#include "platform/code_pages.h"

#include <iterator>

#include "platform/code_page_tables.h"

namespace calmora::platform {

namespace {

// The tables follow the codings from tcCp1252 on.
constexpr bool TablesFollowCodings() {
  constexpr uint16_t kNumbers[] = {1252, 874, 1250, 1251, 1253, 1254, 1255, 1256, 1257};
  static_assert(std::size(kNumbers) == tcCp1257 - tcCp1252 + 1);
  if (std::size(kCodePageTables) != std::size(kNumbers)) return false;
  for (size_t i = 0; i < std::size(kNumbers); ++i)
    if (kCodePageTables[i].Number != kNumbers[i]) return false;
  return true;
}
static_assert(TablesFollowCodings());

}  // namespace

char16_t CodePageCharacter(TTextCoding Coding, uint8_t Byte) {
  if (Byte < 0x80 || Coding == tcUtf8 || Coding > tcCp1257) return Byte;
  return kCodePageTables[Coding - tcCp1252].Upper[Byte - 0x80];
}

std::u16string CodePageText(TTextCoding Coding, std::string_view Bytes) {
  std::u16string text;
  text.reserve(Bytes.size());
  for (const char byte : Bytes)
    text.push_back(CodePageCharacter(Coding, static_cast<uint8_t>(byte)));
  return text;
}

std::optional<uint8_t> CodePageByte(TTextCoding Coding, char32_t Character) {
  if (Character < 0x80) return static_cast<uint8_t>(Character);
  if (Coding == tcUtf8 || Coding > tcCp1257) {
    if (Character <= 0xFF) return static_cast<uint8_t>(Character);
    return std::nullopt;
  }
  if (Character == u'\uFFFD') return std::nullopt;
  const char16_t* upper = kCodePageTables[Coding - tcCp1252].Upper;
  for (unsigned index = 0; index < 0x80; ++index)
    if (upper[index] == Character) return static_cast<uint8_t>(0x80 + index);
  return std::nullopt;
}

uint16_t CodePageNumber(TTextCoding Coding) {
  if (Coding == tcUtf8 || Coding > tcCp1257) return 0;
  return kCodePageTables[Coding - tcCp1252].Number;
}

}  // namespace calmora::platform
