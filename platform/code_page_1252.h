// The 8-bit characters of key presses and of the text editors: code page 1252, one table both
// ways. The five bytes the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for
// the C1 control characters of the same numbers, so every byte has a character and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace calmora::platform {

// The character of a byte.
char32_t Cp1252ToUnicode(uint8_t byte);
// The byte of a character; none for a character the code page cannot write.
std::optional<uint8_t> UnicodeToCp1252(char32_t character);
// Whole texts between code page 1252 bytes and UTF-8; characters the code page lacks become
// '?'.
std::string Cp1252ToUtf8(std::string_view bytes);
std::string Utf8ToCp1252(std::string_view text);

}  // namespace calmora::platform
