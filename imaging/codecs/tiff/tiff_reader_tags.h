// The tag tables of the TIFF reader: texts of the main directory, the EXIF and GPS
// directories, and the maker note.
#pragma once

#include <cstdint>

#include "imaging/core/metadata/tiff_read_context.h"
#include "imaging/params/io_params.h"

namespace calmora {

// A double truncated towards zero into int32, saturated (NaN gives 0).
int32_t TruncToInt32(double Value);

// The texts and Windows XP texts of the main directory.
void ReadTIFFTextTags(const TIFFReadContext& Dir, TIOParamsVals& Params);
// The EXIF and GPS directories, and the colour tags of the main one (white point, primaries,
// YCbCr coefficients and positioning, reference black and white): each field read when its
// entry has the standard's type and count (others are skipped), and marked in the record as
// read.
void ReadTIFFColourTags(const TIFFReadContext& Dir, TIOParamsVals& Params);
void ReadTIFFExifTags(const TIFFReadContext& Dir, TIOParamsVals& Params);
void ReadTIFFGPSTags(const TIFFReadContext& Dir, TIOParamsVals& Params);
// Tag 37500 of the EXIF directory rebuilt as a little-endian directory in
// Params.EXIF_MakerNote: entries whose data lie outside the file are dropped, long values are
// copied after the entries, and every value, in the entry or after it, is put into
// little-endian order by its type. A note that is no directory (an entry of a type no reader
// knows, whose values cannot be put in order) leaves the handler empty.
void ReadTIFFMakerNote(const TIFFReadContext& Dir, TIOParamsVals& Params);

}  // namespace calmora
