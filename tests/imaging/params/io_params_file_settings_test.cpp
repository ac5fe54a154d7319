// The settings a reader takes from its file belong to that file's picture: ResetInfo returns
// them to what the caller last set, which it tells from what the last load or save left
// (EndWork); what a writer writes back into them is the picture's too.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "imaging/params/io_params.h"
#include "imaging/params/io_params_dump.h"
#include "imaging/params/io_params_fields.h"
#include "tests/imaging/params/params_filler.h"

namespace calmora {
namespace {

// What a reader of a file that states everything does: every setting a file gives gets a value
// of its own, and nothing else changes.
void ReadEveryFileSetting(TIOParamsVals& params) {
  test::ParamsFiller fill;
  VisitParamsFields(
      [&fill](auto field, auto makeDefault, auto& value) {
        if constexpr (decltype(field)::kReset == TParamsReset::kFile)
          fill(field, makeDefault, value);
      },
      params);
}

// A load of that file: ResetInfo, the reader, EndWork.
void LoadEveryFileSetting(TIOParamsVals& params) {
  params.ResetInfo();
  ReadEveryFileSetting(params);
  params.EndWork();
}

// The caller's own settings, before any load.
void CallerSets(TIOParamsVals& params) {
  params.TIFF_Compression = 5;
  params.JPEG_ColorSpace = 1;
  params.PNG_Background = TPVRGB{1, 2, 3};
  params.JPEG_Quality = 30;  // a setting no file gives
}

// The dump's line of a field, "Name=value"; empty when the dump has none.
std::string Line(const std::string& dump, const std::string& name) {
  const size_t at = dump.find("\n" + name + "=");
  if (at == std::string::npos) return {};
  return dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
}

TEST(IOParamsFileSettingsTest, TheFileSettingsCountAsSomeAndOthersDoNot) {
  TIOParamsVals params(nullptr);
  const std::string before = DumpParams(params);
  LoadEveryFileSetting(params);
  const std::string loaded = DumpParams(params);
  for (const char* name : {"TIFF_Compression", "TIFF_Photometric", "TIFF_LittleEndian",
                           "TIFF_PageNumber", "JPEG_ColorSpace", "JPEG_Progressive",
                           "PNG_Interlaced", "PNG_Background", "GIF_Version", "GIF_Background",
                           "BMP_Compression", "TGA_GrayLevel", "BitsPerSample"}) {
    ASSERT_FALSE(Line(before, name).empty()) << name;
    EXPECT_NE(Line(loaded, name), Line(before, name)) << name << " is not taken from files";
  }
  // Settings only a caller makes.
  for (const char* name : {"JPEG_Quality", "TIFF_LZWCompress", "PNG_Compression", "DpiX",
                           "ImageIndex", "TIFF_JPEGQuality", "NativePixelFormat"}) {
    ASSERT_FALSE(Line(before, name).empty()) << name;
    EXPECT_EQ(Line(loaded, name), Line(before, name)) << name << " is taken from files";
  }
}

TEST(IOParamsFileSettingsTest, TheNextLoadReturnsThemToTheCallersValues) {
  TIOParamsVals expected(nullptr);
  CallerSets(expected);
  expected.ResetInfo();

  TIOParamsVals params(nullptr);
  CallerSets(params);
  LoadEveryFileSetting(params);
  params.ResetInfo();
  EXPECT_EQ(DumpParams(params), DumpParams(expected));
}

TEST(IOParamsFileSettingsTest, ALoadThatNeverEndedLeavesNoValueOfTheCallers) {
  TIOParamsVals expected(nullptr);
  CallerSets(expected);
  expected.ResetInfo();

  TIOParamsVals params(nullptr);
  CallerSets(params);
  params.ResetInfo();
  ReadEveryFileSetting(params);
  params.ResetInfo();
  EXPECT_EQ(DumpParams(params), DumpParams(expected));
}

TEST(IOParamsFileSettingsTest, ACallersChangeAfterALoadOutlivesTheLoadsThatFollow) {
  TIOParamsVals params(nullptr);
  CallerSets(params);
  LoadEveryFileSetting(params);
  params.TIFF_Compression = 8;
  params.GIF_Version = "GIF87a";
  params.ResetInfo();
  EXPECT_EQ(params.TIFF_Compression, 8);
  EXPECT_EQ(params.GIF_Version, "GIF87a");
  EXPECT_EQ(params.JPEG_ColorSpace, 1);  // set before the first load
  EXPECT_EQ(params.TIFF_Photometric, 2);
  EXPECT_EQ(params.JPEG_Quality, 30);
  // Still the caller's after another file that sets them.
  LoadEveryFileSetting(params);
  params.ResetInfo();
  EXPECT_EQ(params.TIFF_Compression, 8);
  EXPECT_EQ(params.GIF_Version, "GIF87a");
  EXPECT_EQ(params.JPEG_ColorSpace, 1);
}

TEST(IOParamsFileSettingsTest, WhatAWriterWritesBackIsThePicturesNotTheCallers) {
  TIOParamsVals params(nullptr);
  CallerSets(params);
  params.ResetInfo();
  params.EndWork();
  // The caller asks for PackBits after the load; the writer then says it wrote none.
  params.TIFF_Compression = 8;
  params.BeginSave();
  params.TIFF_Compression = 0;
  params.BitsPerSample = 1;
  params.EndWork();
  params.ResetInfo();
  EXPECT_EQ(params.TIFF_Compression, 8);
  EXPECT_EQ(params.BitsPerSample, 8);
  // A change after the save is the caller's too.
  params.EndWork();
  params.BeginSave();
  params.TIFF_Photometric = 5;  // written back
  params.EndWork();
  params.PNG_Interlaced = true;  // the caller's
  params.ResetInfo();
  EXPECT_EQ(params.TIFF_Photometric, 2);
  EXPECT_TRUE(params.PNG_Interlaced);
}

TEST(IOParamsFileSettingsTest, BeforeAnyLoadASavesWriteBackIsThePictures) {
  TIOParamsVals params(nullptr);
  CallerSets(params);
  params.BeginSave();
  params.TIFF_Compression = 0;
  params.EndWork();
  params.ResetInfo();
  EXPECT_EQ(params.TIFF_Compression, 5);
}

TEST(IOParamsFileSettingsTest, ANaNAFileGaveIsNoChangeOfTheCallers) {
  TIOParamsVals params(nullptr);
  params.ResetInfo();
  params.TGA_Gamma = std::numeric_limits<double>::quiet_NaN();
  params.EndWork();
  params.ResetInfo();
  EXPECT_EQ(params.TGA_Gamma, 2.2);
}

TEST(IOParamsFileSettingsTest, ACopyKnowsWhichValuesAreTheCallers) {
  TIOParamsVals source(nullptr);
  CallerSets(source);
  LoadEveryFileSetting(source);
  TIOParamsVals copy(nullptr);
  copy.Assign(&source);
  copy.ResetInfo();
  source.ResetInfo();
  EXPECT_EQ(DumpParams(copy), DumpParams(source));
  EXPECT_EQ(copy.TIFF_Compression, 5);
}

}  // namespace
}  // namespace calmora
