// Assign and CopyMetadataParams: a record with every field changed is copied, and the dumps of
// source and target agree but for the copy rules, each of which is checked on its own.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/params/exif_blocks.h"
#include "imaging/params/io_params.h"
#include "imaging/params/io_params_dump.h"
#include "tests/imaging/params/params_filler.h"
#include "tests/imaging/params/params_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using FieldValues = std::vector<std::pair<std::string, std::string>>;

// The dump as (name, value) pairs in record order.
FieldValues Fields(const TIOParamsVals& params) {
  FieldValues fields;
  std::istringstream in(DumpParams(params));
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    fields.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return fields;
}

std::string ValueOf(const FieldValues& fields, const std::string& name) {
  for (const auto& [fieldName, value] : fields)
    if (fieldName == name) return value;
  ADD_FAILURE() << "no field " << name;
  return {};
}

// The fields of Actual whose values differ from Expected's, as "name=value".
std::vector<std::string> Differences(const FieldValues& expected, const FieldValues& actual) {
  EXPECT_EQ(expected.size(), actual.size());
  std::vector<std::string> differences;
  for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
    EXPECT_EQ(expected[i].first, actual[i].first);
    if (expected[i].second != actual[i].second)
      differences.push_back(actual[i].first + "=" + actual[i].second);
  }
  return differences;
}

TEST(IOParamsAssignTest, CopiesEveryFieldButForItsRules) {
  TIOParamsVals source(nullptr);
  test::FillParams(source);
  // Copies that disagree in the source show which one the rules take.
  source.LoadThumbnail = false;
  ASSERT_TRUE(source.JPEG_LoadExifThumbnail);
  ASSERT_NE(source.TIFF_Orientation, source.EXIF_Orientation);
  ASSERT_NE(source.TIFF_ImageIndex, source.CUR_ImageIndex);

  test::DpiRecordingView view;
  test::FakeParamsOwner owner;
  owner.View = &view;
  TIOParamsVals target(&owner);
  target.Assign(&source);

  const FieldValues from = Fields(source);
  const std::string lastIndex = std::to_string(source.CUR_ImageIndex);
  EXPECT_EQ(Differences(from, Fields(target)),
            (std::vector<std::string>{
                "OwnerIO=set",                   // the target's own
                "ImageIndex=" + lastIndex,       // every index copy ends at the
                "LoadThumbnail=true",            //   last one set; the thumbnail
                "TIFF_ImageIndex=" + lastIndex,  //   flag follows JPEG's
                "DCX_ImageIndex=" + lastIndex, "GIF_ImageIndex=" + lastIndex,
                "ICO_ImageIndex=" + lastIndex,
                "EXIF_Orientation=" + std::to_string(source.TIFF_Orientation),
                "NativePixelFormat=false",  // never copied
            }));
  EXPECT_EQ(target.OwnerIO, &owner);
  // The resolutions went through the setters: the view heard them.
  EXPECT_EQ(view.DpiXCalls, (std::vector<int32_t>{300, source.DpiX}));
  EXPECT_EQ(view.DpiYCalls, (std::vector<int32_t>{300, source.DpiY}));
  // Objects of the target's own, not shared ones.
  EXPECT_NE(target.EXIF_Bitmap.get(), source.EXIF_Bitmap.get());
  EXPECT_NE(target.ColorMap.get(), source.ColorMap.get());
  ASSERT_NE(target.ImagingAnnot, nullptr);
  EXPECT_EQ(target.ImagingAnnot->Parent, &target);
  ASSERT_NE(target.OutputICCProfile, nullptr);
  EXPECT_TRUE(target.OutputICCProfile->IsOpen());
  // The maker note's tags were read again from the copied bytes.
  ASSERT_EQ(target.EXIF_MakerNote.ReadContext.TagCount, 1);
  EXPECT_EQ(target.EXIF_MakerNote.ReadContext.Tags[0].Value,
            source.EXIF_MakerNote.ReadContext.Tags[0].Value);
}

TEST(IOParamsAssignTest, ASourceWithoutObjectsFreesTheTargetsButKeepsItsThumbnail) {
  TIOParamsVals target(nullptr);
  test::FillParams(target);
  const std::string thumbnail = ValueOf(Fields(target), "EXIF_Bitmap");
  TIOParamsVals source(nullptr);
  source.ColorMapCount = 7;  // with no palette: the count is still taken
  target.Assign(&source);

  EXPECT_EQ(target.InputICCProfile, nullptr);
  EXPECT_EQ(target.OutputICCProfile, nullptr);
  EXPECT_EQ(target.DefaultICCProfile, nullptr);
  EXPECT_EQ(target.ImagingAnnot, nullptr);
  EXPECT_EQ(target.ColorMap, nullptr);
  EXPECT_EQ(target.ColorMapCount, 7);
  EXPECT_EQ(ValueOf(Fields(target), "EXIF_Bitmap"), thumbnail);
  EXPECT_EQ(target.EXIF_MakerNote.Data.GetSize(), 0);
  EXPECT_EQ(target.EXIF_MakerNote.ReadContext.TagCount, 0);
  EXPECT_TRUE(target.NativePixelFormat);
}

TEST(IOParamsAssignTest, FromItselfChangesNothing) {
  TIOParamsVals params(nullptr);
  test::FillParams(params);
  const std::string before = DumpParams(params);
  params.Assign(&params);
  EXPECT_EQ(DumpParams(params), before);
  params.Assign(nullptr);
  EXPECT_EQ(DumpParams(params), before);
}

TEST(CopyMetadataParamsTest, CopiesTheExifSectionThroughItsSetters) {
  TIOParamsVals source(nullptr);
  test::FillParams(source);
  test::DpiRecordingView view;
  test::FakeParamsOwner owner;
  owner.View = &view;
  TIOParamsVals target(&owner);
  const FieldValues before = Fields(target);
  const FieldValues from = Fields(source);

  CopyMetadataParams(source, target);

  // The EXIF fields take the source's values but the two left out; everything else keeps the
  // target's, but what the setters write beside the EXIF fields.
  FieldValues expected = before;
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string& name = expected[i].first;
    if (name.rfind("EXIF_", 0) == 0 && name != "EXIF_HasEXIFData" && name != "EXIF_Bitmap")
      expected[i].second = from[i].second;
  }
  const auto set = [&](const std::string& name, const std::string& value) {
    for (auto& field : expected)
      if (field.first == name) field.second = value;
  };
  set("EXIF_ImageDescription", ValueOf(from, "TIFF_ImageDescription"));
  set("TIFF_Orientation", std::to_string(source.EXIF_Orientation));
  set("DpiX", std::to_string(static_cast<int32_t>(source.EXIF_XResolution)));
  set("DpiY", std::to_string(static_cast<int32_t>(source.EXIF_YResolution)));
  EXPECT_EQ(Differences(expected, Fields(target)), std::vector<std::string>{});

  EXPECT_EQ(target.EXIF_GPSDestLatitudeRef, source.EXIF_GPSDestLatitudeRef);
  EXPECT_EQ(target.EXIF_GPSDestLongitudeRef, source.EXIF_GPSDestLongitudeRef);
  EXPECT_NE(target.EXIF_GPSDestLatitudeRef, target.EXIF_GPSDestLongitudeRef);
  EXPECT_EQ(view.DpiXCalls.back(), static_cast<int32_t>(source.EXIF_XResolution));
  ASSERT_EQ(target.EXIF_MakerNote.ReadContext.TagCount, 1);
}

}  // namespace
}  // namespace calmora

namespace calmora {
namespace {

// What a file gave travels with the fields it marks: Assign and CopyMetadataParams copy the
// marks, ResetEXIF and ResetInfo drop them.
TEST(FieldsReadTest, TheMarksTravelWithTheirFieldsAndGoWithAReset) {
  TIOParamsVals source(nullptr);
  source.SetFieldRead(TParamsFieldId::kEXIF_ExposureBiasValue);
  source.SetFieldRead(TParamsFieldId::kEXIF_GPSAltitude);
  for (const bool assign : {true, false}) {
    SCOPED_TRACE(assign ? "Assign" : "CopyMetadataParams");
    TIOParamsVals target(nullptr);
    target.SetFieldRead(TParamsFieldId::kEXIF_Flash);
    if (assign)
      target.Assign(&source);
    else
      CopyMetadataParams(source, target);
    EXPECT_TRUE(target.WasFieldRead(TParamsFieldId::kEXIF_ExposureBiasValue));
    EXPECT_TRUE(target.WasFieldRead(TParamsFieldId::kEXIF_GPSAltitude));
    EXPECT_FALSE(target.WasFieldRead(TParamsFieldId::kEXIF_Flash)) << "the source's marks only";
    target.ResetEXIF();
    EXPECT_FALSE(target.WasFieldRead(TParamsFieldId::kEXIF_ExposureBiasValue));
  }
  source.ResetInfo();
  EXPECT_FALSE(source.WasFieldRead(TParamsFieldId::kEXIF_GPSAltitude));
}

// A field holds a value when a file gave it or when it differs from what ResetEXIF gives it.
TEST(FieldsReadTest, HoldsValueComparesWithTheResetValue) {
  TIOParamsVals params(nullptr);
  using Id = TParamsFieldId;
  for (const Id field : {Id::kEXIF_Flash, Id::kEXIF_ExposureBiasValue, Id::kEXIF_WhiteBalance,
                         Id::kEXIF_DigitalZoomRatio, Id::kEXIF_GPSLatitude, Id::kEXIF_Make,
                         Id::kEXIF_XPRating, Id::kEXIF_ISOSpeedRatings})
    EXPECT_FALSE(params.HoldsValue(field)) << static_cast<int>(field);
  params.EXIF_Flash = 1;
  params.EXIF_WhiteBalance = 0;  // its reset value is -1
  params.EXIF_DigitalZoomRatio = 0.0;
  params.EXIF_GPSLatitude[2] = 0.5;
  params.EXIF_Make = "Cam";
  params.SetEXIF_ISOSpeedRatings(1, 100);
  for (const Id field : {Id::kEXIF_Flash, Id::kEXIF_WhiteBalance, Id::kEXIF_DigitalZoomRatio,
                         Id::kEXIF_GPSLatitude, Id::kEXIF_Make, Id::kEXIF_ISOSpeedRatings})
    EXPECT_TRUE(params.HoldsValue(field)) << static_cast<int>(field);
  // A 0 a file gave is a value; the caller who wants it gone clears the mark.
  EXPECT_FALSE(params.HoldsValue(Id::kEXIF_ExposureBiasValue));
  params.SetFieldRead(Id::kEXIF_ExposureBiasValue);
  EXPECT_TRUE(params.HoldsValue(Id::kEXIF_ExposureBiasValue));
  params.SetFieldRead(Id::kEXIF_ExposureBiasValue, false);
  EXPECT_FALSE(params.HoldsValue(Id::kEXIF_ExposureBiasValue));
}

// A caller who puts a field back to its "none" (-1 where the reset gives -1, an empty text)
// removes it, whatever a file gave; a reset value of 0 stays a value while the mark lasts.
TEST(FieldsReadTest, ANoneValueHoldsNothingEvenWhenAFileGaveTheField) {
  using Id = TParamsFieldId;
  struct Case {
    const char* Name;
    Id Field;
    void (*Clear)(TIOParamsVals&);
    bool Holds;
  };
  const Case cases[] = {
      {"white balance -1", Id::kEXIF_WhiteBalance,
       [](TIOParamsVals& p) { p.EXIF_WhiteBalance = -1; }, false},
      {"zoom -1.0", Id::kEXIF_DigitalZoomRatio,
       [](TIOParamsVals& p) { p.EXIF_DigitalZoomRatio = -1.0; }, false},
      {"rating -1", Id::kEXIF_XPRating, [](TIOParamsVals& p) { p.EXIF_XPRating = -1; }, false},
      {"empty make", Id::kEXIF_Make, [](TIOParamsVals& p) { p.EXIF_Make.clear(); }, false},
      {"empty GPS version", Id::kEXIF_GPSVersionID,
       [](TIOParamsVals& p) { p.EXIF_GPSVersionID.clear(); }, false},
      {"empty XP title", Id::kEXIF_XPTitle, [](TIOParamsVals& p) { p.EXIF_XPTitle.clear(); },
       false},
      {"flash 0", Id::kEXIF_Flash, [](TIOParamsVals& p) { p.EXIF_Flash = 0; }, true},
      {"altitude 0", Id::kEXIF_GPSAltitude, [](TIOParamsVals& p) { p.EXIF_GPSAltitude = 0; },
       true},
      {"white balance 0", Id::kEXIF_WhiteBalance,
       [](TIOParamsVals& p) { p.EXIF_WhiteBalance = 0; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TIOParamsVals params(nullptr);
    params.SetFieldRead(c.Field);
    c.Clear(params);
    EXPECT_EQ(params.HoldsValue(c.Field), c.Holds);
    params.ResetField(c.Field);
    EXPECT_FALSE(params.HoldsValue(c.Field)) << "a reset removes every field";
  }
}

// A save has metadata to write when the record carries EXIF data or holds a field of the
// main, EXIF or GPS directory, or a turned orientation; a resolution, an upright orientation,
// the picture's size and the coding of its pixels are none.
TEST(FieldsReadTest, MetadataToWriteIsAnyHeldFieldButThoseThatDescribeThePixels) {
  struct Case {
    const char* Name;
    void (*Set)(TIOParamsVals&);
    bool Holds;
  };
  const Case cases[] = {
      {"nothing", [](TIOParamsVals&) {}, false},
      {"resolution",
       [](TIOParamsVals& p) {
         p.SetDpiX(300);
         p.SetDpiY(300);
       },
       false},
      {"upright", [](TIOParamsVals& p) { p.SetTIFF_Orientation(1); }, false},
      {"pixel size", [](TIOParamsVals& p) { p.EXIF_ExifImageWidth = 640; }, false},
      {"YCbCr coding",
       [](TIOParamsVals& p) {
         p.EXIF_YCbCrPositioning = 2;
         p.EXIF_ReferenceBlackWhite[1] = 255;
         p.SetFieldRead(TParamsFieldId::kEXIF_YCbCrCoefficients);
       },
       false},
      {"GPS fields without a version", [](TIOParamsVals& p) { p.EXIF_GPSAltitude = 30; }, false},
      {"turned", [](TIOParamsVals& p) { p.SetTIFF_Orientation(6); }, true},
      {"EXIF data", [](TIOParamsVals& p) { p.EXIF_HasEXIFData = true; }, true},
      {"make", [](TIOParamsVals& p) { p.EXIF_Make = "Scanner"; }, true},
      {"TIFF description", [](TIOParamsVals& p) { p.TIFF_ImageDescription = "Page"; }, true},
      {"XP title", [](TIOParamsVals& p) { p.EXIF_XPTitle = u"T"; }, true},
      {"rating 0", [](TIOParamsVals& p) { p.EXIF_XPRating = 0; }, true},
      {"chromaticities", [](TIOParamsVals& p) { p.EXIF_WhitePoint[0] = 0.3127; }, false},
      {"a read 0", [](TIOParamsVals& p) { p.SetFieldRead(TParamsFieldId::kEXIF_Flash); }, true},
      {"maker note", [](TIOParamsVals& p) { p.EXIF_MakerNote.Data.Write("\0\0", 2); }, true},
      {"GPS version", [](TIOParamsVals& p) { p.EXIF_GPSVersionID = "2.2.0.0"; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TIOParamsVals params(nullptr);
    c.Set(params);
    EXPECT_EQ(HoldsMetadataToWrite(params), c.Holds);
  }
}

}  // namespace
}  // namespace calmora

namespace calmora {
namespace {

// The TIFF reader walks the GPS fields as one range of ids: every field named EXIF_GPS... lies
// within it, and nothing else does.
TEST(FieldsReadTest, TheGPSFieldsStandTogetherInTheList) {
  TIOParamsVals params(nullptr);
  std::vector<std::string> names;
  for (const auto& [name, value] : Fields(params)) names.push_back(name);
  ASSERT_EQ(names.size(), static_cast<size_t>(TParamsFieldId::kCount));
  const auto first = static_cast<size_t>(TParamsFieldId::kEXIF_GPSVersionID);
  const auto last = static_cast<size_t>(TParamsFieldId::kEXIF_GPSDateStamp);
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(names[i].rfind("EXIF_GPS", 0) == 0, i >= first && i <= last) << names[i];
  // The other EXIF fields (but the flag and the thumbnail) stand together before them.
  const auto mainFirst = static_cast<size_t>(TParamsFieldId::kEXIF_ImageDescription);
  const auto mainLast = static_cast<size_t>(TParamsFieldId::kEXIF_ImageUniqueID);
  for (size_t i = 0; i < names.size(); ++i) {
    const bool exif = names[i].rfind("EXIF_", 0) == 0 && names[i].rfind("EXIF_GPS", 0) != 0 &&
                      names[i] != "EXIF_HasEXIFData" && names[i] != "EXIF_Bitmap";
    EXPECT_EQ(exif, i >= mainFirst && i <= mainLast) << names[i];
  }
}

}  // namespace
}  // namespace calmora
