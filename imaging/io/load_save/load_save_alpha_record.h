// What a load leaves in the record about the alpha its reader gave: the writers read one sample
// per pixel as palette or grey output, which holds no alpha, so a see-through plane must count.
#pragma once

namespace calmora {

class TPVBitmap;
class TIOParamsVals;

// Settles the alpha plane's Opaque from its pixels; when one of them is see-through and the
// record says one sample per pixel (a palette, grey or one-bit source), the record counts the
// alpha: 2 samples for a grey bitmap, 4 otherwise, of at least 8 bits. A bitmap without a plane,
// or whose plane is wholly opaque, leaves the record as the reader wrote it.
void RecordLoadedAlpha(TPVBitmap& Bitmap, TIOParamsVals& Params);

}  // namespace calmora
