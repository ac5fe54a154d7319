// The EXIF and GPS tags of a saved picture as exiftool reads them, and the comparison of a
// source with its save: every value the record carries comes back as the source held it, and a
// save adds only the tags the EXIF standard requires, with the values it gives them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/outside_tool.h"

namespace calmora::test {

// "Group:Name" -> value of the main, EXIF, GPS and thumbnail directories, numbers unformatted.
using ExifTags = std::map<std::string, std::string>;

// "Group:Name" -> value of the tags exiftool's arguments select (such as "-JFIF:all"), numbers
// unformatted; with Warnings, also exiftool's validation warnings of the file.
inline ExifTags ReadTagsWithExiftool(const std::string& path, const std::string& selection,
                                     std::vector<std::string>* warnings = nullptr) {
  const ToolResult result =
      RunTool(std::string("exiftool -a -G1 -n -s ") +
                  (warnings != nullptr ? "-validate -warning " : "") + selection + " " +
                  ShellQuoted(path),
              false);
  ExifTags tags;
  std::istringstream lines(result.Output);
  for (std::string line; std::getline(lines, line);) {
    const size_t close = line.find(']'), colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos)
      continue;
    std::string name = line.substr(close + 1, colon - close - 1);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    const std::string group = line.substr(1, close - 1);
    if (group == "ExifTool") {
      if (warnings != nullptr && name == "Warning") warnings->push_back(line.substr(colon + 3));
      continue;
    }
    tags[group + ":" + name] = line.substr(colon + 3);
  }
  return tags;
}

// The tags of the file; with Warnings, also exiftool's validation warnings of it.
inline ExifTags ReadWithExiftool(const std::string& path,
                                 std::vector<std::string>* warnings = nullptr) {
  return ReadTagsWithExiftool(path, "-IFD0:all -ExifIFD:all -GPS:all -IFD1:all", warnings);
}

// True when some tag of the directory ("ExifIFD", "GPS", "IFD1") is there.
inline bool HasDirectory(const ExifTags& tags, const std::string& group) {
  const auto first = tags.lower_bound(group + ":");
  return first != tags.end() && first->first.rfind(group + ":", 0) == 0;
}

// The tags the parameter record carries from a source to a save.
inline const std::set<std::string> kCarried = {
    "IFD0:Make", "IFD0:Model", "IFD0:Software", "IFD0:ModifyDate", "IFD0:Artist",
    "IFD0:Copyright", "IFD0:ImageDescription", "IFD0:WhitePoint", "IFD0:PrimaryChromaticities",
    "IFD0:YCbCrCoefficients", "IFD0:ReferenceBlackWhite",
    "ExifIFD:ExposureTime", "ExifIFD:FNumber", "ExifIFD:ExposureProgram", "ExifIFD:ISO",
    "ExifIFD:ExifVersion", "ExifIFD:DateTimeOriginal", "ExifIFD:CreateDate",
    "ExifIFD:CompressedBitsPerPixel", "ExifIFD:ShutterSpeedValue", "ExifIFD:ApertureValue",
    "ExifIFD:BrightnessValue", "ExifIFD:ExposureCompensation", "ExifIFD:MaxApertureValue",
    "ExifIFD:SubjectDistance", "ExifIFD:MeteringMode", "ExifIFD:LightSource", "ExifIFD:Flash",
    "ExifIFD:FocalLength", "ExifIFD:SubSecTime", "ExifIFD:SubSecTimeOriginal",
    "ExifIFD:SubSecTimeDigitized", "ExifIFD:FlashpixVersion", "ExifIFD:ColorSpace",
    "ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight", "ExifIFD:RelatedSoundFile",
    "ExifIFD:FocalPlaneXResolution", "ExifIFD:FocalPlaneYResolution",
    "ExifIFD:FocalPlaneResolutionUnit", "ExifIFD:ExposureIndex", "ExifIFD:SensingMethod",
    "ExifIFD:FileSource", "ExifIFD:SceneType", "ExifIFD:UserComment", "ExifIFD:ExposureMode",
    "ExifIFD:WhiteBalance", "ExifIFD:DigitalZoomRatio", "ExifIFD:FocalLengthIn35mmFormat",
    "ExifIFD:SceneCaptureType", "ExifIFD:GainControl", "ExifIFD:Contrast", "ExifIFD:Saturation",
    "ExifIFD:Sharpness", "ExifIFD:SubjectDistanceRange", "ExifIFD:ImageUniqueID",
    "GPS:GPSVersionID", "GPS:GPSLatitudeRef", "GPS:GPSLatitude", "GPS:GPSLongitudeRef",
    "GPS:GPSLongitude", "GPS:GPSAltitudeRef", "GPS:GPSAltitude", "GPS:GPSTimeStamp",
    "GPS:GPSSatellites", "GPS:GPSStatus", "GPS:GPSMeasureMode", "GPS:GPSDOP", "GPS:GPSSpeedRef",
    "GPS:GPSSpeed", "GPS:GPSTrackRef", "GPS:GPSTrack", "GPS:GPSImgDirectionRef",
    "GPS:GPSImgDirection", "GPS:GPSMapDatum", "GPS:GPSDestLatitudeRef", "GPS:GPSDestLatitude",
    "GPS:GPSDestLongitudeRef", "GPS:GPSDestLongitude", "GPS:GPSDestBearingRef",
    "GPS:GPSDestBearing", "GPS:GPSDestDistanceRef", "GPS:GPSDestDistance", "GPS:GPSDateStamp",
};

// The picture a save wrote: its format and size.
struct SavedPicture {
  bool JPEG = false;
  int32_t Width = 0;
  int32_t Height = 0;
};

// A tag the standard requires of a directory a save writes, and the value a save gives it when
// the source held none (null: the saved picture's width or height).
struct RequiredTag {
  const char* Key;
  const char* Value;
  bool JPEGOnly;  // required of a JPEG's EXIF block, and not added to a TIFF
};

inline const RequiredTag kRequiredTags[] = {
    {"ExifIFD:ExifVersion", "0232", false},
    {"ExifIFD:FlashpixVersion", "0100", false},
    {"ExifIFD:ColorSpace", "65535", false},  // uncalibrated: the record knows no colour space
    {"ExifIFD:ComponentsConfiguration", "1 2 3 0", true},  // Y, Cb, Cr as the JPEG writer codes
    {"ExifIFD:ExifImageWidth", nullptr, true},
    {"ExifIFD:ExifImageHeight", nullptr, true},
    {"GPS:GPSVersionID", "2 2 0 0", false},
};

// The thumbnail directory of a JPEG's EXIF block must say its resolution; 72 per inch is the
// standard's default.
inline const char* const kThumbnailResolutionTags[] = {"IFD1:XResolution", "IFD1:YResolution",
                                                       "IFD1:ResolutionUnit"};

// The required tag of the key for this save, or null.
inline const RequiredTag* RequiredFor(const std::string& key, const SavedPicture& picture) {
  for (const RequiredTag& tag : kRequiredTags)
    if (key == tag.Key && (picture.JPEG || !tag.JPEGOnly)) return &tag;
  return nullptr;
}

inline std::string RequiredValue(const RequiredTag& tag, const SavedPicture& picture) {
  if (tag.Value != nullptr) return tag.Value;
  return std::to_string(std::string(tag.Key) == "ExifIFD:ExifImageWidth" ? picture.Width
                                                                          : picture.Height);
}

// A JPEG's EXIF size tags always tell the saved picture's size, whatever the source said.
inline bool IsJPEGSizeTag(const std::string& key, const SavedPicture& picture) {
  return picture.JPEG && (key == "ExifIFD:ExifImageWidth" || key == "ExifIFD:ExifImageHeight");
}

// Numbers (one or several, as exiftool lists them) within the writer's six-digit rationals;
// anything else exactly.
inline bool SameValue(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::vector<std::string> left, right;
  for (std::string word; a >> word;) left.push_back(word);
  for (std::string word; b >> word;) right.push_back(word);
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    char* endLeft = nullptr;
    char* endRight = nullptr;
    const double x = std::strtod(left[i].c_str(), &endLeft);
    const double y = std::strtod(right[i].c_str(), &endRight);
    if (*endLeft != '\0' || *endRight != '\0' || left[i].empty()) {
      if (left[i] != right[i]) return false;
    } else if (std::fabs(x - y) > 1e-5 * std::max(1.0, std::fabs(x))) {
      return false;
    }
  }
  return true;
}

inline bool InSubDirectory(const std::string& key) {
  return key.rfind("ExifIFD:", 0) == 0 || key.rfind("GPS:", 0) == 0;
}

// The comparison of a source and its save. A source here is what the save should hold: the
// tags of the loaded file, less the ones a caller cleared, plus the ones a caller set.
inline void ExpectKeptAsTheSourceHeldThem(const ExifTags& source, const ExifTags& saved,
                                          const SavedPicture& picture) {
  for (const auto& [key, value] : source) {
    // An empty text (the phone's description is 32 zero bytes) holds nothing to keep.
    if (kCarried.count(key) == 0 || value.empty() || IsJPEGSizeTag(key, picture)) continue;
    const auto found = saved.find(key);
    if (found == saved.end()) {
      ADD_FAILURE() << key << " = " << value << " was lost";
      continue;
    }
    EXPECT_TRUE(SameValue(value, found->second))
        << key << ": source " << value << ", saved " << found->second;
  }
  for (const auto& [key, value] : saved) {
    if (source.count(key) != 0 && !IsJPEGSizeTag(key, picture)) continue;
    if (key.rfind("ExifIFD:MakerNote", 0) == 0) continue;
    if (kCarried.count(key) == 0 && !InSubDirectory(key)) continue;
    const RequiredTag* required = RequiredFor(key, picture);
    if (required == nullptr) {
      ADD_FAILURE() << key << " = " << value << " was invented";
      continue;
    }
    EXPECT_EQ(value, RequiredValue(*required, picture)) << key << " as a save gives it";
  }
  // An EXIF or GPS directory is written only for fields of it the source held.
  for (const char* directory : {"ExifIFD", "GPS"}) {
    if (!HasDirectory(source, directory)) {
      EXPECT_FALSE(HasDirectory(saved, directory)) << directory << " was written";
    }
  }
  // Every directory written carries what the standard requires of it.
  for (const RequiredTag& tag : kRequiredTags) {
    const std::string key = tag.Key;
    if (RequiredFor(key, picture) != nullptr && HasDirectory(saved, key.substr(0, key.find(':')))) {
      EXPECT_EQ(saved.count(key), 1u) << key << " is missing";
    }
  }
  // Values the standard gives no meaning.
  for (const char* key : {"ExifIFD:ColorSpace", "ExifIFD:FocalPlaneResolutionUnit",
                          "ExifIFD:SensingMethod", "IFD1:XResolution", "IFD1:YResolution"}) {
    const auto found = saved.find(key);
    if (found != saved.end() && source.count(key) == 0) {
      EXPECT_NE(found->second, "0") << key;
    }
  }
  if (saved.count("ExifIFD:ColorSpace") != 0 && source.count("ExifIFD:ColorSpace") == 0) {
    EXPECT_EQ(saved.at("ExifIFD:ColorSpace"), "65535");
  }
  // A JPEG's thumbnail says its resolution: the source's, or 72 per inch.
  const bool thumbnail = source.count("IFD1:ThumbnailOffset") != 0;
  for (const char* key : kThumbnailResolutionTags) {
    const auto found = saved.find(key);
    if (found == saved.end()) {
      if (picture.JPEG && thumbnail) ADD_FAILURE() << key << " is missing beside the thumbnail";
      continue;
    }
    EXPECT_NE(found->second, "0") << key;
    const auto held = source.find(key);
    if (std::string(key) != "IFD1:ResolutionUnit" &&
        (held == source.end() || held->second != found->second)) {
      EXPECT_EQ(found->second, "72") << key << " neither the source's nor the default";
    }
  }
}

}  // namespace calmora::test
