// What a load and a save as JPEG and as TIFF write of a picture's metadata, as exiftool reads
// it: the tags of every directory the source held (IFD0 texts alone, GPS alone, an orientation
// alone), no EXIF block for a picture without metadata, no field a caller cleared, and the tags
// the EXIF standard requires of each directory written.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/exiftool_tags.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The metadata tags of the main directory beyond the ones the record carries by name.
const char* const kOtherMainTags[] = {"IFD0:XPTitle",  "IFD0:XPComment", "IFD0:XPAuthor",
                                      "IFD0:XPKeywords", "IFD0:XPSubject", "IFD0:Rating",
                                      "IFD0:Orientation"};

// The tags of the file that are metadata to write: an orientation of 1 is none.
std::vector<std::string> MetadataTags(const ExifTags& tags) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : tags) {
    const bool other = std::find(std::begin(kOtherMainTags), std::end(kOtherMainTags), key) !=
                       std::end(kOtherMainTags);
    if (key == "IFD0:Orientation" && value == "1") continue;
    if (kCarried.count(key) != 0 || other) keys.push_back(key);
  }
  return keys;
}

// "ExifIFD" of "ExifIFD:ExifVersion".
std::string DirectoryOf(const std::string& key) { return key.substr(0, key.find(':')); }

// "Missing required JPEG ExifIFD tag 0x9000 ExifVersion" for the key "ExifIFD:ExifVersion".
bool WarnsMissing(const std::vector<std::string>& warnings, const std::string& key) {
  const std::string directory = DirectoryOf(key);
  const std::string name = key.substr(key.find(':') + 1);
  for (const std::string& warning : warnings)
    if (warning.find("Missing required") != std::string::npos &&
        warning.find(" " + directory + " tag ") != std::string::npos &&
        EndsWith(warning, " " + name))
      return true;
  return false;
}

// The keys a save must write when its directory is there: the EXIF standard's for this format.
std::vector<std::string> RequiredKeys(const SavedPicture& picture, bool thumbnail) {
  std::vector<std::string> keys;
  for (const RequiredTag& tag : kRequiredTags)
    if (RequiredFor(tag.Key, picture) != nullptr) keys.push_back(tag.Key);
  if (picture.JPEG && thumbnail)
    for (const char* key : kThumbnailResolutionTags) keys.push_back(key);
  return keys;
}

class MetadataKeptOrCleared : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  // A 24 x 16 gradient in the scratch folder, in the format its name's extension says, tagged
  // by exiftool's assignments and then its removals (either may be null). ImageMagick gives a
  // TIFF the chromaticities of sRGB: they are removed, so that a TIFF holds only what the row
  // gives it.
  std::string MakeSource(const std::string& name, const char* tagging,
                         const char* removals = nullptr) {
    const std::string inFolder = "cd " + ShellQuoted(folder_.Path()) + " && ";
    const bool tiff = EndsWith(name, ".tif");
    EXPECT_EQ(RunTool(inFolder + "convert -size 24x16 " + (tiff ? "-depth 8 " : "") +
                      "gradient:red-blue " + ShellQuoted(name))
                  .Status,
              0);
    std::string assignments = tagging != nullptr ? tagging : "";
    if (tiff) assignments += " -WhitePoint= -PrimaryChromaticities=";
    for (const std::string& run : {assignments, std::string(removals != nullptr ? removals : "")}) {
      if (run.empty()) continue;
      EXPECT_EQ(RunTool(inFolder + "exiftool -q -overwrite_original " + run + " " +
                        ShellQuoted(name))
                    .Status,
                0)
          << run;
    }
    return folder_.File(name);
  }

  // The source loaded, the record changed by Change (when given) and saved under the name;
  // false when the load or the save failed.
  bool SaveAgain(const std::string& source, const std::string& saved, SavedPicture& picture,
                 void (*change)(TIOParamsVals&) = nullptr) {
    TPVBitmap bitmap;
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.LoadFromFile(Wide(source));
    if (io.Aborting) return false;
    if (change != nullptr) change(*io.Params);
    io.SaveToFile(Wide(saved));
    picture = {EndsWith(saved, ".jpg"), bitmap.GetWidth(), bitmap.GetHeight()};
    return !io.Aborting;
  }

  ScratchFolder folder_{"calmora-metadata-again"};
};

// The photo of the JPEG rows, made by exiftool: main-directory, EXIF and GPS tags. exiftool adds
// the version tags, the colour space and the components configuration itself.
const std::string kGPSTagging =
    "-GPSLatitude=51.5 -GPSLatitudeRef=N -GPSLongitude=0.125 -GPSLongitudeRef=W "
    "-GPSAltitude=35.5 -GPSAltitudeRef=0";
const std::vector<std::string> kGPSTags = {
    "GPS:GPSVersionID", "GPS:GPSLatitudeRef",  "GPS:GPSLatitude", "GPS:GPSLongitudeRef",
    "GPS:GPSLongitude", "GPS:GPSAltitudeRef", "GPS:GPSAltitude"};
const std::string kPhotoTagging =
    "-Make=Cam -Model=One -ExposureTime=1/60 -WhiteBalance#=1 " + kGPSTagging;

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// ---- Metadata of any directory is written back; a picture without any gets none ----

struct HeldRow {
  const char* Name;
  const char* File;     // made in the scratch folder; the extension picks the format
  std::string Tagging;  // exiftool's assignments; empty: the picture as ImageMagick makes it
  // Every metadata tag the source shows (checked on the source first); both saves keep them.
  std::vector<std::string> Holds;
};

const HeldRow kHeldRows[] = {
    {"TIFF with main-directory tags only", "main.tif",
     "-Make=Calmora -Model=Scanner -Artist=Ann '-Copyright=(c) Ann' -Software=Scan "
     "'-ModifyDate=2024:05:06 07:08:09' '-ImageDescription=A page' '-XPTitle=A scanned page'",
     {"IFD0:Make", "IFD0:Model", "IFD0:Artist", "IFD0:Copyright", "IFD0:Software",
      "IFD0:ModifyDate", "IFD0:ImageDescription", "IFD0:XPTitle"}},
    {"TIFF with GPS and no EXIF directory", "gps.tif", "-Make=Calmora " + kGPSTagging,
     Joined({"IFD0:Make"}, kGPSTags)},
    {"TIFF with an EXIF directory and a description", "described.tif",
     "'-ImageDescription=Harbour at dusk' -ExposureTime=1/60",
     {"IFD0:ImageDescription", "ExifIFD:ExposureTime", "ExifIFD:ExifVersion",
      "ExifIFD:FlashpixVersion", "ExifIFD:ColorSpace"}},
    {"TIFF with only an orientation", "turned.tif", "-Orientation#=6", {"IFD0:Orientation"}},
    {"JPEG with EXIF and GPS", "photo.jpg", kPhotoTagging,
     Joined({"IFD0:Make", "IFD0:Model", "ExifIFD:ExposureTime", "ExifIFD:WhiteBalance",
             "ExifIFD:ExifVersion", "ExifIFD:FlashpixVersion", "ExifIFD:ColorSpace"},
            kGPSTags)},
    {"PNG without metadata", "plain.png", "", {}},
    {"BMP without metadata", "plain.bmp", "", {}},
};

TEST_F(MetadataKeptOrCleared, EveryDirectoryHeldIsWrittenBackAndNothingWithoutMetadata) {
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("convert");
  for (const HeldRow& row : kHeldRows) {
    SCOPED_TRACE(row.Name);
    const std::string source =
        MakeSource(row.File, row.Tagging.empty() ? nullptr : row.Tagging.c_str());
    const ExifTags original = ReadWithExiftool(source);
    // The source has the shape the row says: these metadata tags and no others, and so no
    // directory beyond theirs.
    std::vector<std::string> holds = row.Holds;
    std::sort(holds.begin(), holds.end());
    ASSERT_EQ(MetadataTags(original), holds);
    ExifTags held;
    for (const std::string& key : row.Holds) held[key] = original.at(key);
    for (const char* directory : {"ExifIFD", "GPS", "IFD1"}) {
      ASSERT_EQ(HasDirectory(original, directory), HasDirectory(held, directory)) << directory;
    }

    for (const char* extension : {".tif", ".jpg"}) {
      SCOPED_TRACE(extension);
      const std::string saved = folder_.File(std::string(row.File) + ".saved" + extension);
      SavedPicture picture;
      ASSERT_TRUE(SaveAgain(source, saved, picture));
      const ExifTags tags = ReadWithExiftool(saved);
      ExpectKeptAsTheSourceHeldThem(original, tags, picture);
      // The tags the comparison above leaves aside: XP texts, the orientation.
      for (const auto& [key, value] : held) {
        if (kCarried.count(key) != 0) continue;
        const auto found = tags.find(key);
        if (found == tags.end()) {
          ADD_FAILURE() << key << " = " << value << " was lost";
        } else {
          EXPECT_TRUE(SameValue(value, found->second))
              << key << ": source " << value << ", saved " << found->second;
        }
      }
      // A TIFF states its resolution, metadata or not (these sources give none).
      if (!picture.JPEG) {
        EXPECT_EQ(tags.count("IFD0:XResolution"), 1u);
        EXPECT_EQ(tags.count("IFD0:YResolution"), 1u);
      }
      if (!row.Holds.empty()) continue;
      // Without metadata: no tag of it in a TIFF's main directory, and no EXIF block at all in
      // a JPEG (a resolution alone is no metadata).
      EXPECT_EQ(MetadataTags(tags), std::vector<std::string>{});
      if (picture.JPEG) {
        EXPECT_EQ(ReadFileBytes(saved).find(std::string("Exif\0\0", 6)), std::string::npos)
            << "an EXIF block was written";
        for (const char* directory : {"IFD0", "ExifIFD", "GPS", "IFD1"}) {
          EXPECT_FALSE(HasDirectory(tags, directory)) << directory;
        }
      }
    }
  }
}

// ImageMagick gives every TIFF the chromaticities of sRGB: they say how the pixels were coded,
// as a resolution does, and make no EXIF block of a JPEG save.
TEST_F(MetadataKeptOrCleared, ATIFFWithChromaticitiesAloneGivesAJPEGNoExifBlock) {
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("convert");
  const std::string source = folder_.File("colorimetry.tif");
  ASSERT_EQ(RunTool("convert -size 24x16 -depth 8 gradient:red-blue " + ShellQuoted(source)).Status,
            0);
  ASSERT_EQ(ReadWithExiftool(source).count("IFD0:WhitePoint"), 1u);
  const std::string saved = folder_.File("colorimetry.jpg");
  SavedPicture picture;
  ASSERT_TRUE(SaveAgain(source, saved, picture));
  EXPECT_EQ(ReadFileBytes(saved).find(std::string("Exif\0\0", 6)), std::string::npos);
}

// ---- A field a caller clears is not written ----

struct ClearingRow {
  const char* Name;
  void (*Clear)(TIOParamsVals& params);
  const char* Gone;  // a tag, or a whole directory ("GPS:")
};

bool IsGone(const std::string& key, const std::string& gone) {
  return EndsWith(gone, ":") ? key.rfind(gone, 0) == 0 : key == gone;
}

const ClearingRow kClearings[] = {
    {"GPS version emptied", [](TIOParamsVals& params) { params.EXIF_GPSVersionID.clear(); },
     "GPS:"},
    {"white balance back to its reset value",
     [](TIOParamsVals& params) { params.EXIF_WhiteBalance = -1; }, "ExifIFD:WhiteBalance"},
    {"make emptied", [](TIOParamsVals& params) { params.EXIF_Make.clear(); }, "IFD0:Make"},
};

TEST_F(MetadataKeptOrCleared, AFieldTheCallerClearsIsLeftOutAndTheOthersKept) {
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("convert");
  const std::string source = MakeSource("photo.jpg", kPhotoTagging.c_str());
  const ExifTags original = ReadWithExiftool(source);
  for (const ClearingRow& row : kClearings) {
    SCOPED_TRACE(row.Name);
    ExifTags kept;
    bool held = false;
    for (const auto& [key, value] : original) {
      if (IsGone(key, row.Gone))
        held = true;
      else
        kept[key] = value;
    }
    ASSERT_TRUE(held) << "the source lacks " << row.Gone;
    for (const char* extension : {".tif", ".jpg"}) {
      SCOPED_TRACE(extension);
      const std::string saved = folder_.File(std::string("cleared.") + extension);
      SavedPicture picture;
      ASSERT_TRUE(SaveAgain(source, saved, picture, row.Clear));
      const ExifTags tags = ReadWithExiftool(saved);
      for (const auto& [key, value] : tags) {
        EXPECT_FALSE(IsGone(key, row.Gone)) << key << " = " << value << " was written";
      }
      ExpectKeptAsTheSourceHeldThem(kept, tags, picture);
    }
  }
}

// ---- Saves carry the tags the EXIF standard requires ----

// The tags a source of these rows lacks, so that a save must add them.
const char* const kRemovedRequired =
    "-ExifVersion= -FlashpixVersion= -ColorSpace= -ComponentsConfiguration=";

struct RequiredRow {
  const char* Name;
  const char* File;
  std::string Tagging;
  std::string Removals;
};

const RequiredRow kRequiredRows[] = {
    {"JPEG with a thumbnail", "thumbnailed.jpg",
     "-Make=Cam -ExposureTime=1/60 '-ThumbnailImage<=thumb.jpg'", kRemovedRequired},
    {"JPEG whose thumbnail directory lacks its resolution", "bare-thumbnail.jpg",
     "-Make=Cam -ExposureTime=1/60 '-ThumbnailImage<=thumb.jpg'",
     std::string(kRemovedRequired) +
         " -IFD1:XResolution= -IFD1:YResolution= -IFD1:ResolutionUnit="},
    {"TIFF with EXIF and GPS directories", "exif.tif",
     "-ExposureTime=1/60 -GPSLatitude=51.5 -GPSLatitudeRef=N",
     std::string(kRemovedRequired) + " -GPSVersionID="},
};

TEST_F(MetadataKeptOrCleared, EveryDirectoryWrittenCarriesTheTagsTheStandardRequires) {
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("convert");
  ASSERT_EQ(RunTool("convert -size 8x6 gradient:green-yellow " +
                    ShellQuoted(folder_.File("thumb.jpg")))
                .Status,
            0);
  for (const RequiredRow& row : kRequiredRows) {
    SCOPED_TRACE(row.Name);
    const std::string source = MakeSource(row.File, row.Tagging.c_str(), row.Removals.c_str());
    std::vector<std::string> sourceWarnings;
    const ExifTags original = ReadWithExiftool(source, &sourceWarnings);
    // The source lacks every required tag, and exiftool's validation says so.
    const bool thumbnail = original.count("IFD1:ThumbnailOffset") != 0;
    ASSERT_EQ(thumbnail, EndsWith(row.File, ".jpg"));
    ASSERT_TRUE(HasDirectory(original, "ExifIFD"));
    for (const std::string& key :
         RequiredKeys({EndsWith(row.File, ".jpg"), 24, 16}, thumbnail)) {
      if (!HasDirectory(original, DirectoryOf(key))) continue;
      // A thumbnail directory keeps exiftool's resolution unless the row removed it.
      if (DirectoryOf(key) == "IFD1" && row.Removals.find("-IFD1:") == std::string::npos)
        continue;
      ASSERT_EQ(original.count(key), 0u) << key;
      EXPECT_TRUE(WarnsMissing(sourceWarnings, key)) << key;
    }

    for (const char* extension : {".jpg", ".tif"}) {
      SCOPED_TRACE(extension);
      const std::string saved = folder_.File(std::string(row.File) + ".saved" + extension);
      SavedPicture picture;
      ASSERT_TRUE(SaveAgain(source, saved, picture));
      std::vector<std::string> warnings;
      const ExifTags tags = ReadWithExiftool(saved, &warnings);
      ExpectKeptAsTheSourceHeldThem(original, tags, picture);
      for (const std::string& key : RequiredKeys(picture, thumbnail)) {
        EXPECT_FALSE(WarnsMissing(warnings, key)) << key;
      }
      // The comparison above checked the values a save gives the tags the source lacked;
      // no directory comes or goes.
      for (const char* directory : {"ExifIFD", "GPS"}) {
        EXPECT_EQ(HasDirectory(tags, directory), HasDirectory(original, directory)) << directory;
      }
      if (picture.JPEG && thumbnail) {
        const auto value = [&](const char* key) {
          return tags.count(key) != 0 ? tags.at(key) : "(none)";
        };
        EXPECT_EQ(value("IFD1:XResolution"), "72");
        EXPECT_EQ(value("IFD1:YResolution"), "72");
        EXPECT_EQ(value("IFD1:ResolutionUnit"), "2");
      }
    }
  }
}

}  // namespace
}  // namespace calmora::test
