// The EXIF side of the TIFF writer: the EXIF tags of the first directory, the EXIF and GPS
// sub-directories with their pointers, the maker note rebuilt from the reader's copy, and
// real numbers as rationals.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/streams.h"
#include "imaging/base/text_helpers.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/codecs/tiff/tiff_writer.h"

namespace calmora {

namespace {

constexpr int64_t kMakerNoteSizeLimit = 1024;

// Bytes of one value of each field type 1 to 12; 0 for types no reader knows.
int64_t FieldTypeSize(uint16_t type) {
  static constexpr int64_t kSizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type < 13 ? kSizes[type] : 0;
}

using Id = TParamsFieldId;

// A real as a RATIONAL (or SRATIONAL); 0 is a value like any other (an exposure bias of 0 EV, an
// altitude at sea level).
void Rational(TTIFFDirectoryBuilder& directory, uint16_t tag, double value,
              uint16_t type = tiff::kTypeRational) {
  if (std::isnan(value)) return;
  int32_t denominator = 1;
  const int32_t numerator = RationalScale(denominator, value);
  WriteTIFFRational(directory, tag, denominator, numerator, type);
}

// The writers below write a field only when the record holds a value for it: one read from the
// source (whatever it is), or one a caller set. A field neither happened to is left out, so no
// tag claims what the picture never said ("no flash", an exposure program of 0).
void HeldRational(TTIFFDirectoryBuilder& directory, const TIOParamsVals& params, Id field,
                  uint16_t tag, double value, uint16_t type = tiff::kTypeRational) {
  if (params.HoldsValue(field)) Rational(directory, tag, value, type);
}

void HeldShort(TTIFFDirectoryBuilder& directory, const TIOParamsVals& params, Id field,
               uint16_t tag, int32_t value) {
  if (params.HoldsValue(field)) AddTIFFShort(directory, tag, static_cast<uint16_t>(value));
}

template <size_t N>
void HeldRationals(TTIFFDirectoryBuilder& directory, const TIOParamsVals& params, Id field,
                   uint16_t tag, const std::array<double, N>& values) {
  if (params.HoldsValue(field))
    WriteTIFFRationals(directory, tag, std::vector<double>(values.begin(), values.end()));
}

// One byte of UNDEFINED (file source, scene type).
void HeldUndefinedByte(TTIFFDirectoryBuilder& directory, const TIOParamsVals& params, Id field,
                       uint16_t tag, int32_t value) {
  if (!params.HoldsValue(field)) return;
  const uint8_t byte = static_cast<uint8_t>(value);
  WriteTIFFBlock(directory, tag, tiff::kTypeUndefined, 1, &byte, 1);
}

// Pixel dimensions as LONG: the standard allows SHORT or LONG, and libtiff takes only LONG.
void HeldLong(TTIFFDirectoryBuilder& directory, const TIOParamsVals& params, Id field,
              uint16_t tag, int32_t value) {
  if (params.HoldsValue(field)) AddTIFFLong(directory, tag, static_cast<uint32_t>(value));
}

// Version texts ("0231") are exactly four bytes of UNDEFINED; anything else is no version.
bool IsVersionText(const std::string& text) { return text.size() == 4; }

void VersionBytes(TTIFFDirectoryBuilder& directory, uint16_t tag, const std::string& text) {
  WriteTIFFBlock(directory, tag, tiff::kTypeUndefined, 4, text.data(), 4);
}

// The EXIF directory must say which version of the standard it follows; a record without a
// valid one (a caller's own, or a file's of the wrong length) gets 2.3.
constexpr char kDefaultExifVersion[] = "0230";

// The ISO speeds the record holds: one value for most cameras, two when a second was read.
void ISOSpeedRatings(TTIFFDirectoryBuilder& directory, const TIOParamsVals& params) {
  if (!params.HoldsValue(Id::kEXIF_ISOSpeedRatings)) return;
  std::vector<uint16_t> values{static_cast<uint16_t>(params.GetEXIF_ISOSpeedRatings(0))};
  if (params.GetEXIF_ISOSpeedRatings(1) != 0)
    values.push_back(static_cast<uint16_t>(params.GetEXIF_ISOSpeedRatings(1)));
  WriteTIFFShorts(directory, tiff::kTagISOSpeedRatings, values);
}

// The user comment is UNDEFINED: an 8-byte character code (all zeros when the record has
// none: "undefined"), then the comment's bytes without a terminating zero.
void UserComment(TTIFFDirectoryBuilder& directory, const TIOParamsVals& params) {
  if (params.EXIF_UserCommentCode.empty() && params.EXIF_UserComment.empty()) return;
  std::string bytes = params.EXIF_UserCommentCode;
  bytes.resize(8, '\0');
  bytes += params.EXIF_UserComment;
  WriteTIFFBlock(directory, tiff::kTagUserComment, tiff::kTypeUndefined,
                 static_cast<uint32_t>(bytes.size()), bytes.data(),
                 static_cast<int64_t>(bytes.size()));
}

void WriteTIFFExifDirectory(TTIFFDirectoryBuilder& First, TIOParamsVals& Params) {
  TTIFFDirectoryBuilder exif;
  exif.Stream = First.Stream;
  exif.Failed = First.Failed;
  const TIOParamsVals& p = Params;
  HeldRational(exif, p, Id::kEXIF_ExposureTime, tiff::kTagExposureTime, p.EXIF_ExposureTime);
  HeldRational(exif, p, Id::kEXIF_FNumber, tiff::kTagFNumber, p.EXIF_FNumber);
  HeldShort(exif, p, Id::kEXIF_ExposureProgram, tiff::kTagExposureProgram, p.EXIF_ExposureProgram);
  ISOSpeedRatings(exif, p);
  VersionBytes(exif, tiff::kTagExifVersion,
               IsVersionText(p.EXIF_ExifVersion) ? p.EXIF_ExifVersion : kDefaultExifVersion);
  HeldRational(exif, p, Id::kEXIF_CompressedBitsPerPixel, tiff::kTagCompressedBitsPerPixel,
               p.EXIF_CompressedBitsPerPixel);
  // Values that are negative by nature are signed rationals.
  HeldRational(exif, p, Id::kEXIF_ShutterSpeedValue, tiff::kTagShutterSpeedValue,
               p.EXIF_ShutterSpeedValue, tiff::kTypeSRational);
  HeldRational(exif, p, Id::kEXIF_ApertureValue, tiff::kTagApertureValue, p.EXIF_ApertureValue);
  HeldRational(exif, p, Id::kEXIF_BrightnessValue, tiff::kTagBrightnessValue,
               p.EXIF_BrightnessValue, tiff::kTypeSRational);
  HeldRational(exif, p, Id::kEXIF_ExposureBiasValue, tiff::kTagExposureBiasValue,
               p.EXIF_ExposureBiasValue, tiff::kTypeSRational);
  HeldRational(exif, p, Id::kEXIF_MaxApertureValue, tiff::kTagMaxApertureValue,
               p.EXIF_MaxApertureValue);
  HeldRational(exif, p, Id::kEXIF_SubjectDistance, tiff::kTagSubjectDistance,
               p.EXIF_SubjectDistance);
  HeldShort(exif, p, Id::kEXIF_MeteringMode, tiff::kTagMeteringMode, p.EXIF_MeteringMode);
  HeldShort(exif, p, Id::kEXIF_LightSource, tiff::kTagLightSource, p.EXIF_LightSource);
  HeldShort(exif, p, Id::kEXIF_Flash, tiff::kTagFlash, p.EXIF_Flash);
  HeldRational(exif, p, Id::kEXIF_FocalLength, tiff::kTagFocalLength, p.EXIF_FocalLength);
  HeldShort(exif, p, Id::kEXIF_ColorSpace, tiff::kTagColorSpace, p.EXIF_ColorSpace);
  HeldLong(exif, p, Id::kEXIF_ExifImageWidth, tiff::kTagExifImageWidth, p.EXIF_ExifImageWidth);
  HeldLong(exif, p, Id::kEXIF_ExifImageHeight, tiff::kTagExifImageHeight, p.EXIF_ExifImageHeight);
  HeldRational(exif, p, Id::kEXIF_FocalPlaneXResolution, tiff::kTagFocalPlaneXResolution,
               p.EXIF_FocalPlaneXResolution);
  HeldRational(exif, p, Id::kEXIF_FocalPlaneYResolution, tiff::kTagFocalPlaneYResolution,
               p.EXIF_FocalPlaneYResolution);
  HeldShort(exif, p, Id::kEXIF_FocalPlaneResolutionUnit, tiff::kTagFocalPlaneResolutionUnit,
            p.EXIF_FocalPlaneResolutionUnit);
  HeldRational(exif, p, Id::kEXIF_ExposureIndex, tiff::kTagExposureIndex, p.EXIF_ExposureIndex);
  HeldShort(exif, p, Id::kEXIF_SensingMethod, tiff::kTagSensingMethod, p.EXIF_SensingMethod);
  HeldUndefinedByte(exif, p, Id::kEXIF_FileSource, tiff::kTagFileSource, p.EXIF_FileSource);
  HeldUndefinedByte(exif, p, Id::kEXIF_SceneType, tiff::kTagSceneType, p.EXIF_SceneType);

  WriteTIFFText(exif, tiff::kTagDateTimeOriginal, p.EXIF_DateTimeOriginal);
  WriteTIFFText(exif, tiff::kTagDateTimeDigitized, p.EXIF_DateTimeDigitized);
  WriteTIFFText(exif, tiff::kTagSubsecTime, p.EXIF_SubsecTime);
  WriteTIFFText(exif, tiff::kTagSubsecTimeOriginal, p.EXIF_SubsecTimeOriginal);
  WriteTIFFText(exif, tiff::kTagSubsecTimeDigitized, p.EXIF_SubsecTimeDigitized);
  if (IsVersionText(p.EXIF_FlashPixVersion))
    VersionBytes(exif, tiff::kTagFlashPixVersion, p.EXIF_FlashPixVersion);
  WriteTIFFText(exif, tiff::kTagRelatedSoundFile, p.EXIF_RelatedSoundFile);
  WriteTIFFText(exif, tiff::kTagImageUniqueID, p.EXIF_ImageUniqueID);
  UserComment(exif, p);

  HeldShort(exif, p, Id::kEXIF_ExposureMode, tiff::kTagExposureMode, p.EXIF_ExposureMode);
  HeldShort(exif, p, Id::kEXIF_WhiteBalance, tiff::kTagWhiteBalance, p.EXIF_WhiteBalance);
  HeldShort(exif, p, Id::kEXIF_FocalLengthIn35mmFilm, tiff::kTagFocalLengthIn35mmFilm,
            p.EXIF_FocalLengthIn35mmFilm);
  HeldShort(exif, p, Id::kEXIF_SceneCaptureType, tiff::kTagSceneCaptureType,
            p.EXIF_SceneCaptureType);
  HeldShort(exif, p, Id::kEXIF_GainControl, tiff::kTagGainControl, p.EXIF_GainControl);
  HeldShort(exif, p, Id::kEXIF_Contrast, tiff::kTagContrast, p.EXIF_Contrast);
  HeldShort(exif, p, Id::kEXIF_Saturation, tiff::kTagSaturation, p.EXIF_Saturation);
  HeldShort(exif, p, Id::kEXIF_Sharpness, tiff::kTagSharpness, p.EXIF_Sharpness);
  HeldShort(exif, p, Id::kEXIF_SubjectDistanceRange, tiff::kTagSubjectDistanceRange,
            p.EXIF_SubjectDistanceRange);
  HeldRational(exif, p, Id::kEXIF_DigitalZoomRatio, tiff::kTagDigitalZoomRatio,
               p.EXIF_DigitalZoomRatio);
  WriteTIFFMakerNote(exif, tiff::kTagMakerNote, kMakerNoteSizeLimit, Params.EXIF_MakerNote);

  const int64_t position = WriteTIFFDirectory(exif, 0);
  AddTIFFLong(First, tiff::kTagExifIFD, TIFFOffset(position, *First.Failed));
}

// The GPS directory is written when any of its fields holds a value. They stand together in
// the record's field list, from the version to the date stamp.
bool HoldsGPSData(const TIOParamsVals& params) {
  for (auto field = size_t(Id::kEXIF_GPSVersionID); field <= size_t(Id::kEXIF_GPSDateStamp);
       ++field)
    if (params.HoldsValue(static_cast<Id>(field))) return true;
  return false;
}

// The text without the zeros a file may have ended it with.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// A reference is one character and its zero; any other length is no reference.
void Reference(TTIFFDirectoryBuilder& directory, uint16_t tag, const std::string& text) {
  const std::string letter = Trimmed(text);
  if (letter.size() == 1) WriteTIFFText(directory, tag, letter);
}

}  // namespace

int32_t RationalScale(int32_t& Denominator, double X) {
  Denominator = 1000000;
  if (std::isnan(X)) return 0;
  while (Denominator > 1 && std::fabs(X) * Denominator > 2147483640.0) Denominator /= 10;
  const double numerator = std::nearbyint(X * Denominator);
  constexpr double kLimit = std::numeric_limits<int32_t>::max();
  if (numerator >= kLimit) return std::numeric_limits<int32_t>::max();
  if (numerator <= -kLimit) return -std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(numerator);
}

std::string ParseVersionText(const std::string& Text) {
  std::string bytes;
  size_t start = 0;
  while (true) {
    const size_t dot = Text.find('.', start);
    const std::string part = Text.substr(start, dot == std::string::npos ? dot : dot - start);
    bytes.push_back(static_cast<char>(static_cast<uint8_t>(TextToIntegerDef(part, 0))));
    if (dot == std::string::npos) return bytes;
    start = dot + 1;
  }
}

void WriteTIFFExifTags(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params) {
  WriteTIFFText(Directory, tiff::kTagImageDescription, Params.EXIF_ImageDescription);
  const auto resolution = [&](uint16_t tag, double value) {
    const double whole = std::trunc(value);
    if (whole == 0 || std::isnan(whole)) return;
    WriteTIFFRational(Directory, tag, 1,
                      static_cast<int32_t>(std::clamp(whole, 0.0, 2147483647.0)));
  };
  resolution(tiff::kTagXResolution, Params.EXIF_XResolution);
  resolution(tiff::kTagYResolution, Params.EXIF_YResolution);
  AddTIFFShort(Directory, tiff::kTagOrientation, static_cast<uint16_t>(Params.TIFF_Orientation));
  AddTIFFShort(Directory, tiff::kTagResolutionUnit, 2);
  WriteTIFFText(Directory, tiff::kTagSoftware, Params.EXIF_Software);
  if (Params.EXIF_XPRating >= 0)
    AddTIFFShort(Directory, tiff::kTagRating, static_cast<uint16_t>(Params.EXIF_XPRating));
  WriteTIFFWideText(Directory, tiff::kTagXPTitle, Params.EXIF_XPTitle);
  WriteTIFFWideText(Directory, tiff::kTagXPComment, Params.EXIF_XPComment);
  WriteTIFFWideText(Directory, tiff::kTagXPAuthor, Params.EXIF_XPAuthor);
  WriteTIFFWideText(Directory, tiff::kTagXPKeywords, Params.EXIF_XPKeywords);
  WriteTIFFWideText(Directory, tiff::kTagXPSubject, Params.EXIF_XPSubject);
  WriteTIFFText(Directory, tiff::kTagArtist, Params.EXIF_Artist);
  WriteTIFFText(Directory, tiff::kTagMake, Params.EXIF_Make);
  WriteTIFFText(Directory, tiff::kTagModel, Params.EXIF_Model);
  WriteTIFFText(Directory, tiff::kTagDateTime, Params.EXIF_DateTime);
  const TIOParamsVals& p = Params;
  HeldRationals(Directory, p, Id::kEXIF_WhitePoint, tiff::kTagWhitePoint, p.EXIF_WhitePoint);
  HeldShort(Directory, p, Id::kEXIF_YCbCrPositioning, tiff::kTagYCbCrPositioning,
            p.EXIF_YCbCrPositioning);
  HeldRationals(Directory, p, Id::kEXIF_PrimaryChromaticities, tiff::kTagPrimaryChromaticities,
                p.EXIF_PrimaryChromaticities);
  HeldRationals(Directory, p, Id::kEXIF_YCbCrCoefficients, tiff::kTagYCbCrCoefficients,
                p.EXIF_YCbCrCoefficients);
  HeldRationals(Directory, p, Id::kEXIF_ReferenceBlackWhite, tiff::kTagReferenceBlackWhite,
                p.EXIF_ReferenceBlackWhite);
  WriteTIFFText(Directory, tiff::kTagCopyright, Params.EXIF_Copyright);

  WriteTIFFExifDirectory(Directory, Params);
  if (HoldsGPSData(Params)) WriteTIFFGPSDirectory(Directory, Params);
}

void WriteTIFFGPSDirectory(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params) {
  TTIFFDirectoryBuilder gps;
  gps.Stream = Directory.Stream;
  gps.Failed = Directory.Failed;
  const TIOParamsVals& p = Params;
  // The directory names its version; without a valid one of the source's, 2.2.0.0.
  const std::string version = ParseVersionText(p.EXIF_GPSVersionID);
  AddTIFFInlineBytes(gps, tiff::kTagGPSVersionID,
                     p.EXIF_GPSVersionID.empty() || version.size() != 4 ? std::string("\2\2\0\0", 4)
                                                                         : version);
  Reference(gps, tiff::kTagGPSLatitudeRef, p.EXIF_GPSLatitudeRef);
  HeldRationals(gps, p, Id::kEXIF_GPSLatitude, tiff::kTagGPSLatitude, p.EXIF_GPSLatitude);
  Reference(gps, tiff::kTagGPSLongitudeRef, p.EXIF_GPSLongitudeRef);
  HeldRationals(gps, p, Id::kEXIF_GPSLongitude, tiff::kTagGPSLongitude, p.EXIF_GPSLongitude);
  if (!p.EXIF_GPSAltitudeRef.empty())
    AddTIFFByte(gps, tiff::kTagGPSAltitudeRef,
                static_cast<uint8_t>(TextToIntegerDef(p.EXIF_GPSAltitudeRef, 0)));
  HeldRational(gps, p, Id::kEXIF_GPSAltitude, tiff::kTagGPSAltitude, p.EXIF_GPSAltitude);
  HeldRationals(gps, p, Id::kEXIF_GPSTimeStamp, tiff::kTagGPSTimeStamp, p.EXIF_GPSTimeStamp);
  WriteTIFFText(gps, tiff::kTagGPSSatellites, p.EXIF_GPSSatellites);
  Reference(gps, tiff::kTagGPSStatus, p.EXIF_GPSStatus);
  Reference(gps, tiff::kTagGPSMeasureMode, p.EXIF_GPSMeasureMode);
  HeldRational(gps, p, Id::kEXIF_GPSDOP, tiff::kTagGPSDOP, p.EXIF_GPSDOP);
  Reference(gps, tiff::kTagGPSSpeedRef, p.EXIF_GPSSpeedRef);
  HeldRational(gps, p, Id::kEXIF_GPSSpeed, tiff::kTagGPSSpeed, p.EXIF_GPSSpeed);
  Reference(gps, tiff::kTagGPSTrackRef, p.EXIF_GPSTrackRef);
  HeldRational(gps, p, Id::kEXIF_GPSTrack, tiff::kTagGPSTrack, p.EXIF_GPSTrack);
  Reference(gps, tiff::kTagGPSImgDirectionRef, p.EXIF_GPSImgDirectionRef);
  HeldRational(gps, p, Id::kEXIF_GPSImgDirection, tiff::kTagGPSImgDirection,
               p.EXIF_GPSImgDirection);
  WriteTIFFText(gps, tiff::kTagGPSMapDatum, p.EXIF_GPSMapDatum);
  Reference(gps, tiff::kTagGPSDestLatitudeRef, p.EXIF_GPSDestLatitudeRef);
  HeldRationals(gps, p, Id::kEXIF_GPSDestLatitude, tiff::kTagGPSDestLatitude,
                p.EXIF_GPSDestLatitude);
  Reference(gps, tiff::kTagGPSDestLongitudeRef, p.EXIF_GPSDestLongitudeRef);
  HeldRationals(gps, p, Id::kEXIF_GPSDestLongitude, tiff::kTagGPSDestLongitude,
                p.EXIF_GPSDestLongitude);
  Reference(gps, tiff::kTagGPSDestBearingRef, p.EXIF_GPSDestBearingRef);
  HeldRational(gps, p, Id::kEXIF_GPSDestBearing, tiff::kTagGPSDestBearing, p.EXIF_GPSDestBearing);
  Reference(gps, tiff::kTagGPSDestDistanceRef, p.EXIF_GPSDestDistanceRef);
  HeldRational(gps, p, Id::kEXIF_GPSDestDistance, tiff::kTagGPSDestDistance,
               p.EXIF_GPSDestDistance);
  // "YYYY:MM:DD": the standard's eleven bytes with the zero, or nothing.
  if (Trimmed(p.EXIF_GPSDateStamp).size() == 10)
    WriteTIFFText(gps, tiff::kTagGPSDateStamp, p.EXIF_GPSDateStamp);
  const int64_t position = WriteTIFFDirectory(gps, tiff::kTagGPSVersionID);
  AddTIFFLong(Directory, tiff::kTagGPSIFD, TIFFOffset(position, *Directory.Failed));
}

void WriteTIFFMakerNote(TTIFFDirectoryBuilder& Directory, uint16_t Tag, int64_t SizeLimit,
                        TPVTagsHandler& Handler) {
  const int64_t sourceSize = Handler.Data.GetSize();
  if (sourceSize < 12) return;
  const auto* source = static_cast<const uint8_t*>(Handler.Data.GetMemory());
  TPVByteReader reader(source, sourceSize);
  const uint16_t declared = reader.ReadLE<uint16_t>();
  std::vector<TTIFFEntry> kept;
  int64_t dataSize = 0;
  for (uint16_t i = 0; i < declared && reader.Left() >= 12; ++i) {
    TTIFFEntry entry;
    entry.Tag = reader.ReadLE<uint16_t>();
    entry.Type = reader.ReadLE<uint16_t>();
    entry.Count = reader.ReadLE<uint32_t>();
    entry.Value = reader.ReadLE<uint32_t>();
    const int64_t size = FieldTypeSize(entry.Type) * int64_t(entry.Count);
    if (FieldTypeSize(entry.Type) == 0 || size >= SizeLimit) continue;  // dropped silently
    kept.push_back(entry);
    if (size > 4) dataSize += (size + 1) / 2 * 2;
  }
  const int64_t header = 2 + int64_t(kept.size()) * 12;
  std::vector<uint8_t> block(size_t(header + dataSize), 0);
  bool& failed = *Directory.Failed;
  const uint32_t start = TIFFOffset(AlignTIFFStream(Directory.Stream, failed), failed);
  const auto put = [&](size_t at, uint32_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) block[at + size_t(b)] = static_cast<uint8_t>(value >> (8 * b));
  };
  put(0, static_cast<uint32_t>(kept.size()), 2);
  int64_t data = header;
  for (size_t i = 0; i < kept.size(); ++i) {
    TTIFFEntry entry = kept[i];
    const int64_t size = FieldTypeSize(entry.Type) * int64_t(entry.Count);
    if (size > 4) {
      if (int64_t(entry.Value) + size <= sourceSize)
        std::memcpy(&block[size_t(data)], source + entry.Value, size_t(size));
      entry.Value = start + static_cast<uint32_t>(data);
      data += (size + 1) / 2 * 2;
    }
    const size_t at = 2 + i * 12;
    put(at, entry.Tag, 2);
    put(at + 2, entry.Type, 2);
    put(at + 4, entry.Count, 4);
    put(at + 8, entry.Value, 4);
  }
  Directory.Entries.push_back(
      TTIFFEntry{Tag, tiff::kTypeUndefined, static_cast<uint32_t>(block.size()), start});
  SafeStreamWrite(Directory.Stream, failed, block.data(), static_cast<int32_t>(block.size()));
}

}  // namespace calmora
