// ReadDICOMStream on multi-frame files against dcmj2pnm: every frame of native data and of RLE,
// lossless and baseline JPEG data with and without an offset table, baseline frames split over
// fragments; a frame that cannot be located fails the read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/imaging/codecs/dicom/dicom_test_files.h"

namespace calmora::test {
namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int32_t kFrames = 3;

// Sample c of pixel (x, y) of frame f: a pattern of its own per frame, busy enough that a
// baseline frame takes more than a kilobyte. Grey frames start with 0 and 255, so the stretch
// of compressed grey leaves them as they are.
uint8_t Sample(int32_t f, int32_t x, int32_t y, int32_t c, bool colour) {
  if (!colour && y == 0 && x < 2) return x == 0 ? 0 : 255;
  return static_cast<uint8_t>(x * 37 + y * 11 + f * 90 + c * 60 + (x * y * (f + 3)) % 29);
}

// A native multi-frame file of 8-bit grey or RGB frames.
std::string MultiFrameFile(bool colour, int32_t frames = kFrames) {
  DataSet set;
  set.Add(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7")
      .Add(0x0008, 0x0018, "UI", "1.2.3.4.5.6")
      .US(0x0028, 0x0002, colour ? 3 : 1)
      .Add(0x0028, 0x0004, "CS", colour ? "RGB" : "MONOCHROME2");
  if (colour) set.US(0x0028, 0x0006, 0);
  set.Add(0x0028, 0x0008, "IS", std::to_string(frames))
      .US(0x0028, 0x0010, kHeight)
      .US(0x0028, 0x0011, kWidth)
      .US(0x0028, 0x0100, 8)
      .US(0x0028, 0x0101, 8)
      .US(0x0028, 0x0102, 7)
      .US(0x0028, 0x0103, 0);
  std::string samples;
  for (int32_t f = 0; f < frames; ++f)
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        for (int32_t c = 0; c < (colour ? 3 : 1); ++c)
          samples.push_back(static_cast<char>(Sample(f, x, y, c, colour)));
  set.Add(0x7FE0, 0x0010, "OB", samples);
  return Part10(kExplicitLittle, set.Bytes());
}

struct FrameCase {
  const char* Name;
  const char* Command;  // makes out.dcm from in.dcm
  bool Colour;
  bool Located;         // whether the frames can be told apart (else the read fails)
  int32_t Tolerance;    // baseline JPEG: dcmtk's own IDCT against ours
};

const FrameCase kCases[] = {
    {"native grey", "cp in.dcm out.dcm", false, true, 0},
    {"native colour big-endian", "dcmconv +tb in.dcm out.dcm", true, true, 0},
    {"RLE grey with table", "dcmcrle in.dcm out.dcm", false, true, 0},
    {"RLE grey without table", "dcmcrle -ot in.dcm out.dcm", false, true, 0},
    {"RLE colour without table", "dcmcrle -ot in.dcm out.dcm", true, true, 0},
    {"lossless grey with table", "dcmcjpeg +e1 in.dcm out.dcm", false, true, 0},
    {"lossless colour without table", "dcmcjpeg +e1 -ot in.dcm out.dcm", true, true, 0},
    {"baseline with table", "dcmcjpeg +eb in.dcm out.dcm", true, true, 3},
    {"baseline without table", "dcmcjpeg +eb -ot in.dcm out.dcm", true, true, 3},
    {"baseline fragments with table", "dcmcjpeg +eb +fs 1 in.dcm out.dcm", true, true, 3},
    // Fragments of 1 kilobyte without a table: nothing says which fragments make a frame
    // (dcmtk cannot tell either).
    {"baseline fragments without table", "dcmcjpeg +eb +fs 1 -ot in.dcm out.dcm", true, false,
     3},
};

TEST(DICOMFrames, EveryFrameIsDcmtksFrame) {
  for (const char* tool : {"dcmconv", "dcmcrle", "dcmcjpeg", "dcmj2pnm"})
    CALMORA_REQUIRE_TOOL(tool);
  ScratchFolder folder("calmora-dicom-frames");
  for (const FrameCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(WriteFileBytes(folder.File("in.dcm"), MultiFrameFile(c.Colour)));
    RunIn(folder, c.Command);
    const std::string file = ReadFileBytes(folder.File("out.dcm"));
    if (!c.Located) {
      for (const int32_t f : {0, 1, 2, kFrames + 4}) {
        const DICOMRead read = ReadDICOMBytes(file, false, f);
        EXPECT_TRUE(read.Aborting) << f;
        EXPECT_EQ(read.Params->ImageCount, kFrames);
      }
      continue;
    }
    std::vector<std::vector<int64_t>> references;
    for (int32_t f = 0; f < kFrames; ++f) {
      references.push_back(DcmtkSamples(folder, "out.dcm", f));
      ASSERT_EQ(references.back().size(), size_t{kWidth} * kHeight * (c.Colour ? 3 : 1));
    }
    // The frames differ, so a reader that gives frame 0 for all of them fails.
    ASSERT_NE(references[0], references[1]);
    ASSERT_NE(references[1], references[2]);
    for (int32_t f = 0; f < kFrames; ++f) {
      SCOPED_TRACE(f);
      const DICOMRead read = ReadDICOMBytes(file, false, f);
      EXPECT_EQ(read.Params->ImageCount, kFrames);
      ASSERT_FALSE(read.Aborting);
      EXPECT_EQ(read.Params->ImageIndex, f);
      ASSERT_EQ(read.Bitmap->Format, c.Colour ? pv24RGB : pv8g);
      EXPECT_LE(LargestDifference(AllSamples(*read.Bitmap), references[f]), c.Tolerance);
    }
    // An index past the last frame gives the last frame.
    const DICOMRead past = ReadDICOMBytes(file, false, kFrames + 4);
    EXPECT_FALSE(past.Aborting);
    EXPECT_EQ(past.Params->ImageIndex, kFrames - 1);
    EXPECT_EQ(AllSamples(*past.Bitmap), AllSamples(*ReadDICOMBytes(file, false, 2).Bitmap));
  }
}

// A single baseline frame split over fragments without a table: all of them are the frame.
TEST(DICOMFrames, OneFrameInFragmentsIsJoined) {
  for (const char* tool : {"dcmcjpeg", "dcmj2pnm"}) CALMORA_REQUIRE_TOOL(tool);
  ScratchFolder folder("calmora-dicom-frames");
  ASSERT_TRUE(WriteFileBytes(folder.File("in.dcm"), MultiFrameFile(true, 1)));
  for (const char* command : {"dcmcjpeg +eb +fs 1 -ot in.dcm out.dcm",
                              "dcmcjpeg +eb +fs 1 in.dcm out.dcm"}) {
    SCOPED_TRACE(command);
    RunIn(folder, command);
    const std::string file = ReadFileBytes(folder.File("out.dcm"));
    // More than one fragment item after the offset table's.
    const std::string item("\xFE\xFF\x00\xE0", 4);
    size_t items = 0;
    for (size_t at = file.find(item); at != std::string::npos; at = file.find(item, at + 1))
      ++items;
    ASSERT_GT(items, 2u);
    const std::vector<int64_t> reference = DcmtkSamples(folder, "out.dcm");
    const DICOMRead read = ReadDICOMBytes(file);
    ASSERT_FALSE(read.Aborting);
    EXPECT_LE(LargestDifference(AllSamples(*read.Bitmap), reference), 3);
  }
}

}  // namespace
}  // namespace calmora::test
