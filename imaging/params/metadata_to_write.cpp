// The one rule for whether a record holds metadata a save writes back.
#include "imaging/params/exif_blocks.h"

namespace calmora {

namespace {

using Id = TParamsFieldId;

// Fields of the EXIF range that are no metadata of their own: the picture's resolution and
// orientation (judged apart), its size, and how its pixels were coded, colorimetry included
// (ImageMagick gives every TIFF the chromaticities of sRGB).
bool DescribesThePixels(Id field) {
  switch (field) {
    case Id::kEXIF_Orientation:
    case Id::kEXIF_XResolution:
    case Id::kEXIF_YResolution:
    case Id::kEXIF_ResolutionUnit:
    case Id::kEXIF_WhitePoint:
    case Id::kEXIF_PrimaryChromaticities:
    case Id::kEXIF_YCbCrCoefficients:
    case Id::kEXIF_YCbCrPositioning:
    case Id::kEXIF_ReferenceBlackWhite:
    case Id::kEXIF_ExifImageWidth:
    case Id::kEXIF_ExifImageHeight:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool HoldsMetadataToWrite(const TIOParamsVals& Params) {
  if (Params.EXIF_HasEXIFData || !Params.TIFF_ImageDescription.empty()) return true;
  // Upright (1) is what every picture without the tag means; 0 is no orientation at all.
  if (Params.TIFF_Orientation > 1) return true;
  // The fields of the main and EXIF directories stand together from the description to the
  // unique id; the GPS fields follow and count through their version alone, without which no
  // GPS directory is written.
  for (auto field = size_t(Id::kEXIF_ImageDescription); field <= size_t(Id::kEXIF_ImageUniqueID);
       ++field) {
    const Id id = static_cast<Id>(field);
    if (!DescribesThePixels(id) && Params.HoldsValue(id)) return true;
  }
  return Params.HoldsValue(Id::kEXIF_GPSVersionID);
}

}  // namespace calmora
