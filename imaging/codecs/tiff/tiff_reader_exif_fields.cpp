// The EXIF and GPS directories (and the colour tags of the main one) into the record: tables from tag to field, each field read only
// when its entry has the type and count the standard gives it, and marked in the record as
// read, so that a save writes back what the file held (a 0 included) and nothing else.
#include <algorithm>
#include <optional>
#include <vector>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/codecs/tiff/tiff_directory.h"
#include "imaging/codecs/tiff/tiff_reader_tags.h"
#include "imaging/codecs/tiff/tiff_tags.h"

namespace calmora {

namespace {

using namespace tiff;
using Id = TParamsFieldId;

template <class Field>
struct TExifField {
  uint16_t Tag;
  Field TIOParamsVals::*Member;
  TParamsFieldId Id;
};

#define CALMORA_EXIF_FIELD(Tag, Name) {Tag, &TIOParamsVals::Name, Id::k##Name}

constexpr TExifField<double> kExifRationals[] = {
    CALMORA_EXIF_FIELD(kTagExposureTime, EXIF_ExposureTime),
    CALMORA_EXIF_FIELD(kTagFNumber, EXIF_FNumber),
    CALMORA_EXIF_FIELD(kTagCompressedBitsPerPixel, EXIF_CompressedBitsPerPixel),
    CALMORA_EXIF_FIELD(kTagShutterSpeedValue, EXIF_ShutterSpeedValue),
    CALMORA_EXIF_FIELD(kTagApertureValue, EXIF_ApertureValue),
    CALMORA_EXIF_FIELD(kTagBrightnessValue, EXIF_BrightnessValue),
    CALMORA_EXIF_FIELD(kTagExposureBiasValue, EXIF_ExposureBiasValue),
    CALMORA_EXIF_FIELD(kTagMaxApertureValue, EXIF_MaxApertureValue),
    CALMORA_EXIF_FIELD(kTagSubjectDistance, EXIF_SubjectDistance),
    CALMORA_EXIF_FIELD(kTagFocalLength, EXIF_FocalLength),
    CALMORA_EXIF_FIELD(kTagFocalPlaneXResolution, EXIF_FocalPlaneXResolution),
    CALMORA_EXIF_FIELD(kTagFocalPlaneYResolution, EXIF_FocalPlaneYResolution),
    CALMORA_EXIF_FIELD(kTagExposureIndex, EXIF_ExposureIndex),
    CALMORA_EXIF_FIELD(kTagDigitalZoomRatio, EXIF_DigitalZoomRatio),
};

constexpr TExifField<int32_t> kExifIntegers[] = {
    CALMORA_EXIF_FIELD(kTagExposureProgram, EXIF_ExposureProgram),
    CALMORA_EXIF_FIELD(kTagMeteringMode, EXIF_MeteringMode),
    CALMORA_EXIF_FIELD(kTagLightSource, EXIF_LightSource),
    CALMORA_EXIF_FIELD(kTagFlash, EXIF_Flash),
    CALMORA_EXIF_FIELD(kTagColorSpace, EXIF_ColorSpace),
    CALMORA_EXIF_FIELD(kTagExifImageWidth, EXIF_ExifImageWidth),
    CALMORA_EXIF_FIELD(kTagExifImageHeight, EXIF_ExifImageHeight),
    CALMORA_EXIF_FIELD(kTagFocalPlaneResolutionUnit, EXIF_FocalPlaneResolutionUnit),
    CALMORA_EXIF_FIELD(kTagSensingMethod, EXIF_SensingMethod),
    CALMORA_EXIF_FIELD(kTagFileSource, EXIF_FileSource),
    CALMORA_EXIF_FIELD(kTagSceneType, EXIF_SceneType),
    CALMORA_EXIF_FIELD(kTagExposureMode, EXIF_ExposureMode),
    CALMORA_EXIF_FIELD(kTagWhiteBalance, EXIF_WhiteBalance),
    CALMORA_EXIF_FIELD(kTagFocalLengthIn35mmFilm, EXIF_FocalLengthIn35mmFilm),
    CALMORA_EXIF_FIELD(kTagSceneCaptureType, EXIF_SceneCaptureType),
    CALMORA_EXIF_FIELD(kTagGainControl, EXIF_GainControl),
    CALMORA_EXIF_FIELD(kTagContrast, EXIF_Contrast),
    CALMORA_EXIF_FIELD(kTagSaturation, EXIF_Saturation),
    CALMORA_EXIF_FIELD(kTagSharpness, EXIF_Sharpness),
    CALMORA_EXIF_FIELD(kTagSubjectDistanceRange, EXIF_SubjectDistanceRange),
};

constexpr TExifField<std::string> kExifTexts[] = {
    CALMORA_EXIF_FIELD(kTagDateTimeOriginal, EXIF_DateTimeOriginal),
    CALMORA_EXIF_FIELD(kTagDateTimeDigitized, EXIF_DateTimeDigitized),
    CALMORA_EXIF_FIELD(kTagSubsecTime, EXIF_SubsecTime),
    CALMORA_EXIF_FIELD(kTagSubsecTimeOriginal, EXIF_SubsecTimeOriginal),
    CALMORA_EXIF_FIELD(kTagSubsecTimeDigitized, EXIF_SubsecTimeDigitized),
    CALMORA_EXIF_FIELD(kTagRelatedSoundFile, EXIF_RelatedSoundFile),
    CALMORA_EXIF_FIELD(kTagImageUniqueID, EXIF_ImageUniqueID),
};

// Four characters of UNDEFINED ("0231").
constexpr TExifField<std::string> kExifVersions[] = {
    CALMORA_EXIF_FIELD(kTagExifVersion, EXIF_ExifVersion),
    CALMORA_EXIF_FIELD(kTagFlashPixVersion, EXIF_FlashPixVersion),
};

// GPS references: a letter and its terminating zero, kept as the file stores them.
constexpr TExifField<std::string> kGPSReferences[] = {
    CALMORA_EXIF_FIELD(kTagGPSLatitudeRef, EXIF_GPSLatitudeRef),
    CALMORA_EXIF_FIELD(kTagGPSLongitudeRef, EXIF_GPSLongitudeRef),
    CALMORA_EXIF_FIELD(kTagGPSStatus, EXIF_GPSStatus),
    CALMORA_EXIF_FIELD(kTagGPSMeasureMode, EXIF_GPSMeasureMode),
    CALMORA_EXIF_FIELD(kTagGPSSpeedRef, EXIF_GPSSpeedRef),
    CALMORA_EXIF_FIELD(kTagGPSTrackRef, EXIF_GPSTrackRef),
    CALMORA_EXIF_FIELD(kTagGPSImgDirectionRef, EXIF_GPSImgDirectionRef),
    CALMORA_EXIF_FIELD(kTagGPSDestLatitudeRef, EXIF_GPSDestLatitudeRef),
    CALMORA_EXIF_FIELD(kTagGPSDestLongitudeRef, EXIF_GPSDestLongitudeRef),
    CALMORA_EXIF_FIELD(kTagGPSDestBearingRef, EXIF_GPSDestBearingRef),
    CALMORA_EXIF_FIELD(kTagGPSDestDistanceRef, EXIF_GPSDestDistanceRef),
};

constexpr TExifField<std::string> kGPSTexts[] = {
    CALMORA_EXIF_FIELD(kTagGPSSatellites, EXIF_GPSSatellites),
    CALMORA_EXIF_FIELD(kTagGPSMapDatum, EXIF_GPSMapDatum),
    CALMORA_EXIF_FIELD(kTagGPSDateStamp, EXIF_GPSDateStamp),
};

constexpr TExifField<double> kGPSRationals[] = {
    CALMORA_EXIF_FIELD(kTagGPSAltitude, EXIF_GPSAltitude),
    CALMORA_EXIF_FIELD(kTagGPSDOP, EXIF_GPSDOP),
    CALMORA_EXIF_FIELD(kTagGPSSpeed, EXIF_GPSSpeed),
    CALMORA_EXIF_FIELD(kTagGPSTrack, EXIF_GPSTrack),
    CALMORA_EXIF_FIELD(kTagGPSImgDirection, EXIF_GPSImgDirection),
    CALMORA_EXIF_FIELD(kTagGPSDestBearing, EXIF_GPSDestBearing),
    CALMORA_EXIF_FIELD(kTagGPSDestDistance, EXIF_GPSDestDistance),
};

constexpr TExifField<TDoubleArray<3>> kGPSTriples[] = {
    CALMORA_EXIF_FIELD(kTagGPSLatitude, EXIF_GPSLatitude),
    CALMORA_EXIF_FIELD(kTagGPSLongitude, EXIF_GPSLongitude),
    CALMORA_EXIF_FIELD(kTagGPSTimeStamp, EXIF_GPSTimeStamp),
    CALMORA_EXIF_FIELD(kTagGPSDestLatitude, EXIF_GPSDestLatitude),
    CALMORA_EXIF_FIELD(kTagGPSDestLongitude, EXIF_GPSDestLongitude),
};

// The colour tags of the main directory.
constexpr TExifField<TDoubleArray<2>> kWhitePoint =
    CALMORA_EXIF_FIELD(kTagWhitePoint, EXIF_WhitePoint);
constexpr TExifField<TDoubleArray<6>> kPrimaryChromaticities =
    CALMORA_EXIF_FIELD(kTagPrimaryChromaticities, EXIF_PrimaryChromaticities);
constexpr TExifField<TDoubleArray<3>> kYCbCrCoefficients =
    CALMORA_EXIF_FIELD(kTagYCbCrCoefficients, EXIF_YCbCrCoefficients);
constexpr TExifField<TDoubleArray<6>> kReferenceBlackWhite =
    CALMORA_EXIF_FIELD(kTagReferenceBlackWhite, EXIF_ReferenceBlackWhite);
constexpr TExifField<int32_t> kYCbCrPositioning =
    CALMORA_EXIF_FIELD(kTagYCbCrPositioning, EXIF_YCbCrPositioning);

#undef CALMORA_EXIF_FIELD

// The entry of Tag when it has Count values (0: any number but none) of one of the types.
const TTIFFEntry* EntryOf(const TIFFReadContext& dir, uint16_t tag,
                          std::initializer_list<uint16_t> types, uint32_t count) {
  const int32_t index = FindTIFFTag(dir, tag);
  if (index < 0) return nullptr;
  const TTIFFEntry& entry = dir.Tags[index];
  if (count == 0 ? entry.Count == 0 : entry.Count != count) return nullptr;
  for (const uint16_t type : types)
    if (entry.Type == type) return &entry;
  return nullptr;
}

// One integer, stored in any integer type (the standard's SHORT, a LONG, or the single
// UNDEFINED byte of file source and scene type; earlier files of ours wrote those as SHORT).
std::optional<int32_t> Integer(const TIFFReadContext& dir, uint16_t tag) {
  const TTIFFEntry* entry = EntryOf(
      dir, tag,
      {kTypeByte, kTypeShort, kTypeLong, kTypeSByte, kTypeUndefined, kTypeSShort, kTypeSLong}, 1);
  if (entry == nullptr) return std::nullopt;
  std::vector<uint8_t> bytes;
  if (!GetTIFFEntryBytes(dir, *entry, 4, bytes) || bytes.empty()) return std::nullopt;
  TPVByteReader reader(bytes.data(), static_cast<int64_t>(bytes.size()));
  switch (bytes.size()) {
    case 1:
      return bytes[0];
    case 2:
      return dir.LittleEndian ? reader.ReadLE<uint16_t>() : reader.ReadBE<uint16_t>();
    default:
      return static_cast<int32_t>(dir.LittleEndian ? reader.ReadLE<uint32_t>()
                                                   : reader.ReadBE<uint32_t>());
  }
}

// Count rationals of an entry, RATIONAL or SRATIONAL alike; none when a denominator is 0 (no
// value at all, not a division by 1).
std::optional<std::vector<double>> Rationals(const TIFFReadContext& dir, uint16_t tag,
                                             uint32_t count) {
  const TTIFFEntry* entry = EntryOf(dir, tag, {kTypeRational, kTypeSRational}, count);
  if (entry == nullptr) return std::nullopt;
  std::vector<uint8_t> bytes;
  if (!GetTIFFEntryBytes(dir, *entry, 8 * int64_t{count}, bytes)) return std::nullopt;
  TPVByteReader reader(bytes.data(), static_cast<int64_t>(bytes.size()));
  const auto next = [&] {
    return dir.LittleEndian ? reader.ReadLE<uint32_t>() : reader.ReadBE<uint32_t>();
  };
  std::vector<double> values;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t numerator = next(), denominator = next();
    if (denominator == 0) return std::nullopt;
    if (entry->Type == kTypeSRational)
      values.push_back(double(int32_t(numerator)) / double(int32_t(denominator)));
    else
      values.push_back(double(numerator) / double(denominator));
  }
  return values;
}

// A text of any length in ASCII (or bytes), without the zeros that end it.
std::optional<std::string> Text(const TIFFReadContext& dir, uint16_t tag) {
  if (EntryOf(dir, tag, {kTypeASCII, kTypeByte, kTypeUndefined}, 0) == nullptr)
    return std::nullopt;
  std::string text = GetTIFFText(dir, tag);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// Exactly Count bytes of a fixed-size text or byte field, as stored.
std::optional<std::string> FixedBytes(const TIFFReadContext& dir, uint16_t tag, uint32_t count,
                                      std::initializer_list<uint16_t> types) {
  if (EntryOf(dir, tag, types, count) == nullptr) return std::nullopt;
  return GetTIFFInlineText(dir, tag);
}

// A GPS reference: one character, with or without its zero (count 2 or 1).
std::optional<std::string> Reference(const TIFFReadContext& dir, uint16_t tag) {
  for (const uint32_t count : {2u, 1u})
    if (EntryOf(dir, tag, {kTypeASCII}, count) != nullptr) return GetTIFFInlineText(dir, tag);
  return std::nullopt;
}

// The value read into the field and its mark set; otherwise the field's reset value (-1 for
// those whose 0 is a value, such as "auto" exposure) and no mark.
template <class Field>
void Store(TIOParamsVals& params, const TExifField<Field>& field, std::optional<Field> value) {
  if (!value) {
    params.ResetField(field.Id);
    return;
  }
  params.*field.Member = *value;
  params.SetFieldRead(field.Id);
}

std::optional<double> Single(std::optional<std::vector<double>> values) {
  if (!values) return std::nullopt;
  return values->front();
}

// An array field of N rationals, stored whole or not at all.
template <size_t N>
void StoreRationals(const TIFFReadContext& dir, TIOParamsVals& params,
                    const TExifField<TDoubleArray<N>>& field) {
  const std::optional<std::vector<double>> values = Rationals(dir, field.Tag, N);
  std::optional<TDoubleArray<N>> array;
  if (values) std::copy(values->begin(), values->end(), array.emplace().begin());
  Store(params, field, array);
}

}  // namespace

void ReadTIFFColourTags(const TIFFReadContext& Dir, TIOParamsVals& Params) {
  StoreRationals(Dir, Params, kWhitePoint);
  StoreRationals(Dir, Params, kPrimaryChromaticities);
  StoreRationals(Dir, Params, kYCbCrCoefficients);
  StoreRationals(Dir, Params, kReferenceBlackWhite);
  Store(Params, kYCbCrPositioning, Integer(Dir, kTagYCbCrPositioning));
}

void ReadTIFFExifTags(const TIFFReadContext& Dir, TIOParamsVals& Params) {
  for (const auto& field : kExifRationals)
    Store(Params, field, Single(Rationals(Dir, field.Tag, 1)));
  for (const auto& field : kExifIntegers)
    Store(Params, field, Integer(Dir, field.Tag));
  for (const auto& field : kExifTexts) Store(Params, field, Text(Dir, field.Tag));
  for (const auto& field : kExifVersions)
    Store(Params, field, FixedBytes(Dir, field.Tag, 4, {kTypeUndefined, kTypeASCII, kTypeByte}));

  const TTIFFEntry* iso = EntryOf(Dir, kTagISOSpeedRatings, {kTypeShort, kTypeLong}, 0);
  for (int32_t i = 0; i < 2; ++i)
    Params.SetEXIF_ISOSpeedRatings(
        i, iso != nullptr ? static_cast<int32_t>(GetTIFFEntryIntAt(Dir, *iso, i)) : 0);
  Params.SetFieldRead(Id::kEXIF_ISOSpeedRatings, iso != nullptr);

  const std::string comment = GetTIFFText(Dir, kTagUserComment);
  Params.EXIF_UserCommentCode = comment.substr(0, 8);
  Params.EXIF_UserComment = comment.size() > 8 ? comment.substr(8) : std::string();
}

void ReadTIFFGPSTags(const TIFFReadContext& Dir, TIOParamsVals& Params) {
  const std::optional<std::string> version =
      FixedBytes(Dir, kTagGPSVersionID, 4, {kTypeByte, kTypeUndefined});
  Params.EXIF_GPSVersionID = version ? FormatVersionBytes(*version) : std::string();
  Params.SetFieldRead(Id::kEXIF_GPSVersionID, version.has_value());
  for (const auto& field : kGPSReferences)
    Store(Params, field, Reference(Dir, field.Tag));
  for (const auto& field : kGPSTexts) Store(Params, field, Text(Dir, field.Tag));
  for (const auto& field : kGPSRationals)
    Store(Params, field, Single(Rationals(Dir, field.Tag, 1)));
  for (const auto& field : kGPSTriples) StoreRationals(Dir, Params, field);
  // The altitude reference is a byte (0 above sea level, 1 below), kept as its decimal text.
  const std::optional<int32_t> altitudeRef = Integer(Dir, kTagGPSAltitudeRef);
  Params.EXIF_GPSAltitudeRef = altitudeRef ? std::to_string(*altitudeRef) : std::string();
  Params.SetFieldRead(Id::kEXIF_GPSAltitudeRef, altitudeRef.has_value());
}

}  // namespace calmora
