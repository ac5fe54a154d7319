// The one-byte code pages 8-bit texts are read in (code page 1252 for Western text, and the
// Windows code pages of the other one-byte character sets): the character of each byte, and
// the byte of each character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace calmora::platform {

// How a text's bytes are read: as UTF-8, or one character per byte in a code page.
enum TTextCoding : uint8_t {
  tcUtf8,
  tcCp1252,
  tcCp874,
  tcCp1250,
  tcCp1251,
  tcCp1253,
  tcCp1254,
  tcCp1255,
  tcCp1256,
  tcCp1257,
};

// The character of a byte in a code page coding (any but tcUtf8); every one lies in the basic
// plane. A byte the code page leaves unassigned stands for the C1 control of its number below
// 0xA0 (as code page 1252's five do) and for U+FFFD, the replacement character, above.
char16_t CodePageCharacter(TTextCoding Coding, uint8_t Byte);

// A whole text read in a code page coding: one UTF-16 unit a byte.
std::u16string CodePageText(TTextCoding Coding, std::string_view Bytes);

// The byte of a character in a code page coding, the other way of CodePageCharacter; none for
// a character the code page cannot write, nor for U+FFFD, which several unassigned bytes share.
std::optional<uint8_t> CodePageByte(TTextCoding Coding, char32_t Character);

// The code page's number (1252, 874, 1250 ...); 0 for tcUtf8.
uint16_t CodePageNumber(TTextCoding Coding);

}  // namespace calmora::platform
