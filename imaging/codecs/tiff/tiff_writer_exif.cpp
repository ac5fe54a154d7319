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
#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/codecs/tiff/tiff_exif_fields.h"
#include "imaging/codecs/tiff/tiff_writer.h"

namespace calmora {

namespace {

constexpr int64_t kMakerNoteSizeLimit = 1024;
// YCbCrPositioning 1: chroma samples centred between the luma samples they stand for.
constexpr uint16_t kCentredChroma = 1;

// Bytes of one value of each field type 1 to 12; 0 for types no reader knows.
int64_t KnownTypeSize(uint16_t type) {
  return type >= 1 && type <= tiff::kLastFieldType ? tiff::FieldTypeSize(type) : 0;
}

using Id = TParamsFieldId;
using exif_fields::ForEachField;

// A real as a RATIONAL (or SRATIONAL); 0 is a value like any other (an exposure bias of 0 EV, an
// altitude at sea level).
void Rational(TTIFFDirectoryBuilder& directory, uint16_t tag, double value, uint16_t type) {
  if (std::isnan(value)) return;
  int32_t denominator = 1;
  const int32_t numerator = RationalScale(denominator, value);
  WriteTIFFRational(directory, tag, denominator, numerator, type);
}

// The text without the zeros a file may have ended it with.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

void VersionBytes(TTIFFDirectoryBuilder& directory, uint16_t tag, const std::string& text) {
  WriteTIFFBlock(directory, tag, tiff::kTypeUndefined, 4, text.data(), 4);
}

// Each field as the table stores it.
void WriteField(TTIFFDirectoryBuilder& directory, const TExifField<double>& field, double value) {
  Rational(directory, field.Tag, value,
           field.Storage == TExifStorage::kSignedRational ? tiff::kTypeSRational
                                                          : tiff::kTypeRational);
}

void WriteField(TTIFFDirectoryBuilder& directory, const TExifField<int32_t>& field,
                int32_t value) {
  switch (field.Storage) {
    case TExifStorage::kLong:
      AddTIFFLong(directory, field.Tag, static_cast<uint32_t>(value));
      break;
    case TExifStorage::kUndefinedByte: {
      const uint8_t byte = static_cast<uint8_t>(value);
      WriteTIFFBlock(directory, field.Tag, tiff::kTypeUndefined, 1, &byte, 1);
      break;
    }
    default:
      AddTIFFShort(directory, field.Tag, static_cast<uint16_t>(value));
  }
}

// Counts the standard forbids are never written: a version is four bytes, a reference one
// letter and its zero, a date stamp "YYYY:MM:DD" and its zero; anything else is no value.
void WriteField(TTIFFDirectoryBuilder& directory, const TExifField<std::string>& field,
                const std::string& value) {
  switch (field.Storage) {
    case TExifStorage::kVersion:
      if (value.size() == 4) VersionBytes(directory, field.Tag, value);
      break;
    case TExifStorage::kReference:
      if (Trimmed(value).size() == 1) WriteTIFFText(directory, field.Tag, Trimmed(value));
      break;
    case TExifStorage::kDateStamp:
      if (Trimmed(value).size() == 10) WriteTIFFText(directory, field.Tag, Trimmed(value));
      break;
    default:
      WriteTIFFText(directory, field.Tag, value);
  }
}

template <size_t N>
void WriteField(TTIFFDirectoryBuilder& directory, const TExifField<TDoubleArray<N>>& field,
                const TDoubleArray<N>& values) {
  WriteTIFFRationals(directory, field.Tag, std::vector<double>(values.begin(), values.end()));
}

// The table's fields of one directory that hold a value: one read from the source (whatever
// it is), or one a caller set. A field neither happened to is left out, so no tag claims what
// the picture never said ("no flash", an exposure program of 0).
void WriteTableFields(TTIFFDirectoryBuilder& directory, const TIOParamsVals& params,
                      TExifDirectory which) {
  ForEachField([&](const auto& field) {
    if (field.Directory == which && params.HoldsValue(field.Id))
      WriteField(directory, field, params.*field.Member);
  });
}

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
bool HoldsUserComment(const TIOParamsVals& params) {
  return !params.EXIF_UserCommentCode.empty() || !params.EXIF_UserComment.empty();
}

void UserComment(TTIFFDirectoryBuilder& directory, const TIOParamsVals& params) {
  if (!HoldsUserComment(params)) return;
  std::string bytes = params.EXIF_UserCommentCode;
  bytes.resize(8, '\0');
  bytes += params.EXIF_UserComment;
  WriteTIFFBlock(directory, tiff::kTagUserComment, tiff::kTypeUndefined,
                 static_cast<uint32_t>(bytes.size()), bytes.data(),
                 static_cast<int64_t>(bytes.size()));
}

// An EXIF directory is written when one of its fields holds a value. The pixel dimensions do
// not count: they describe the saved picture, not the shot, and a JPEG save sets them.
bool HoldsExifDirectoryData(const TIOParamsVals& params) {
  bool held = params.HoldsValue(Id::kEXIF_ISOSpeedRatings) || HoldsUserComment(params) ||
              params.HoldsValue(Id::kEXIF_MakerNote);
  ForEachField([&](const auto& field) {
    if (field.Directory == TExifDirectory::kExif && field.Id != Id::kEXIF_ExifImageWidth &&
        field.Id != Id::kEXIF_ExifImageHeight && params.HoldsValue(field.Id))
      held = true;
  });
  return held;
}

bool HasEntry(const TTIFFDirectoryBuilder& directory, uint16_t tag) {
  return std::any_of(directory.Entries.begin(), directory.Entries.end(),
                     [tag](const TTIFFEntry& entry) { return entry.Tag == tag; });
}

// The tags every EXIF directory must carry, where the record gave none: the versions of the
// standard and of Flashpix it follows, and the colour space (uncalibrated, since nothing says
// which). A JPEG's directory also names its components, Y Cb Cr as our JPEGs store them.
void AddRequiredExifTags(TTIFFDirectoryBuilder& exif, TExifHost host) {
  if (!HasEntry(exif, tiff::kTagExifVersion)) VersionBytes(exif, tiff::kTagExifVersion, "0232");
  if (!HasEntry(exif, tiff::kTagFlashPixVersion))
    VersionBytes(exif, tiff::kTagFlashPixVersion, "0100");
  if (!HasEntry(exif, tiff::kTagColorSpace)) AddTIFFShort(exif, tiff::kTagColorSpace, 65535);
  if (host == TExifHost::kJPEGBlock) {
    constexpr uint8_t kYCbCr[4] = {1, 2, 3, 0};
    WriteTIFFBlock(exif, tiff::kTagComponentsConfiguration, tiff::kTypeUndefined, 4, kYCbCr, 4);
  }
}

void WriteTIFFExifDirectory(TTIFFDirectoryBuilder& First, TIOParamsVals& Params, TExifHost Host) {
  TTIFFDirectoryBuilder exif;
  exif.Stream = First.Stream;
  exif.Failed = First.Failed;
  WriteTableFields(exif, Params, TExifDirectory::kExif);
  ISOSpeedRatings(exif, Params);
  UserComment(exif, Params);
  WriteTIFFMakerNote(exif, tiff::kTagMakerNote, kMakerNoteSizeLimit, Params.EXIF_MakerNote);
  AddRequiredExifTags(exif, Host);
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

void WriteTIFFExifTags(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params, TExifHost Host) {
  // A JPEG's block carries the description as EXIF data; a TIFF's reader keeps it as the
  // image's own.
  WriteTIFFText(Directory, tiff::kTagImageDescription,
                Params.EXIF_ImageDescription.empty() ? Params.TIFF_ImageDescription
                                                     : Params.EXIF_ImageDescription);
  const auto resolution = [&](uint16_t tag, double value) {
    const double whole = std::trunc(value);
    if (whole == 0 || std::isnan(whole)) return;
    WriteTIFFRational(Directory, tag, 1,
                      static_cast<int32_t>(std::clamp(whole, 0.0, 2147483647.0)));
  };
  // A TIFF image states its resolution whether or not its EXIF data gives one, as one
  // without metadata does; a JPEG's states the one its JFIF header gives.
  if (Host == TExifHost::kJPEGBlock) {
    const TJPEGDensity density = JPEGStatedDensity(Params);
    resolution(tiff::kTagXResolution, density.X);
    resolution(tiff::kTagYResolution, density.Y);
  } else {
    resolution(tiff::kTagXResolution,
               Params.EXIF_XResolution == 0 ? Params.DpiX : Params.EXIF_XResolution);
    resolution(tiff::kTagYResolution,
               Params.EXIF_YResolution == 0 ? Params.DpiY : Params.EXIF_YResolution);
  }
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
  WriteTableFields(Directory, Params, TExifDirectory::kMain);
  // Our JPEG coder centres the chroma samples, whatever the source's positioning was.
  if (Host == TExifHost::kJPEGBlock) {
    std::erase_if(Directory.Entries, [](const TTIFFEntry& entry) {
      return entry.Tag == tiff::kTagYCbCrPositioning;
    });
    AddTIFFShort(Directory, tiff::kTagYCbCrPositioning, kCentredChroma);
  }
  WriteTIFFText(Directory, tiff::kTagCopyright, Params.EXIF_Copyright);

  if (HoldsExifDirectoryData(Params)) WriteTIFFExifDirectory(Directory, Params, Host);
  // An empty version is how a caller says "no position": the whole directory goes.
  if (!Params.EXIF_GPSVersionID.empty()) WriteTIFFGPSDirectory(Directory, Params);
}

void WriteTIFFGPSDirectory(TTIFFDirectoryBuilder& Directory, TIOParamsVals& Params) {
  TTIFFDirectoryBuilder gps;
  gps.Stream = Directory.Stream;
  gps.Failed = Directory.Failed;
  const TIOParamsVals& p = Params;
  // The directory names its version; a version that is no four numbers gives 2.2.0.0.
  const std::string version = ParseVersionText(p.EXIF_GPSVersionID);
  AddTIFFInlineBytes(gps, tiff::kTagGPSVersionID,
                     version.size() == 4 ? version : std::string("\2\2\0\0", 4));
  WriteTableFields(gps, p, TExifDirectory::kGPS);
  if (!p.EXIF_GPSAltitudeRef.empty())
    AddTIFFByte(gps, tiff::kTagGPSAltitudeRef,
                static_cast<uint8_t>(TextToIntegerDef(p.EXIF_GPSAltitudeRef, 0)));
  const int64_t position = WriteTIFFDirectory(gps, 0);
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
    const int64_t size = KnownTypeSize(entry.Type) * int64_t(entry.Count);
    if (KnownTypeSize(entry.Type) == 0 || size >= SizeLimit) continue;  // dropped silently
    // Values the handler does not hold whole cannot be written as they were: rather no maker
    // note than one whose numbers are zeros.
    if (size > 4 && int64_t{entry.Value} + size > sourceSize) return;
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
    const int64_t size = KnownTypeSize(entry.Type) * int64_t(entry.Count);
    if (size > 4) {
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
