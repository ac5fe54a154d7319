// The canvas of our device bitmap, in place of the toolkit's TCanvas: painting with a QPainter
// over the bitmap's own pixels, whatever their format, and the toolkit's drawing operations
// with a pen, a brush and a font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/code_pages.h"
#include "platform/graphics_tools.h"
#include "platform/log_font.h"
#include "platform/region.h"

class QGlyphRun;
class QPainter;

namespace calmora::platform {

class TBitmap;
class TCanvasFontCache;
struct TCanvasFont;
struct TCanvasOpenPainter;

struct TCanvasPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TCanvasPoint&, const TCanvasPoint&) = default;
};

// Stretch modes of CopyRect, numbered as the platform numbers them: the nearest pixel, or the
// smoothing stretch of canvas_blit.h.
inline constexpr int32_t COLORONCOLOR = 3;
inline constexpr int32_t HALFTONE = 4;

// What the clip functions answer about the clip region afterwards, numbered as the platform
// numbers them.
inline constexpr int32_t NULLREGION = 1;
inline constexpr int32_t SIMPLEREGION = 2;
inline constexpr int32_t COMPLEXREGION = 3;

// The colour GetPixel answers for a point outside the bitmap.
inline constexpr uint32_t CLR_INVALID = 0xFFFFFFFFu;

// Where TextOut's point lies on the text, numbered as the platform numbers them: one of left,
// right or centre ORed with one of top, bottom or baseline. Updating the pen position instead
// of taking the point is not offered.
inline constexpr uint32_t TA_LEFT = 0;
inline constexpr uint32_t TA_TOP = 0;
inline constexpr uint32_t TA_RIGHT = 2;
inline constexpr uint32_t TA_CENTER = 6;
inline constexpr uint32_t TA_BOTTOM = 8;
inline constexpr uint32_t TA_BASELINE = 24;

// The metrics of the font texts are written in, in pixels: Height = Ascent + Descent, and the
// internal leading is what Height has above the character height.
struct TCanvasTextMetrics {
  int32_t Height = 0;
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t InternalLeading = 0;
};

// One text a canvas was asked to write, as OnTextOutput sees it, whatever the toolkit then
// draws: what tests compare instead of glyph pixels.
struct TCanvasTextOutput {
  std::string Bytes;
  TTextCoding Coding = tcUtf8;
  // The reference point, placed on the text by Align (TextOut; TextRect always takes the
  // top-left), before the text is turned by the escapement about it.
  int32_t X = 0;
  int32_t Y = 0;
  uint32_t Align = TA_LEFT | TA_TOP;
  LOGFONTA Font;  // the font written in: the selected record, else Font's (LogFontOf)
  uint32_t Color = 0;
  // TextRect's box; none for TextOut.
  std::optional<TRegionRect> Clip;
};

// Owned by its device bitmap (TBitmap::GetCanvas) and valid as long as the bitmap. It keeps no
// image of its own: every Paint lays a fresh image over the bitmap as it is then, so the
// canvas follows every size and format change.
class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBitmap& GetBitmap() const { return Bitmap_; }

  // Runs paint with a painter over the bitmap; the painting has reached the bitmap's rows when
  // Paint returns. The 15-, 16-, 24- and 32-bit formats are painted in place. QPainter cannot
  // paint indexed images (and dots antialiased lines on 1-bit ones), so 1, 4 and 8 bits are
  // painted on a 32-bit copy whose changed pixels take the nearest colour-table entry; pixels
  // the painting left alone keep their index. False, with paint not called, for an empty
  // bitmap or a format without pixels (pfCustom). While a TCanvasPaintSession lives, the
  // in-place formats share one painter, each paint starting from its fresh state.
  bool Paint(const std::function<void(QPainter&)>& paint);

  // ---- The toolkit's drawing operations (canvas_drawing.cpp) ----
  // Each clips to the bitmap and then runs OnChange. Colours are 0x00BBGGRR; an indexed
  // bitmap takes the nearest colour-table entry.
  TPen Pen;
  TBrush Brush;
  TFont Font;
  // Runs after every drawing operation and every Paint: a control uses it to show its client
  // area again.
  std::function<void()> OnChange;

  TCanvasPoint GetPenPos() const { return PenPos_; }
  void SetPenPos(TCanvasPoint position) { PenPos_ = position; }
  void MoveTo(int32_t x, int32_t y) { PenPos_ = TCanvasPoint{x, y}; }
  // A line with the pen from the pen position to (x, y), which it leaves out, as the
  // platform's lines do; the pen position moves there. A one-pixel solid pen is walked pixel
  // by pixel in any pen mode; wider or dashed pens are painted in copy mode.
  void LineTo(int32_t x, int32_t y);
  // Fills [left, right) x [top, bottom) with the brush; a clear brush fills nothing.
  void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

  // ---- Text (canvas_text.cpp) ----
  // Texts are drawn in the selected font record when there is one, else in Font; Font's colour
  // colours them either way. A record's escapement turns the text about its top-left (x, y),
  // counter-clockwise on the screen; the brush, unless clear, fills the turned box first.
  // Widths and heights are measured unturned. Without a GUI application (no fonts) nothing is
  // drawn and every measure is 0, but OnTextOutput still sees each text.
  // The text with the point of the text alignment at (x, y) (the top-left by default). The pen
  // position moves to (x + width, y).
  void TextOut(int32_t x, int32_t y, const std::string& text, TTextCoding coding = tcUtf8);
  // Sets TextOut's alignment (TA_ flags) and answers the one before.
  uint32_t SetTextAlign(uint32_t align) { return std::exchange(TextAlign_, align); }
  uint32_t GetTextAlign() const { return TextAlign_; }
  // The text's advance and the font's line height in pixels.
  int32_t TextWidth(const std::string& text, TTextCoding coding = tcUtf8) const;
  int32_t TextHeight(const std::string& text, TTextCoding coding = tcUtf8) const;
  TCanvasTextMetrics GetTextMetrics() const;
  // The black box of one character (the pixels its glyph covers), unturned; 0 x 0 for a blank
  // or without fonts.
  void GetGlyphBox(const std::string& character, TTextCoding coding, int32_t& width,
                   int32_t& height) const;
  // A font made from a record, as the platform's CreateFontIndirect makes one, selected in
  // place of Font's face, size and styles; none selects Font again. Answers the record that
  // was selected before, so that a drawing can put it back (TSelectedLogFont does).
  std::optional<LOGFONTA> SelectLogFont(const std::optional<LOGFONTA>& font);
  const std::optional<LOGFONTA>& GetLogFont() const { return LogFont_; }
  // The record of the font texts are written in now.
  LOGFONTA TextLogFont() const { return LogFont_ ? *LogFont_ : LogFontOf(Font); }
  // Runs for every TextOut and TextRect before anything is drawn.
  std::function<void(const TCanvasTextOutput&)> OnTextOutput;

  // ---- Shapes (canvas_shapes.cpp) ----
  // The platform's rules: a box's right and bottom are outside it. A one-pixel solid pen walks
  // its outline pixel by pixel in the pen's mode; wider and dashed pens are painted centred on
  // it. A clear pen leaves the outline's pixels to the fill, which then reaches right - 1 and
  // bottom - 1. Each clips to the bitmap.
  // The outline on [left, right - 1] x [top, bottom - 1], the inside filled with the brush.
  void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The ellipse inside the same box, filled with the brush, outlined with the pen.
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Filled by the alternate rule (a pixel whose top-left corner lies inside), then outlined as
  // a closed line through every point.
  void Polygon(const TCanvasPoint* points, int32_t count);
  // Lines from point to point, the last point left out; the pen position stays.
  void Polyline(const TCanvasPoint* points, int32_t count);
  // Part of the ellipse inside the box, counter-clockwise from the ray toward (x3, y3) to the
  // ray toward (x4, y4).
  void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
           int32_t y4);
  // The box with corners rounded by an ellipse cornerWidth x cornerHeight.
  void RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth,
                 int32_t cornerHeight);
  // The text at (x, y) clipped to the box, which the brush fills first unless it is clear
  // (canvas_text.cpp).
  void TextRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x, int32_t y,
                const std::string& text, TTextCoding coding = tcUtf8);

  // The pixel's colour; CLR_INVALID outside the bitmap.
  uint32_t GetPixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, uint32_t color);
  // SetPixel for each point, one change notice for them all.
  void SetPixels(const TCanvasPoint* points, size_t count, uint32_t color);
  // Copies source's rectangle [sourceLeft, sourceRight) x [sourceTop, sourceBottom) onto this
  // canvas's [left, right) x [top, bottom), stretched to it (nearest pixel); source pixels
  // outside their bitmap come out black. source may be this canvas. In the HALFTONE stretch
  // mode, between bitmaps that SmoothStretchBlt serves, it is that smoothing stretch instead.
  int32_t StretchMode = COLORONCOLOR;
  void CopyRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const TCanvas& source,
                int32_t sourceLeft, int32_t sourceTop, int32_t sourceRight, int32_t sourceBottom);

  // ---- Clipping (canvas_clip.cpp) ----
  // Without a clip region every drawing operation reaches the whole bitmap; with one, every
  // operation (the drawing operations, shapes, Paint, the block copies and raster operations
  // of canvas_blit.h and canvas_raster_ops.h) changes only the pixels the region covers.
  // A control sets it to the area its paint repaints.
  // The smallest rectangle around what may be drawn: the clip region's bounding box within
  // the bitmap, or the whole bitmap without a clip; right and bottom are exclusive.
  TRegionRect ClipRect() const;
  // The clip becomes its part inside [left, right) x [top, bottom) (without a clip: the
  // bitmap's part), or loses that rectangle. Each answers NULLREGION, SIMPLEREGION or
  // COMPLEXREGION for the clip afterwards.
  int32_t IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  int32_t ExcludeClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // A copy of region becomes the clip (limited to the bitmap); null removes the clip.
  void SelectClipRegion(const TRegion* region);
  // The clip region; null without one.
  const TRegion* GetClipRegion() const { return Clip_.get(); }
  // The pixel may be drawn: inside the bitmap and the clip.
  bool CanDraw(int32_t x, int32_t y) const;

  // ---- Lock ----
  // A drawing that must not be interleaved with another (a paint composing onto the canvas)
  // holds the lock; others may look at LockCount and skip their drawing. Locks nest.
  void Lock() { ++LockCount_; }
  void Unlock() {
    if (LockCount_ > 0) --LockCount_;
  }
  int32_t LockCount() const { return LockCount_; }

 private:
  friend class TCanvasPaintSession;

  bool PaintIndexed(const std::function<void(QPainter&)>& paint);
  // The session's painter, opened on first use and opened again when the bitmap's pixels have
  // moved; null when the bitmap cannot be painted in place.
  QPainter* SessionPainter();
  // Draws one glyph run in a colour: on the session's painter without saving its state when
  // nothing else needs it (no clip), else as any paint.
  void PaintGlyphs(double x, double y, const QGlyphRun& glyphs, uint32_t color);
  void EndPaintSession();
  // The toolkit font of the selected record, else of Font.
  std::shared_ptr<TCanvasFont> TextFont() const;
  void Changed() const;
  void ReportText(int32_t x, int32_t y, const std::string& text, TTextCoding coding,
                  const std::optional<TRegionRect>& clip) const;

  std::optional<LOGFONTA> LogFont_;
  uint32_t TextAlign_ = TA_LEFT | TA_TOP;

  TBitmap& Bitmap_;
  TCanvasPoint PenPos_;
  std::unique_ptr<TRegion> Clip_;
  int32_t LockCount_ = 0;
  mutable std::unique_ptr<TCanvasFontCache> Fonts_;
  int32_t PaintSessions_ = 0;
  std::unique_ptr<TCanvasOpenPainter> SessionPainter_;
};

// Keeps one painter open over the canvas's bitmap for a run of drawing calls (a layout that
// writes thousands of characters), instead of one painter per call. Pixels come out as with
// separate calls, and operations that write the bitmap's rows directly still land in order:
// the painter writes each paint through at once. Indexed formats keep their own path.
// Sessions nest; the canvas must outlive its sessions.
class TCanvasPaintSession {
 public:
  explicit TCanvasPaintSession(TCanvas& canvas) : Canvas_(canvas) { ++canvas.PaintSessions_; }
  ~TCanvasPaintSession() { Canvas_.EndPaintSession(); }
  TCanvasPaintSession(const TCanvasPaintSession&) = delete;
  TCanvasPaintSession& operator=(const TCanvasPaintSession&) = delete;

 private:
  TCanvas& Canvas_;
};

// Selects a font made from a record for its lifetime and then puts back the one selected
// before, as a drawing that makes a font of its own must leave the canvas.
class TSelectedLogFont {
 public:
  TSelectedLogFont(TCanvas& canvas, const LOGFONTA& font)
      : Canvas_(canvas), Previous_(canvas.SelectLogFont(font)) {}
  ~TSelectedLogFont() { Canvas_.SelectLogFont(Previous_); }
  TSelectedLogFont(const TSelectedLogFont&) = delete;
  TSelectedLogFont& operator=(const TSelectedLogFont&) = delete;

 private:
  TCanvas& Canvas_;
  std::optional<LOGFONTA> Previous_;
};

// Keeps an operation that writes the bitmap's rows directly inside the canvas's clip: made
// before the operation with the rectangle it may change ([left, right) x [top, bottom)), it
// saves those rows when the canvas has a clip and, when it ends, puts back every pixel of the
// rectangle outside the clip. Without a clip it does nothing.
class TCanvasClipGuard {
 public:
  TCanvasClipGuard(TCanvas& canvas, int64_t left, int64_t top, int64_t right, int64_t bottom);
  ~TCanvasClipGuard();
  TCanvasClipGuard(const TCanvasClipGuard&) = delete;
  TCanvasClipGuard& operator=(const TCanvasClipGuard&) = delete;

 private:
  TCanvas& Canvas_;
  int32_t Left_ = 0, Top_ = 0, Right_ = 0, Bottom_ = 0;
  std::vector<uint8_t> Saved_;  // rows Top_ .. Bottom_ - 1, whole
};

}  // namespace calmora::platform
