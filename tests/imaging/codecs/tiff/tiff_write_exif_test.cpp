// The EXIF and GPS directories of the TIFF writer and the EXIF blocks built on them: values as
// exiftool reads them, its validation, the entries byte by byte, the maker note, rationals
// against a model, and BuildExifBlock's payload with its thumbnail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <sstream>

#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/tiff/tiff_write_tools.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

using namespace test;

void AddMakerNoteEntry(std::string& bytes, uint16_t tag, uint16_t type, uint32_t count,
                       uint32_t value) {
  for (uint32_t v : {uint32_t(tag), uint32_t(type)}) bytes += std::string{char(v), char(v >> 8)};
  for (uint32_t v : {count, value})
    bytes += std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

void FillExif(TIOParamsVals& p) {
  p.EXIF_HasEXIFData = true;
  p.EXIF_ExposureTime = 0.004;
  p.EXIF_FNumber = 2.8;
  p.EXIF_ExposureBiasValue = -0.7;
  p.EXIF_ExifVersion = "0230";
  p.EXIF_XResolution = 72.9;
  p.EXIF_YResolution = 0;
  p.EXIF_Make = "Calmora";
  p.EXIF_Model = "Test";
  p.EXIF_DateTime = "2026:12:11 10:00:00";
  p.EXIF_XPTitle = u"Hi";
  p.EXIF_UserCommentCode = std::string("ASCII\0\0\0", 8);
  p.EXIF_UserComment = "hello world";
  p.EXIF_ExposureMode = -1;
  p.EXIF_WhiteBalance = 0;
  p.EXIF_ExifImageWidth = 70000;
  p.EXIF_ExifImageHeight = 200;
  p.EXIF_GPSVersionID = "2.2.0.0";
  p.EXIF_GPSLatitudeRef = "N";
  p.EXIF_GPSLatitude = {48, 51, 29.5};
  p.EXIF_GPSLongitudeRef = "E";
  p.EXIF_GPSLongitude = {2, 17, 40};
  p.EXIF_GPSAltitudeRef = "0";
  p.EXIF_GPSAltitude = 35.5;
  p.EXIF_GPSMapDatum = "WGS-84";
  // A maker note of two entries: 2,000 bytes (dropped) and a 6-byte text (copied).
  std::string note;
  note += std::string{2, 0};
  AddMakerNoteEntry(note, 1, 7, 2000, 26);
  AddMakerNoteEntry(note, 2, 2, 6, 26 + 2000);
  note += std::string(2000, 'z');
  note += std::string("abcde\0", 6);
  p.EXIF_MakerNote.Data.Write(note.data(), static_cast<int32_t>(note.size()));
  p.EXIF_MakerNote.ReadTags();
}

TEST(WriteTIFFExifTags, ExiftoolReadsTheFieldsBackAndValidatesThem) {
  CALMORA_REQUIRE_TOOL("exiftool");
  ScratchFolder folder("tiff-write-exif");
  TPVBitmap bitmap(16, 8, pv24RGB);
  TIOParamsVals params(nullptr);
  FillExif(params);
  const std::string path = folder.File("exif.tif");
  ASSERT_TRUE(WriteFileBytes(path, WriteTIFFBytes(&bitmap, params)));
  const ToolResult read = RunTool("exiftool -n -S " + ShellQuoted(path), false);
  ASSERT_EQ(read.Status, 0);
  std::map<std::string, std::string> fields;
  std::istringstream lines(read.Output);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
  }
  const std::pair<const char*, const char*> expected[] = {
      {"ExposureTime", "0.004"},     {"FNumber", "2.8"},
      {"ExposureCompensation", "-0.7"}, {"XPTitle", "Hi"},
      {"UserComment", "hello world"}, {"GPSVersionID", "2 2 0 0"},
      {"GPSLatitudeRef", "N"},         {"GPSLongitudeRef", "E"},
      {"GPSAltitude", "35.5"},        {"GPSMapDatum", "WGS-84"},
      {"ExifImageWidth", "70000"},    {"XResolution", "72"},
      {"Make", "Calmora"},            {"WhiteBalance", "0"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(fields[name], value) << name;
  EXPECT_NEAR(std::stod(fields["GPSLatitude"]), 48 + 51 / 60.0 + 29.5 / 3600, 1e-6);
  EXPECT_EQ(fields.count("ExposureMode"), 0u);

  // Validation: no error; the warnings are the record's own choices: integers as SHORT where
  // the standard has UNDEFINED, the user comment as text, reference texts inline without their
  // zero (so of a count one short, 0 when empty), values the test leaves at 0.
  const ToolResult check = RunTool("exiftool -validate -warning -error -a " + ShellQuoted(path));
  EXPECT_EQ(check.Output.find("Error"), std::string::npos) << check.Output;
  std::istringstream warnings(check.Output);
  for (std::string line; std::getline(warnings, line);) {
    if (line.rfind("Warning", 0) != 0) continue;
    const bool listed = line.find("is not allowed in TIFF") != std::string::npos ||
                        line.find("Invalid value for") != std::string::npos ||
                        line.find("Non-standard format") != std::string::npos ||
                        line.find("Non-standard count") != std::string::npos ||
                        line.find("Unknown value for") != std::string::npos ||
                        line.find("Missing required") != std::string::npos;
    EXPECT_TRUE(listed) << line;
  }
}

TEST(WriteTIFFExifTags, WritesEntriesAsTheRulesSay) {
  TPVBitmap bitmap(4, 4, pv24RGB);
  TIOParamsVals params(nullptr);
  FillExif(params);
  const std::string b = WriteTIFFBytes(&bitmap, params);
  ASSERT_FALSE(b.empty());
  auto first = DirectoryEntries(b, LittleEndianAt(b, 4, 4));
  ASSERT_TRUE(first.count(34665) && first.count(34853));
  EXPECT_EQ(first.count(283), 0u) << "no YResolution for 0";
  EXPECT_EQ(LittleEndianAt(b, first[282].Value, 4), 72u);
  EXPECT_EQ(LittleEndianAt(b, first[282].Value + 4, 4), 1u);
  const TTIFFEntry title = first[40091];
  EXPECT_EQ(title.Type, 1);
  EXPECT_EQ(title.Count, 6u);
  EXPECT_EQ(title.Value % 2, 0u);
  EXPECT_EQ(b.substr(title.Value, 6), std::string("H\0i\0\0\0", 6));

  auto exif = DirectoryEntries(b, first[34665].Value);
  EXPECT_EQ(LittleEndianAt(b, exif[33434].Value, 4), 4000u);
  EXPECT_EQ(LittleEndianAt(b, exif[33434].Value + 4, 4), 1000000u);
  EXPECT_EQ(exif[37380].Type, 10) << "exposure bias is signed";
  EXPECT_EQ(static_cast<int32_t>(LittleEndianAt(b, exif[37380].Value, 4)), -700000);
  EXPECT_EQ(exif.count(41986), 0u) << "no exposure mode for -1";
  EXPECT_EQ(exif.count(41987), 1u) << "white balance 0 is written";
  EXPECT_EQ(exif[40962].Type, 4) << "70000 needs a LONG";
  EXPECT_EQ(exif[40962].Value, 70000u);
  EXPECT_EQ(exif[40963].Type, 4);
  // The maker note: the 2,000-byte entry dropped, the 6-byte text copied and pointed at.
  const TTIFFEntry note = exif[37500];
  EXPECT_EQ(note.Type, 7);
  EXPECT_EQ(note.Value % 2, 0u);
  EXPECT_EQ(LittleEndianAt(b, note.Value, 2), 1u);
  EXPECT_EQ(LittleEndianAt(b, note.Value + 2, 2), 2u);
  const uint32_t textAt = LittleEndianAt(b, note.Value + 10, 4);
  EXPECT_EQ(textAt, note.Value + 14);
  EXPECT_EQ(b.substr(textAt, 6), std::string("abcde\0", 6));
  EXPECT_EQ(note.Count, 20u);

  auto gps = DirectoryEntries(b, first[34853].Value);
  EXPECT_EQ(gps[0].Type, 1);
  EXPECT_EQ(gps[0].Value, 0x00000202u);

  // An empty version is how a caller removes the position: no GPS directory, whatever the
  // other GPS fields still hold; a version that is no four numbers names 2.2.0.0.
  params.EXIF_GPSVersionID = "2.2";
  const std::string oddVersion = WriteTIFFBytes(&bitmap, params);
  auto named = DirectoryEntries(
      oddVersion, DirectoryEntries(oddVersion, LittleEndianAt(oddVersion, 4, 4))[34853].Value);
  EXPECT_EQ(named[0].Value, 0x00000202u);
  EXPECT_EQ(named[6].Type, 5) << "the altitude is kept";
  params.EXIF_GPSVersionID.clear();
  const std::string withoutVersion = WriteTIFFBytes(&bitmap, params);
  EXPECT_EQ(
      DirectoryEntries(withoutVersion, LittleEndianAt(withoutVersion, 4, 4)).count(34853), 0u);

  // No GPS field at all: no GPS directory and no pointer.
  TIOParamsVals withoutGPSParams(nullptr);
  withoutGPSParams.EXIF_HasEXIFData = true;
  withoutGPSParams.EXIF_Make = "Calmora";
  const std::string withoutGPS = WriteTIFFBytes(&bitmap, withoutGPSParams);
  EXPECT_EQ(DirectoryEntries(withoutGPS, LittleEndianAt(withoutGPS, 4, 4)).count(34853), 0u);
}

// An independent model: the largest of the denominators 10^6 .. 10^0 for which |x| times it
// stays within 2,147,483,640, then the numerator rounded (halves to even) and kept in int32.
std::pair<int32_t, int32_t> RationalModel(double x) {
  if (std::isnan(x)) return {0, 1000000};
  int32_t denominator = 1;
  for (int32_t d : {1000000, 100000, 10000, 1000, 100, 10, 1})
    if (std::fabs(x) * d <= 2147483640.0 || d == 1) {
      denominator = d;
      break;
    }
  const double n = std::nearbyint(x * denominator);
  const double limit = std::numeric_limits<int32_t>::max();
  return {static_cast<int32_t>(std::clamp(n, -limit, limit)), denominator};
}

TEST(RationalScale, AgreesWithAModelOverManyValues) {
  std::vector<double> values = {0.0,   -0.0,   0.004,  2.8,    -0.7,   5000,     2147.48364,
                                2147.483641, 1e300, -1e300, 0.5e-6, 1.5e-6, 2.5e-6,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> exponent(-8, 12);
  for (int i = 0; i < 20000; ++i)
    values.push_back((random() % 2 ? -1 : 1) * std::pow(10.0, exponent(random)));
  for (double x : values) {
    SCOPED_TRACE(x);
    int32_t denominator = 0;
    const int32_t numerator = RationalScale(denominator, x);
    const auto [modelNumerator, modelDenominator] = RationalModel(x);
    EXPECT_GE(denominator, 1);
    EXPECT_EQ(numerator, modelNumerator);
    EXPECT_EQ(denominator, modelDenominator);
  }
  int32_t denominator = 0;
  EXPECT_EQ(RationalScale(denominator, 5000), 500000000);
  EXPECT_EQ(denominator, 100000);
}

TEST(ParseVersionText, GivesOneBytePerNumber) {
  EXPECT_EQ(ParseVersionText("2.2.0.0"), std::string("\2\2\0\0", 4));
  EXPECT_EQ(ParseVersionText("2.x.300"), std::string("\2\0\x2C", 3));
}

TEST(BuildExifBlock, MakesAnExifPayloadWithTheThumbnailAsOldStyleJPEG) {
  CALMORA_REQUIRE_TOOL("tiffinfo");
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("convert");
  ScratchFolder folder("exif-block");
  TIOParamsVals params(nullptr);
  FillExif(params);
  params.EXIF_Bitmap = std::make_unique<TPVBitmap>(40, 30, pv24RGB);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      params.EXIF_Bitmap->SetPixel24(x, y, TPVRGB{static_cast<uint8_t>(x * 6), 90,
                                                   static_cast<uint8_t>(y * 8)});
  UniqueMallocBlock<uint8_t> buffer;
  int64_t length = 0;
  ASSERT_TRUE(BuildExifBlock(params, buffer, length));
  const std::string payload(reinterpret_cast<const char*>(buffer.get()), size_t(length));
  EXPECT_EQ(payload.substr(0, 10), std::string("Exif\0\0II*\0", 10));

  const std::string tiff = folder.File("block.tif");
  ASSERT_TRUE(WriteFileBytes(tiff, payload.substr(6)));
  // tiffinfo refuses a directory without image tags, as every EXIF block's first one is; the
  // dump shows both, the second old-style JPEG.
  const std::vector<DumpedDirectory> directories = TIFFDump(tiff);
  ASSERT_EQ(directories.size(), 2u);
  EXPECT_EQ(directories[0].count(256), 0u);
  EXPECT_EQ(directories[1].at(259).Values, "6");
  EXPECT_EQ(directories[1].count(513), 1u);

  // Spliced into a JPEG after its SOI marker, as APP1.
  const std::string source = folder.File("plain.jpg");
  ASSERT_EQ(RunTool("convert -size 64x48 gradient:red-blue " + ShellQuoted(source)).Status, 0);
  const std::string jpeg = ReadFileBytes(source);
  const size_t segment = payload.size() + 2;
  const std::string app1 = std::string{char(0xFF), char(0xE1), char(segment >> 8), char(segment)};
  const std::string spliced = jpeg.substr(0, 2) + app1 + payload + jpeg.substr(2);
  const std::string withExif = folder.File("exif.jpg");
  ASSERT_TRUE(WriteFileBytes(withExif, spliced));
  const ToolResult read = RunTool("exiftool -n -S -ExposureTime -ThumbnailLength " +
                                  ShellQuoted(withExif));
  EXPECT_NE(read.Output.find("ExposureTime: 0.004"), std::string::npos) << read.Output;
  EXPECT_NE(read.Output.find("ThumbnailLength: "), std::string::npos) << read.Output;
  EXPECT_EQ(RunTool("exiftool -validate -error " + ShellQuoted(withExif)).Output.find("Error"),
            std::string::npos);
  // The thumbnail exiftool finds is a JPEG of the thumbnail's size.
  const std::string thumbnail = folder.File("thumbnail.jpg");
  ASSERT_EQ(RunTool("exiftool -b -ThumbnailImage " + ShellQuoted(withExif) + " > " +
                    ShellQuoted(thumbnail), false)
                .Status,
            0);
  int width = 0, height = 0;
  EXPECT_FALSE(PILRGBA(thumbnail, &width, &height).empty());
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 30);

  // Our reader takes the block back: the same record, and a thumbnail of the same size.
  TIOParamsVals back(nullptr);
  ASSERT_TRUE(ReadExifBlock(payload.data(), length, back));
  TIOParamsVals expected(nullptr);
  FillExif(expected);
  EXPECT_EQ(back.EXIF_ExposureTime, 0.004);
  EXPECT_EQ(back.EXIF_GPSLatitude, expected.EXIF_GPSLatitude);
  EXPECT_EQ(back.EXIF_XPTitle, expected.EXIF_XPTitle) << "without the zero that ends it";
  EXPECT_EQ(back.EXIF_UserComment, expected.EXIF_UserComment);
  ASSERT_NE(back.EXIF_Bitmap, nullptr);
  EXPECT_EQ(back.EXIF_Bitmap->GetWidth(), 40);
  EXPECT_EQ(back.EXIF_Bitmap->GetHeight(), 30);

  // Without the thumbnail: one directory only.
  ASSERT_TRUE(BuildExifBlock(params, buffer, length, false));
  ASSERT_TRUE(WriteFileBytes(tiff, std::string(reinterpret_cast<const char*>(buffer.get()) + 6,
                                               size_t(length) - 6)));
  EXPECT_EQ(TIFFDump(tiff).size(), 1u);
}

}  // namespace
}  // namespace calmora
