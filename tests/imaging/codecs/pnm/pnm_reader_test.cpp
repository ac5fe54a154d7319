// ReadPXMStream against netpbm: every magic in its plain and binary form (made by pnmtopnm and
// pnmtoplainpnm), maxvals 1 to 65535, comments between every header token, compared with
// pamtable's decode of the very file brought to the reader's rules (scaled by the maxval).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/imaging/codecs/pnm/pnm_test_files.h"

namespace calmora::test {
namespace {

constexpr int32_t kWidth = 11;
constexpr int32_t kHeight = 5;

// Sample i of a test image with the largest value maxval: 0 and maxval first, then a spread.
int64_t SampleOf(int64_t i, int64_t maxval) {
  if (i == 0) return 0;
  if (i == 1) return maxval;
  return (i * i * 7919 + i * 104729) % (maxval + 1);
}

// A plain file of the samples, for netpbm to turn into the forms under test.
std::string PlainSource(int plainMagic, int64_t maxval) {
  const bool bits = plainMagic == 1;
  const int channels = plainMagic == 3 ? 3 : 1;
  std::string text = "P" + std::to_string(plainMagic) + "\n";
  text += std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n";
  if (!bits) text += std::to_string(maxval) + "\n";
  for (int64_t i = 0; i < int64_t{kWidth} * kHeight * channels; ++i) {
    // A bit map's "1" is black: sample 1 (white) is written "0".
    text += std::to_string(bits ? 1 - SampleOf(i, 1) : SampleOf(i, maxval));
    text += (i + 1) % kWidth == 0 ? "\n" : " ";
  }
  return text;
}

// The file's header again, with a comment after every token (one right against the width) in
// place of netpbm's plain header of `lines` lines. Netpbm wants the magic first; the reader also
// takes a comment ahead of it.
std::string WithComments(const std::string& file, int magic, int64_t maxval) {
  size_t rasterStart = 0;
  const int lines = magic == 1 || magic == 4 ? 2 : 3;
  for (int i = 0; i < lines; ++i) rasterStart = file.find('\n', rasterStart) + 1;
  std::string header = "P" + std::to_string(magic) + "\n# first\n" +
                       std::to_string(kWidth) + "#   right after the width  \n#second\n" +
                       std::to_string(kHeight) + "\n";
  if (lines == 3) header += "#\tthird\t\n" + std::to_string(maxval) + "\n";
  return header + file.substr(rasterStart);
}

std::vector<std::string> CommentsWritten(int magic) {
  std::vector<std::string> comments = {"before the magic", "first", "right after the width",
                                       "second"};
  if (magic != 1 && magic != 4) comments.push_back("third");
  return comments;
}

// Netpbm's samples as the reader keeps them: scaled by the maxval to 0..255 (0..65535 for
// 16-bit pixels), truncated; full-range bytes as they are, and words of maxval 65535 as their
// high byte.
std::vector<int64_t> Expected(const std::vector<int64_t>& netpbm, int magic, int64_t maxval,
                              bool native) {
  std::vector<int64_t> out;
  for (int64_t v : netpbm) {
    if (magic == 1 || magic == 4) {
      out.push_back(v);
    } else if (native) {
      out.push_back(v * 65535 / maxval);
    } else if (magic >= 5 && maxval == 65535) {
      out.push_back(v >> 8);
    } else {
      out.push_back(v * 255 / maxval);
    }
  }
  // Grey forms fill all three channels.
  if (magic == 2 || magic == 5) {
    std::vector<int64_t> rgb;
    for (int64_t v : out) rgb.insert(rgb.end(), {v, v, v});
    return rgb;
  }
  return out;
}

struct DecodeCase {
  int Magic;
  int64_t Maxval;
};

class PXMDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PXMDecode, EqualsNetpbmUnderTheReadersRules) {
  CALMORA_REQUIRE_TOOL("pamtable");
  CALMORA_REQUIRE_TOOL("pnmtoplainpnm");
  const auto [magic, maxval] = GetParam();
  const bool plain = magic <= 3;
  const int channels = magic == 3 || magic == 6 ? 3 : 1;
  ScratchFolder folder("pxm-decode");
  const std::string source = PlainSource(plain ? magic : magic - 3, maxval);
  ASSERT_TRUE(WriteFileBytes(folder.File("source.pnm"), source));
  // The kind's own tool: pnmtopnm would make a bit map of a grey map of maxval 1.
  const std::string tool = channels == 3                ? "ppmtoppm"
                           : magic == 1 || magic == 4 ? "pnmtopnm"
                                                      : "pgmtopgm";
  const std::string binaryCommand = tool + " < " + ShellQuoted(folder.File("source.pnm"));
  // pnmtoplainpnm too turns a grey map of maxval 1 into a bit map; the tool's own -plain does not.
  const std::string plainTool =
      channels == 1 && magic != 1 && maxval == 1 ? " -plain" : " | pnmtoplainpnm";
  const std::string command = plain ? binaryCommand + plainTool : binaryCommand;
  const ToolResult made = RunTool(command + " > " + ShellQuoted(folder.File("made.pnm")));
  ASSERT_EQ(made.Status, 0) << made.Output;
  const std::string file = WithComments(ReadFileBytes(folder.File("made.pnm")), magic, maxval);
  ASSERT_TRUE(WriteFileBytes(folder.File("test.pnm"), file));
  const std::vector<int64_t> netpbm = NetpbmSamples(folder.File("test.pnm"));
  const std::string read = "# before the magic\n" + file;
  ASSERT_EQ(netpbm.size(), size_t{kWidth} * kHeight * channels);

  for (const bool native : {false, true}) {
    TIOParamsVals params(nullptr);
    params.NativePixelFormat = native;
    TPVBitmap bitmap;
    const ReadResult result = ReadPXMBytes(read, bitmap, params);
    ASSERT_FALSE(result.Aborting);
    EXPECT_EQ(bitmap.Width, kWidth);
    EXPECT_EQ(bitmap.Height, kHeight);
    const bool oneBit = magic == 1 || magic == 4;
    const bool wideNative = native && magic == 6 && maxval > 255;
    EXPECT_EQ(bitmap.Format, oneBit ? pv1g : wideNative ? pvRGB48 : pv24RGB);
    EXPECT_EQ(BitmapSamples(bitmap), Expected(netpbm, magic, maxval, wideNative));
    EXPECT_EQ(params.PXM_Comments, CommentsWritten(magic));
    EXPECT_EQ(params.Width, kWidth);
    EXPECT_EQ(params.OriginalHeight, kHeight);
    EXPECT_EQ(params.BitsPerSample, oneBit ? 1 : magic == 6 && maxval > 255 ? 16 : 8);
    EXPECT_EQ(params.SamplesPerPixel, channels);
    // One report per row, the last at 100 (a plain bit map does not report its last row).
    ASSERT_FALSE(result.Progress.empty());
    EXPECT_EQ(result.Progress.size(), size_t{kHeight} - (magic == 1 ? 1 : 0));
    if (magic != 1) {
      EXPECT_EQ(result.Progress.back(), 100);
    }
  }
}

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases = {{1, 1}, {4, 1}};
  for (int magic : {2, 3, 5, 6})
    for (int64_t maxval : {1, 7, 15, 100, 255, 1000, 1023, 4095, 65535})
      cases.push_back({magic, maxval});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllForms, PXMDecode, ::testing::ValuesIn(DecodeCases()),
                         [](const auto& testInfo) {
                           return "P" + std::to_string(testInfo.param.Magic) + "_max" +
                                  std::to_string(testInfo.param.Maxval);
                         });

TEST(ReadPXMStream, ACommentAmongPlainSamplesIsOneSampleOfZero) {
  const std::string file = "P2\n3 2\n10\n10 5\n# note\n10 2 1 9\n";
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  ASSERT_FALSE(ReadPXMBytes(file, bitmap, params).Aborting);
  // 10 5 (comment = 0) 10 2 1: the 9 is left over.
  const std::vector<int64_t> grey = {255, 127, 0, 255, 51, 25};
  std::vector<int64_t> expected;
  for (int64_t v : grey) expected.insert(expected.end(), {v, v, v});
  EXPECT_EQ(BitmapSamples(bitmap), expected);
  EXPECT_TRUE(params.PXM_Comments.empty());
}

TEST(ReadPXMStream, PlainSamplesAboveMaxvalAreClamped) {
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  ASSERT_FALSE(ReadPXMBytes("P3 2 1 100\n100 101 99999999999999999999 0 50 7\n", bitmap, params)
                   .Aborting);
  EXPECT_EQ(BitmapSamples(bitmap), (std::vector<int64_t>{255, 255, 255, 0, 127, 17}));
}

TEST(ReadPXMStream, ParamsOnlyReadsTheHeaderAndLeavesTheBitmap) {
  TIOParamsVals params(nullptr);
  params.ColorMap = std::make_unique<TPVRGB[]>(2);
  params.ColorMapCount = 2;
  TPVBitmap bitmap;
  const ReadResult result = ReadPXMBytes("P6 # c\n300 200 65535\n", bitmap, params, true);
  EXPECT_FALSE(result.Aborting);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(params.Width, 300);
  EXPECT_EQ(params.Height, 200);
  EXPECT_EQ(params.BitsPerSample, 16);
  EXPECT_EQ(params.SamplesPerPixel, 3);
  EXPECT_EQ(params.ColorMap, nullptr);
  EXPECT_EQ(params.ColorMapCount, 0);
  EXPECT_EQ(params.PXM_Comments, std::vector<std::string>{"c"});
}

TEST(ReadPXMStream, LeavesTheStreamAfterTheImage) {
  // Two images back to back, as netpbm's multi-image streams hold them.
  const std::string two = "P5 2 1 255\n\x01\x02P2 1 1 255\n7\n";
  TPVMemStream stream(two.data(), static_cast<int64_t>(two.size()));
  for (const int64_t expected : {1, 7}) {
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    ReadPXMStream(&stream, bitmap, params, progress, false);
    ASSERT_FALSE(aborting);
    EXPECT_EQ(BitmapSamples(bitmap)[0], expected);
  }
}

}  // namespace
}  // namespace calmora::test
