// The CCITT encoders: known code streams (an all-white Group 4 strip, runs past 2560), the
// pending byte between rows and at the end of strips, short writes, and every coding in both
// fill orders decoding back to its input through our decoders over many pictures and widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/base/row_bits.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/ccitt_codec.h"
#include "tests/imaging/codecs/tiff/ccitt_test_files.h"

namespace calmora {
namespace {

using test::BilevelPicture;
using test::CCITTCoding;
using test::StreamBytes;

// The trees are built once for the suite because EveryCodingDecodesBackToItsInput decodes through
// them.
class CCITTEncode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildCCITTDecodeTrees(); }
  static void TearDownTestSuite() { FreeCCITTDecodeTrees(); }
};

// Reads the first `bits` bits of the buffer, highest bit of each byte first (fill order 1). The
// buffer must hold at least (bits + 7) / 8 bytes.
std::string BitText(const std::vector<uint8_t>& buffer, int64_t bits) {
  std::string text;
  for (int64_t k = 0; k < bits; ++k) text += ((buffer[k / 8] >> (7 - k % 8)) & 1) ? '1' : '0';
  return text;
}

// Turns the encoder's string output into bytes so it can be compared with byte lists.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// 0xFF is eight ones, one V0 for each of the 8 rows. 0x00 0x10 0x01 are the bits 000000000001
// 000000000001, two EOLs ending on a byte boundary. In fill order 2, 0x10 becomes 0x08 and 0x01
// becomes 0x80.
TEST_F(CCITTEncode, AllWhiteGroup4StripIsOneV0ARowThenEOFB) {
  const BilevelPicture white = test::BlankPicture(16, 8);
  EXPECT_EQ(Bytes(test::EncodeCCITTStrip(white, 0, 8, CCITTCoding::G4, 1)),
            (std::vector<uint8_t>{0xFF, 0x00, 0x10, 0x01}));
  // Fill order 2: the same stream, each byte's bits reversed.
  EXPECT_EQ(Bytes(test::EncodeCCITTStrip(white, 0, 8, CCITTCoding::G4, 2)),
            (std::vector<uint8_t>{0xFF, 0x00, 0x08, 0x80}));
}

struct RunCase {
  int32_t Run;
  int32_t Color;
  std::string Bits;
};

// Runs above 2560 repeat the 2560 makeup code and then code what is left, always ending with a
// terminating code, even a terminating 0. For example, 5200 = 2560 + 2560 + makeup 64 + 16, and a
// run of exactly 64 is makeup 64 followed by terminating 0.
const RunCase kRunCases[] = {
    {0, kCCITTWhite, "00110101"},
    {63, kCCITTBlack, "000001100111"},
    {64, kCCITTWhite, "11011" "00110101"},
    {1728, kCCITTBlack, "0000001100101" "0000110111"},
    {2561, kCCITTWhite, "000000011111" "000111"},
    {2561, kCCITTBlack, "000000011111" "010"},
    {5120, kCCITTWhite, "000000011111" "000000011111" "00110101"},
    {5120, kCCITTBlack, "000000011111" "000000011111" "0000110111"},
    {5200, kCCITTWhite, "000000011111" "000000011111" "11011" "101010"},
};

TEST_F(CCITTEncode, RunsPast2560UseThe2560MakeupCode) {
  for (const RunCase& c : kRunCases) {
    std::vector<uint8_t> buffer(16, 0xEE);  // bytes need no clearing before they are written
    int64_t pos = 0;
    PutCCITTRun(buffer.data(), pos, c.Run, c.Color, 1);
    EXPECT_EQ(BitText(buffer, pos), c.Bits) << c.Run << " colour " << c.Color;
  }
}

// 0xA0 leaves "101" in the top three bits, with pos at 3. Twelve bits and then one more bit bring
// pos to 16.
TEST_F(CCITTEncode, PutBitsKeepsWhatIsPendingInBothFillOrders) {
  std::vector<uint8_t> buffer(4, 0);
  buffer[0] = 0xA0;  // "101" pending
  int64_t pos = 3;
  PutCCITTBits(buffer.data(), pos, 12, 1, 0x001);
  PutCCITTBits(buffer.data(), pos, 1, 1, 1);
  EXPECT_EQ(pos, 16);
  EXPECT_EQ(BitText(buffer, 16), "101" "000000000001" "1");
  std::vector<uint8_t> reversed(4, 0);
  // 0x05 is "101" in fill order 2, stored in the low bits.
  reversed[0] = 0x05;
  pos = 3;
  PutCCITTBits(reversed.data(), pos, 12, 2, 0x001);
  PutCCITTBits(reversed.data(), pos, 1, 2, 1);
  // Reversing both bytes puts them in fill-order-1 layout so BitText can read them.
  for (int32_t i = 0; i < 2; ++i) ReverseByteBits(reversed[i]);
  EXPECT_EQ(BitText(reversed, 16), "101" "000000000001" "1");
}

TEST_F(CCITTEncode, PendingBitsCarryOverAndEndCallsLeaveTheRightState) {
  BilevelPicture picture = test::BlankPicture(5, 2);
  picture.Set(1, 0, 1);
  picture.Set(3, 1, 1);
  for (int32_t fill : {1, 2}) {
    TMemoryStream stream;
    bool abort = false;
    uint8_t pendingByte = 0;
    int32_t pendingBits = 0;
    // EOL, white 1 (000111), black 1 (010), white 3 (1000): 25 bits, three bytes out, one
    // pending; then white 3, black 1, white 1 (1000 010 000111) continue from that bit.
    EncodeCCITTRow1D(picture.Row(0), 5, &stream, pendingByte, pendingBits, abort, fill);
    EXPECT_EQ(stream.GetSize(), 3);
    EXPECT_EQ(pendingBits, 1);
    EncodeCCITTRow1D(picture.Row(1), 5, &stream, pendingByte, pendingBits, abort, fill);
    // A null row of width 0 ends the strip.
    EncodeCCITTRow1D(nullptr, 0, &stream, pendingByte, pendingBits, abort, fill);
    // Row 1 adds 25 more bits: 50 in all, which is 6 bytes written and 2 bits pending. The pending
    // byte is appended below so the 50 bits can be compared in full.
    EXPECT_EQ(stream.GetSize(), 6);
    EXPECT_EQ(pendingBits, 2) << "the end of a one-dimensional strip adds nothing";
    std::vector<uint8_t> written(static_cast<const uint8_t*>(stream.GetMemory()),
                                 static_cast<const uint8_t*>(stream.GetMemory()) + 6);
    written.push_back(pendingByte);
    EXPECT_EQ(written, StreamBytes("000000000001" "000111" "010" "1000"
                                   "000000000001" "1000" "010" "000111", fill));
    // The stream is emptied before the next coding. The pending state is reset by hand.
    stream.SetSize(0);

    std::vector<uint8_t> ref;
    pendingBits = 0;
    pendingByte = 0;
    EncodeCCITTRowG3(picture.Row(0), 5, &stream, pendingByte, pendingBits, ref, abort, fill);
    EXPECT_EQ(ref.size(), 4u) << "(width + 31) div 32 x 4 bytes";
    EncodeCCITTRowG3(nullptr, 0, &stream, pendingByte, pendingBits, ref, abort, fill);
    EXPECT_TRUE(ref.empty());
    // EOL, 1, 13 bits of runs, EOL: 38 bits, so the EOL's last 6 bits (000001) stay pending,
    // padded with zeros.
    EXPECT_EQ(pendingBits, 6);
    // "000001" padded with zeros is 00000100 (0x04). In fill order 2 the byte is reversed to
    // 00100000 (0x20).
    EXPECT_EQ(pendingByte, fill == 1 ? 0x04 : 0x20);

    pendingBits = 0;
    pendingByte = 0;
    EncodeCCITTRowG4(picture.Row(0), 5, &stream, pendingByte, pendingBits, ref, abort, fill);
    EncodeCCITTRowG4(picture.Row(1), 5, &stream, pendingByte, pendingBits, ref, abort, fill);
    // The ending call leaves no bits pending and empties the reference row, and abort stays false
    // because the memory stream accepted every write.
    EncodeCCITTRowG4(nullptr, 0, &stream, pendingByte, pendingBits, ref, abort, fill);
    EXPECT_EQ(pendingBits, 0) << "Group 4 ends on a byte boundary";
    EXPECT_TRUE(ref.empty());
    EXPECT_FALSE(abort);
  }
}

// A stream that takes nothing.
class RefusingStream : public TStream {
 public:
  int32_t Read(void*, int32_t) override { return 0; }
  // Returning 0 reports that nothing was written, which the encoders count as a short write.
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

TEST_F(CCITTEncode, ShortWritesSetTheAbortFlagAndCodingGoesOn) {
  const BilevelPicture page = test::MakeFaxPage(100, 4, 3);
  for (CCITTCoding coding :
       {CCITTCoding::RLE, CCITTCoding::G3OneD, CCITTCoding::G3TwoD, CCITTCoding::G4}) {
    RefusingStream stream;
    bool abort = false;
    uint8_t pendingByte = 0;
    int32_t pendingBits = 0;
    std::vector<uint8_t> ref;
    for (int32_t y = 0; y < page.Height; ++y) {
      const uint8_t* row = page.Row(y);
      if (coding == CCITTCoding::RLE) EncodeCCITTRowRLE(row, 100, &stream, abort, 1);
      if (coding == CCITTCoding::G3OneD)
        EncodeCCITTRow1D(row, 100, &stream, pendingByte, pendingBits, abort, 1);
      if (coding == CCITTCoding::G3TwoD)
        EncodeCCITTRowG3(row, 100, &stream, pendingByte, pendingBits, ref, abort, 1);
      if (coding == CCITTCoding::G4)
        EncodeCCITTRowG4(row, 100, &stream, pendingByte, pendingBits, ref, abort, 1);
    }
    EXPECT_TRUE(abort) << test::NameOf(coding);
    // Both two-dimensional codings go on updating the reference row after writes fail.
    if (coding == CCITTCoding::G3TwoD || coding == CCITTCoding::G4) {
      EXPECT_FALSE(ref.empty()) << "the reference row still follows the rows";
    }
  }
  bool abort = false;
  const uint8_t row = 0x80;
  // A null stream counts as a failed write.
  EncodeCCITTRowRLE(&row, 8, nullptr, abort, 1);
  EXPECT_TRUE(abort) << "no stream is a failed write";
}

TEST_F(CCITTEncode, IdenticalRowsAreCodedAsV0Only) {
  const BilevelPicture page = test::MakeFaxPage(300, 1, 11);
  std::vector<uint8_t> ref(page.Row(0), page.Row(0) + page.RowBytes());
  // 4 bytes per pixel plus 32 bytes leaves room beyond any code length this row can produce.
  std::vector<uint8_t> buffer(4 * 300 + 32);
  int64_t pos = 0;
  // ref is a copy of the row itself, so every change lines up with the reference.
  EncodeCCITTRow2DCodes(page.Row(0), ref.data(), buffer.data(), pos, 300, 1);
  int32_t changes = 0;
  for (int32_t x = 0; x < 300; ++x) changes += (x == 0 ? 0 : page.Pixel(x - 1, 0)) != page.Pixel(x, 0);
  // One '1' (V0) per change plus one more. Pixel 0 counts as a change only if it is 1, since it is
  // compared with 0.
  EXPECT_EQ(BitText(buffer, pos), std::string(changes + 1, '1'));
}

// Our decoders get back what our encoders coded: many pages, widths around byte and makeup
// boundaries and past 2560, every coding, both fill orders, strips of several sizes.
TEST_F(CCITTEncode, EveryCodingDecodesBackToItsInput) {
  const int32_t widths[] = {1, 7, 8, 9, 31, 63, 64, 65, 300, 1728, 2561, 5200};
  // The seed goes up by one for each combination, so every case codes a different page.
  uint32_t seed = 1;
  for (int32_t width : widths)
    for (CCITTCoding coding :
         {CCITTCoding::RLE, CCITTCoding::G3OneD, CCITTCoding::G3TwoD, CCITTCoding::G4})
      for (int32_t fill : {1, 2}) {
        const BilevelPicture page = test::MakeFaxPage(width, 24, seed++);
        // Narrow pages use strips of 7 rows, so the 24 rows span four strips and the last one
        // holds only 3 rows.
        const int32_t rowsPerStrip = width < 100 ? 7 : 24;
        test::TIFFStrips tiff;
        ASSERT_TRUE(test::ParseTIFFStrips(test::EncodeCCITTFile(page, coding, fill, rowsPerStrip),
                                          tiff));
        const BilevelPicture decoded = test::DecodeCCITTStrips(tiff);
        // Decoded pixels are the inverse of the page's values, so the decoded page is compared
        // with page.Inverted().
        ASSERT_TRUE(decoded.SamePixels(page.Inverted()))
            << test::NameOf(coding) << " width " << width << " fill " << fill;
      }
}

}  // namespace
}  // namespace calmora
