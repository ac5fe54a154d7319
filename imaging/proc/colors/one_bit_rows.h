// The rows a writer of one-bit files stores for a picture, by the output choice: its own bits,
// the bits of its one or two colours (with those colours, where the file may hold them), or its
// reduction to black and white.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "imaging/core/bitmap/bitmap.h"

namespace calmora {

// The colours a one-bit file may hold.
enum class TPVOneBitColors : uint8_t {
  Own,            // the picture's own one or two colours, in a palette of them
  BlackAndWhite,  // black and white only (fax codings, say)
};

struct TPVOneBitRows {
  // pv1g rows: the picture itself when it is pv1g, else Made; null when storage failed.
  TPVBitmap* Bits = nullptr;
  std::unique_ptr<TPVBitmap> Made;
  // What a clear and a set bit stand for.
  std::array<TPVRGB, 2> Colors{TPVRGB{0, 0, 0}, TPVRGB{255, 255, 255}};
  // Colors are the picture's own (one colour is both), not black and white: the file states
  // them in a palette.
  bool OwnColors = false;
};

// A picture of black and white keeps its bits: black (clear) stays black however few colours it
// has. One of one or two other colours: Own keeps them, the darker one's bits clear; with
// BlackAndWhite the darker of two becomes black and the lighter white, and a single colour black
// or white by its grey level. More colours are reduced to black and white by the picture's own
// conversion to pv1g (its DitherMethod), as before. The picture is only read.
TPVOneBitRows OneBitRows(TPVBitmap& Picture, TPVOneBitColors Wanted = TPVOneBitColors::Own);

}  // namespace calmora
