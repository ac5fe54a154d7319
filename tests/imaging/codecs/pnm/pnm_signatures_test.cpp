// The any-map test over its header tokens, and the metafile tests over their fixed headers.
#include <gtest/gtest.h>

#include "imaging/codecs/pnm/pnm_codec.h"
#include "tests/imaging/codecs/signature_cases.h"

namespace calmora {
namespace {

using test::AppendLE;
using test::SignatureCase;

// The cases show that the test needs only the magic and two sizes, not maxval. Any non-word byte
// or a comment can end a token. A zero width is passed over, but a zero height, a run of 5000
// digits, or a thousand zeros after 3000 spaces is refused.
TEST(IsPXMStream, WantsAMagicAndAPositiveSize) {
  const SignatureCase cases[] = {
      {"P6", "P6\n24 16\n255\n" + std::string(24 * 16 * 3, '\x40'), true},
      {"P1 without maxval", "P1\n3 2\n0 1 0\n1 0 1\n", true},
      {"P4 squeezed", "P4 8 1 \xAA", true},
      {"comments", "P5 # a comment\n#another\n 7 # width\n 5\n255\n", true},
      {"comment right after the magic", "P3#note\n2 2\n255\n", true},
      {"width 0 skipped", "P2 0 4 3\n255\n", true},
      {"any non-word byte separates", "P6,4;4\x01" "255\n", true},
      {"comment right after the width", "P5 7#note\n5 255\n", true},
      {"no maxval needed for the answer", "P6 4 4", true},
      {"a comment alone", "# P6 4 4 255\n", false},
      {"height 0", "P2 4 0\n255\n", false},
      {"not a number", "P2 four 3\n", false},
      {"P7", "P7\nWIDTH 4\n", false},
      {"P0", "P0 4 4\n", false},
      {"lower case", "p6 4 4 255\n", false},
      {"ends before the height", "P6\n24", false},
      {"endless digits", "P6 " + std::string(5000, '9'), false},
      {"endless zeros", "P6" + std::string(3000, ' ') + [] {
         // Builds a thousand "0 " tokens ahead of "4 4", so the valid sizes only come after a long
         // run of zeros.
         std::string zeros;
         for (int i = 0; i < 1000; ++i) zeros += "0 ";
         return zeros + "4 4";
       }(), false},
  };
  test::ExpectSignatures(IsPXMStream, cases);
}

// The fields sum to 2 + 2 + 2 + 4 + 2 + 4 + 2 = 18 bytes, the 9 words the accepted cases give as
// header size. Only type, words and parameters vary, and the cases show type 2, 8 words or any
// parameter count refused.
std::string StandardHeader(uint16_t type, uint16_t words, uint16_t parameters) {
  std::string bytes;
  AppendLE(bytes, type, 2);
  AppendLE(bytes, words, 2);
  AppendLE(bytes, 0x300, 2);
  AppendLE(bytes, 100, 4);
  AppendLE(bytes, 0, 2);
  AppendLE(bytes, 3, 4);
  AppendLE(bytes, parameters, 2);
  return bytes;
}

// A 4-byte key and 18 zero bytes make a 22-byte prefix. A cut at 30 bytes therefore leaves only 8
// of the standard header's 18 bytes.
std::string Placeable(const std::string& standard) {
  std::string bytes;
  AppendLE(bytes, 0x9AC6CDD7, 4);
  return bytes + std::string(18, '\0') + standard;
}

TEST(IsWMFStream, WantsTheStandardHeaderWithOrWithoutThePlaceableOne) {
  const SignatureCase cases[] = {
      {"standard", StandardHeader(1, 9, 0), true},
      {"on disk", StandardHeader(2, 9, 0), false},
      {"other header size", StandardHeader(1, 8, 0), false},
      {"parameters", StandardHeader(1, 9, 1), false},
      {"placeable", Placeable(StandardHeader(1, 9, 0)), true},
      {"placeable over a bad header", Placeable(StandardHeader(1, 10, 0)), false},
      {"placeable cut short", Placeable(StandardHeader(1, 9, 0)).substr(0, 30), false},
  };
  test::ExpectSignatures(IsWMFStream, cases);
}

// The record type fills bytes 0–3, the signature bytes 40–43, and zeros pad the rest out to size;
// the 99-byte case shows that the full hundred is required.
std::string EMFHeader(uint32_t type, uint32_t signature, size_t size = 100) {
  std::string bytes;
  AppendLE(bytes, type, 4);
  bytes.resize(40, '\0');
  AppendLE(bytes, signature, 4);
  bytes.resize(size, '\0');
  return bytes;
}

TEST(IsEMFStream, WantsRecordOneAndTheSignatureInAHundredBytes) {
  const SignatureCase cases[] = {
      {"header", EMFHeader(1, 0x464D4520), true},
      {"other record", EMFHeader(2, 0x464D4520), false},
      {"other signature", EMFHeader(1, 0x464D4521), false},
      {"99 bytes", EMFHeader(1, 0x464D4520, 99), false},
      {"a metafile", StandardHeader(1, 9, 0) + std::string(100, '\0'), false},
      {"a placeable metafile", Placeable(StandardHeader(1, 9, 0)) + std::string(100, '\0'), false},
  };
  test::ExpectSignatures(IsEMFStream, cases);
}

TEST(IsWMFStream, AnEnhancedMetafileIsNotOne) {
  // The header begins 01 00 00 00, which read as a standard header is type 1 with a size of 0
  // words, not 9, so it is refused.
  EXPECT_FALSE(test::RunSignature(IsWMFStream, EMFHeader(1, 0x464D4520), 0));
}

}  // namespace
}  // namespace calmora
