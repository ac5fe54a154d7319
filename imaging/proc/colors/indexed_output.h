// How a picture goes into a file of one sample per pixel: black and white, grey levels or a
// palette, and with which colours. Every writer of such files (and the quantiser serving them)
// asks here, so that the picture decides, not the depth a reader of another file left in the
// record: a two-colour picture keeps its colours at one bit, a grey one its levels.
#pragma once

#include <cstdint>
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
  // Not read for a pv1g picture, nor for a pv8p one whose palette the file holds.
  TPVColorSurvey Survey;
  bool Exact = false;  // the output holds every colour of the picture as it is
  // The file's entries are the grey ramp of Levels: grey output, or black and white for a
  // picture of greys. The palette and each colour's index follow the ramp then.
  bool GreyRamp = false;
  // A pv8p picture whose indexes are written as they are, into its own palette's first Levels
  // entries: all of its palette fits, or it uses more colours than fit (the others take the
  // nearest entry).
  bool OwnIndexes = false;

  // A palette of the picture's own colours (Survey.Colors).
  bool OwnColors() const {
    return Kind == TPVIndexedKind::Palette && Survey.Read && !Survey.TooMany;
  }
};

// The choice for a file whose palette or ramp holds Levels entries (2 for one bit):
// - one bit: a pv1g picture, one of black and white only (or one of them), or one of more than
//   two colours (which the writer reduces to black and white) is Bilevel; any other picture of
//   one or two colours is a Palette of them;
// - more: grey levels on the ramp, or more of them than it holds, are Grey; other pictures a
//   Palette. A pv8p picture whose palette fits keeps it (Grey when the palette is the ramp
//   itself, its indexes being the levels); one whose palette is longer is chosen for by the
//   colours its pixels use, as any picture.
TPVIndexedOutput ChooseIndexedOutput(const TPVBitmap& Picture, int32_t Levels);

}  // namespace calmora
