// The code page tables against glibc's converters, an independent source: every byte of every
// code page reads as iconv reads it, and a byte iconv refuses (one the code page leaves
// unassigned) stands for its C1 control below 0xA0 and for U+FFFD above; every character gets
// the byte iconv writes for it.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/code_pages.h"

namespace calmora::platform {
namespace {

constexpr TTextCoding kCodings[] = {tcCp1252, tcCp874,  tcCp1250, tcCp1251, tcCp1253,
                                    tcCp1254, tcCp1255, tcCp1256, tcCp1257};

// The character iconv reads for one byte of the code page; none when it refuses the byte.
std::optional<char32_t> IconvCharacter(iconv_t converter, uint8_t byte) {
  char in = static_cast<char>(byte);
  char32_t out = 0;
  char* inAt = &in;
  char* outAt = reinterpret_cast<char*>(&out);
  size_t inLeft = 1, outLeft = sizeof(out);
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1))
    return std::nullopt;
  // A converter that holds a character back to combine it (Hebrew points) gives it up here.
  if (iconv(converter, nullptr, nullptr, &outAt, &outLeft) == static_cast<size_t>(-1))
    return std::nullopt;
  if (outLeft != 0) return std::nullopt;
  return out;
}

TEST(CodePagesTest, EveryByteReadsAsIconvReadsIt) {
  for (const TTextCoding coding : kCodings) {
    const std::string name = "CP" + std::to_string(CodePageNumber(coding));
    const iconv_t converter = iconv_open("UTF-32LE", name.c_str());
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << name << " errno " << errno;
    int refused = 0;
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<uint8_t>(b);
      const char16_t got = CodePageCharacter(coding, byte);
      if (const std::optional<char32_t> want = IconvCharacter(converter, byte)) {
        EXPECT_EQ(static_cast<char32_t>(got), *want) << name << " byte " << b;
      } else {
        ++refused;
        EXPECT_EQ(got, b < 0xA0 ? char16_t(b) : u'\uFFFD') << name << " byte " << b;
      }
    }
    // Each code page assigns most of its upper half.
    EXPECT_LT(refused, 32) << name;
    iconv_close(converter);
  }
}

// The one byte iconv writes for a character; none when it refuses it or writes more.
std::optional<uint8_t> IconvByte(iconv_t converter, char32_t character) {
  char32_t in = character;
  char out[8] = {};
  char* inAt = reinterpret_cast<char*>(&in);
  char* outAt = out;
  size_t inLeft = sizeof(in), outLeft = sizeof(out);
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1))
    return std::nullopt;
  if (iconv(converter, nullptr, nullptr, &outAt, &outLeft) == static_cast<size_t>(-1))
    return std::nullopt;
  if (sizeof(out) - outLeft != 1) return std::nullopt;
  return static_cast<uint8_t>(out[0]);
}

TEST(CodePagesTest, EveryCharacterGetsTheByteIconvWrites) {
  for (const TTextCoding coding : kCodings) {
    const std::string name = "CP" + std::to_string(CodePageNumber(coding));
    const iconv_t converter = iconv_open(name.c_str(), "UTF-32LE");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << name << " errno " << errno;
    int written = 0;
    for (char32_t character = 0; character <= 0xFFFF; ++character) {
      if (character >= 0xD800 && character <= 0xDFFF) continue;  // not characters
      const std::optional<uint8_t> got = CodePageByte(coding, character);
      if (const std::optional<uint8_t> want = IconvByte(converter, character)) {
        ++written;
        EXPECT_EQ(got, want) << name << " U+" << std::hex << static_cast<uint32_t>(character);
      } else if (got) {
        // Only an unassigned byte's C1 control goes back to its byte, which iconv refuses.
        EXPECT_TRUE(character >= 0x80 && character < 0xA0 && *got == character)
            << name << " U+" << std::hex << static_cast<uint32_t>(character);
      }
    }
    EXPECT_GT(written, 200) << name;
    // The character every unassigned byte above 0x9F reads as has no byte of its own.
    EXPECT_EQ(CodePageByte(coding, U'\uFFFD'), std::nullopt) << name;
    iconv_close(converter);
  }
}

TEST(CodePagesTest, KnownLetters) {
  EXPECT_EQ(CodePageCharacter(tcCp1251, 0xCF), u'\u041F');  // Cyrillic capital Pe
  EXPECT_EQ(CodePageCharacter(tcCp1253, 0xE1), u'\u03B1');  // Greek small alpha
  EXPECT_EQ(CodePageCharacter(tcCp1250, 0xA3), u'\u0141');  // L with stroke
  EXPECT_EQ(CodePageCharacter(tcCp1254, 0xFD), u'\u0131');  // dotless i
  EXPECT_EQ(CodePageCharacter(tcCp1255, 0xE0), u'\u05D0');  // alef
  EXPECT_EQ(CodePageCharacter(tcCp1256, 0xC7), u'\u0627');  // alef
  EXPECT_EQ(CodePageCharacter(tcCp1257, 0xD0), u'\u0160');  // S with caron
  EXPECT_EQ(CodePageCharacter(tcCp874, 0xA1), u'\u0E01');   // ko kai
  EXPECT_EQ(CodePageCharacter(tcCp1252, 0x80), u'\u20AC');  // euro sign
  EXPECT_EQ(CodePageByte(tcCp1257, U'\u0160'), 0xD0);       // S with caron
  EXPECT_EQ(CodePageByte(tcCp1257, U'\u017E'), 0xFE);       // z with caron
  EXPECT_EQ(CodePageByte(tcCp1252, U'\u0160'), 0x8A);
  EXPECT_EQ(CodePageByte(tcCp1251, U'\u03B1'), std::nullopt);
}

TEST(CodePagesTest, WholeTextsReadOneUnitAByte) {
  EXPECT_EQ(CodePageText(tcCp1251, "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0"),
            u"Привет, мир");
  EXPECT_EQ(CodePageText(tcCp1253, "\xC3\xE5\xE9\xDC \xF3\xEF\xF5"), u"Γειά σου");
  EXPECT_EQ(CodePageText(tcCp1252, std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
  EXPECT_EQ(CodePageText(tcCp1250, ""), u"");
}

}  // namespace
}  // namespace calmora::platform
