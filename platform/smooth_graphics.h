// The antialiased drawing layer in place of GDI+: lines and fills with fractional widths and
// alpha on a canvas, in GDI+'s coordinates (a pixel's centre lies on whole numbers), drawn by
// QPainter. Colours are 32-bit ARGB (alpha in bits 24-31, then red, green, blue).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics_tools.h"

namespace calmora::platform {

class TCanvas;

struct TSmoothPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

// A figure of arcs and lines, joined in the order added, filled by the alternate rule.
struct TSmoothPath {
  struct TPart {
    bool Arc = false;
    float X = 0, Y = 0, Width = 0, Height = 0;  // an arc's box
    float StartAngle = 0, SweepAngle = 0;       // degrees, clockwise on the screen
    float X2 = 0, Y2 = 0;                       // a line's end (its start is X, Y)
  };
  std::vector<TPart> Parts;
  void AddArc(float x, float y, float width, float height, float startAngle, float sweepAngle) {
    Parts.push_back(TPart{true, x, y, width, height, startAngle, sweepAngle, 0, 0});
  }
  void AddLine(float x1, float y1, float x2, float y2) {
    Parts.push_back(TPart{false, x1, y1, 0, 0, 0, 0, x2, y2});
  }
};

struct TSmoothPen {
  uint32_t Argb = 0xFF000000u;
  float Width = 1.0f;
  TPenStyle Style = psSolid;  // psClear and psInsideFrame draw solid
  uint8_t LineJoin = 2;       // 0 miter, 1 bevel, 2 round, 3 miter clipped
};

struct TSmoothBrush {
  uint32_t Argb = 0xFFFFFFFFu;
  TBrushStyle Style = bsSolid;  // hatches draw their lines over HatchBackArgb
  uint32_t HatchBackArgb = 0;
};

// Draws on one canvas for one drawing pass; antialiased or at high speed (aliased).
class TSmoothGraphics {
 public:
  TSmoothGraphics(TCanvas& canvas, bool antialias) : Canvas_(canvas), Antialias_(antialias) {}

  void SetAntialias(bool antialias) { Antialias_ = antialias; }
  // A line from the first point to the second, over the pixels of both (antialiased, with
  // flat ends that cover half of the end pixels).
  void DrawLine(const TSmoothPen& pen, float x1, float y1, float x2, float y2);
  // The area from (x, y), width by height; with antialiasing its edge pixels are partly
  // covered, as GDI+'s are.
  void FillRectangle(const TSmoothBrush& brush, float x, float y, float width, float height);

  // ---- Shapes (smooth_graphics_shapes.cpp) ----
  // The outline of the box from (x, y), width by height, its corners on the pixel centres.
  void DrawRectangle(const TSmoothPen& pen, float x, float y, float width, float height);
  // The ellipse inside that box.
  void FillEllipse(const TSmoothBrush& brush, float x, float y, float width, float height);
  void DrawEllipse(const TSmoothPen& pen, float x, float y, float width, float height);
  // The closed polygon's outline; its inside by the alternate rule.
  void DrawPolygon(const TSmoothPen& pen, const TSmoothPoint* points, int32_t count);
  void FillPolygon(const TSmoothBrush& brush, const TSmoothPoint* points, int32_t count);
  // The open line through the points.
  void DrawLines(const TSmoothPen& pen, const TSmoothPoint* points, int32_t count);
  // Part of the ellipse inside the box: from startAngle, sweepAngle degrees clockwise.
  void DrawArc(const TSmoothPen& pen, float x, float y, float width, float height,
               float startAngle, float sweepAngle);
  void FillPath(const TSmoothBrush& brush, const TSmoothPath& path);
  void DrawPath(const TSmoothPen& pen, const TSmoothPath& path);

 private:
  TCanvas& Canvas_;
  bool Antialias_;
};

}  // namespace calmora::platform
