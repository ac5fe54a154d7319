// ReadTIFFStream's pixels against libtiff's own decoding (tiff2rgba): files that ImageMagick
// and tiffcp write in every compression, layout, byte order and sample kind the reader decodes
// losslessly, compared bit for bit, alpha included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/imaging/codecs/tiff/tiff_test_files.h"

namespace calmora::test {
namespace {

// One file of the sweep: its test name and the shell command that writes it.
struct PixelCase {
  const char* Name;
  const char* Command;  // IN (a 37 x 29 colour pattern) and OUT stand for the files
};

// The colour, grey and alpha sources are made from one pattern; rows per strip and tile sizes
// leave ragged last strips and tiles.
const PixelCase kCases[] = {
    {"rgb_none", "convert IN -compress None -define tiff:rows-per-strip=5 OUT"},
    {"rgb_none_one_strip", "convert IN -compress None -define tiff:rows-per-strip=29 OUT"},
    {"rgb_lzw", "convert IN -compress LZW -define tiff:rows-per-strip=7 OUT"},
    {"rgb_lzw_predictor", "convert IN -compress LZW -define tiff:predictor=2 OUT"},
    {"rgb_deflate", "convert IN -compress Zip -define tiff:rows-per-strip=4 OUT"},
    {"rgb_deflate_predictor", "convert IN -compress Zip -define tiff:predictor=2 OUT"},
    {"rgb_adobe_deflate_predictor", "convert IN -compress None OUT.0.tif && tiffcp -c zip:2 OUT.0.tif OUT"},
    {"rgb_packbits", "convert IN -compress RLE OUT"},
    {"rgb_mm_lzw", "convert IN -define tiff:endian=msb -compress LZW -define tiff:predictor=2 OUT"},
    {"rgb_mm_none", "convert IN -define tiff:endian=msb -compress None OUT"},
    {"rgb_tiles_deflate", "convert IN -compress Zip -define tiff:tile-geometry=16x16 OUT"},
    {"rgb_tiles_none", "convert IN -compress None -define tiff:tile-geometry=16x16 OUT"},
    {"rgb_planar", "convert IN -compress None -interlace Plane OUT"},
    {"rgb_planar_lzw", "convert IN -compress LZW -interlace Plane -define tiff:rows-per-strip=6 OUT"},
    {"rgb16_mm", "convert IN -depth 16 -define tiff:endian=msb -compress None OUT"},
    {"rgb16_ii_lzw_predictor", "convert IN -depth 16 -define tiff:endian=lsb -compress LZW -define tiff:predictor=2 OUT"},
    {"rgb_alpha_unassociated", "convert IN ( +clone -channel R -separate ) -alpha off -compose CopyOpacity -composite -compress LZW OUT"},
    {"grey8", "convert IN -colorspace Gray -depth 8 -compress None OUT"},
    {"grey8_packbits_tiles", "convert IN -colorspace Gray -depth 8 -compress RLE -define tiff:tile-geometry=16x16 OUT"},
    {"grey4", "convert IN -colorspace Gray -depth 4 -compress None OUT"},
    {"grey2", "convert IN -colorspace Gray -depth 2 -compress LZW OUT"},
    {"grey16_mm", "convert IN -colorspace Gray -depth 16 -define tiff:endian=msb -compress Zip OUT"},
    {"grey_min_is_white", "convert IN -colorspace Gray -depth 8 -compress None OUT.0.tif && tiffcp -c none OUT.0.tif OUT.1.tif && convert OUT.1.tif -define quantum:polarity=min-is-white -compress None OUT"},
    {"grey_alpha", "convert IN -colorspace Gray ( +clone -channel R -separate ) -alpha off -compose CopyOpacity -composite -compress None OUT"},
    {"palette8", "convert IN -colors 40 -type Palette -compress LZW OUT"},
    {"palette4", "convert IN -colors 12 -type Palette -compress None OUT"},
    {"bilevel_none", "convert IN -monochrome -compress None OUT"},
    {"bilevel_packbits_min_is_white", "convert IN -monochrome -define quantum:polarity=min-is-white -compress RLE OUT"},
    {"bilevel_g4", "convert IN -monochrome -compress Group4 OUT"},
    {"bilevel_g3_1d", "convert IN -monochrome -depth 1 -compress None OUT.0.tif && tiffcp -c g3:1d OUT.0.tif OUT"},
    {"bilevel_g3_2d", "convert IN -monochrome -depth 1 -compress None OUT.0.tif && tiffcp -c g3:2d OUT.0.tif OUT"},
    {"bilevel_g4_lsb2msb", "convert IN -monochrome -depth 1 -compress None OUT.0.tif && tiffcp -c g4 -f lsb2msb OUT.0.tif OUT"},
};

// Puts the quoted input path for IN and the plain output path for OUT, then escapes each
// parenthesis. For example, "( +clone" becomes "\( +clone".
std::string Expand(std::string command, const std::string& in, const std::string& out) {
  // Each search goes on after what it put in, which may itself hold "IN" or "OUT".
  const auto replaceAll = [&command](const std::string& word, const std::string& with) {
    for (size_t at = 0; (at = command.find(word, at)) != std::string::npos; at += with.size())
      command.replace(at, word.size(), with);
  };
  replaceAll("IN", ShellQuoted(in));
  // OUT is not quoted, so "OUT.0.tif" becomes the output path with ".0.tif" added, naming a
  // scratch file beside it.
  replaceAll("OUT", out);
  // Parentheses of ImageMagick must reach it escaped.
  for (size_t at = 0; (at = command.find_first_of("()", at)) != std::string::npos; at += 2)
    command.insert(at, "\\");
  // Each parenthesis gets a backslash inserted before it. The search goes on two places later,
  // past the inserted backslash and the parenthesis itself.
  return command;
}

class TIFFPixels : public ::testing::TestWithParam<PixelCase> {};

// The pattern is written as a 37 x 29 PPM and the case's command turns it into a TIFF. The
// reader's pixels and alpha must equal libtiff's RGBA decoding of that file exactly.
TEST_P(TIFFPixels, EqualLibtiffsDecoding) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("tiffcp");
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  ScratchFolder folder("tiff-pixels");
  const std::string in = folder.File("in.ppm"), out = folder.File("out.tif");
  ASSERT_TRUE(WriteFileBytes(in, PatternPPM(37, 29)));
  const ToolResult made = RunTool(Expand(GetParam().Command, in, out));
  ASSERT_EQ(made.Status, 0) << made.Output;
  // ReferenceRGBA gets true only for cases whose name contains "alpha".
  const std::string reference = ReferenceRGBA(out, std::string(GetParam().Name).find("alpha") != std::string::npos);
  ASSERT_EQ(reference.size(), 37u * 29 * 4);

  TFileStream stream(out, fmOpenRead);
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  const TIFFReadResult result = ReadTIFFFromStream(stream, bitmap, params);
  ASSERT_FALSE(result.Aborting);
  ASSERT_EQ(bitmap.GetWidth(), 37);
  ASSERT_EQ(bitmap.GetHeight(), 29);
  // Counts every differing pixel but reports only the first five, since the post-increment lets
  // counts 0 to 4 through.
  int32_t mismatches = 0;
  for (int32_t y = 0; y < 29; ++y)
    for (int32_t x = 0; x < 37; ++x) {
      const char* p = reference.data() + (size_t(y) * 37 + x) * 4;
      const TPVRGB ours = bitmap.GetPixelAsRGB(x, y);
      // Without a mask the pixel counts as opaque, 255, to match libtiff's alpha byte.
      const int32_t alpha = result.Mask ? result.Mask->GetPixel(x, y) : 255;
      const bool same = ours.r == uint8_t(p[0]) && ours.g == uint8_t(p[1]) &&
                        ours.b == uint8_t(p[2]) && alpha == uint8_t(p[3]);
      if (!same && mismatches++ < 5)
        ADD_FAILURE() << GetParam().Name << " at " << x << "," << y << ": ours " << int(ours.r)
                      << " " << int(ours.g) << " " << int(ours.b) << " " << alpha << ", libtiff "
                      << int(uint8_t(p[0])) << " " << int(uint8_t(p[1])) << " "
                      << int(uint8_t(p[2])) << " " << int(uint8_t(p[3]));
    }
  EXPECT_EQ(mismatches, 0);
}

// Uncompressed strips in a memory stream are converted where they lie; from a file they are
// read into a buffer first. Both ways give the same pixels and leave the stream at the same
// place.
TEST_P(TIFFPixels, SameFromMemoryAsFromFile) {
  // Only tools that write the file are needed here, since no libtiff reference is made.
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("tiffcp");
  ScratchFolder folder("tiff-memory");
  const std::string in = folder.File("in.ppm"), out = folder.File("out.tif");
  ASSERT_TRUE(WriteFileBytes(in, PatternPPM(37, 29)));
  const ToolResult made = RunTool(Expand(GetParam().Command, in, out));
  ASSERT_EQ(made.Status, 0) << made.Output;

  TFileStream file(out, fmOpenRead);
  TIOParamsVals fileParams(nullptr);
  TPVBitmap fromFile;
  // The file is read through a file stream with fresh parameters, then read again from its bytes
  // in a memory stream.
  const TIFFReadResult fileResult = ReadTIFFFromStream(file, fromFile, fileParams);
  const std::string bytes = ReadFileBytes(out);
  TPVMemStream memory(bytes.data(), static_cast<int64_t>(bytes.size()));
  TIOParamsVals memoryParams(nullptr);
  TPVBitmap fromMemory;
  const TIFFReadResult memoryResult = ReadTIFFFromStream(memory, fromMemory, memoryParams);

  ASSERT_FALSE(fileResult.Aborting);
  ASSERT_FALSE(memoryResult.Aborting);
  // Both reads must stop at the same stream position.
  EXPECT_EQ(memory.GetPosition(), file.GetPosition());
  ASSERT_EQ(fromMemory.GetPixelFormat(), fromFile.GetPixelFormat());
  ASSERT_EQ(fromMemory.GetWidth(), 37);
  ASSERT_EQ(fromMemory.GetHeight(), 29);
  // Compares only the bytes that hold the 37 pixels, not row padding. At 24 bits that is 111
  // bytes; at 1 bit it is (37 + 7) / 8 = 5.
  const size_t rowBytes = (size_t(37) * fromFile.GetBitCount() + 7) / 8;
  for (int32_t y = 0; y < 29; ++y)
    ASSERT_EQ(std::memcmp(fromMemory.GetScanline(y), fromFile.GetScanline(y), rowBytes), 0)
        << GetParam().Name << " row " << y;
}

// Each instantiated test is named after its case's Name.
INSTANTIATE_TEST_SUITE_P(Files, TIFFPixels, ::testing::ValuesIn(kCases),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

}  // namespace
}  // namespace calmora::test
