// The EXIF, GPS and colour fields of the record, one table from tag to field: the directory a
// tag belongs to and how it is stored, so that the reader takes a field only from an entry
// that can hold it and the writer writes it back the same way. Fields that need more than a
// type and a count (ISO speeds, the user comment, the maker note, the GPS version and altitude
// reference, the texts of the main directory) are read and written on their own.
#pragma once

#include <cstdint>

#include "imaging/codecs/tiff/tiff_tags.h"
#include "imaging/params/io_params.h"

namespace calmora {

enum class TExifDirectory : uint8_t { kMain, kExif, kGPS };

enum class TExifStorage : uint8_t {
  kRational,        // RATIONAL, Count values; a negative SRATIONAL is read as no value
  kSignedRational,  // SRATIONAL (a RATIONAL is read too)
  kShort,           // one integer of any integer type, written as SHORT
  kLong,            // one integer of any integer type, written as LONG
  kUndefinedByte,   // one integer, written as one byte of UNDEFINED
  kText,            // ASCII of any length
  kDateStamp,       // ASCII "YYYY:MM:DD"; written only in that form
  kVersion,         // exactly four bytes ("0231"), written as UNDEFINED
  kReference,       // one letter of ASCII, with or without its zero
};

template <class Field>
struct TExifField {
  uint16_t Tag;
  Field TIOParamsVals::*Member;
  TParamsFieldId Id;
  TExifDirectory Directory;
  TExifStorage Storage;
};

namespace exif_fields {

using enum TExifDirectory;
using enum TExifStorage;
using Id = TParamsFieldId;
using namespace tiff;

#define CALMORA_EXIF_FIELD(Tag, Name, Directory, Storage) \
  {Tag, &TIOParamsVals::Name, Id::k##Name, Directory, Storage}

inline constexpr TExifField<double> kReals[] = {
    CALMORA_EXIF_FIELD(kTagExposureTime, EXIF_ExposureTime, kExif, kRational),
    CALMORA_EXIF_FIELD(kTagFNumber, EXIF_FNumber, kExif, kRational),
    CALMORA_EXIF_FIELD(kTagCompressedBitsPerPixel, EXIF_CompressedBitsPerPixel, kExif, kRational),
    CALMORA_EXIF_FIELD(kTagShutterSpeedValue, EXIF_ShutterSpeedValue, kExif, kSignedRational),
    CALMORA_EXIF_FIELD(kTagApertureValue, EXIF_ApertureValue, kExif, kRational),
    CALMORA_EXIF_FIELD(kTagBrightnessValue, EXIF_BrightnessValue, kExif, kSignedRational),
    CALMORA_EXIF_FIELD(kTagExposureBiasValue, EXIF_ExposureBiasValue, kExif, kSignedRational),
    CALMORA_EXIF_FIELD(kTagMaxApertureValue, EXIF_MaxApertureValue, kExif, kRational),
    CALMORA_EXIF_FIELD(kTagSubjectDistance, EXIF_SubjectDistance, kExif, kRational),
    CALMORA_EXIF_FIELD(kTagFocalLength, EXIF_FocalLength, kExif, kRational),
    CALMORA_EXIF_FIELD(kTagFocalPlaneXResolution, EXIF_FocalPlaneXResolution, kExif, kRational),
    CALMORA_EXIF_FIELD(kTagFocalPlaneYResolution, EXIF_FocalPlaneYResolution, kExif, kRational),
    CALMORA_EXIF_FIELD(kTagExposureIndex, EXIF_ExposureIndex, kExif, kRational),
    CALMORA_EXIF_FIELD(kTagDigitalZoomRatio, EXIF_DigitalZoomRatio, kExif, kRational),
    CALMORA_EXIF_FIELD(kTagGPSAltitude, EXIF_GPSAltitude, kGPS, kRational),
    CALMORA_EXIF_FIELD(kTagGPSDOP, EXIF_GPSDOP, kGPS, kRational),
    CALMORA_EXIF_FIELD(kTagGPSSpeed, EXIF_GPSSpeed, kGPS, kRational),
    CALMORA_EXIF_FIELD(kTagGPSTrack, EXIF_GPSTrack, kGPS, kRational),
    CALMORA_EXIF_FIELD(kTagGPSImgDirection, EXIF_GPSImgDirection, kGPS, kRational),
    CALMORA_EXIF_FIELD(kTagGPSDestBearing, EXIF_GPSDestBearing, kGPS, kRational),
    CALMORA_EXIF_FIELD(kTagGPSDestDistance, EXIF_GPSDestDistance, kGPS, kRational),
};

inline constexpr TExifField<int32_t> kIntegers[] = {
    CALMORA_EXIF_FIELD(kTagYCbCrPositioning, EXIF_YCbCrPositioning, kMain, kShort),
    CALMORA_EXIF_FIELD(kTagExposureProgram, EXIF_ExposureProgram, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagMeteringMode, EXIF_MeteringMode, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagLightSource, EXIF_LightSource, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagFlash, EXIF_Flash, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagColorSpace, EXIF_ColorSpace, kExif, kShort),
    // Pixel dimensions as LONG: the standard allows SHORT or LONG, and libtiff takes only LONG.
    CALMORA_EXIF_FIELD(kTagExifImageWidth, EXIF_ExifImageWidth, kExif, kLong),
    CALMORA_EXIF_FIELD(kTagExifImageHeight, EXIF_ExifImageHeight, kExif, kLong),
    CALMORA_EXIF_FIELD(kTagFocalPlaneResolutionUnit, EXIF_FocalPlaneResolutionUnit, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagSensingMethod, EXIF_SensingMethod, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagFileSource, EXIF_FileSource, kExif, kUndefinedByte),
    CALMORA_EXIF_FIELD(kTagSceneType, EXIF_SceneType, kExif, kUndefinedByte),
    CALMORA_EXIF_FIELD(kTagExposureMode, EXIF_ExposureMode, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagWhiteBalance, EXIF_WhiteBalance, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagFocalLengthIn35mmFilm, EXIF_FocalLengthIn35mmFilm, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagSceneCaptureType, EXIF_SceneCaptureType, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagGainControl, EXIF_GainControl, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagContrast, EXIF_Contrast, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagSaturation, EXIF_Saturation, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagSharpness, EXIF_Sharpness, kExif, kShort),
    CALMORA_EXIF_FIELD(kTagSubjectDistanceRange, EXIF_SubjectDistanceRange, kExif, kShort),
};

inline constexpr TExifField<std::string> kTexts[] = {
    CALMORA_EXIF_FIELD(kTagDateTimeOriginal, EXIF_DateTimeOriginal, kExif, kText),
    CALMORA_EXIF_FIELD(kTagDateTimeDigitized, EXIF_DateTimeDigitized, kExif, kText),
    CALMORA_EXIF_FIELD(kTagSubsecTime, EXIF_SubsecTime, kExif, kText),
    CALMORA_EXIF_FIELD(kTagSubsecTimeOriginal, EXIF_SubsecTimeOriginal, kExif, kText),
    CALMORA_EXIF_FIELD(kTagSubsecTimeDigitized, EXIF_SubsecTimeDigitized, kExif, kText),
    CALMORA_EXIF_FIELD(kTagRelatedSoundFile, EXIF_RelatedSoundFile, kExif, kText),
    CALMORA_EXIF_FIELD(kTagImageUniqueID, EXIF_ImageUniqueID, kExif, kText),
    CALMORA_EXIF_FIELD(kTagExifVersion, EXIF_ExifVersion, kExif, kVersion),
    CALMORA_EXIF_FIELD(kTagFlashPixVersion, EXIF_FlashPixVersion, kExif, kVersion),
    CALMORA_EXIF_FIELD(kTagGPSLatitudeRef, EXIF_GPSLatitudeRef, kGPS, kReference),
    CALMORA_EXIF_FIELD(kTagGPSLongitudeRef, EXIF_GPSLongitudeRef, kGPS, kReference),
    CALMORA_EXIF_FIELD(kTagGPSSatellites, EXIF_GPSSatellites, kGPS, kText),
    CALMORA_EXIF_FIELD(kTagGPSStatus, EXIF_GPSStatus, kGPS, kReference),
    CALMORA_EXIF_FIELD(kTagGPSMeasureMode, EXIF_GPSMeasureMode, kGPS, kReference),
    CALMORA_EXIF_FIELD(kTagGPSSpeedRef, EXIF_GPSSpeedRef, kGPS, kReference),
    CALMORA_EXIF_FIELD(kTagGPSTrackRef, EXIF_GPSTrackRef, kGPS, kReference),
    CALMORA_EXIF_FIELD(kTagGPSImgDirectionRef, EXIF_GPSImgDirectionRef, kGPS, kReference),
    CALMORA_EXIF_FIELD(kTagGPSMapDatum, EXIF_GPSMapDatum, kGPS, kText),
    CALMORA_EXIF_FIELD(kTagGPSDestLatitudeRef, EXIF_GPSDestLatitudeRef, kGPS, kReference),
    CALMORA_EXIF_FIELD(kTagGPSDestLongitudeRef, EXIF_GPSDestLongitudeRef, kGPS, kReference),
    CALMORA_EXIF_FIELD(kTagGPSDestBearingRef, EXIF_GPSDestBearingRef, kGPS, kReference),
    CALMORA_EXIF_FIELD(kTagGPSDestDistanceRef, EXIF_GPSDestDistanceRef, kGPS, kReference),
    CALMORA_EXIF_FIELD(kTagGPSDateStamp, EXIF_GPSDateStamp, kGPS, kDateStamp),
};

// Fields of several rationals, stored whole or not at all.
inline constexpr TExifField<TDoubleArray<2>> kPairs[] = {
    CALMORA_EXIF_FIELD(kTagWhitePoint, EXIF_WhitePoint, kMain, kRational),
};

inline constexpr TExifField<TDoubleArray<3>> kTriples[] = {
    CALMORA_EXIF_FIELD(kTagYCbCrCoefficients, EXIF_YCbCrCoefficients, kMain, kRational),
    CALMORA_EXIF_FIELD(kTagGPSLatitude, EXIF_GPSLatitude, kGPS, kRational),
    CALMORA_EXIF_FIELD(kTagGPSLongitude, EXIF_GPSLongitude, kGPS, kRational),
    CALMORA_EXIF_FIELD(kTagGPSTimeStamp, EXIF_GPSTimeStamp, kGPS, kRational),
    CALMORA_EXIF_FIELD(kTagGPSDestLatitude, EXIF_GPSDestLatitude, kGPS, kRational),
    CALMORA_EXIF_FIELD(kTagGPSDestLongitude, EXIF_GPSDestLongitude, kGPS, kRational),
};

inline constexpr TExifField<TDoubleArray<6>> kSixes[] = {
    CALMORA_EXIF_FIELD(kTagPrimaryChromaticities, EXIF_PrimaryChromaticities, kMain, kRational),
    CALMORA_EXIF_FIELD(kTagReferenceBlackWhite, EXIF_ReferenceBlackWhite, kMain, kRational),
};

#undef CALMORA_EXIF_FIELD

// Calls Visit(field) for every entry of every table above.
template <class Visitor>
void ForEachField(Visitor&& Visit) {
  for (const auto& field : kReals) Visit(field);
  for (const auto& field : kIntegers) Visit(field);
  for (const auto& field : kTexts) Visit(field);
  for (const auto& field : kPairs) Visit(field);
  for (const auto& field : kTriples) Visit(field);
  for (const auto& field : kSixes) Visit(field);
}

}  // namespace exif_fields

}  // namespace calmora
