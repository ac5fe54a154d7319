// The code page each character set of a font record names: the eight one-byte sets their own,
// every other value (ANSI and DEFAULT among them) code page 1252.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "platform/log_font.h"

namespace calmora::platform {
namespace {

TEST(LogFontTest, EveryCharacterSetNamesItsCodePage) {
  const std::map<uint8_t, uint16_t> named = {
      {GREEK_CHARSET, 1253}, {TURKISH_CHARSET, 1254}, {HEBREW_CHARSET, 1255},
      {ARABIC_CHARSET, 1256}, {BALTIC_CHARSET, 1257}, {RUSSIAN_CHARSET, 1251},
      {THAI_CHARSET, 874},    {EASTEUROPE_CHARSET, 1250}};
  EXPECT_EQ(GREEK_CHARSET, 161);
  EXPECT_EQ(TURKISH_CHARSET, 162);
  EXPECT_EQ(HEBREW_CHARSET, 177);
  EXPECT_EQ(ARABIC_CHARSET, 178);
  EXPECT_EQ(BALTIC_CHARSET, 186);
  EXPECT_EQ(RUSSIAN_CHARSET, 204);
  EXPECT_EQ(THAI_CHARSET, 222);
  EXPECT_EQ(EASTEUROPE_CHARSET, 238);
  for (int charset = 0; charset < 256; ++charset) {
    const auto found = named.find(static_cast<uint8_t>(charset));
    EXPECT_EQ(CodePageNumber(TextCodingOfCharset(static_cast<uint8_t>(charset))),
              found != named.end() ? found->second : 1252)
        << charset;
  }
}

}  // namespace
}  // namespace calmora::platform
