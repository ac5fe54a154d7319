// What a JPEG save writes into the record's markers before the writer runs: the resolution in
// the Photoshop resource of the first APP13 marker, and fresh IPTC, EXIF and XMP blocks.
#pragma once

#include <cstdint>

#include "imaging/base/malloc_block.h"

namespace calmora {

class TPVMarkerList;
class TIOParamsVals;

// Makes the EXIF APP1 payload of the record, with its thumbnail unless WithThumbnail is
// false; false when it cannot.
using TPVBuildExifBlockProc = bool (*)(TIOParamsVals& Params, UniqueMallocBlock<uint8_t>& Buffer,
                                       int64_t& Length, bool WithThumbnail);
// The EXIF block builder, filled by the codec family that writes TIFF; null until then.
extern TPVBuildExifBlockProc BuildExifBlockProc;

// What became of the EXIF block of a JPEG save. No JPEG segment carries more than
// TPVMarkerList::kMaxPayload bytes, so a block that long is built again without its thumbnail,
// and left out when it is still too long; the save goes on in both cases. A block that cannot
// be built at all fails the save.
enum class TPVExifBlockOutcome : uint8_t {
  kNone,                   // no EXIF block asked for (or no JPEG save yet)
  kBuilt,                  // the whole block
  kBuiltWithoutThumbnail,  // the block without its thumbnail, which made it too long
  kLeftOut,                // too long even without the thumbnail: no EXIF block
  kFailed,                 // the block could not be built
};

// The EXIF payload within the segment limit, as the outcome says (Buffer null unless built).
TPVExifBlockOutcome BuildExifBlockWithinLimit(TIOParamsVals& Params,
                                              UniqueMallocBlock<uint8_t>& Buffer,
                                              int64_t& Length);

// In the first APP13 marker, the first resolution resource ("8BIM", 0x03, 0xED) gets DpiX and
// DpiY as 16.16 fixed point, each followed by the units 1 and 1, all big-endian. Every read,
// skip and the write are checked against the payload: a resource cut short or a lying length
// leaves the marker as it was. True when the marker was changed.
bool UpdatePhotoshopResolution(TPVMarkerList& Markers, int32_t DpiX, int32_t DpiY);

// The resolution, then the IPTC, EXIF and XMP blocks replace their markers where the record
// asks for them; an EXIF block is built when the record holds metadata to write. Every EXIF
// block of the source goes unless the new one failed; ExifOutcome, when given, receives what
// became of it. The EXIF block gives the picture's size (when above 0) as its pixel
// dimensions; the record keeps its own. False (markers as far as they got) when a block cannot
// be made.
bool PrepareJPEGMarkers(TIOParamsVals& Params, TPVExifBlockOutcome* ExifOutcome = nullptr,
                        int32_t PictureWidth = 0, int32_t PictureHeight = 0);

}  // namespace calmora
