// The any-map and wireless bitmap readers on damaged and hostile data: bad headers, sizes
// refused before any storage is asked for, cuts at every byte, in memory and in temporary-file
// storage; and the I/O adapters' answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/imaging/codecs/pnm/pnm_test_files.h"

namespace calmora::test {
namespace {

// One input a reader must refuse; Name is streamed after each failed expectation so the failing
// case can be found from inside the loop.
struct HostileCase {
  const char* Name;
  std::string Bytes;
  bool Allocates;  // whether storage may be asked for before the failure shows
};

// The huge cases declare rasters far larger than the bytes that follow: "huge P5 16-bit" needs
// 1000 × 1000 two-byte samples, 2,000,000 bytes, and carries 1,999,999, one short, yet must still
// leave the bitmap empty. Only the last two cases have a valid header whose shortfall shows among
// the samples, so only they may have storage asked for before the failure.
const HostileCase kPXMCases[] = {
    {"empty", "", false},
    {"only a comment", "# nothing else\n", false},
    {"magic alone", "P6", false},
    {"no height", "P6 4", false},
    {"no maxval", "P6 4 4", false},
    {"P7", "P7 4 4 255\n", false},
    {"lower case magic", "p6 1 1 255\nabc", false},
    {"width not a number", "P6 four 4 255\n", false},
    {"height 0", "P5 4 0 255\n", false},
    {"maxval 0", "P2 2 1 0\n1 1\n", false},
    {"maxval 0 binary", "P5 2 1 0\nab", false},
    {"maxval not a number", "P5 2 1 x\nab", false},
    {"negative width and height", "P6\n-1 -1\n255\nabc", false},
    {"negative height", "P5 2 -3 255\nabcdef", false},
    {"negative maxval", "P6 1 1 -1\nabc", false},
    {"P6 maxval above 16 bits", "P6 1 1 65536\n123456", false},
    {"P5 maxval above 16 bits", "P5 1 1 70000\n12", false},
    {"width past int32", "P5 2147483648 1 255\n", false},
    {"side of 41 digits", "P4 " + std::string(41, '9') + " 1\n", false},
    {"huge P6", "P6 2147483647 2147483647 255\n" + std::string(64, 'x'), false},
    {"huge P4", "P4 100000 100000\n" + std::string(64, 'x'), false},
    {"huge P5 16-bit", "P5 1000 1000 65535\n" + std::string(1999999, 'x'), false},
    {"huge P1", "P1 1000 1000\n0101", false},
    {"huge P3", "P3 1000 1000 255\n1 2 3", false},
    {"P1 short of bits", "P1 4 2\n01 x y z 10 1", true},
    {"P3 short of samples", "P3 2 1 255\n1 2 3 4 5 ", true},
};

// Each case runs at both extremes of FileThreshold, 0 and INT64_MAX, so whichever storage that
// threshold selects is exercised both ways.
TEST(PXMHostile, BadHeadersAndImpossibleSizesAreRefused) {
  for (const int64_t threshold : {INT64_MAX, int64_t{0}}) {
    for (const HostileCase& c : kPXMCases) {
      // Fresh params and bitmap per case, so nothing one case leaves behind can hide or cause
      // another case's failure.
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      bitmap.FileThreshold = threshold;
      // Aborting comes back through the flag that ReadBytes hands the reader in the progress
      // record.
      EXPECT_TRUE(ReadPXMBytes(c.Bytes, bitmap, params).Aborting) << c.Name;
      // Cases that may allocate are only held to aborting, not to an empty bitmap.
      if (!c.Allocates) {
        EXPECT_TRUE(bitmap.IsEmpty()) << c.Name;
      }
    }
  }
}

TEST(PXMHostile, EveryCutOfTheDataIsReported) {
  // The sizes follow from the headers: P6 3 2 255 needs 3 × 2 × 3 = 18 bytes, and maxval 1000
  // takes two bytes a sample, so P6 2 2 1000 needs 24 and P5 3 2 1000 needs 12. P4 9 2 needs 2
  // bytes a row, 4 in all, and is built with an explicit length of 11 (7 header bytes + 4) because
  // its raster holds a zero byte that would end a plain C string.
  const std::string files[] = {
      "P6 3 2 255\n" + std::string(18, '\x41'),
      std::string("P6 2 2 1000\n") + std::string(24, '\x03'),
      "P5 3 2 15\n\x01\x02\x03\x04\x05\x06",
      std::string("P5 3 2 1000\n") + std::string(12, '\x02'),
      std::string("P4 9 2\n\xAA\x80\x55\x00", 11),
      "P1 3 2\n010\n111",
      "P2 3 2 9\n1 2 3\n4 5 6",
      "P3 1 2 9\n1 2 3\n4 5 6",
  };
  for (const int64_t threshold : {INT64_MAX, int64_t{0}}) {
    for (const std::string& whole : files) {
      TIOParamsVals wholeParams(nullptr);
      TPVBitmap complete;
      // The whole file must read first, so a failure below is owed to the cut and not to the file
      // itself.
      ASSERT_FALSE(ReadPXMBytes(whole, complete, wholeParams).Aborting) << whole;
      // Cuts run from 0 to size − 1, so every proper prefix, the empty one included, must abort.
      for (size_t cut = 0; cut < whole.size(); ++cut) {
        TIOParamsVals params(nullptr);
        TPVBitmap bitmap;
        bitmap.FileThreshold = threshold;
        EXPECT_TRUE(ReadPXMBytes(whole.substr(0, cut), bitmap, params).Aborting)
            << whole.substr(0, 6) << " cut at " << cut;
      }
    }
  }
}

// The sides are the standard's multi-byte integers, 7 bits a byte with the high bit meaning
// another byte follows. That is why 0x81 alone is a cut width, and why four bytes FF FF FF 7F give
// the largest side, 2^28 − 1 = 268,435,455. "one row short" is 9 × 3: 2 bytes a row and 6 in all,
// with 4 given.
TEST(WBMPHostile, BadHeadersAndImpossibleSizesAreRefused) {
  const HostileCase cases[] = {
      {"empty", "", false},
      {"type 1", std::string("\x01\x00\x01\x01\x80", 5), false},
      {"fixed header set", std::string("\x00\x01\x01\x01\x80", 5), false},
      {"width 0", std::string("\x00\x00\x00\x01", 4), false},
      {"height 0", std::string("\x00\x00\x01\x00", 4), false},
      {"cut in the width", std::string("\x00\x00\x81", 3), false},
      {"largest sides", std::string("\x00\x00\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F", 10) + "abc", false},
      {"one row short", std::string("\x00\x00\x09\x03", 4) + "abcd", false},
  };
  for (const HostileCase& c : cases) {
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    EXPECT_TRUE(ReadBytes(PNMCodec::kWBMP, c.Bytes, bitmap, params).Aborting) << c.Name;
    // Unlike the PXM cases, every WBMP case, the short raster included, must leave the bitmap
    // empty.
    EXPECT_TRUE(bitmap.IsEmpty()) << c.Name;
  }
}

TEST(WBMPHostile, EveryCutIsReported) {
  // Width 0x81 0x01 is 1 × 128 + 1 = 129 and height is 2; a row takes ceil(129 / 8) = 17 bytes, so
  // 34 raster bytes make the image exact.
  const std::string whole = std::string("\x00\x00\x81\x01\x02", 5) + std::string(34, '\x5A');
  TIOParamsVals wholeParams(nullptr);
  TPVBitmap complete;
  ASSERT_FALSE(ReadBytes(PNMCodec::kWBMP, whole, complete, wholeParams).Aborting);
  // Every proper prefix of the 39 bytes, from empty to one raster byte short, must abort.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    EXPECT_TRUE(ReadBytes(PNMCodec::kWBMP, whole.substr(0, cut), bitmap, params).Aborting) << cut;
  }
}

// The adapters answer through three channels at once: the return value, the flag behind
// progress.Aborting, and whether the bitmap was filled.
TEST(PNMAdapters, AnswerOneForAnImageAndZeroForAFailure) {
  using Reader = int32_t (*)(TStream&, TPVBitmap&, TIOParamsVals&, bool, TPVProgressRecord&,
                             std::unique_ptr<TPVMask>&);
  struct Case {
    Reader Read;
    std::string Good;
    std::string Bad;
  };
  // Each good and bad pair differs in a single header value: maxval 255 against 0 for PXM, and
  // type byte 0 against 1 for WBMP.
  const Case cases[] = {
      {ReadPXMForIO, "P5 1 1 255\nx", "P5 1 1 0\nx"},
      {ReadWBMPForIO, std::string("\0\0\x01\x01\x80", 5), std::string("\x01\0\x01\x01\x80", 5)},
  };
  for (const Case& c : cases) {
    for (const bool good : {true, false}) {
      const std::string& bytes = good ? c.Good : c.Bad;
      TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
      TPVBitmap bitmap;
      TIOParamsVals params(nullptr);
      bool aborting = false;
      TPVProgressRecord progress;
      // The adapter reports a failure through this flag, so it must point at a live bool.
      progress.Aborting = &aborting;
      std::unique_ptr<TPVMask> mask;
      EXPECT_EQ(c.Read(stream, bitmap, params, false, progress, mask), good ? 1 : 0);
      EXPECT_EQ(aborting, !good);
      EXPECT_EQ(bitmap.IsEmpty(), !good);
      // Neither format carries a mask, so the mask must be left null whether the read succeeds or
      // fails.
      EXPECT_EQ(mask, nullptr);
    }
  }
}

TEST(PNMAdapters, TheRawPixelAdapterFillsTheCallersBitmap) {
  const std::string bytes = "abcdef";
  TPVMemStream stream(bytes.data(), 6);
  // With no header in the bytes, the caller's bitmap supplies the size and format: 3 × 2 grey
  // takes exactly the 6 bytes.
  TPVBitmap bitmap(3, 2, pv8g);
  TIOParamsVals params(nullptr);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  std::unique_ptr<TPVMask> mask;
  EXPECT_EQ(ReadRawPixelsForIO(stream, bitmap, params, false, progress, mask), 1);
  // Row 1 holding "def" shows that rows are taken from the stream in order, 3 bytes apart.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap.GetScanline(1)), 3), "def");
}

}  // namespace
}  // namespace calmora::test
