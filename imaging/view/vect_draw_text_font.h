// The fonts and memo settings text and memo objects are drawn and edited with: the object's
// font record made ready for a canvas and its text's code page, the toolkit font of a record,
// and the look a memo object gives the memo control (the in-place editor and the drawing's).
#pragma once

#include <cstdint>

#include "imaging/base/geometry/geometry.h"
#include "imaging/view/vect_objects.h"
#include "platform/graphics_tools.h"
#include "platform/log_font.h"

namespace calmora {

class TPVTextControl;

// The font quality of a TextQuality value (0 to 6); other values give the default quality.
uint8_t FontQualityOfTextQuality(uint8_t TextQuality);

// The record a text object writes in at the zoom zy: its font (Fallback, in the default
// character set, when it has none) with the quality of its TextQuality and the height
// trunc(zy x lfHeight), or BoxHeight for a height of 0 (the text as high as its box).
LOGFONTA TextObjectLogFont(const TPVVObject& Obj, const LOGFONTA& Fallback, double zy,
                           int32_t BoxHeight);

// The code page a text object's bytes are read in, to draw and to measure them: the one its
// font's character set names, code page 1252 for a text without a font.
platform::TTextCoding TextObjectCoding(const TPVVObject& Obj);

// A canvas font with the record's face and styles, Height in the platform's convention
// (negative: the characters' height in pixels, positive: the cell's, 0: the default size)
// and Color. Its size is given in pixels (PixelsPerInch 72), so no height is lost to
// rounding through points.
platform::TFont FontOfLogFont(const LOGFONTA& Record, int32_t Height, uint32_t Color);

// The memo object's look on the memo control: margins, default font (face and styles of its
// record, Fallback without one; colour PenColor; height lfHeight), character background, box
// brush, alignment, uniform format, auto growth, line spacing, frame pen and fixed character
// height. Zoom and the lent data are the caller's.
void ApplyMemoLook(TPVTextControl& Control, const TPVVObject& Obj, const LOGFONTA& Fallback);

}  // namespace calmora
