// The image view's published properties and their writers, the rules that keep the mouse's
// interaction modes consistent, a bitmap owned by the caller, and Assign.
#include <utility>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/proc/component/pictavo_proc.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "platform/device_bitmap.h"

namespace calmora {

namespace {

constexpr TPVMouseInteract Bit(TPVMouseInteractItems Item) { return MouseInteractBit(Item); }

// The rules, first match wins: a mode newly added (or, for the layer modes, present) leaves
// only the modes that go with it.
TPVMouseInteract ConsistentModes(TPVMouseInteract Old, TPVMouseInteract New) {
  const TPVMouseInteract added = New & ~Old;
  const TPVMouseInteract scrollAndZoom = Bit(miZoom) | Bit(miMovingScroll);
  if (added & Bit(miScroll)) return New & (scrollAndZoom | Bit(miScroll));
  if (added & Bit(miSelect)) return New & (scrollAndZoom | Bit(miSelect));
  if (added & Bit(miSelectPolygon)) return New & (Bit(miSelectPolygon) | Bit(miMovingScroll));
  if (added & Bit(miSelectCircle)) return New & (scrollAndZoom | Bit(miSelectCircle));
  if (added & Bit(miSelectLasso)) return New & (scrollAndZoom | Bit(miSelectLasso));
  if (added & Bit(miSelectZoom)) return New & (scrollAndZoom | Bit(miSelectZoom));
  if (added & Bit(miZoom))
    return New & ~(Bit(miSelectPolygon) | Bit(miSelectMagicWand) | Bit(miMoveLayers) |
                   Bit(miResizeLayers) | Bit(miRotateLayers));
  if (added & Bit(miSelectMagicWand))
    return New & (Bit(miSelectMagicWand) | Bit(miMovingScroll));
  if (New & Bit(miRotateLayers))
    return New & (Bit(miMoveLayers) | Bit(miRotateLayers) | Bit(miMovingScroll));
  if (New & Bit(miMoveLayers)) {
    TPVMouseInteract kept = New & (Bit(miMoveLayers) | Bit(miResizeLayers) |
                                   Bit(miRotateLayers) | Bit(miMovingScroll));
    if (kept & Bit(miResizeLayers)) kept &= ~Bit(miRotateLayers);
    return kept;
  }
  if (New & Bit(miResizeLayers))
    return New & (Bit(miMoveLayers) | Bit(miResizeLayers) | Bit(miMovingScroll));
  return New;
}

}  // namespace

// ---- Interaction modes ----

void TPictavoView::SetMouseInteract(uint16_t Value) {
  if (Value == MouseInteract) return;
  if (PolySelecting && MouseInteractHas(MouseInteract, miSelectPolygon)) {
    // A polygon still being drawn ends here, without the point the last click was about to add.
    DropLastPoint();
    SelectionMask->Clear();
    EndSelect();
    PolySelecting = false;
    Invalidate();
  }
  const TPVMouseInteract result = ConsistentModes(MouseInteract, Value);
  if (!MouseInteractHas(result, miRotateLayers))
    LayersFixRotations(-1);
  else
    LayersCropToOpaque(-1);
  MouseInteract = result;
}

// ---- Writers ----

void TPictavoView::SetZoomFilter(TResampleFilter Value) {
  const bool changed = Value != ZoomFilter;
  ZoomFilter = Value;
  SavedZoomFilter = Value;
  if (changed) Update();
}

void TPictavoView::SetScrollBars(TScrollStyle Value) {
  ScrollBars = Value;
  if (Value != ssVertical && Value != ssBoth) HideVScrollBar();
  if (Value != ssHorizontal && Value != ssBoth) HideHScrollBar();
  Update();
}

void TPictavoView::SetSelectionOptions(TPVSelectionOptions Value) {
  SelectionOptions = Value;
  CurrentPolygon->Animated = SelectionOptionsHave(Value, pvsoAnimated);
  CurrentPolygon->Sizeable = SelectionOptionsHave(Value, pvsoSizeable);
  Update();
}

void TPictavoView::SetCenter(bool Value) {
  if (Value == Center) return;
  Center = Value;
  Update();
}

void TPictavoView::SetBackgroundStyle(TPVBackgroundStyle Value) {
  BackgroundStyle = Value;
  Invalidate();
  Update();
}

void TPictavoView::SetEnableAlphaChannel(bool Value) {
  EnableAlphaChannel = Value;
  Update();
}

void TPictavoView::SetDrawVersion(bool Value) {
  DrawVersion = Value;
  Paint();
}

void TPictavoView::SetWallPaper(const platform::TBitmap* Value) {
  if (!WallPaper) WallPaper = std::make_unique<platform::TBitmap>();
  WallPaper->Assign(const_cast<platform::TBitmap*>(Value));
  Update();
}

void TPictavoView::SetWallPaperStyle(TPVWallPaperStyle Value) {
  if (Value == WallPaperStyle) return;
  WallPaperStyle = Value;
  Update();
}

void TPictavoView::SetFlatScrollBars(bool Value) {
  if (Value == FlatScrollBars) return;
  FlatScrollBars = Value;
  // Our flat bars are the window's own bars; turning them on starts them hidden over the full
  // range, and the next Update shows what the image needs.
  if (!Value) return;
  platform::SetScrollRange(this, platform::SB_HORZ, 0, 65535, false);
  platform::SetScrollRange(this, platform::SB_VERT, 0, 65535, false);
  platform::FlatSB_ShowScrollBar(this, platform::SB_BOTH, false);
  HScrollBarShown = false;
  VScrollBarShown = false;
}

void TPictavoView::SetOnSaveUndo(TPVSaveUndoEvent Value) {
  onSaveUndo_ = Value;
  if (Proc != nullptr) Proc->OnSaveUndo = std::move(Value);
}

// ---- The transition engine's events ----

void TPictavoView::CreateTransitions() {
  if (!Transitions) Transitions = std::make_unique<TPVTransitionEffects>(this);
}

void TPictavoView::SetOnTransitionStop(TPVTransitionNotifyEvent Value) {
  CreateTransitions();
  Transitions->OnTransitionStop = std::move(Value);
}

void TPictavoView::SetOnTransitionStep(TPVTransitionStepEvent Value) {
  CreateTransitions();
  Transitions->OnTransitionStep = std::move(Value);
}

TPVTransitionNotifyEvent TPictavoView::GetOnTransitionStop() {
  return Transitions ? Transitions->OnTransitionStop : nullptr;
}

TPVTransitionStepEvent TPictavoView::GetOnTransitionStep() {
  return Transitions ? Transitions->OnTransitionStep : nullptr;
}

void TPictavoView::SetChessboardStyle(int32_t CellSize, platform::TBrushStyle Style) {
  ChessboardSize = CellSize;
  ChessboardBrushStyle = Style;
}

// ---- The caller's bitmap ----

void TPictavoView::SetExternalBitmap(TPVBitmap* Bitmap) {
  if (CurrentLayer < 0 || CurrentLayer >= GetLayersCount()) return;
  TPVLayer& layer = *GetCurrentLayerObject();
  TPVBitmap* old = CurrentBitmap;
  if (Bitmap == old) return;  // already shown; freeing it now would free the caller's
  const bool ownsOld = layer.OwnsBitmap;
  TPVBitmap* shown = Bitmap != nullptr ? Bitmap : new TPVBitmap();
  // A navigator shows our current bitmap: it moves on before the old one can go.
  RelinkNavigator(shown);
  layer.Bitmap = shown;
  layer.OwnsBitmap = Bitmap == nullptr;
  CurrentBitmap = shown;
  if (ownsOld) {
    // The layer's bitmap is freed once, here; the device bitmap the view made for layer 0 goes
    // with the bitmap that wrapped it.
    const bool wrapsOurDevice = legacyTBitmap_ && old->Location == pvTBitmap &&
                                old->GetTBitmap() == legacyTBitmap_.get();
    delete old;
    if (wrapsOurDevice) legacyTBitmap_.reset();
  }
  // Whoever watches the bitmap must let go of the old one, and the layout follows the new size.
  NotifyBitmapChanged();
  Update();
}

// ---- Assign ----

void TPictavoView::Assign(TObject* Source) {
  if (Source == nullptr) {
    Clear();
    return;
  }
  if (auto* view = dynamic_cast<TPictavoView*>(Source)) {
    if (view == this) return;
    CurrentBitmap->Assign(view->CurrentBitmap);
    TPVView::SetBackground(view->GetBackground());
    SetDpi(view->DpiX, view->DpiY);
    Update();
    ImageChange();
    return;
  }
  if (auto* device = dynamic_cast<platform::TBitmap*>(Source)) {
    CurrentBitmap->CopyFromTBitmap(*device);
    const TPVPixelFormat format = CurrentBitmap->GetPixelFormat();
    if (format != pv1g && format != pv24RGB) CurrentBitmap->SetPixelFormat(pv24RGB);
    Update();
    ImageChange();
  }
}

}  // namespace calmora
