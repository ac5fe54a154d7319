// EXIF fields in the types the EXIF and TIFF standards give them: each entry's type and count
// as the writer lays it down, fields the record does not hold left out, and the reader taking
// both these and the forms earlier files of ours have, in either byte order.
#include <gtest/gtest.h>

#include <sstream>

#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"
#include "tests/imaging/codecs/tiff/tiff_write_tools.h"
#include "tests/support/fuzz_seed_corpus.h"

namespace calmora::test {
namespace {

using namespace tiff;

const std::string kASCIICode("ASCII\0\0\0", 8);

// A record as a camera JPEG leaves it: versions, scene bytes, one ISO speed, pixel dimensions,
// a few rationals and texts of every length.
void FillCamera(TIOParamsVals& p) {
  p.EXIF_HasEXIFData = true;
  p.EXIF_ExifVersion = "0231";
  p.EXIF_FlashPixVersion = "0100";
  p.EXIF_FileSource = 3;
  p.EXIF_SceneType = 1;
  p.SetEXIF_ISOSpeedRatings(0, 200);
  p.EXIF_ExifImageWidth = 64;
  p.EXIF_ExifImageHeight = 48;
  p.EXIF_GainControl = 1;
  p.EXIF_ExposureTime = 0.004;
  p.EXIF_FNumber = 5.6;
  p.EXIF_Make = "LG";
  p.EXIF_Model = "Cam 1";
  p.EXIF_Software = "Snap";
  p.EXIF_UserCommentCode = kASCIICode;
  p.EXIF_UserComment = "hi";
  p.EXIF_DateTimeOriginal = "2024:05:06 07:08:09";
}

// The record's fields written beside a 4 x 4 picture of one colour. Every pixel is set: the
// bytes are committed as fuzz seeds, and a new bitmap holds whatever its memory held.
WrittenTIFF Write(TIOParamsVals& params) {
  TPVBitmap bitmap(4, 4, pv24RGB);
  bitmap.Fill(0x336699);
  WrittenTIFF file = ParseWrittenTIFF(WriteTIFFBytes(&bitmap, params));
  EXPECT_FALSE(file.Bytes.empty());
  return file;
}

// libtiff's complaints about the file, its EXIF directory read too.
std::vector<std::string> LibtiffWarnings(const std::string& path) {
  const ToolResult info = RunTool("tiffinfo -v " + ShellQuoted(path) + " 2>&1 >/dev/null", false);
  std::vector<std::string> warnings;
  std::istringstream lines(info.Output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) warnings.push_back(line);
  return warnings;
}

TEST(ExifFieldTypes, EachFieldHasTheStandardsTypeAndCount) {
  TIOParamsVals params(nullptr);
  FillCamera(params);
  const WrittenTIFF file = Write(params);
  ASSERT_FALSE(file.Exif.empty());
  const struct {
    uint16_t Tag, Type;
    uint32_t Count;
    bool InExif;
  } cases[] = {
      {kTagMake, kTypeASCII, 3, false},  // "LG" and its zero
      {kTagModel, kTypeASCII, 6, false},
      {kTagSoftware, kTypeASCII, 5, false},
      {kTagExifVersion, kTypeUndefined, 4, true},
      {kTagFlashPixVersion, kTypeUndefined, 4, true},
      {kTagFileSource, kTypeUndefined, 1, true},
      {kTagSceneType, kTypeUndefined, 1, true},
      {kTagISOSpeedRatings, kTypeShort, 1, true},
      {kTagExifImageWidth, kTypeLong, 1, true},
      {kTagExifImageHeight, kTypeLong, 1, true},
      {kTagGainControl, kTypeShort, 1, true},
      {kTagExposureTime, kTypeRational, 1, true},
      {kTagFNumber, kTypeRational, 1, true},
      {kTagUserComment, kTypeUndefined, 10, true},  // the 8-byte code and "hi", no zero
      {kTagDateTimeOriginal, kTypeASCII, 20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tag);
    const auto& directory = c.InExif ? file.Exif : file.First;
    ASSERT_EQ(directory.count(c.Tag), 1u);
    EXPECT_EQ(directory.at(c.Tag).Type, c.Type);
    EXPECT_EQ(directory.at(c.Tag).Count, c.Count);
  }
  EXPECT_EQ(file.Exif.at(kTagExifVersion).Value, 0x31333230u);  // "0231" in file order
  EXPECT_EQ(file.Exif.at(kTagFileSource).Value, 3u);
  EXPECT_EQ(file.Exif.at(kTagSceneType).Value, 1u);
  EXPECT_EQ(file.Exif.at(kTagISOSpeedRatings).Value, 200u);
  EXPECT_EQ(file.Exif.at(kTagExifImageWidth).Value, 64u);
  EXPECT_EQ(file.First.at(kTagMake).Value, 0x00474Cu);  // "LG\0" in the entry

  // What the record does not hold is not written: no rationals of 0, none of the fields the
  // record marks unset with -1.
  for (uint16_t tag :
       {kTagCompressedBitsPerPixel, kTagShutterSpeedValue, kTagApertureValue,
        kTagBrightnessValue, kTagExposureBiasValue, kTagMaxApertureValue, kTagSubjectDistance,
        kTagFocalLength, kTagFocalPlaneXResolution, kTagFocalPlaneYResolution, kTagExposureIndex,
        kTagExposureMode, kTagWhiteBalance, kTagDigitalZoomRatio, kTagSubjectDistanceRange})
    EXPECT_EQ(file.Exif.count(tag), 0u) << tag;

  // Our reader takes the file back as the record was.
  TIOParamsVals back(nullptr);
  TPVBitmap bitmap;
  ASSERT_FALSE(ReadTIFFBytes(file.Bytes, bitmap, back, {.ParamsOnly = true}).Aborting);
  EXPECT_EQ(back.EXIF_ExifVersion, "0231");
  EXPECT_EQ(back.EXIF_FlashPixVersion, "0100");
  EXPECT_EQ(back.EXIF_FileSource, 3);
  EXPECT_EQ(back.EXIF_SceneType, 1);
  EXPECT_EQ(back.GetEXIF_ISOSpeedRatings(0), 200);
  EXPECT_EQ(back.GetEXIF_ISOSpeedRatings(1), 0);
  EXPECT_EQ(back.EXIF_ExifImageWidth, 64);
  EXPECT_EQ(back.EXIF_GainControl, 1);
  EXPECT_EQ(back.EXIF_Make, "LG");
  EXPECT_EQ(back.EXIF_Software, "Snap");
  EXPECT_EQ(back.EXIF_UserCommentCode, kASCIICode);
  EXPECT_EQ(back.EXIF_UserComment, "hi");
  EXPECT_EQ(back.EXIF_ExposureMode, -1);
  EXPECT_EQ(back.EXIF_DigitalZoomRatio, -1.0);
}

// libtiff takes every field; the only one it refuses is gain control, which the libtiff of the
// test machines types otherwise than the standard's SHORT (it refuses exiftool's too).
TEST(ExifFieldTypes, LibtiffTakesEveryFieldButTheGainControlItMistypes) {
  CALMORA_REQUIRE_TOOL("tiffinfo");
  ScratchFolder folder("exif-field-types");
  TIOParamsVals params(nullptr);
  FillCamera(params);
  const std::string path = folder.File("camera.tif");
  ASSERT_TRUE(WriteFileBytes(path, Write(params).Bytes));
  for (const std::string& warning : LibtiffWarnings(path))
    EXPECT_NE(warning.find("\"GainControl\""), std::string::npos) << warning;
  params.EXIF_GainControl = -1;
  ASSERT_TRUE(WriteFileBytes(path, Write(params).Bytes));
  for (const std::string& warning : LibtiffWarnings(path)) ADD_FAILURE() << warning;
}

TEST(ExifFieldTypes, ColourTagsAreWrittenOnlyWhenTheyHoldValues) {
  TIOParamsVals params(nullptr);
  FillCamera(params);
  const WrittenTIFF plain = Write(params);
  for (uint16_t tag : {kTagWhitePoint, kTagPrimaryChromaticities, kTagYCbCrCoefficients,
                       kTagReferenceBlackWhite, kTagYCbCrPositioning})
    EXPECT_EQ(plain.First.count(tag), 0u) << tag;

  const double white[] = {0.3127, 0.329};
  const double primaries[] = {0.64, 0.33, 0.3, 0.6, 0.15, 0.06};
  const double coefficients[] = {0.299, 0.587, 0.114};
  const double blackWhite[] = {0, 255, 128, 255, 128, 255};  // zeros beside values count
  for (int32_t i = 0; i < 2; ++i) params.SetEXIF_WhitePoint(i, white[i]);
  for (int32_t i = 0; i < 6; ++i) params.SetEXIF_PrimaryChromaticities(i, primaries[i]);
  for (int32_t i = 0; i < 3; ++i) params.SetEXIF_YCbCrCoefficients(i, coefficients[i]);
  for (int32_t i = 0; i < 6; ++i) params.SetEXIF_ReferenceBlackWhite(i, blackWhite[i]);
  params.EXIF_YCbCrPositioning = 1;
  const WrittenTIFF file = Write(params);
  const struct {
    uint16_t Tag;
    uint32_t Count;
  } cases[] = {{kTagWhitePoint, 2},
               {kTagPrimaryChromaticities, 6},
               {kTagYCbCrCoefficients, 3},
               {kTagReferenceBlackWhite, 6}};
  for (const auto& c : cases) {
    ASSERT_EQ(file.First.count(c.Tag), 1u) << c.Tag;
    EXPECT_EQ(file.First.at(c.Tag).Type, kTypeRational) << c.Tag;
    EXPECT_EQ(file.First.at(c.Tag).Count, c.Count) << c.Tag;
  }
  ASSERT_EQ(file.First.count(kTagYCbCrPositioning), 1u);
  EXPECT_EQ(file.First.at(kTagYCbCrPositioning).Value, 1u);

  TIOParamsVals back(nullptr);
  TPVBitmap bitmap;
  ASSERT_FALSE(ReadTIFFBytes(file.Bytes, bitmap, back, {.ParamsOnly = true}).Aborting);
  for (int32_t i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(back.GetEXIF_WhitePoint(i), white[i]);
  for (int32_t i = 0; i < 6; ++i)
    EXPECT_DOUBLE_EQ(back.GetEXIF_PrimaryChromaticities(i), primaries[i]);
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(back.GetEXIF_YCbCrCoefficients(i), coefficients[i]);
  for (int32_t i = 0; i < 6; ++i)
    EXPECT_DOUBLE_EQ(back.GetEXIF_ReferenceBlackWhite(i), blackWhite[i]);
}

// A 2 x 1 grey image whose EXIF directory (the second of the chain) holds the camera fields,
// in the standard's types or in the types earlier files of ours have.
std::string CameraTIFF(bool little, bool earlierForm) {
  TIFFBuilder b(little);
  b.Image(2, 1, 8, 1, 1, {std::string("\x10\x20", 2)}, 1);
  TIFFDirectory& exif = b.Add();
  TIFFDirectory& image = b.Dir(0);
  if (earlierForm) {
    b.Ascii(image, kTagMake, "LG");  // no terminating zero
    b.Ascii(exif, kTagExifVersion, "0231");
    b.Ascii(exif, kTagFlashPixVersion, "0100");
    b.Shorts(exif, kTagFileSource, {3});
    b.Shorts(exif, kTagSceneType, {1});
    b.Shorts(exif, kTagExifImageWidth, {64});
    b.Shorts(exif, kTagExifImageHeight, {48});
    b.Shorts(exif, kTagISOSpeedRatings, {200, 0});
    b.Ascii(exif, kTagUserComment, kASCIICode + "hi" + '\0');
  } else {
    b.Ascii(image, kTagMake, std::string("LG\0", 3));
    b.Raw(exif, kTagExifVersion, kTypeUndefined, 4, "0231");
    b.Raw(exif, kTagFlashPixVersion, kTypeUndefined, 4, "0100");
    b.Raw(exif, kTagFileSource, kTypeUndefined, 1, "\x03");
    b.Raw(exif, kTagSceneType, kTypeUndefined, 1, "\x01");
    b.Longs(exif, kTagExifImageWidth, {64});
    b.Longs(exif, kTagExifImageHeight, {48});
    b.Shorts(exif, kTagISOSpeedRatings, {200});
    b.Raw(exif, kTagUserComment, kTypeUndefined, 10, kASCIICode + "hi");
  }
  return b.BuildLinked(kTagExifIFD, 1);
}

TEST(ExifFieldTypes, OurReaderTakesTheStandardAndTheEarlierFormsAlike) {
  for (const bool little : {true, false})
    for (const bool earlier : {true, false}) {
      SCOPED_TRACE(std::string(little ? "II" : "MM") + (earlier ? " earlier" : " standard"));
      TIOParamsVals params(nullptr);
      TPVBitmap bitmap;
      ASSERT_FALSE(
          ReadTIFFBytes(CameraTIFF(little, earlier), bitmap, params, {.ParamsOnly = true})
              .Aborting);
      ASSERT_TRUE(params.EXIF_HasEXIFData);
      EXPECT_EQ(params.EXIF_Make, "LG");
      EXPECT_EQ(params.EXIF_ExifVersion, "0231");
      EXPECT_EQ(params.EXIF_FlashPixVersion, "0100");
      EXPECT_EQ(params.EXIF_FileSource, 3);
      EXPECT_EQ(params.EXIF_SceneType, 1);
      EXPECT_EQ(params.EXIF_ExifImageWidth, 64);
      EXPECT_EQ(params.EXIF_ExifImageHeight, 48);
      EXPECT_EQ(params.GetEXIF_ISOSpeedRatings(0), 200);
      EXPECT_EQ(params.GetEXIF_ISOSpeedRatings(1), 0);
      EXPECT_EQ(params.EXIF_UserCommentCode, kASCIICode);
      EXPECT_EQ(params.EXIF_UserComment, "hi");
    }
}

// Tags a file lacks leave the record's "unset" and are not written back: the file's EXIF
// directory holds its exposure time alone.
TEST(ExifFieldTypes, FieldsAFileLacksAreNotWrittenBack) {
  TIFFBuilder b;
  b.Image(2, 1, 8, 1, 1, {std::string("\x10\x20", 2)}, 1);
  b.Rationals(b.Add(), kTagExposureTime, {{1, 250}});
  const std::string source = b.BuildLinked(kTagExifIFD, 1);
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  ASSERT_FALSE(ReadTIFFBytes(source, bitmap, params, {.ParamsOnly = true}).Aborting);
  const struct {
    const char* Name;
    int32_t Value;
  } unset[] = {{"ExposureMode", params.EXIF_ExposureMode},
               {"WhiteBalance", params.EXIF_WhiteBalance},
               {"FocalLengthIn35mmFilm", params.EXIF_FocalLengthIn35mmFilm},
               {"SceneCaptureType", params.EXIF_SceneCaptureType},
               {"GainControl", params.EXIF_GainControl},
               {"Contrast", params.EXIF_Contrast},
               {"Saturation", params.EXIF_Saturation},
               {"Sharpness", params.EXIF_Sharpness},
               {"SubjectDistanceRange", params.EXIF_SubjectDistanceRange}};
  for (const auto& field : unset) EXPECT_EQ(field.Value, -1) << field.Name;
  EXPECT_EQ(params.EXIF_DigitalZoomRatio, -1.0);

  const WrittenTIFF file = Write(params);
  EXPECT_EQ(file.Exif.count(kTagExposureTime), 1u);
  for (uint16_t tag : {kTagExposureMode, kTagWhiteBalance, kTagFocalLengthIn35mmFilm,
                       kTagSceneCaptureType, kTagGainControl, kTagContrast, kTagSaturation,
                       kTagSharpness, kTagSubjectDistanceRange, kTagDigitalZoomRatio,
                       kTagFNumber, kTagISOSpeedRatings, kTagFileSource, kTagSceneType,
                       kTagExifImageWidth, kTagUserComment, kTagExposureProgram,
                       kTagMeteringMode, kTagLightSource, kTagFlash,
                       kTagFocalPlaneResolutionUnit, kTagSensingMethod, kTagExposureBiasValue})
    EXPECT_EQ(file.Exif.count(tag), 0u) << tag;
  // What the standard requires of every EXIF directory is added: the versions of EXIF and
  // Flashpix, and a colour space, uncalibrated since nothing says which.
  EXPECT_EQ(file.Exif.count(kTagExifVersion), 1u);
  EXPECT_EQ(file.Exif.count(kTagFlashPixVersion), 1u);
  ASSERT_EQ(file.Exif.count(kTagColorSpace), 1u);
  EXPECT_EQ(file.Exif.at(kTagColorSpace).Value, 65535u);
  for (uint16_t tag : {kTagWhitePoint, kTagPrimaryChromaticities, kTagYCbCrCoefficients,
                       kTagReferenceBlackWhite})
    EXPECT_EQ(file.First.count(tag), 0u) << tag;
}

// An EXIF directory with fields in types and counts the standard does not give them, a rational
// over 0, and honest fields beside them, some holding 0.
std::string OddExifTypesTIFF(bool little) {
  TIFFBuilder b(little);
  b.Image(2, 1, 8, 1, 1, {std::string("\x10\x20", 2)}, 1);
  TIFFDirectory& exif = b.Add();
  b.Shorts(exif, kTagWhiteBalance, {1, 1, 1, 1, 1});
  b.Rationals(exif, kTagExposureMode, {{1, 1}});
  b.Rationals(exif, kTagExposureTime, {{1, 0}});
  b.Rationals(exif, kTagExposureBiasValue, {{0, 1}});
  b.Raw(exif, kTagExifVersion, kTypeUndefined, 2, "02");
  b.Shorts(exif, kTagContrast, {2});
  b.Shorts(exif, kTagFlash, {0});
  return b.BuildLinked(kTagExifIFD, 1);
}

// A GPS directory with a version and a status of the wrong length, rationals over 0 or of the
// wrong count, and a latitude and an altitude of 0.
std::string OddGPSCountsTIFF(bool little) {
  TIFFBuilder b(little);
  b.Image(2, 1, 8, 1, 1, {std::string("\x10\x20", 2)}, 1);
  TIFFDirectory& gps = b.Add();
  b.Raw(gps, kTagGPSVersionID, kTypeByte, 2, std::string("\2\2", 2));
  b.Ascii(gps, kTagGPSStatus, std::string("ABCD\0", 5));
  b.Ascii(gps, kTagGPSLatitudeRef, std::string("N\0", 2));
  b.Rationals(gps, kTagGPSLatitude, {{48, 1}, {51, 1}, {0, 1}});
  b.Rationals(gps, kTagGPSAltitude, {{0, 1}});
  b.Rationals(gps, kTagGPSSpeed, {{5, 0}});
  b.Rationals(gps, kTagGPSTrack, {{1, 1}, {2, 1}});
  b.Ascii(gps, kTagGPSDateStamp, std::string("2024:05\0", 8));
  return b.BuildLinked(kTagGPSIFD, 1);
}

// Fields stored in a type or count the standard does not give them are skipped rather than read
// from their value offset, and a rational over 0 is no value; a save then writes none of them,
// and writes the version the standard requires in its own four bytes.
TEST(ExifFieldTypes, OddTypesAndCountsAreSkippedAndNeverWrittenBack) {
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    const std::string source = OddExifTypesTIFF(little);
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    ASSERT_FALSE(ReadTIFFBytes(source, bitmap, params, {.ParamsOnly = true}).Aborting);
    EXPECT_EQ(params.EXIF_WhiteBalance, -1);
    EXPECT_EQ(params.EXIF_ExposureMode, -1);
    EXPECT_EQ(params.EXIF_ExposureTime, 0.0);
    EXPECT_FALSE(params.WasFieldRead(TParamsFieldId::kEXIF_ExposureTime));
    EXPECT_EQ(params.EXIF_ExifVersion, "");
    EXPECT_EQ(params.EXIF_Contrast, 2);
    EXPECT_TRUE(params.WasFieldRead(TParamsFieldId::kEXIF_Flash));
    EXPECT_TRUE(params.WasFieldRead(TParamsFieldId::kEXIF_ExposureBiasValue));

    const WrittenTIFF file = Write(params);
    for (uint16_t tag : {kTagWhiteBalance, kTagExposureMode, kTagExposureTime})
      EXPECT_EQ(file.Exif.count(tag), 0u) << tag;
    ASSERT_EQ(file.Exif.count(kTagExifVersion), 1u);
    EXPECT_EQ(file.Exif.at(kTagExifVersion).Count, 4u);
    EXPECT_EQ(file.Exif.at(kTagExifVersion).Value, 0x32333230u);  // "0232" in file order
    ASSERT_EQ(file.Exif.count(kTagFlash), 1u) << "a flash of 0 read from the file is kept";
    EXPECT_EQ(file.Exif.at(kTagFlash).Value, 0u);
    ASSERT_EQ(file.Exif.count(kTagExposureBiasValue), 1u) << "so is a bias of 0 EV";
    EXPECT_EQ(LittleEndianAt(file.Bytes, file.Exif.at(kTagExposureBiasValue).Value, 4), 0u);
    EXPECT_EQ(file.Exif.at(kTagContrast).Value, 2u);
  }
}

// The same for the GPS directory: a version or reference of the wrong length is no value, the
// reader gives a directory without a valid version 2.2.0.0, and values of 0 read from the
// file are kept.
TEST(ExifFieldTypes, OddGPSCountsAreSkippedAndTheDirectoryKeepsItsZeros) {
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    const std::string source = OddGPSCountsTIFF(little);
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    ASSERT_FALSE(ReadTIFFBytes(source, bitmap, params, {.ParamsOnly = true}).Aborting);
    EXPECT_EQ(params.EXIF_GPSVersionID, "2.2.0.0") << "the standard's, for a directory of data";
    EXPECT_EQ(params.EXIF_GPSStatus, "");
    EXPECT_EQ(params.EXIF_GPSAltitude, 0.0);
    EXPECT_TRUE(params.WasFieldRead(TParamsFieldId::kEXIF_GPSAltitude));
    EXPECT_FALSE(params.WasFieldRead(TParamsFieldId::kEXIF_GPSSpeed));
    EXPECT_FALSE(params.WasFieldRead(TParamsFieldId::kEXIF_GPSTrack));
    EXPECT_EQ(params.EXIF_GPSAltitudeRef, "") << "an absent reference is no 0";

    params.EXIF_HasEXIFData = true;
    const WrittenTIFF file = Write(params);
    ASSERT_EQ(file.First.count(kTagGPSIFD), 1u);
    auto written = file.GPS;
    EXPECT_EQ(written[kTagGPSVersionID].Count, 4u);
    EXPECT_EQ(written[kTagGPSVersionID].Value, 0x00000202u);
    for (uint16_t tag : {kTagGPSStatus, kTagGPSSpeed, kTagGPSTrack, kTagGPSAltitudeRef,
                         kTagGPSDateStamp, kTagGPSTimeStamp, kTagGPSDestLatitude})
      EXPECT_EQ(written.count(tag), 0u) << tag;
    EXPECT_EQ(written[kTagGPSLatitudeRef].Count, 2u);
    EXPECT_EQ(written[kTagGPSLatitude].Count, 3u);
    ASSERT_EQ(written.count(kTagGPSAltitude), 1u) << "sea level is an altitude";
    EXPECT_EQ(LittleEndianAt(file.Bytes, written[kTagGPSAltitude].Value, 4), 0u);
  }
}

// Seeds for the TIFF and EXIF block fuzz targets: a file of the writer with EXIF and GPS
// directories in the standard types, the earlier forms in big-endian order, and the writer's
// EXIF payload (CALMORA_WRITE_FUZZ_SEEDS=1 writes them anew).
TEST(ExifFieldTypes, CorporaHoldTheWritersExifSeeds) {
  TIOParamsVals params(nullptr);
  FillCamera(params);
  params.SetEXIF_WhitePoint(0, 0.3127);
  params.SetEXIF_WhitePoint(1, 0.329);
  params.EXIF_GPSVersionID = "2.2.0.0";
  params.EXIF_GPSLatitudeRef = "N";
  params.EXIF_GPSLatitude = {48, 30, 45};
  params.EXIF_GPSAltitude = 35.5;
  const std::string written = Write(params).Bytes;
  const std::string earlier = CameraTIFF(false, true);
  UniqueMallocBlock<uint8_t> block;
  int64_t length = 0;
  ASSERT_TRUE(BuildExifBlock(params, block, length, false));
  const SeedFiles files = {
      {"exif-standard-types.tif", std::vector<uint8_t>(written.begin(), written.end())},
      {"exif-earlier-forms-mm.tif", std::vector<uint8_t>(earlier.begin(), earlier.end())}};
  for (const auto& [name, bytes] : files) {
    TIOParamsVals back(nullptr);
    TPVBitmap bitmap;
    EXPECT_FALSE(ReadTIFFBytes(std::string(bytes.begin(), bytes.end()), bitmap, back).Aborting)
        << name;
    EXPECT_EQ(back.EXIF_FileSource, 3) << name;
  }
  ExpectSeedCorpus("tiff", files);
  ExpectSeedCorpus("tiff_params", files);
  ExpectSeedCorpus("exif_block",
                   {{"exif-standard-types.exif",
                     std::vector<uint8_t>(block.get(), block.get() + length)}});
}

// Seeds of the odd types and counts and of the zero values, as TIFF files and as EXIF blocks.
TEST(ExifFieldTypes, CorporaHoldTheOddTypesAndZeros) {
  SeedFiles files, blocks;
  for (const bool little : {true, false}) {
    const std::string order = little ? "ii" : "mm";
    for (const auto& [name, bytes] :
         {std::pair{"exif-odd-types-", OddExifTypesTIFF(little)},
          std::pair{"gps-odd-counts-", OddGPSCountsTIFF(little)}}) {
      files.push_back({name + order + ".tif", std::vector<uint8_t>(bytes.begin(), bytes.end())});
      const std::string block = std::string("Exif\0\0", 6) + bytes;
      blocks.push_back({name + order + ".exif", std::vector<uint8_t>(block.begin(), block.end())});
    }
  }
  ExpectSeedCorpus("tiff", files);
  ExpectSeedCorpus("tiff_params", files);
  ExpectSeedCorpus("exif_block", blocks);
}

}  // namespace
}  // namespace calmora::test
