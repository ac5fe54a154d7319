// Code page 1252: Latin-1 but for 0x80-0x9F, which hold typographic characters.
#include "platform/code_page_1252.h"

#include <QList>
#include <QString>

namespace calmora::platform {

namespace {

// 0x80-0x9F; the unassigned bytes keep their C1 code points.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

char32_t Cp1252ToUnicode(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

std::optional<uint8_t> UnicodeToCp1252(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
    return static_cast<uint8_t>(character);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == character) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  // Every character of the code page lies in the basic plane: one UTF-16 unit each.
  for (const char byte : bytes)
    text.append(QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<uint8_t>(byte)))));
  return text.toStdString();
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string bytes;
  for (const char32_t character :
       QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4())
    bytes.push_back(static_cast<char>(UnicodeToCp1252(character).value_or('?')));
  return bytes;
}

}  // namespace calmora::platform
