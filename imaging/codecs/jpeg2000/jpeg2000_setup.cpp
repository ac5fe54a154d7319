// Set-up and clean-up of the JPEG 2000 glue: the YCbCr colour tables the decoder's colour
// conversion uses, taken once from the library's shared ones.
#include "imaging/codecs/jpeg2000/jpeg2000_codec.h"

namespace calmora {

TJPEG2000YCbCrTables JPEG2000YCbCrTables;

void InitJPEG2000Codec() { JPEG2000YCbCrTables = YCbCrTables(); }

void CleanupJPEG2000Codec() {}

}  // namespace calmora
