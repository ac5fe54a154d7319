// The EXIF side of the TIFF writer: the EXIF tags of the first directory, the EXIF and GPS
// sub-directories with their pointers, the maker note rebuilt from the reader's copy, and
// real numbers as rationals.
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

void Rational(TTIFFDirectoryBuilder& directory, uint16_t tag, double value,
              uint16_t type = kTIFFWriteRational) {
  int32_t denominator = 1;
  const int32_t numerator = RationalScale(denominator, value);
  WriteTIFFRational(directory, tag, denominator, numerator, type);
}

// Array getters of the record as lists of reals.
template <typename Getter>
std::vector<double> Values(int32_t count, Getter get) {
  std::vector<double> values(size_t(count), 0.0);
  for (int32_t i = 0; i < count; ++i) values[size_t(i)] = get(i);
  return values;
}

template <size_t N>
std::vector<double> Values(const std::array<double, N>& array) {
  return std::vector<double>(array.begin(), array.end());
}

void ShortUnlessUnset(TTIFFDirectoryBuilder& directory, uint16_t tag, int32_t value) {
  if (value != -1) AddTIFFShort(directory, tag, static_cast<uint16_t>(value));
}

// SHORT while the value fits, LONG above.
void ShortOrLong(TTIFFDirectoryBuilder& directory, uint16_t tag, int32_t value) {
  if (value >= 0 && value <= 0xFFFF)
    AddTIFFShort(directory, tag, static_cast<uint16_t>(value));
  else
    AddTIFFLong(directory, tag, static_cast<uint32_t>(value));
}

void WriteTIFFExifDirectory(TTIFFDirectoryBuilder& First, TIOParamsVals& Params) {
  TTIFFDirectoryBuilder exif;
  exif.Stream = First.Stream;
  exif.Failed = First.Failed;
  Rational(exif, 33434, Params.EXIF_ExposureTime);
  Rational(exif, 33437, Params.EXIF_FNumber);
  AddTIFFShort(exif, 34850, static_cast<uint16_t>(Params.EXIF_ExposureProgram));
  WriteTIFFShorts(exif, 34855,
                  {static_cast<uint16_t>(Params.GetEXIF_ISOSpeedRatings(0)),
                   static_cast<uint16_t>(Params.GetEXIF_ISOSpeedRatings(1))});
  AddTIFFInlineText(exif, 36864, Params.EXIF_ExifVersion);
  Rational(exif, 37122, Params.EXIF_CompressedBitsPerPixel);
  // Values that are negative by nature are signed rationals.
  Rational(exif, 37377, Params.EXIF_ShutterSpeedValue, kTIFFWriteSRational);
  Rational(exif, 37378, Params.EXIF_ApertureValue);
  Rational(exif, 37379, Params.EXIF_BrightnessValue, kTIFFWriteSRational);
  Rational(exif, 37380, Params.EXIF_ExposureBiasValue, kTIFFWriteSRational);
  Rational(exif, 37381, Params.EXIF_MaxApertureValue);
  Rational(exif, 37382, Params.EXIF_SubjectDistance);
  AddTIFFShort(exif, 37383, static_cast<uint16_t>(Params.EXIF_MeteringMode));
  AddTIFFShort(exif, 37384, static_cast<uint16_t>(Params.EXIF_LightSource));
  AddTIFFShort(exif, 37385, static_cast<uint16_t>(Params.EXIF_Flash));
  Rational(exif, 37386, Params.EXIF_FocalLength);
  AddTIFFShort(exif, 40961, static_cast<uint16_t>(Params.EXIF_ColorSpace));
  ShortOrLong(exif, 40962, Params.EXIF_ExifImageWidth);
  ShortOrLong(exif, 40963, Params.EXIF_ExifImageHeight);
  Rational(exif, 41486, Params.EXIF_FocalPlaneXResolution);
  Rational(exif, 41487, Params.EXIF_FocalPlaneYResolution);
  AddTIFFShort(exif, 41488, static_cast<uint16_t>(Params.EXIF_FocalPlaneResolutionUnit));
  Rational(exif, 41493, Params.EXIF_ExposureIndex);
  AddTIFFShort(exif, 41495, static_cast<uint16_t>(Params.EXIF_SensingMethod));
  AddTIFFShort(exif, 41728, static_cast<uint16_t>(Params.EXIF_FileSource));
  AddTIFFShort(exif, 41729, static_cast<uint16_t>(Params.EXIF_SceneType));

  WriteTIFFText(exif, 36867, Params.EXIF_DateTimeOriginal);
  WriteTIFFText(exif, 36868, Params.EXIF_DateTimeDigitized);
  WriteTIFFText(exif, 37520, Params.EXIF_SubsecTime);
  WriteTIFFText(exif, 37521, Params.EXIF_SubsecTimeOriginal);
  WriteTIFFText(exif, 37522, Params.EXIF_SubsecTimeDigitized);
  if (!Params.EXIF_FlashPixVersion.empty())
    AddTIFFInlineText(exif, 40960, Params.EXIF_FlashPixVersion);
  WriteTIFFText(exif, 40964, Params.EXIF_RelatedSoundFile);
  WriteTIFFText(exif, 42016, Params.EXIF_ImageUniqueID);
  WriteTIFFText(exif, 37510, Params.EXIF_UserCommentCode + Params.EXIF_UserComment);

  ShortUnlessUnset(exif, 41986, Params.EXIF_ExposureMode);
  ShortUnlessUnset(exif, 41987, Params.EXIF_WhiteBalance);
  ShortUnlessUnset(exif, 41989, Params.EXIF_FocalLengthIn35mmFilm);
  ShortUnlessUnset(exif, 41990, Params.EXIF_SceneCaptureType);
  ShortUnlessUnset(exif, 41991, Params.EXIF_GainControl);
  ShortUnlessUnset(exif, 41992, Params.EXIF_Contrast);
  ShortUnlessUnset(exif, 41993, Params.EXIF_Saturation);
  ShortUnlessUnset(exif, 41994, Params.EXIF_Sharpness);
  ShortUnlessUnset(exif, 41996, Params.EXIF_SubjectDistanceRange);
  if (Params.EXIF_DigitalZoomRatio != -1.0) Rational(exif, 41988, Params.EXIF_DigitalZoomRatio);
  WriteTIFFMakerNote(exif, 37500, kMakerNoteSizeLimit, Params.EXIF_MakerNote);

  const int64_t position = WriteTIFFDirectory(exif, 0);
  AddTIFFLong(First, 34665, TIFFOffset(position, *First.Failed));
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
  WriteTIFFText(Directory, 270, Params.EXIF_ImageDescription);
  const auto resolution = [&](uint16_t tag, double value) {
    const double whole = std::trunc(value);
    if (whole == 0 || std::isnan(whole)) return;
    WriteTIFFRational(Directory, tag, 1,
                      static_cast<int32_t>(std::clamp(whole, 0.0, 2147483647.0)));
  };
  resolution(282, Params.EXIF_XResolution);
  resolution(283, Params.EXIF_YResolution);
  AddTIFFShort(Directory, 274, static_cast<uint16_t>(Params.TIFF_Orientation));
  AddTIFFShort(Directory, 296, 2);
  WriteTIFFText(Directory, 305, Params.EXIF_Software);
  if (Params.EXIF_XPRating >= 0)
    AddTIFFShort(Directory, 18246, static_cast<uint16_t>(Params.EXIF_XPRating));
  WriteTIFFWideText(Directory, 40091, Params.EXIF_XPTitle);
  WriteTIFFWideText(Directory, 40092, Params.EXIF_XPComment);
  WriteTIFFWideText(Directory, 40093, Params.EXIF_XPAuthor);
  WriteTIFFWideText(Directory, 40094, Params.EXIF_XPKeywords);
  WriteTIFFWideText(Directory, 40095, Params.EXIF_XPSubject);
  WriteTIFFText(Directory, 315, Params.EXIF_Artist);
  WriteTIFFText(Directory, 271, Params.EXIF_Make);
  WriteTIFFText(Directory, 272, Params.EXIF_Model);
  WriteTIFFText(Directory, 306, Params.EXIF_DateTime);
  WriteTIFFRationals(Directory, 318,
                     Values(2, [&](int32_t i) { return Params.GetEXIF_WhitePoint(i); }));
  AddTIFFShort(Directory, 531, static_cast<uint16_t>(Params.EXIF_YCbCrPositioning));
  WriteTIFFRationals(Directory, 319, Values(6, [&](int32_t i) {
                       return Params.GetEXIF_PrimaryChromaticities(i);
                     }));
  WriteTIFFRationals(Directory, 529,
                     Values(3, [&](int32_t i) { return Params.GetEXIF_YCbCrCoefficients(i); }));
  WriteTIFFRationals(Directory, 532, Values(6, [&](int32_t i) {
                       return Params.GetEXIF_ReferenceBlackWhite(i);
                     }));
  WriteTIFFText(Directory, 33432, Params.EXIF_Copyright);

  WriteTIFFExifDirectory(Directory, Params);
  if (!Params.EXIF_GPSVersionID.empty()) WriteTIFFGPSDirectory(Directory, Params);
}

void WriteTIFFGPSDirectory(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params) {
  TTIFFDirectoryBuilder gps;
  gps.Stream = Directory.Stream;
  gps.Failed = Directory.Failed;
  AddTIFFInlineBytes(gps, 0, ParseVersionText(Params.EXIF_GPSVersionID));
  AddTIFFInlineText(gps, 1, Params.EXIF_GPSLatitudeRef);
  WriteTIFFRationals(gps, 2, Values(Params.EXIF_GPSLatitude));
  AddTIFFInlineText(gps, 3, Params.EXIF_GPSLongitudeRef);
  WriteTIFFRationals(gps, 4, Values(Params.EXIF_GPSLongitude));
  AddTIFFByte(gps, 5, static_cast<uint8_t>(TextToIntegerDef(Params.EXIF_GPSAltitudeRef, 0)));
  Rational(gps, 6, Params.EXIF_GPSAltitude);
  WriteTIFFRationals(gps, 7, Values(Params.EXIF_GPSTimeStamp));
  WriteTIFFText(gps, 8, Params.EXIF_GPSSatellites);
  AddTIFFInlineText(gps, 9, Params.EXIF_GPSStatus);
  AddTIFFInlineText(gps, 10, Params.EXIF_GPSMeasureMode);
  Rational(gps, 11, Params.EXIF_GPSDOP);
  AddTIFFInlineText(gps, 12, Params.EXIF_GPSSpeedRef);
  Rational(gps, 13, Params.EXIF_GPSSpeed);
  AddTIFFInlineText(gps, 14, Params.EXIF_GPSTrackRef);
  Rational(gps, 15, Params.EXIF_GPSTrack);
  AddTIFFInlineText(gps, 16, Params.EXIF_GPSImgDirectionRef);
  Rational(gps, 17, Params.EXIF_GPSImgDirection);
  WriteTIFFText(gps, 18, Params.EXIF_GPSMapDatum);
  AddTIFFInlineText(gps, 19, Params.EXIF_GPSDestLatitudeRef);
  WriteTIFFRationals(gps, 20, Values(Params.EXIF_GPSDestLatitude));
  AddTIFFInlineText(gps, 21, Params.EXIF_GPSDestLongitudeRef);
  WriteTIFFRationals(gps, 22, Values(Params.EXIF_GPSDestLongitude));
  AddTIFFInlineText(gps, 23, Params.EXIF_GPSDestBearingRef);
  Rational(gps, 24, Params.EXIF_GPSDestBearing);
  AddTIFFInlineText(gps, 25, Params.EXIF_GPSDestDistanceRef);
  Rational(gps, 26, Params.EXIF_GPSDestDistance);
  WriteTIFFText(gps, 29, Params.EXIF_GPSDateStamp);
  const int64_t position = WriteTIFFDirectory(gps, 0);
  AddTIFFLong(Directory, 34853, TIFFOffset(position, *Directory.Failed));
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
      TTIFFEntry{Tag, kTIFFWriteUndefined, static_cast<uint32_t>(block.size()), start});
  SafeStreamWrite(Directory.Stream, failed, block.data(), static_cast<int32_t>(block.size()));
}

}  // namespace calmora
