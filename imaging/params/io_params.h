// TIOParamsVals: the parameter and metadata record of one image, what a codec reader reports
// and a codec writer obeys. Its fields are listed once, in io_params_fields.inc.
#pragma once

#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "imaging/base/defs.h"
#include "imaging/base/pixel_types.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/metadata/dicom_tags.h"
#include "imaging/core/color/icc.h"
#include "imaging/core/metadata/imaging_annotations.h"
#include "imaging/core/metadata/iptc_info_list.h"
#include "imaging/core/metadata/marker_list.h"
#include "imaging/core/metadata/tags_handler.h"
#include "imaging/params/lzw_defaults.h"
#include "imaging/params/params_owner.h"

namespace calmora {

// An owned list of texts (comments, PNG text keys and values), one item each.
using TStringList = std::vector<std::string>;
template <size_t N>
using TDoubleArray = std::array<double, N>;
template <size_t N>
using TInt32Array = std::array<int32_t, N>;

struct TICOSize {
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const TICOSize&) const = default;
};
// Icon sizes and bit depths to write, parallel; the list ends at the first zero entry.
using TICOSizes = std::array<TICOSize, 16>;
using TICOBitCounts = std::array<int32_t, 16>;

// Every field of the record by name, in record order: what a reader found in the file is kept
// per field, because for many EXIF fields 0 is as real a value as any other.
enum class TParamsFieldId : uint16_t {
#define CALMORA_PARAM(Type, Name, Default, Reset, Copy) k##Name,
#include "imaging/params/io_params_fields.inc"
#undef CALMORA_PARAM
  kCount
};
using TParamsFieldSet = std::bitset<static_cast<size_t>(TParamsFieldId::kCount)>;

// CALMORA_IF_FILE_SETTING_<reset>(text): the text for a field of reset kFile, nothing for others.
#define CALMORA_IF_FILE_SETTING_kFile(...) __VA_ARGS__
#define CALMORA_IF_FILE_SETTING_kSetting(...)
#define CALMORA_IF_FILE_SETTING_kLoad(...)
#define CALMORA_IF_FILE_SETTING_kExif(...)

// Where a record stands between loads and saves, for the settings a file gives.
enum class TPVFileSettingsState : uint8_t {
  kNone,     // no load or save yet: every value is the caller's
  kWorking,  // a load or save began and has not ended
  kEnded,    // one ended, and what it left was noted
};

// Equal values; two NaNs are the same value, or a NaN that a file gave would count as a change.
template <typename T>
bool SameSettingValue(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>)
    return a == b || (std::isnan(a) && std::isnan(b));
  else
    return a == b;
}

// A load or save begins, for one setting that files give: a value that differs from what the
// last load or save left (Left) is the caller's own change since; before the first one every
// value is the caller's; while one that never ended stands, none is.
template <typename T>
void NoteCallerValue(TPVFileSettingsState State, const T& Value, T& Caller, const T& Left) {
  const bool changed = State == TPVFileSettingsState::kEnded && !SameSettingValue(Value, Left);
  if (State == TPVFileSettingsState::kNone || changed) Caller = Value;
}

// A load begins: the caller's change noted, then the value is the caller's again.
template <typename T>
void ReturnToCallerValue(TPVFileSettingsState State, T& Value, T& Caller, const T& Left) {
  NoteCallerValue(State, Value, Caller, Left);
  Value = Caller;
}

// The settings a reader takes from its file (reset kFile in the field list), once more.
struct TPVFileSettings {
#define CALMORA_PARAM(Type, Name, Default, Reset, Copy) \
  CALMORA_IF_FILE_SETTING_##Reset(Type Name{};)
#include "imaging/params/io_params_fields.inc"
#undef CALMORA_PARAM
};

class TIOParamsVals : public TObject {
 public:
  // Create: stores the owner (null for a stand-alone record) and runs SetDefaults, which tells
  // an owner's attached view the default resolution.
  explicit TIOParamsVals(TIOParamsOwner* Owner);
  ~TIOParamsVals() override;
  TIOParamsVals(const TIOParamsVals&) = delete;
  TIOParamsVals& operator=(const TIOParamsVals&) = delete;

  // Every field its default; the owner's bitmap size and the default resolution when owned.
  // EXIF_XResolution ends 0.0 beside DpiX at the default, EXIF_Orientation 0 beside
  // TIFF_Orientation 1, because the EXIF section is reset last.
  void SetDefaults();
  // Clears what a load reports (texts, comments, markers, IPTC, EXIF, annotations, the input
  // profile, XMP, the orientation and GIF colour key of the picture) and keeps the settings,
  // sizes, indexes, resolutions, ColorMap and the output and default profiles. The settings a
  // reader takes from its file (compression, colour space, byte order...) go back to what the
  // caller last set: a value that differs from what the last load or save left is the caller's.
  void ResetInfo();
  // A save begins: the caller's changes since the last load or save are noted, so that what the
  // writer writes back (the compression or depth it used) is the picture's, not the caller's.
  void BeginSave();
  // The load or save that ResetInfo or BeginSave began has ended: what it left in the file's
  // settings is noted, so that the next one tells the caller's later changes from it. The I/O
  // component calls it as every load and save ends; without it, the next load counts the
  // values it finds as the file's.
  void EndWork();
  TPVFileSettingsState GetFileSettingsState() const { return settingsState_; }
  // The EXIF and GPS section to its reset values, the maker note emptied, and the first EXIF
  // APP1 marker deleted (an XMP APP1 before it and a second EXIF APP1 stay).
  void ResetEXIF();
  // Copies every field of Source but OwnerIO and NativePixelFormat, keeping the record's
  // invariants (see the rules in the source); null and the record itself are ignored.
  void Assign(const TIOParamsVals* Source);

  // ---- Setters that keep the copies of one value equal ----
  // DpiX and EXIF_XResolution; an owner's attached view hears of the value.
  void SetDpiX(int32_t Value);
  void SetDpiY(int32_t Value);
  // The resolution truncated (saturated to int32, NaN as 0) through SetDpiX, then the exact
  // value in EXIF_XResolution.
  void SetEXIF_XResolution(double Value);
  void SetEXIF_YResolution(double Value);
  // ImageIndex and the TIFF, DCX, GIF, ICO and CUR copies.
  void SetImageIndex(int32_t Value);
  // ImageCount, TIFF_ImageCount, AVI_FrameCount and GIF_ImageCount.
  void SetImageCount(int32_t Value);
  // LoadThumbnail and JPEG_LoadExifThumbnail.
  void SetLoadThumbnail(bool Value);
  void SetRAW_LoadEmbeddedPreview(bool Value);
  // Each writes both orientations, its own first.
  void SetTIFF_Orientation(int32_t Value);
  void SetEXIF_Orientation(int32_t Value);

  // ---- The EXIF arrays, by index (unchecked but in debug builds: callers keep the range) ----
  void SetEXIF_ISOSpeedRatings(int32_t Index, int32_t Value);  // 0 .. 1
  int32_t GetEXIF_ISOSpeedRatings(int32_t Index) const;
  void SetEXIF_ReferenceBlackWhite(int32_t Index, double Value);  // 0 .. 5
  double GetEXIF_ReferenceBlackWhite(int32_t Index) const;
  void SetEXIF_WhitePoint(int32_t Index, double Value);  // 0 .. 1
  double GetEXIF_WhitePoint(int32_t Index) const;
  void SetEXIF_PrimaryChromaticities(int32_t Index, double Value);  // 0 .. 5
  double GetEXIF_PrimaryChromaticities(int32_t Index) const;
  void SetEXIF_YCbCrCoefficients(int32_t Index, double Value);  // 0 .. 2
  double GetEXIF_YCbCrCoefficients(int32_t Index) const;

  // ---- Which fields a file gave ----
  // Readers mark the EXIF and GPS fields they found (or clear the mark of one they did not), so
  // that a save writes what the source held, a 0 included, and nothing it lacked. ResetEXIF
  // clears the marks; Assign and CopyMetadataParams copy them with the fields.
  void SetFieldRead(TParamsFieldId Field, bool Read = true);
  bool WasFieldRead(TParamsFieldId Field) const;
  // A value to write: read from a file, or set by a caller to something other than the
  // field's reset value. A field at its "none" (an empty text, -1 where the reset gives -1) holds
  // nothing, read or not: that is how a caller removes it.
  bool HoldsValue(TParamsFieldId Field) const;
  // The field back to the value its reset gives it, and its mark cleared: what a reader leaves
  // for a field the file lacks.
  void ResetField(TParamsFieldId Field);

  // ---- Objects made on first use ----
  // Empty profiles.
  TPVICC* GetInputICCProfile();
  TPVICC* GetDefaultICCProfile();
  // Opened on the system sRGB profile once, at creation; returned even when that failed.
  TPVICC* GetOutputICCProfile();
  // Its parent link is this record.
  TPVImagingAnnot* GetImagingAnnot();

  // ---- The fields, in record order ----
#define CALMORA_PARAM(Type, Name, Default, Reset, Copy) Type Name{};
#include "imaging/params/io_params_fields.inc"
#undef CALMORA_PARAM

 private:
  friend void CopyMetadataParams(const TIOParamsVals& Source, TIOParamsVals& Target);
  TParamsFieldSet fieldsRead_;

  // A load or save begins: the values that differ from what the last one left are the
  // caller's (see NoteCallerValue).
  void NoteCallerSettings();

  TPVFileSettingsState settingsState_ = TPVFileSettingsState::kNone;
  TPVFileSettings callerSettings_;  // what the caller last set (the defaults at first)
  TPVFileSettings leftSettings_;    // what the last load or save left
};

}  // namespace calmora
