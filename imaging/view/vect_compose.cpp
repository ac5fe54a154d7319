// Putting the vector objects onto a destination: straight through DrawObjects, or one by one
// through the compositing buffer with its coverage plane (shadows, highlights, translucent
// text), supersampled for export when the antialiased layer is missing; the view's paint.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "imaging/base/color_helpers.h"
#include "imaging/base/numeric_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/core/render/render_tables.h"
#include "imaging/proc/filters/alpha_soft_shadow.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/device_bitmap.h"

namespace calmora {

namespace {

// The flag of a colour that asks for the nearest entry of the bitmap's colour table: coverage
// T is painted as grey T, which the grey table holds exactly.
constexpr TColor kNearestPaletteColor = 0x02000000;

// Every object of the list, or the one asked for when the drawing order holds it.
std::vector<int32_t> HandlesToDraw(const std::vector<int32_t>& DrawOrder, int32_t hobj) {
  if (hobj == -1) return DrawOrder;
  if (std::find(DrawOrder.begin(), DrawOrder.end(), hobj) == DrawOrder.end()) return {};
  return {hobj};
}

bool HasShadow(const TPVVObject& Obj) { return Obj.SoftShadow && Obj.SoftShadow->Enabled; }

// Only a soft shadow, a highlighter or translucent text needs a mask; everything else is drawn
// with its own alpha straight onto the destination.
bool NeedsBuffer(const TPVVObject& Obj) {
  const bool text = Obj.Kind == pvvkText || Obj.Kind == pvvkMemo;
  return HasShadow(Obj) || Obj.Highlight || (Obj.Transparency < 255 && text);
}

// The area to compose, inclusive start and size.
struct TComposeArea {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// What the object drew, grown by its pen on every side (antialiased and wide pens reach past
// the drawn corners), kept to the buffer.
TComposeArea DrawnArea(const TPVVObject& Obj, int32_t BufferWidth, int32_t BufferHeight) {
  const int64_t grow = Obj.DrawnPenWidth;
  const TRect& r = Obj.DrawnRect;
  int32_t left = static_cast<int32_t>(std::clamp<int64_t>(r.Left - grow, 0, BufferWidth - 1));
  int32_t top = static_cast<int32_t>(std::clamp<int64_t>(r.Top - grow, 0, BufferHeight - 1));
  int32_t right = static_cast<int32_t>(std::clamp<int64_t>(r.Right + grow, 0, BufferWidth - 1));
  int32_t bottom =
      static_cast<int32_t>(std::clamp<int64_t>(r.Bottom + grow, 0, BufferHeight - 1));
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  return TComposeArea{left, top, std::min(right - left + 1, BufferWidth),
                      std::min(bottom - top + 1, BufferHeight)};
}

}  // namespace

// Made on first use; a new size reallocates it with a new alpha plane. Null when the storage
// cannot be had.
TPVBitmap* TPictavoVect::SizedWorkBitmap(int32_t Width, int32_t Height) {
  if (!WorkBitmap) {
    WorkBitmap = std::make_unique<TPVBitmap>();
    WorkBitmap->SetLocation(pvTBitmap);
  }
  TPVBitmap& work = *WorkBitmap;
  const auto fits = [&] {
    const TPVBitmap* alpha = work.AlphaBitmap.get();
    return work.GetWidth() == Width && work.GetHeight() == Height &&
           work.GetPixelFormat() == pv24RGB && alpha != nullptr &&
           alpha->Location == pvTBitmap && alpha->GetWidth() == Width &&
           alpha->GetHeight() == Height;
  };
  if (fits()) return &work;
  work.Allocate(Width, Height, pv24RGB);
  // The plane lives in a device bitmap too: DrawObjects paints coverage into it through its
  // canvas. A pv8g device bitmap gets the grey colour table.
  auto plane = std::make_unique<TPVBitmap>();
  plane->IsAlphaPlane = true;
  plane->SetLocation(pvTBitmap);
  plane->Allocate(Width, Height, pv8g);
  work.AttachAlphaChannel(std::move(plane));
  return fits() && work.GetTBitmap() != nullptr && work.AlphaBitmap->GetTBitmap() != nullptr
             ? &work
             : nullptr;
}

void TPictavoVect::CopyUnderHighlight(const TPVVObject& Obj, platform::TBitmap& Dest,
                                      bool UseZoom, int32_t Scale) {
  int32_t x1 = Obj.X1, y1 = Obj.Y1, x2 = Obj.X2, y2 = Obj.Y2;
  OrderCorners(x1, y1, x2, y2);
  // The destination pixels from the box's first corner to where the pixel after its last
  // corner lies, both included, kept to the destination: a margin of a pixel past the box,
  // which at every zoom holds its last column and row.
  const int32_t left = std::max(ObjToScrX(x1, UseZoom, 1), 0);
  const int32_t top = std::max(ObjToScrY(y1, UseZoom, 1), 0);
  const int32_t right = std::min(ObjToScrX(Clamp32(int64_t{x2} + 1), UseZoom, 1),
                                 Dest.GetWidth() - 1);
  const int32_t bottom = std::min(ObjToScrY(Clamp32(int64_t{y2} + 1), UseZoom, 1),
                                  Dest.GetHeight() - 1);
  if (right < left || bottom < top) return;
  TPVBitmap destination;
  destination.EncapsulateTBitmap(&Dest, false);
  const int32_t w = right - left + 1, h = bottom - top + 1;
  // Into the buffer Scale times larger, each destination pixel a whole block.
  destination.StretchRectTo(*WorkBitmap, left * Scale, top * Scale, w * Scale, h * Scale, left,
                            top, w, h, rfNone, 255);
}

bool TPictavoVect::DrawCoverage(TPVVObject& Obj, int32_t hobj, bool ToImage, int32_t Scale) {
  // The four colours an object draws with become the grey of its opacity for this drawing.
  class TGreyColors {
   public:
    explicit TGreyColors(TPVVObject& O)
        : obj_(O), saved_{O.PenColor, O.BrushColor, O.LabelBrushColor, O.MemoBorderColor} {
      const auto t = static_cast<TColor>(std::clamp(O.Transparency, 0, 255));
      const auto grey = static_cast<int32_t>(t | (t << 8) | (t << 16) | kNearestPaletteColor);
      O.PenColor = O.BrushColor = O.LabelBrushColor = O.MemoBorderColor = grey;
    }
    ~TGreyColors() {
      obj_.PenColor = saved_[0];
      obj_.BrushColor = saved_[1];
      obj_.LabelBrushColor = saved_[2];
      obj_.MemoBorderColor = saved_[3];
    }
    TGreyColors(const TGreyColors&) = delete;
    TGreyColors& operator=(const TGreyColors&) = delete;

   private:
    TPVVObject& obj_;
    int32_t saved_[4];
  } greyColors(Obj);
  platform::TBitmap& plane = *WorkBitmap->AlphaBitmap->GetTBitmap();
  return DrawObjects(Obj, hobj, plane, !ToImage, !ToImage, nullptr, Scale, true);
}

void TPictavoVect::ComposeThroughBuffer(TPVVObject& Obj, int32_t hobj, bool ToImage,
                                        platform::TBitmap& Dest) {
  const bool useZoom = !ToImage;
  TPVBitmap* buffer = SizedWorkBitmap(Dest.GetWidth(), Dest.GetHeight());
  if (buffer == nullptr) {
    // Without a buffer the object is still drawn, without its mask.
    DrawObjects(Obj, hobj, Dest, !ToImage, useZoom, nullptr, 1, false);
    return;
  }
  TPVBitmap& work = *buffer;
  // Antialiased edges blend towards the object's own colour, not towards whatever was there.
  work.Fill(static_cast<double>(ColorToRGB(static_cast<TColor>(Obj.PenColor))));
  // The highlighter combines its colour with the real background.
  if (Obj.Highlight) CopyUnderHighlight(Obj, Dest, useZoom, 1);
  if (!DrawObjects(Obj, hobj, *work.GetTBitmap(), !ToImage, useZoom, &work, 1, false)) return;
  TPVBitmap& alpha = *work.AlphaBitmap;
  alpha.Fill(0);
  if (Obj.Kind == pvvkBitmap && Obj.BitmapIndex >= 0) {
    // The stretched bitmap writes its own alpha, limited to the transparency.
    DrawObjects(Obj, hobj, *work.GetTBitmap(), !ToImage, useZoom, &work, 1, false);
  } else {
    DrawCoverage(Obj, hobj, ToImage, 1);
  }
  TComposeArea area = DrawnArea(Obj, work.GetWidth(), work.GetHeight());
  if (HasShadow(Obj)) {
    const TPVVSoftShadow& shadow = *Obj.SoftShadow;
    const int32_t m = RenderSoftShadow(work, shadow.OffsetX, shadow.OffsetY, shadow.Radius,
                                       shadow.Intensity, shadow.Color, area.Left, area.Top,
                                       area.Left + area.Width - 1, area.Top + area.Height - 1);
    area.Width = static_cast<int32_t>(std::min<int64_t>(int64_t{area.Width} + 2 * int64_t{m},
                                                        work.GetWidth()));
    area.Height = static_cast<int32_t>(std::min<int64_t>(int64_t{area.Height} + 2 * int64_t{m},
                                                         work.GetHeight()));
    area.Left = static_cast<int32_t>(std::max<int64_t>(int64_t{area.Left} - m, 0));
    area.Top = static_cast<int32_t>(std::max<int64_t>(int64_t{area.Top} - m, 0));
  }
  alpha.Opaque = false;
  TPVRenderRowTable rows;
  TPVRenderMap xMap, yMap;
  work.RenderToTBitmap(&Dest, rows, xMap, yMap, nullptr, area.Left, area.Top, area.Width,
                       area.Height, area.Left, area.Top, area.Width, area.Height, true, false,
                       255, rfNone, true, pvboNormal);
}

void TPictavoVect::ComposeSupersampled(const std::vector<int32_t>& Handles, bool ToImage,
                                       platform::TBitmap& Dest, int32_t Factor) {
  const bool useZoom = !ToImage;
  const int64_t bufferWidth = int64_t{Dest.GetWidth()} * Factor;
  const int64_t bufferHeight = int64_t{Dest.GetHeight()} * Factor;
  if (bufferWidth > std::numeric_limits<int32_t>::max() ||
      bufferHeight > std::numeric_limits<int32_t>::max())
    return;
  TPVBitmap* buffer =
      SizedWorkBitmap(static_cast<int32_t>(bufferWidth), static_cast<int32_t>(bufferHeight));
  if (buffer == nullptr) return;
  TPVBitmap& work = *buffer;
  TPVBitmap& alpha = *work.AlphaBitmap;
  for (int32_t h : Handles) {
    TPVVObject* obj = GetObject(h);
    if (obj == nullptr) continue;
    const bool ownAlpha = obj->Kind == pvvkBitmap && obj->BitmapIndex >= 0;
    if (Factor > 1) work.Fill(static_cast<double>(ColorToRGB(static_cast<TColor>(obj->PenColor))));
    if (obj->Highlight) CopyUnderHighlight(*obj, Dest, useZoom, Factor);
    // A bitmap keeps the alpha its drawing writes: the plane is cleared before it, every
    // other object's after (the copy under a highlighter marks its box opaque).
    if (ownAlpha) alpha.Fill(0);
    if (!DrawObjects(*obj, h, *work.GetTBitmap(), !ToImage, useZoom, &work, Factor, false))
      continue;
    if (!ownAlpha) {
      alpha.Fill(0);
      DrawCoverage(*obj, h, ToImage, Factor);
    }
    // Not shrunk afterwards: a pen that does not grow with the zoom is one buffer pixel wide,
    // and two pixels less on every side would leave the outline out of the composed area.
    TComposeArea area = DrawnArea(*obj, work.GetWidth(), work.GetHeight());
    if (HasShadow(*obj)) {
      const TPVVSoftShadow& shadow = *obj->SoftShadow;
      const int32_t m =
          RenderSoftShadow(work, Clamp32(int64_t{shadow.OffsetX} * Factor),
                           Clamp32(int64_t{shadow.OffsetY} * Factor), shadow.Radius * Factor,
                           shadow.Intensity, shadow.Color, area.Left, area.Top,
                           area.Left + area.Width - 1, area.Top + area.Height - 1);
      area.Width = static_cast<int32_t>(
          std::min<int64_t>(int64_t{area.Width} + 2 * int64_t{m}, work.GetWidth()));
      area.Height = static_cast<int32_t>(
          std::min<int64_t>(int64_t{area.Height} + 2 * int64_t{m}, work.GetHeight()));
      area.Left = static_cast<int32_t>(std::max<int64_t>(int64_t{area.Left} - m, 0));
      area.Top = static_cast<int32_t>(std::max<int64_t>(int64_t{area.Top} - m, 0));
    }
    if (area.Width < 1 || area.Height < 1) continue;
    // Whole Factor x Factor blocks: each destination pixel takes exactly the buffer pixels it
    // covers (an area starting inside a block would shift the object by a fraction of a
    // pixel), and a block the area only partly covers is still composed.
    const int32_t left = area.Left / Factor;
    const int32_t top = area.Top / Factor;
    const int32_t right = static_cast<int32_t>(
        (int64_t{area.Left} + area.Width + Factor - 1) / Factor);
    const int32_t bottom = static_cast<int32_t>(
        (int64_t{area.Top} + area.Height + Factor - 1) / Factor);
    alpha.Opaque = false;
    TPVRenderRowTable rows;
    TPVRenderMap xMap, yMap;
    work.RenderToTBitmap(&Dest, rows, xMap, yMap, nullptr, left, top, right - left,
                         bottom - top, left * Factor, top * Factor, (right - left) * Factor,
                         (bottom - top) * Factor, true, false, 255,
                         Factor > 1 ? rfTriangle : rfNone, true, pvboNormal);
  }
}

void TPictavoVect::DrawObjectsEx(TPVBitmap* /*Image*/, bool ToImage, platform::TBitmap& Dest,
                                 bool Supersample, int32_t hobj) {
  if (Dest.GetWidth() < 1 || Dest.GetHeight() < 1) return;
  const std::vector<int32_t> handles = HandlesToDraw(DrawOrder(), hobj);
  if (DrawForExport && ObjectCount() > 0 && !GdiPlusAvailable()) {
    ComposeSupersampled(handles, ToImage, Dest, Supersample ? 2 : 1);
    return;
  }
  const bool fast = FastDraw && FastDrawAllowed;
  for (int32_t h : handles) {
    TPVVObject* obj = GetObject(h);
    if (obj == nullptr) continue;
    if (fast || !NeedsBuffer(*obj))
      DrawObjects(*obj, h, Dest, !ToImage, !ToImage, nullptr, 1, false);
    else
      ComposeThroughBuffer(*obj, h, ToImage, Dest);
  }
}

void TPictavoVect::PaintLayersTo(TPVBitmap& Target, TPVRenderRowTable* RowTable,
                                 bool PaintBackground, bool DrawOverlays, const TRect* Clip) {
  TPictavoView::PaintLayersTo(Target, RowTable, PaintBackground, DrawOverlays, Clip);
  if (ObjectCount() == 0 && !PaintBackground && !DrawOverlays) return;
  if (platform::TBitmap* bitmap = Target.GetTBitmap()) DrawObjectsOnView(*bitmap);
}

void TPictavoVect::DrawObjectsOnView(platform::TBitmap& Bitmap) {
  DrawObjectsEx(CurrentBitmap, false, Bitmap, ObjAntialias, -1);
  platform::TCanvas& canvas = *Bitmap.GetCanvas();
  DrawSelectionGrips(canvas);
  if ((VectorTools & VectorToolBit(pvvtEditPolyline)) != 0) DrawPolylinePointMarks(canvas);
}

}  // namespace calmora
