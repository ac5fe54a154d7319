// The steps of text and memo object drawing that stand on their own: one character of a text
// laid along a curve, a character's glyph box, the curved text walk and a memo drawn through a
// temporary memo control.
#pragma once

#include <cstdint>

#include "imaging/base/geometry/geometry.h"
#include "imaging/view/vect_objects.h"

namespace calmora {

class TPVCanvas;

// The black box of the character in the canvas's current font (width and height in pixels),
// the byte read in that font's code page; 0 x 0 for a blank.
void GetGlyphBox(TPVCanvas& Canvas, char Character, int32_t& Width, int32_t& Height);

// Writes one character (a byte read in the code page of the canvas's font) at the start of its
// step (FromX, FromY), relative to Origin, with the canvas's text alignment. Angle is the
// escapement in tenths of a degree, or -10 for the direction of the step (To - From): 2700
// straight down, 900 straight up. A font with that escapement replaces the selected record
// when it differs. DrawnRect grows by the point and by the glyph box around it.
void DrawCurveChar(TPVCanvas& Canvas, const TPoint& Origin, char Character, TRect& DrawnRect,
                   int32_t Angle, double FromX, double FromY, double ToX, double ToY);

// The object's text along its curve points (fractions of the box) in the box (X1, Y1)-(X2, Y2),
// one character every length / n pixels, centred on the curve's baseline; characters left when
// the points run out are not drawn. The canvas's font is the text's own; it comes back with
// the record and alignment it had.
void DrawCurvedText(TPVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                    const TPVVObject& Obj, TRect& DrawnRect);

// The memo's text laid out and drawn by a temporary memo control at the box's top-left, its
// bitmap size times zy; the object's containers are lent for the call and stay its own. With
// DrawingAlpha the canvas's colours stand for every character's.
void DrawMemoObject(TPVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                    TPVVObject& Obj, double zy, bool DrawingAlpha, const LOGFONTA& Fallback);

}  // namespace calmora
