// The TIFF numbers both the reader and the writer speak: tag numbers of the main, EXIF and GPS
// directories, field type codes with their sizes, and the compression codes files carry.
#pragma once

#include <array>
#include <cstdint>

namespace calmora::tiff {

// Field type codes of a directory entry.
enum : uint16_t {
  kTypeByte = 1,
  kTypeASCII = 2,
  kTypeShort = 3,
  kTypeLong = 4,
  kTypeRational = 5,
  kTypeSByte = 6,
  kTypeUndefined = 7,
  kTypeSShort = 8,
  kTypeSLong = 9,
  kTypeSRational = 10,
  kTypeFloat = 11,
  kTypeDouble = 12,
};
inline constexpr uint16_t kLastFieldType = kTypeDouble;

// Bytes of one value of each field type, indexed by the type code (code 0 counts as 1).
inline constexpr std::array<uint32_t, 13> kFieldTypeSize = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

// Bytes of one value of Type; unknown codes count as 1 so that a size never overflows by
// surprise and callers can test the type separately.
constexpr uint32_t FieldTypeSize(uint16_t Type) {
  return Type <= kLastFieldType ? kFieldTypeSize[Type] : 1;
}

// Bytes of each number of Type that a byte order reverses: a RATIONAL is two LONGs, so 4; the
// byte types and texts (and code 0, counted as bytes) 1, which no byte order changes.
constexpr uint32_t FieldNumberWidth(uint16_t Type) {
  switch (Type) {
    case kTypeShort:
    case kTypeSShort:
      return 2;
    case kTypeLong:
    case kTypeRational:
    case kTypeSLong:
    case kTypeSRational:
    case kTypeFloat:
      return 4;
    case kTypeDouble:
      return 8;
    default:
      return 1;
  }
}

// The header: byte-order mark, magic 42, first directory offset; and one directory entry.
inline constexpr uint32_t kHeaderSize = 8;
inline constexpr uint16_t kMagic = 42;
inline constexpr uint32_t kEntrySize = 12;

// Compression codes as stored in tag 259.
enum : uint16_t {
  kCompressionNone = 1,
  kCompressionCCITTRLE = 2,
  kCompressionCCITTFax3 = 3,
  kCompressionCCITTFax4 = 4,
  kCompressionLZW = 5,
  kCompressionOldJPEG = 6,
  kCompressionJPEG = 7,
  kCompressionDeflate = 8,
  kCompressionPackBits = 32773,
  kCompressionDeflateOld = 32946,
};

// The SampleFormat value of IEEE floating-point samples.
inline constexpr uint32_t kSampleFormatFloat = 3;

// Tags of the main directory.
enum : uint16_t {
  kTagNewSubfileType = 254,
  kTagSubfileType = 255,
  kTagImageWidth = 256,
  kTagImageLength = 257,
  kTagBitsPerSample = 258,
  kTagCompression = 259,
  kTagPhotometric = 262,
  kTagFillOrder = 266,
  kTagDocumentName = 269,
  kTagImageDescription = 270,
  kTagMake = 271,
  kTagModel = 272,
  kTagStripOffsets = 273,
  kTagOrientation = 274,
  kTagSamplesPerPixel = 277,
  kTagRowsPerStrip = 278,
  kTagStripByteCounts = 279,
  kTagXResolution = 282,
  kTagYResolution = 283,
  kTagPlanarConfig = 284,
  kTagPageName = 285,
  kTagXPosition = 286,
  kTagYPosition = 287,
  kTagT4Options = 292,
  kTagT6Options = 293,
  kTagResolutionUnit = 296,
  kTagPageNumber = 297,
  kTagTransferFunction = 301,
  kTagSoftware = 305,
  kTagDateTime = 306,
  kTagArtist = 315,
  kTagPredictor = 317,
  kTagWhitePoint = 318,
  kTagPrimaryChromaticities = 319,
  kTagColorMap = 320,
  kTagTileWidth = 322,
  kTagTileLength = 323,
  kTagTileOffsets = 324,
  kTagTileByteCounts = 325,
  kTagSubIFDs = 330,
  kTagInkSet = 332,
  kTagNumberOfInks = 334,
  kTagDotRange = 336,
  kTagExtraSamples = 338,
  kTagSampleFormat = 339,
  kTagJPEGTables = 347,
  kTagJPEGProc = 512,
  kTagJPEGInterchangeFormat = 513,
  kTagJPEGInterchangeFormatLength = 514,
  kTagJPEGRestartInterval = 515,
  kTagJPEGLosslessPredictors = 517,
  kTagJPEGPointTransforms = 518,
  kTagJPEGQTables = 519,
  kTagJPEGDCTables = 520,
  kTagJPEGACTables = 521,
  kTagYCbCrCoefficients = 529,
  kTagYCbCrSubsampling = 530,
  kTagYCbCrPositioning = 531,
  kTagReferenceBlackWhite = 532,
  kTagXMP = 700,
  kTagRating = 18246,
  kTagImagingAnnotations = 32932,
  kTagCopyright = 33432,
  kTagIPTC = 33723,
  kTagExifIFD = 34665,
  kTagICCProfile = 34675,
  kTagGPSIFD = 34853,
  kTagStandardID = 37398,
  kTagXPTitle = 40091,
  kTagXPComment = 40092,
  kTagXPAuthor = 40093,
  kTagXPKeywords = 40094,
  kTagXPSubject = 40095,
  kTagDNGVersion = 50706,
};

// Tags of the EXIF directory.
enum : uint16_t {
  kTagExposureTime = 33434,
  kTagFNumber = 33437,
  kTagExposureProgram = 34850,
  kTagISOSpeedRatings = 34855,
  kTagExifVersion = 36864,
  kTagDateTimeOriginal = 36867,
  kTagDateTimeDigitized = 36868,
  kTagComponentsConfiguration = 37121,
  kTagCompressedBitsPerPixel = 37122,
  kTagShutterSpeedValue = 37377,
  kTagApertureValue = 37378,
  kTagBrightnessValue = 37379,
  kTagExposureBiasValue = 37380,
  kTagMaxApertureValue = 37381,
  kTagSubjectDistance = 37382,
  kTagMeteringMode = 37383,
  kTagLightSource = 37384,
  kTagFlash = 37385,
  kTagFocalLength = 37386,
  kTagMakerNote = 37500,
  kTagUserComment = 37510,
  kTagSubsecTime = 37520,
  kTagSubsecTimeOriginal = 37521,
  kTagSubsecTimeDigitized = 37522,
  kTagFlashPixVersion = 40960,
  kTagColorSpace = 40961,
  kTagExifImageWidth = 40962,
  kTagExifImageHeight = 40963,
  kTagRelatedSoundFile = 40964,
  kTagFocalPlaneXResolution = 41486,
  kTagFocalPlaneYResolution = 41487,
  kTagFocalPlaneResolutionUnit = 41488,
  kTagExposureIndex = 41493,
  kTagSensingMethod = 41495,
  kTagFileSource = 41728,
  kTagSceneType = 41729,
  kTagExposureMode = 41986,
  kTagWhiteBalance = 41987,
  kTagDigitalZoomRatio = 41988,
  kTagFocalLengthIn35mmFilm = 41989,
  kTagSceneCaptureType = 41990,
  kTagGainControl = 41991,
  kTagContrast = 41992,
  kTagSaturation = 41993,
  kTagSharpness = 41994,
  kTagSubjectDistanceRange = 41996,
  kTagImageUniqueID = 42016,
};

// Tags of the GPS directory.
enum : uint16_t {
  kTagGPSVersionID = 0,
  kTagGPSLatitudeRef = 1,
  kTagGPSLatitude = 2,
  kTagGPSLongitudeRef = 3,
  kTagGPSLongitude = 4,
  kTagGPSAltitudeRef = 5,
  kTagGPSAltitude = 6,
  kTagGPSTimeStamp = 7,
  kTagGPSSatellites = 8,
  kTagGPSStatus = 9,
  kTagGPSMeasureMode = 10,
  kTagGPSDOP = 11,
  kTagGPSSpeedRef = 12,
  kTagGPSSpeed = 13,
  kTagGPSTrackRef = 14,
  kTagGPSTrack = 15,
  kTagGPSImgDirectionRef = 16,
  kTagGPSImgDirection = 17,
  kTagGPSMapDatum = 18,
  kTagGPSDestLatitudeRef = 19,
  kTagGPSDestLatitude = 20,
  kTagGPSDestLongitudeRef = 21,
  kTagGPSDestLongitude = 22,
  kTagGPSDestBearingRef = 23,
  kTagGPSDestBearing = 24,
  kTagGPSDestDistanceRef = 25,
  kTagGPSDestDistance = 26,
  kTagGPSDateStamp = 29,
};

}  // namespace calmora::tiff
