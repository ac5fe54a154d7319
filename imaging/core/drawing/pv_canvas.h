// The view's drawing surface over a toolkit canvas: lines and fills go through the antialiased
// drawing layer (with alpha) when asked for and started, else through the canvas itself; text
// always goes through the canvas. TPVPen and TPVBrush mirror the canvas's pen and brush.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/defs.h"
#include "imaging/base/geometry/geometry.h"
#include "imaging/base/pixel_types.h"
#include "platform/canvas.h"
#include "platform/smooth_graphics.h"

namespace calmora {

// Made over a canvas's pen: colour and style go to both pens, the mode only to the canvas's.
class TPVPen : public TObject {
 public:
  explicit TPVPen(platform::TPen& APen);

  // The antialiased pen's colour: Color (system colours resolved) with alpha 0 when the style
  // is clear, else with Alpha.
  uint32_t GetARGB() const;
  // The antialiased pen as it stands.
  platform::TSmoothPen GetSmoothPen() const;

  void SetColor(TColor C);
  void SetStyle(platform::TPenStyle S);
  // The canvas's pen only: the antialiased layer has no raster modes.
  void SetMode(platform::TPenMode M);

  // ---- pv_canvas_shapes.cpp ----
  // The antialiased pen is made from the fields at each use (GetSmoothPen), so a change of
  // a field is a change of that pen: nothing to make again.
  void RecreateGdiPlusPen() {}
  // The antialiased pen only.
  void SetAlpha(int32_t A);
  // Both pens: the antialiased one as it is, the canvas's truncated toward zero.
  void SetWidth(float W);
  // The antialiased pen only (0 miter, 1 bevel, 2 round, 3 miter clipped).
  void SetLineJoin(uint8_t J);
  // The canvas's pen becomes the given one (a geometric pen for the plain path); the
  // antialiased pen is not touched.
  void SetHandle(const platform::TPen& H);

  platform::TPen* Pen;  // mirrored, not owned
  TColor Color;
  int32_t Alpha = 255;
  float Width;
  platform::TPenStyle Style;
  platform::TPenMode Mode;
  uint8_t LineJoin = 2;  // round
};

// Made over a canvas's brush: colour and style go to both brushes, alpha only to the
// antialiased one.
class TPVBrush : public TObject {
 public:
  explicit TPVBrush(platform::TBrush& ABrush);

  // Color (system colours resolved) with alpha 0 when the style is clear, else with Alpha.
  uint32_t GetARGB() const;
  platform::TSmoothBrush GetSmoothBrush() const;

  void SetColor(TColor C);
  void SetStyle(platform::TBrushStyle S);
  void SetAlpha(int32_t A);
  // Made from the fields at each use (GetSmoothBrush), like the pen.
  void RecreateGdiPlusBrush() {}

  platform::TBrush* Brush;  // mirrored, not owned
  TColor Color;
  int32_t Alpha = 255;
  TColor HatchBackColor = 0;   // hatches are drawn over a fully transparent background:
  int32_t HatchBackAlpha = 0;  // nothing changes these two
  platform::TBrushStyle Style;
};

// Made for one drawing pass over one canvas and freed at its end; the canvas, its pen and its
// brush survive it.
class TPVCanvas : public TObject {
 public:
  // UseGdiPlus holds only while the antialiased layer is available (GdiPlusAvailable);
  // Antialias chooses smooth or fast shapes on that layer.
  TPVCanvas(platform::TCanvas& ACanvas, bool Antialias, bool UseGdiPlus);

  // On the antialiased layer the brush fills (L, T) with width R - L - 1 and height B - T - 1
  // after ordering the corners; else the canvas fills R as it does.
  void FillRect(const TRect& R);
  void MoveTo(int32_t X, int32_t Y);
  // On the antialiased layer a line from the pen position, which then moves to (X, Y); else
  // the canvas's line, and the pen position here stays where it was.
  void LineTo(int32_t X, int32_t Y);
  // Texts are UTF-8, or the bytes objects store read in a code page (tcCp1252, tcCp1251 ...).
  int32_t TextWidth(const std::string& S, platform::TTextCoding C = platform::tcUtf8) const {
    return Canvas->TextWidth(S, C);
  }
  int32_t TextHeight(const std::string& S, platform::TTextCoding C = platform::tcUtf8) const {
    return Canvas->TextHeight(S, C);
  }
  // Through the canvas: a clear brush leaves the background.
  void TextOut(int32_t X, int32_t Y, const std::string& S,
               platform::TTextCoding C = platform::tcUtf8) {
    Canvas->TextOut(X, Y, S, C);
  }
  platform::TFont& GetFont() { return Canvas->Font; }

  // ---- pv_canvas_shapes.cpp: the antialiased layer when UseGdiPlus, else the canvas ----
  void SetPenPos(const TPoint& P);
  // A line that leaves the pen position alone (a two-point polygon on the canvas).
  void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  // Fill, then outline, at (L, T) with width R - L - 1 and height B - T - 1, corners ordered.
  void Rectangle(const TRect& R);
  void RectangleCoords(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  // The box adjusted for the pen (AdjustEllipseBox), then fill and outline.
  void Ellipse(const TRect& R);
  void EllipseCoords(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  // Outline first, then the fill by the alternate rule over its inner half.
  void Polygon(const std::vector<TPoint>& Points);
  void Polyline(const std::vector<TPoint>& Points);
  // The box's ellipse from the ray toward (X3, Y3) to the ray toward (X4, Y4).
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
           int32_t Y4);
  // X3, Y3: the corner ellipse's width and height, limited to the box.
  void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
  void TextRect(const TRect& R, int32_t X, int32_t Y, const std::string& S,
                platform::TTextCoding C = platform::tcUtf8) {
    Canvas->TextRect(R.Left, R.Top, R.Right, R.Bottom, X, Y, S, C);
  }
  platform::TCanvas* GetHandle() { return Canvas; }
  // Antialiased or at high speed; nothing on the canvas path.
  void SetSmoothingMode(bool Antialias);

  platform::TCanvas* Canvas;  // not owned
  std::unique_ptr<TPVPen> Pen;
  TPoint PenPos;
  std::unique_ptr<TPVBrush> Brush;
  bool UseGdiPlus;

 private:
  platform::TSmoothGraphics graphics_;
};

// Adjusts an ellipse's box (as passed, not ordered) for a pen of the given width: with e the
// half width rounded halves to even, the nine steps that keep a box narrower than the pen
// from collapsing. A pen of width 1 leaves the box as it is.
void AdjustEllipseBox(int32_t& L, int32_t& T, int32_t& R, int32_t& B, float PenWidth);

}  // namespace calmora
