// Code page 1252 both ways: every byte has a character that maps back to it, the typographic
// characters of 0x80-0x9F against Python's codec where it knows them, the five unassigned bytes
// as their C1 code points, and characters the code page cannot write.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page_1252.h"
#include "tests/support/outside_tool.h"

namespace calmora::platform {
namespace {

TEST(CodePage1252Test, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const char32_t c = Cp1252ToUnicode(static_cast<uint8_t>(b));
    const auto back = UnicodeToCp1252(c);
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
}

TEST(CodePage1252Test, KnownCharacters) {
  EXPECT_EQ(Cp1252ToUnicode(0x80), U'\u20AC');  // euro sign
  EXPECT_EQ(Cp1252ToUnicode(0x99), U'\u2122');  // trade mark
  EXPECT_EQ(Cp1252ToUnicode(0x9F), U'\u0178');
  EXPECT_EQ(Cp1252ToUnicode(0xE9), U'\u00E9');
  for (uint8_t unassigned : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
    EXPECT_EQ(Cp1252ToUnicode(unassigned), static_cast<char32_t>(unassigned));
  EXPECT_FALSE(UnicodeToCp1252(U'\u0080').has_value());  // a C1 point the page writes as euro
  EXPECT_FALSE(UnicodeToCp1252(U'\u4E2D').has_value());
  EXPECT_FALSE(UnicodeToCp1252(U'\U0001F600').has_value());
}

// Python's codec knows every byte but the five unassigned ones.
TEST(CodePage1252Test, MatchesPythonsCodec) {
  CALMORA_REQUIRE_TOOL("python3");
  const test::ToolResult result = test::RunTool(
      "python3 -c \"import sys\nfor b in range(256):\n try: "
      "print(b, ord(bytes([b]).decode('cp1252')))\n except UnicodeDecodeError: pass\"",
      false);
  ASSERT_EQ(result.Status, 0);
  int lines = 0;
  size_t at = 0;
  while (at < result.Output.size()) {
    const size_t end = result.Output.find('\n', at);
    const std::string line = result.Output.substr(at, end - at);
    at = end == std::string::npos ? result.Output.size() : end + 1;
    const size_t space = line.find(' ');
    const int byte = std::stoi(line.substr(0, space));
    const long code = std::stol(line.substr(space + 1));
    EXPECT_EQ(static_cast<long>(Cp1252ToUnicode(static_cast<uint8_t>(byte))), code) << byte;
    ++lines;
  }
  EXPECT_EQ(lines, 251);
}

}  // namespace
}  // namespace calmora::platform
