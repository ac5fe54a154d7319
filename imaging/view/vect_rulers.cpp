// Rulers, angles and the labels of labelled lines: not drawn yet.
#include "imaging/view/pictavo_vect.h"

namespace calmora {

void TPictavoVect::DrawRuler(TPVCanvas& /*Canvas*/, int32_t /*X1*/, int32_t /*Y1*/,
                             int32_t /*X2*/, int32_t /*Y2*/, TPVUnits /*Unit*/, TColor /*Color*/,
                             int32_t /*PenWidth*/, uint8_t /*Style*/, double /*ix*/,
                             double /*iy*/, TRect& /*DrawnRect*/, const LOGFONTA* /*Font*/,
                             double /*Length*/) {}

void TPictavoVect::DrawAngle(TPVCanvas& /*Canvas*/, const TPoint (&/*Points*/)[3],
                             const LOGFONTA* /*Font*/, double /*ix*/, double /*iy*/,
                             int32_t /*Scale*/, bool /*UseZoom*/, TRect& /*DrawnRect*/,
                             int32_t /*PenWidth*/, TColor /*Color*/) {}

void TPictavoVect::DrawLineLabel(TPVCanvas& /*Canvas*/, int32_t /*X1*/, int32_t /*Y1*/,
                                 int32_t /*X2*/, int32_t /*Y2*/, TPVVObject& /*Obj*/,
                                 double /*zx*/, double /*zy*/, TRect& /*DrawnRect*/) {}

}  // namespace calmora
