// How a picture goes into a file of one sample per pixel: black and white, grey levels or a
// palette, and with which colours. Every writer of such files (and the quantiser serving them)
// asks here, so that the picture decides, not the depth a reader of another file left in the
// record: a two-colour picture keeps its colours at one bit, a grey one its levels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"

namespace calmora {

// What one pass over a picture's colours found. The pass stops as soon as nothing more can
// change a writer's choice: a colour that is not grey once there are too many colours, or, for
// a format that holds only greys, too many levels.
struct TPVColorSurvey {
  bool Read = false;  // false for a format whose colours cannot be read: nothing below is known
  // The distinct colours in the order they first appear (rows from the top, pixels from the
  // left), kept while there are no more than the levels asked for; empty when there are more.
  std::vector<TPVRGB> Colors;
  bool TooMany = false;  // more distinct colours than the levels asked for
  bool Grey = true;      // every pixel's channels are equal
  bool OnRamp = true;    // every pixel is a level of the grey ramp of the levels asked for
};

TPVColorSurvey SurveyColors(const TPVBitmap& Picture, int32_t Levels);

enum class TPVIndexedKind : uint8_t {
  Bilevel,  // a one-bit file's black and white (a pv1g picture, or one reduced to it)
  Grey,     // the grey ramp: the levels lie on it, or there are more than it holds
  Palette,  // a palette: the picture's own colours when they fit, else a quantiser's
};

struct TPVIndexedOutput {
  TPVIndexedKind Kind = TPVIndexedKind::Palette;
  int32_t Levels = 0;  // entries of the ramp or palette the file holds
  // Not read for a pv1g picture, nor for a pv8p one above one bit (its own palette serves).
  TPVColorSurvey Survey;
  bool Exact = false;  // the output holds every colour of the picture as it is

  // A palette of the picture's own colours (Survey.Colors).
  bool OwnColors() const {
    return Kind == TPVIndexedKind::Palette && Survey.Read && !Survey.TooMany;
  }
};

// The choice for a file whose palette or ramp holds Levels entries (2 for one bit):
// - one bit: a pv1g picture, one of black and white only, or one of more than two colours (which
//   the writer reduces to black and white) is Bilevel; any other picture of one or two colours
//   is a Palette of them;
// - more: grey levels on the ramp, or more of them than it holds, are Grey; other pictures a
//   Palette. A pv8p picture is Grey only when its palette is the ramp itself (its indexes are
//   then the levels), otherwise a Palette of its own.
TPVIndexedOutput ChooseIndexedOutput(const TPVBitmap& Picture, int32_t Levels);

// The rows a writer of one-bit files takes for a picture of at most two colours, as a pv1g
// bitmap: for colours other than black and white, the index bits of its own colours (Color0
// and Color1, the darker first), which the writer stores with a palette of them, and OwnColors
// true; for black and white, the bits as a pv1g picture holds them. Null for more colours (the
// writer reduces the picture to black and white as before) or when storage fails.
std::unique_ptr<TPVBitmap> OneBitRows(const TPVBitmap& Picture, TPVRGB& Color0, TPVRGB& Color1,
                                      bool& OwnColors);

// For a picture of one or two colours: a pv1g bitmap whose clear bits are Color0 and set bits
// Color1 (the darker colour first; a single colour is both). Null for more colours, or when its
// storage cannot be had.
std::unique_ptr<TPVBitmap> TwoColorIndexBitmap(const TPVBitmap& Picture, TPVRGB& Color0,
                                               TPVRGB& Color1);

}  // namespace calmora
