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

// The record keeps 0 for a real it never received, so 0 is not written: a directory of zeros
// would claim an exposure of 0 s, an f-number of 0 and so on.
void Rational(TTIFFDirectoryBuilder& directory, uint16_t tag, double value,
              uint16_t type = tiff::kTypeRational) {
  if (value == 0.0 || std::isnan(value)) return;
  int32_t denominator = 1;
  const int32_t numerator = RationalScale(denominator, value);
  WriteTIFFRational(directory, tag, denominator, numerator, type);
}

// A list of reals, written only when one of them holds a value: an all-zero white point or
// matrix would make readers convert colours through nothing.
template <typename Getter>
void RationalsIfAny(TTIFFDirectoryBuilder& directory, uint16_t tag, int32_t count, Getter get) {
  std::vector<double> values(size_t(count), 0.0);
  for (int32_t i = 0; i < count; ++i) values[size_t(i)] = get(i);
  if (std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; })) return;
  WriteTIFFRationals(directory, tag, values);
}

template <size_t N>
std::vector<double> Values(const std::array<double, N>& array) {
  return std::vector<double>(array.begin(), array.end());
}

// Version texts ("0231") are four bytes of UNDEFINED; a terminating zero a file may have
// carried into the record is not part of them.
void VersionBytes(TTIFFDirectoryBuilder& directory, uint16_t tag, std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  if (text.empty()) return;
  WriteTIFFBlock(directory, tag, tiff::kTypeUndefined, static_cast<uint32_t>(text.size()),
                 text.data(), static_cast<int64_t>(text.size()));
}

// One byte of UNDEFINED (file source, scene type); 0 is the record's "none".
void UndefinedByte(TTIFFDirectoryBuilder& directory, uint16_t tag, int32_t value) {
  if (value == 0) return;
  const uint8_t byte = static_cast<uint8_t>(value);
  WriteTIFFBlock(directory, tag, tiff::kTypeUndefined, 1, &byte, 1);
}

// The ISO speeds the record holds: one value for most cameras, two when a second was read;
// nothing when neither is set.
void ISOSpeedRatings(TTIFFDirectoryBuilder& directory, const TIOParamsVals& params) {
  const int32_t first = params.GetEXIF_ISOSpeedRatings(0), second = params.GetEXIF_ISOSpeedRatings(1);
  std::vector<uint16_t> values;
  if (first != 0 || second != 0) values.push_back(static_cast<uint16_t>(first));
  if (second != 0) values.push_back(static_cast<uint16_t>(second));
  if (!values.empty()) WriteTIFFShorts(directory, tiff::kTagISOSpeedRatings, values);
}

void ShortUnlessUnset(TTIFFDirectoryBuilder& directory, uint16_t tag, int32_t value) {
  if (value != -1) AddTIFFShort(directory, tag, static_cast<uint16_t>(value));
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

// Pixel dimensions as LONG: the standard allows SHORT or LONG, and libtiff takes only LONG.
// 0 is the record's "none".
void PixelDimension(TTIFFDirectoryBuilder& directory, uint16_t tag, int32_t value) {
  if (value > 0) AddTIFFLong(directory, tag, static_cast<uint32_t>(value));
}

void WriteTIFFExifDirectory(TTIFFDirectoryBuilder& First, TIOParamsVals& Params) {
  TTIFFDirectoryBuilder exif;
  exif.Stream = First.Stream;
  exif.Failed = First.Failed;
  Rational(exif, tiff::kTagExposureTime, Params.EXIF_ExposureTime);
  Rational(exif, tiff::kTagFNumber, Params.EXIF_FNumber);
  AddTIFFShort(exif, tiff::kTagExposureProgram, static_cast<uint16_t>(Params.EXIF_ExposureProgram));
  ISOSpeedRatings(exif, Params);
  VersionBytes(exif, tiff::kTagExifVersion, Params.EXIF_ExifVersion);
  Rational(exif, tiff::kTagCompressedBitsPerPixel, Params.EXIF_CompressedBitsPerPixel);
  // Values that are negative by nature are signed rationals.
  Rational(exif, tiff::kTagShutterSpeedValue, Params.EXIF_ShutterSpeedValue, tiff::kTypeSRational);
  Rational(exif, tiff::kTagApertureValue, Params.EXIF_ApertureValue);
  Rational(exif, tiff::kTagBrightnessValue, Params.EXIF_BrightnessValue, tiff::kTypeSRational);
  Rational(exif, tiff::kTagExposureBiasValue, Params.EXIF_ExposureBiasValue, tiff::kTypeSRational);
  Rational(exif, tiff::kTagMaxApertureValue, Params.EXIF_MaxApertureValue);
  Rational(exif, tiff::kTagSubjectDistance, Params.EXIF_SubjectDistance);
  AddTIFFShort(exif, tiff::kTagMeteringMode, static_cast<uint16_t>(Params.EXIF_MeteringMode));
  AddTIFFShort(exif, tiff::kTagLightSource, static_cast<uint16_t>(Params.EXIF_LightSource));
  AddTIFFShort(exif, tiff::kTagFlash, static_cast<uint16_t>(Params.EXIF_Flash));
  Rational(exif, tiff::kTagFocalLength, Params.EXIF_FocalLength);
  AddTIFFShort(exif, tiff::kTagColorSpace, static_cast<uint16_t>(Params.EXIF_ColorSpace));
  PixelDimension(exif, tiff::kTagExifImageWidth, Params.EXIF_ExifImageWidth);
  PixelDimension(exif, tiff::kTagExifImageHeight, Params.EXIF_ExifImageHeight);
  Rational(exif, tiff::kTagFocalPlaneXResolution, Params.EXIF_FocalPlaneXResolution);
  Rational(exif, tiff::kTagFocalPlaneYResolution, Params.EXIF_FocalPlaneYResolution);
  AddTIFFShort(exif, tiff::kTagFocalPlaneResolutionUnit,
               static_cast<uint16_t>(Params.EXIF_FocalPlaneResolutionUnit));
  Rational(exif, tiff::kTagExposureIndex, Params.EXIF_ExposureIndex);
  AddTIFFShort(exif, tiff::kTagSensingMethod, static_cast<uint16_t>(Params.EXIF_SensingMethod));
  UndefinedByte(exif, tiff::kTagFileSource, Params.EXIF_FileSource);
  UndefinedByte(exif, tiff::kTagSceneType, Params.EXIF_SceneType);

  WriteTIFFText(exif, tiff::kTagDateTimeOriginal, Params.EXIF_DateTimeOriginal);
  WriteTIFFText(exif, tiff::kTagDateTimeDigitized, Params.EXIF_DateTimeDigitized);
  WriteTIFFText(exif, tiff::kTagSubsecTime, Params.EXIF_SubsecTime);
  WriteTIFFText(exif, tiff::kTagSubsecTimeOriginal, Params.EXIF_SubsecTimeOriginal);
  WriteTIFFText(exif, tiff::kTagSubsecTimeDigitized, Params.EXIF_SubsecTimeDigitized);
  VersionBytes(exif, tiff::kTagFlashPixVersion, Params.EXIF_FlashPixVersion);
  WriteTIFFText(exif, tiff::kTagRelatedSoundFile, Params.EXIF_RelatedSoundFile);
  WriteTIFFText(exif, tiff::kTagImageUniqueID, Params.EXIF_ImageUniqueID);
  UserComment(exif, Params);

  ShortUnlessUnset(exif, tiff::kTagExposureMode, Params.EXIF_ExposureMode);
  ShortUnlessUnset(exif, tiff::kTagWhiteBalance, Params.EXIF_WhiteBalance);
  ShortUnlessUnset(exif, tiff::kTagFocalLengthIn35mmFilm, Params.EXIF_FocalLengthIn35mmFilm);
  ShortUnlessUnset(exif, tiff::kTagSceneCaptureType, Params.EXIF_SceneCaptureType);
  ShortUnlessUnset(exif, tiff::kTagGainControl, Params.EXIF_GainControl);
  ShortUnlessUnset(exif, tiff::kTagContrast, Params.EXIF_Contrast);
  ShortUnlessUnset(exif, tiff::kTagSaturation, Params.EXIF_Saturation);
  ShortUnlessUnset(exif, tiff::kTagSharpness, Params.EXIF_Sharpness);
  ShortUnlessUnset(exif, tiff::kTagSubjectDistanceRange, Params.EXIF_SubjectDistanceRange);
  if (Params.EXIF_DigitalZoomRatio != -1.0)
    Rational(exif, tiff::kTagDigitalZoomRatio, Params.EXIF_DigitalZoomRatio);
  WriteTIFFMakerNote(exif, tiff::kTagMakerNote, kMakerNoteSizeLimit, Params.EXIF_MakerNote);

  const int64_t position = WriteTIFFDirectory(exif, 0);
  AddTIFFLong(First, tiff::kTagExifIFD, TIFFOffset(position, *First.Failed));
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
  RationalsIfAny(Directory, tiff::kTagWhitePoint, 2,
                 [&](int32_t i) { return Params.GetEXIF_WhitePoint(i); });
  // 1 (centred) and 2 (co-sited) are the values; 0 is the record's "none".
  if (Params.EXIF_YCbCrPositioning > 0)
    AddTIFFShort(Directory, tiff::kTagYCbCrPositioning,
                 static_cast<uint16_t>(Params.EXIF_YCbCrPositioning));
  RationalsIfAny(Directory, tiff::kTagPrimaryChromaticities, 6,
                 [&](int32_t i) { return Params.GetEXIF_PrimaryChromaticities(i); });
  RationalsIfAny(Directory, tiff::kTagYCbCrCoefficients, 3,
                 [&](int32_t i) { return Params.GetEXIF_YCbCrCoefficients(i); });
  RationalsIfAny(Directory, tiff::kTagReferenceBlackWhite, 6,
                 [&](int32_t i) { return Params.GetEXIF_ReferenceBlackWhite(i); });
  WriteTIFFText(Directory, tiff::kTagCopyright, Params.EXIF_Copyright);

  WriteTIFFExifDirectory(Directory, Params);
  if (!Params.EXIF_GPSVersionID.empty()) WriteTIFFGPSDirectory(Directory, Params);
}

void WriteTIFFGPSDirectory(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params) {
  TTIFFDirectoryBuilder gps;
  gps.Stream = Directory.Stream;
  gps.Failed = Directory.Failed;
  // Reference letters are ASCII of count 2, the letter and its zero (WriteTIFFText); an empty
  // one is left out rather than written with a count of 0.
  AddTIFFInlineBytes(gps, tiff::kTagGPSVersionID, ParseVersionText(Params.EXIF_GPSVersionID));
  WriteTIFFText(gps, tiff::kTagGPSLatitudeRef, Params.EXIF_GPSLatitudeRef);
  WriteTIFFRationals(gps, tiff::kTagGPSLatitude, Values(Params.EXIF_GPSLatitude));
  WriteTIFFText(gps, tiff::kTagGPSLongitudeRef, Params.EXIF_GPSLongitudeRef);
  WriteTIFFRationals(gps, tiff::kTagGPSLongitude, Values(Params.EXIF_GPSLongitude));
  AddTIFFByte(gps, tiff::kTagGPSAltitudeRef,
              static_cast<uint8_t>(TextToIntegerDef(Params.EXIF_GPSAltitudeRef, 0)));
  Rational(gps, tiff::kTagGPSAltitude, Params.EXIF_GPSAltitude);
  WriteTIFFRationals(gps, tiff::kTagGPSTimeStamp, Values(Params.EXIF_GPSTimeStamp));
  WriteTIFFText(gps, tiff::kTagGPSSatellites, Params.EXIF_GPSSatellites);
  WriteTIFFText(gps, tiff::kTagGPSStatus, Params.EXIF_GPSStatus);
  WriteTIFFText(gps, tiff::kTagGPSMeasureMode, Params.EXIF_GPSMeasureMode);
  Rational(gps, tiff::kTagGPSDOP, Params.EXIF_GPSDOP);
  WriteTIFFText(gps, tiff::kTagGPSSpeedRef, Params.EXIF_GPSSpeedRef);
  Rational(gps, tiff::kTagGPSSpeed, Params.EXIF_GPSSpeed);
  WriteTIFFText(gps, tiff::kTagGPSTrackRef, Params.EXIF_GPSTrackRef);
  Rational(gps, tiff::kTagGPSTrack, Params.EXIF_GPSTrack);
  WriteTIFFText(gps, tiff::kTagGPSImgDirectionRef, Params.EXIF_GPSImgDirectionRef);
  Rational(gps, tiff::kTagGPSImgDirection, Params.EXIF_GPSImgDirection);
  WriteTIFFText(gps, tiff::kTagGPSMapDatum, Params.EXIF_GPSMapDatum);
  WriteTIFFText(gps, tiff::kTagGPSDestLatitudeRef, Params.EXIF_GPSDestLatitudeRef);
  WriteTIFFRationals(gps, tiff::kTagGPSDestLatitude, Values(Params.EXIF_GPSDestLatitude));
  WriteTIFFText(gps, tiff::kTagGPSDestLongitudeRef, Params.EXIF_GPSDestLongitudeRef);
  WriteTIFFRationals(gps, tiff::kTagGPSDestLongitude, Values(Params.EXIF_GPSDestLongitude));
  WriteTIFFText(gps, tiff::kTagGPSDestBearingRef, Params.EXIF_GPSDestBearingRef);
  Rational(gps, tiff::kTagGPSDestBearing, Params.EXIF_GPSDestBearing);
  WriteTIFFText(gps, tiff::kTagGPSDestDistanceRef, Params.EXIF_GPSDestDistanceRef);
  Rational(gps, tiff::kTagGPSDestDistance, Params.EXIF_GPSDestDistance);
  WriteTIFFText(gps, tiff::kTagGPSDateStamp, Params.EXIF_GPSDateStamp);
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
