// Our colours (0x00BBGGRR) and brush styles as the toolkit's painters take them, shared by the
// canvas and the antialiased drawing layer.
#pragma once

#include <QBrush>
#include <QColor>
#include <cstdint>

#include "platform/graphics_tools.h"

namespace calmora::platform {

inline QColor ToolkitColor(uint32_t color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// A hatch's pattern; every other style, clear included, fills solid (callers that draw nothing
// for a clear brush test it first).
inline Qt::BrushStyle ToolkitHatch(TBrushStyle style) {
  switch (style) {
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

// The brush style as the canvas paints it: a clear brush paints nothing.
inline Qt::BrushStyle ToolkitBrushStyle(TBrushStyle style) {
  return style == bsClear ? Qt::NoBrush : ToolkitHatch(style);
}

}  // namespace calmora::platform
