// The vector view's construction, its repaint with the measure hint on top, and the object
// operations the layers below call through TPictavoVectServices.
#include "imaging/view/pictavo_vect.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "imaging/base/platform_queries.h"
#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/view/text/pv_edit.h"
#include "imaging/view/text/text_control.h"
#include "imaging/view/vect_stock_icon.h"
#include "imaging/view/vect_stream.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/log_font.h"
#include "platform/picture.h"
#include "platform/repeating_timer.h"

namespace calmora {

namespace {

// Solid red 255, green 255, blue 96.
constexpr TColor kHintBrushColor = 0x60FFFF;
// Milliseconds between the redraw timer's looks at the mouse button.
constexpr uint32_t kRedrawInterval = 50;
// Red 255, green 255, blue 186.
constexpr TColor kGripBrushColor = 0xBAFFFF;

int32_t PastEdge(int32_t A, int32_t B) {
  // One past the larger corner, kept within int32 for a corner at its very end.
  return static_cast<int32_t>(
      std::min<int64_t>(int64_t{std::max(A, B)} + 1, std::numeric_limits<int32_t>::max()));
}

}  // namespace

TPictavoVect::TPictavoVect(platform::TComponent* AOwner)
    : TPictavoView(AOwner),
      ObjGripImage(std::make_unique<platform::TPicture>()),
      HintBitmap(std::make_unique<platform::TBitmap>()) {
  GripPen.Color = 0x000000;
  GripPen.Style = platform::psSolid;
  GripPen.Mode = platform::pmCopy;
  GripPen.Width = 1;
  GripBrush.Color = kGripBrushColor;
  GripBrush.Style = platform::bsSolid;
  HintBitmap->SetPixelFormat(platform::pf24bit);
  HintBitmap->SetSize(1, 1);
  HintFont.Color = 0x000000;
  HintFont.Bold = true;
  HintBrush.Color = kHintBrushColor;
  HintBrush.Style = platform::bsSolid;
  PrimaryButtonDown = [] { return IsMouseButtonDown(); };
  ComputeUnitScale(MUnit, UnitScaleX, UnitScaleY);
  // The template writes in the view's font face Arial, in that font's colour, and measures
  // in the view's unit.
  platform::TFont templateFont = GetCanvas()->Font;
  templateFont.Name = "Arial";
  SetObjectFont(PVV_TEMPLATE, platform::LogFontOf(templateFont),
                static_cast<int32_t>(templateFont.Color));
  NewObject.RulerUnit = MUnit;
  // The template's picture, which becomes shared bitmap entry 0.
  SetObjectBitmapFromIcon(PVV_TEMPLATE, IDI_HAND, 64, 64);
  // The in-place editors, hidden until an edit opens one; the view owns them.
  TextEdit = new TPVEdit(this);
  TextEdit->hide();
  MemoEdit = new TPVTextControl(this);
  MemoEdit->hide();
  // Last, as the component makes it: nothing above may tick it.
  RedrawTimer = std::make_unique<platform::TRepeatingTimer>(nullptr);
  RedrawTimer->SetEnabled(false);
  RedrawTimer->SetInterval(kRedrawInterval);
  RedrawTimer->OnTimer = [this](TObject* Sender) { AntialiasTimerTick(Sender); };
  // The layout the view's own constructor made ran before this view's part existed.
  Update();
}

TPictavoVect::~TPictavoVect() {
  // An open edit is written back to its object first, without the auto-size and focus work
  // that only a living view needs.
  Destroying();
  if (TextEditorObject >= 0) {
    EditedObject = TextEditorObject;
    EndTextEdit();
    EditedObject = -1;
  }
  delete TextEdit;
  delete MemoEdit;
}

void TPictavoVect::Paint() {
  // Dragging with the button held: fast drawing until the timer sees the button released.
  if (RedrawTimer && !RedrawTimer->GetEnabled() && !(FastDraw && FastDrawAllowed) &&
      PrimaryButtonDown()) {
    FastDraw = true;
    RedrawTimer->SetEnabled(true);
  }
  // Whether this paint draws the whole client area afresh, and so over the hint: a locked
  // paint leaves the picture, and the hint with its saved background, as they are.
  const bool coversHint =
      HandleAllocated() && HasParentWindow() && GetViewWidth() > 0 && GetViewHeight() > 0 &&
      (PaintLock == 0 || GetComponentState().Contains(platform::csDesigning));
  TPictavoView::Paint();
  if (!coversHint) return;
  // The saved area is what the box covered before this paint: putting it back now would
  // bring an old picture back.
  HintBitmap->SetWidth(1);
  if (UpdateLock == 0) ShowMeasureHint(LastHintPosition, LastHintPosition);
}

void TPictavoVect::AntialiasTimerTick(TObject* /*Sender*/) {
  if (PrimaryButtonDown()) return;
  RedrawTimer->SetEnabled(false);
  FastDraw = false;
  Update();
}

// ---- Object streams and rendering ----

void TPictavoVect::GetObjectsExtent(TRect& Extent) {
  Extent = TRect{0, 0, 0, 0};
  bool first = true;
  for (int32_t h = 0; h < ObjectCount(); ++h) {
    const TPVVObject* obj = GetObject(h);
    if (obj == nullptr) continue;
    const int32_t right = PastEdge(obj->X1, obj->X2);
    const int32_t bottom = PastEdge(obj->Y1, obj->Y2);
    // The largest over the objects, even when every one lies left of or above the origin.
    if (first || right > Extent.Right) Extent.Right = right;
    if (first || bottom > Extent.Bottom) Extent.Bottom = bottom;
    first = false;
  }
}

}  // namespace calmora
