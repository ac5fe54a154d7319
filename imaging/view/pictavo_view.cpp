// The image view's life and layout: construction and destruction in their order, the update and
// paint locks, Update (fit rules, mask and alpha sizes, scroll bars, placement), the components
// made on demand and the messages the view handles.
#include "imaging/view/pictavo_view.h"

#include <algorithm>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/base/color_helpers.h"
#include "imaging/core/dpi_globals.h"
#include "imaging/core/drawing/gdiplus_state.h"
#include "imaging/core/mask/mask.h"
#include "imaging/core/view/scroll_bar_wrappers.h"
#include "imaging/io/acquisition/media_graph.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/io/pictavo_io_types.h"
#include "imaging/proc/component/pictavo_proc.h"
#include "imaging/view/pv_layer.h"
#include "imaging/view/view_cursors.h"
#include "imaging/view/view_math.h"
#include "platform/control_messages.h"
#include "platform/repeating_timer.h"

namespace calmora {

using view_math::Trunc;

std::unique_ptr<TPVSelPolygon> CreateSelPolygon() { return std::make_unique<TPVSelPolygon>(); }

void TPVZoomAxis::Clear() {
  Table.clear();
  Start.clear();
  ScrToBmpOffset = ScrToBmpLength = BmpToScrOffset = BmpToScrLength = 0;
}

TPictavoView::TPictavoView(platform::TComponent* AOwner) : TPVView(AOwner) {
  // 1. Nothing below may lay the view out.
  LockUpdate();
  Cols.Clear();
  Rows.Clear();
  // 2. The image's device bitmap, and a use of the antialiased drawing layer.
  LegacyBitmap = true;
  legacyTBitmap_ = std::make_unique<platform::TBitmap>();
  legacyTBitmap_->SetPixelFormat(platform::pf24bit);
  LoadGdiPlus();
  // 3. The current bitmap wraps it; layer 0 holds it.
  CurrentBitmap = new TPVBitmap();
  CurrentBitmap->EncapsulateTBitmap(legacyTBitmap_.get(), true);
  ImageWidth = CurrentBitmap->GetWidth();
  ImageHeight = CurrentBitmap->GetHeight();
  Layers.push_back(std::make_unique<TPVLayer>(this, CurrentBitmap, true));
  Layers[0]->VisibleBox = false;
  Layers[0]->Locked = true;
  CurrentLayer = 0;
  // 4. The scalar defaults are the members' initial values; only the owner is asked.
  HasOwner = AOwner != nullptr;
  // 6. The control's size and the default resolution.
  SetBounds(x(), y(), 105, 105);
  SetDpi(DefaultDpiX, DefaultDpiY);
  // 7. The selection polygon and the back buffer.
  Polygons.push_back(CreateSelPolygon());
  CurrentPolygon = Polygons.back().get();
  if (!GetComponentState().Contains(platform::csDesigning)) {
    BackBuffer = std::make_unique<TPVBitmap>();
    BackBuffer->SetLocation(pvTBitmap);
    BackBuffer->Allocate(10, 10, pv24RGB);
    CurrentPolygon->Visible = false;
    // The first polygon of a view that will be shown gets the dashes' dot and the ants timer.
    if (HasOwner || HasParentWindow()) {
      CreateAntsDot();
      CreateAntsTimer();
      AntsTimer->SetEnabled(true);
    }
  }
  // 8. Scroll-bar and wheel settings, the selection mask.
  HScrollBarParams = std::make_unique<TPVScrollBarParams>();
  VScrollBarParams = std::make_unique<TPVScrollBarParams>();
  MouseWheelParams = std::make_unique<TPVMouseWheelParams>();
  SelectionMask = std::make_unique<TPVMask>();
  SelectionMask->Allocate(CurrentBitmap->GetWidth(), CurrentBitmap->GetHeight(), 1);
  SelectionColor1 = 0;
  SelectionColor2 = 0xFFFFFF;
  platform::TControlMessageHandlers handlers;
  handlers.OnPosted = [this](uint32_t message, intptr_t wParam, intptr_t lParam) {
    HandlePostedMessage(message, wParam, lParam);
  };
  handlers.OnScroll = [this](int32_t bar, int32_t code, int32_t pos) {
    if (bar == platform::SB_VERT)
      WMVScroll(code, pos);
    else
      WMHScroll(code, pos);
  };
  handlers.OnWheel = [this](int32_t delta, int32_t x, int32_t y, bool ctrl) {
    WMMouseWheel(delta, x, y, ctrl);
  };
  platform::InstallControlMessages(this, std::move(handlers));
  // The view's cursors, stored again by every view so that each finds them.
  LoadViewCursors();
  // 9. Everything is in place: lay out once.
  UnlockUpdate();
}

TPictavoView::~TPictavoView() {
  // Nothing lays the view out from here on; the components still see a living view, so that
  // they take their callbacks back.
  LockUpdate();
  retiredTimer_.reset();
  smoothScrollTimer_.reset();
  SmoothScrollTimer = nullptr;
  LayersSync();
  Transitions.reset();
  SetNavigator(nullptr);
  delete IO;
  IO = nullptr;
  delete Proc;
  Proc = nullptr;
  Destroying();
  BackBuffer.reset();
  Polygons.clear();
  CurrentPolygon = nullptr;
  HScrollBarParams.reset();
  VScrollBarParams.reset();
  MouseWheelParams.reset();
  SelectionMask.reset();
  // The layers own their bitmaps; the current bitmap is layer 0's or another layer's.
  Layers.clear();
  CurrentBitmap = nullptr;
  legacyTBitmap_.reset();
  Cols.Clear();
  Rows.Clear();
  UnloadGdiPlus();
}

// ---- Locks ----

void TPictavoView::LockPaint() { ++PaintLock; }

int32_t TPictavoView::UnlockPaint() {
  if (PaintLock > 0) --PaintLock;
  if (PaintLock == 0) Update();
  return PaintLock;
}

int32_t TPictavoView::UnlockPaintSilently() {
  if (PaintLock > 0) --PaintLock;
  return PaintLock;
}

void TPictavoView::LockUpdate() { ++UpdateLock; }

void TPictavoView::UnlockUpdate() {
  if (UpdateLock > 0) --UpdateLock;
  if (UpdateLock == 0) Update();
}

void TPictavoView::UnlockUpdateSilently() {
  if (UpdateLock > 0) --UpdateLock;
}

// ---- Image ----

bool TPictavoView::IsEmpty() {
  return CurrentBitmap->GetWidth() < 2 && CurrentBitmap->GetHeight() < 2;
}

void TPictavoView::Clear() {
  const TColor background = ColorToRGB(GetBackground());
  CurrentBitmap->Fill(static_cast<double>(background));
  CurrentBitmap->RemoveAlphaChannel(false, background);
  Update();
}

void TPictavoView::Blank() {
  StopTransition();
  ResizeImage(1, 1);
  Clear();
}

void TPictavoView::ResizeImage(int32_t AWidth, int32_t AHeight) {
  // An image without pixels has no format to keep: it becomes the device bitmap's 24 bits.
  if (CurrentBitmap->GetWidth() == 0 || CurrentBitmap->GetHeight() == 0) {
    CurrentBitmap->Allocate(AWidth, AHeight, pv24RGB);
    return;
  }
  CurrentBitmap->SetWidth(AWidth);
  CurrentBitmap->SetHeight(AHeight);
}

void TPictavoView::SetBackground(TColor Value) {
  TPVView::SetBackground(Value);
  if (GetComponentState().Contains(platform::csDesigning)) Clear();
  Update();
  ImageChange();
}

void TPictavoView::ImageChange() {
  TPVView::ImageChange();
  if (OnImageChange) OnImageChange(this);
}

platform::TBitmap* TPictavoView::GetTBitmap() { return CurrentBitmap->GetTBitmap(); }

TPVBitmap* TPictavoView::GetPVBitmap() { return CurrentBitmap; }

TPVBitmap* TPictavoView::GetAlphaChannel() { return CurrentBitmap->GetAlphaChannel(); }

bool TPictavoView::HasAlphaChannel() { return CurrentBitmap->HasAlphaChannel(); }

void TPictavoView::RemoveAlphaChannel(bool Merge) {
  CurrentBitmap->RemoveAlphaChannel(Merge, GetBackground());
}

void TPictavoView::DoViewChange(int32_t Change) {
  if (OnViewChange) OnViewChange(this, Change);
  if (Navigator != nullptr) SyncNavigator();
}

void TPictavoView::DoLayerNotify(int32_t Layer, int32_t Event) {
  SwapSelectionBase();
  if (OnLayerNotify) OnLayerNotify(this, Layer, Event);
  SwapSelectionBase();
}

void TPictavoView::SwapSelectionBase() { std::swap(SelectionBase, SavedSelectionBase); }

bool TPictavoView::HasParentWindow() {
  if (parentWidget() != nullptr) return true;
  // Without a parent the view is either a helper drawn off screen or a window of its own, which
  // the toolkit allows: shown, or given a native window, it has a client area to lay out.
  return isWindow() && (isVisible() || internalWinId() != 0);
}

int32_t TPictavoView::GetViewWidth() {
  if (!HasParentWindow()) return 50;
  return GetClientWidth();
}

int32_t TPictavoView::GetViewHeight() {
  if (!HasParentWindow()) return 50;
  return GetClientHeight();
}

// ---- Components made on demand ----

TPictavoIO* TPictavoView::GetIO() {
  if (IO == nullptr) {
    IO = new TPictavoIO(this);
    IO->SetAttachedPictavo(this);
    IO->OnProgress = onProgress_;
    IO->OnFinishWork = onFinishWork_;
  }
  return IO;
}

TPictavoProc* TPictavoView::GetProc() {
  if (Proc == nullptr) {
    Proc = new TPictavoProc(this);
    Proc->SetAttachedPictavo(this);
    Proc->OnProgress = onProgress_;
    Proc->OnFinishWork = onFinishWork_;
    Proc->OnSaveUndo = onSaveUndo_;
  }
  return Proc;
}

void TPictavoView::SetOnProgress(TPVProgressEvent Value) {
  onProgress_ = Value;
  if (IO != nullptr) IO->OnProgress = Value;
  if (Proc != nullptr) Proc->OnProgress = Value;
}

void TPictavoView::SetOnFinishWork(TNotifyEvent Value) {
  onFinishWork_ = Value;
  if (IO != nullptr) IO->OnFinishWork = Value;
  if (Proc != nullptr) Proc->OnFinishWork = Value;
}

TPVProgressEvent TPictavoView::GetOnProgress() { return onProgress_; }

TNotifyEvent TPictavoView::GetOnFinishWork() { return onFinishWork_; }

// ---- Layers (the list operations arrive with the layer list) ----

int32_t TPictavoView::GetLayersCount() { return static_cast<int32_t>(Layers.size()); }

TPVLayerServices* TPictavoView::GetLayer(int32_t Index) {
  if (Index < 0 || Index >= GetLayersCount()) return nullptr;
  return Layers[static_cast<size_t>(Index)].get();
}

int32_t TPictavoView::GetCurrentLayer() { return CurrentLayer; }

// ---- Update ----

void TPictavoView::Update() {
  const platform::TComponentState state = GetComponentState();
  if (UpdateLock > 0) return;
  if (!state.IsEmpty() && state.Bits != (1u << platform::csFreeNotification)) return;
  Updating = true;
  for (size_t i = 0; i < Layers.size(); ++i)
    if (DirtyLayer == -1 || static_cast<size_t>(DirtyLayer) == i) Layers[i]->DropDisplayCache();
  DirtyLayer = -1;
  LayersSync();
  if ((AutoFit || AutoStretch || AutoShrink) && ImageWidth != 0 && ImageHeight != 0) {
    int32_t mx = 0;
    int32_t my = 0;
    GetFrameMargins(mx, my, false, false);
    if (ImageWidth >= 2 || ImageHeight >= 2) {
      ZoomX = GetFitZoom(ImageWidth, ImageHeight, GetViewWidth() - 2 * mx,
                         GetViewHeight() - 2 * my, AutoStretch || AutoFit, AutoShrink || AutoFit);
      ZoomY = ZoomX;
    } else {
      ZoomX = ZoomY = 100;
    }
    ZoomX = std::max(ZoomX, 1.0);
    ZoomY = std::max(ZoomY, 1.0);
    SetZoomFactors();
    ComputeVisibleRect();
    UpdateZoomTables();
    DoViewChange(1);
    FilterDelayCount = 0;
    AntsDelayCount = 0;
  }
  const int32_t bitmapWidth = CurrentBitmap->GetWidth();
  const int32_t bitmapHeight = CurrentBitmap->GetHeight();
  if (bitmapWidth != LastBitmapWidth || bitmapHeight != LastBitmapHeight) {
    LastBitmapWidth = bitmapWidth;
    LastBitmapHeight = bitmapHeight;
    if (bitmapWidth != SelectionMask->Width || bitmapHeight != SelectionMask->Height) {
      if (Selected) {
        SelectionMask->Resize(bitmapWidth, bitmapHeight);
        SelectionMask->CheckAllSet();
        SelectionMask->RecomputeBox();
        // A selection the new size left outside would otherwise stand for the whole image.
        DropSelectionThatSelectsNothing();
      } else {
        SelectionMask->Allocate(bitmapWidth, bitmapHeight, 1);
      }
    }
    if (CurrentBitmap->HasAlphaChannel()) {
      TPVBitmap* alpha = CurrentBitmap->GetAlphaChannel();
      if (alpha->GetWidth() != bitmapWidth || alpha->GetHeight() != bitmapHeight) {
        alpha->Allocate(bitmapWidth, bitmapHeight, pv8g);
        alpha->Fill(255);
      }
    }
  }
  if (HasParentWindow() && !state.Contains(platform::csDesigning)) {
    HandleNeeded();
    const int32_t viewWidth = GetViewWidth();
    const int32_t viewHeight = GetViewHeight();
    int32_t maxX = 0;
    int32_t maxY = 0;
    GetMaxViewXY(maxX, maxY);
    const int32_t oldX = ViewX;
    const int32_t oldY = ViewY;
    ViewX = std::min(ViewX, maxX);
    ViewY = std::min(ViewY, maxY);
    if (ViewX != oldX || ViewY != oldY) DoViewChange(0);
    if (ScrollBars == ssHorizontal || ScrollBars == ssBoth) {
      if (maxX > 0) {
        HScrollBarShown = true;
        HScrollScale = (viewWidth + static_cast<double>(maxX)) / 65536;
        SetUpScrollBar(platform::SB_HORZ, HScrollScale, viewWidth, ViewX);
      } else {
        HideHScrollBar();
      }
    }
    if (ScrollBars == ssVertical || ScrollBars == ssBoth) {
      if (maxY > 0) {
        VScrollBarShown = true;
        VScrollScale = (viewHeight + static_cast<double>(maxY)) / 65536;
        SetUpScrollBar(platform::SB_VERT, VScrollScale, viewHeight, ViewY);
      } else {
        HideVScrollBar();
      }
    }
    if ((GetViewWidth() != viewWidth || GetViewHeight() != viewHeight) && !NestedUpdate) {
      // A bar came or went: one more pass lays out the new client area.
      NestedUpdate = true;
      Update();
      Updating = true;  // the nested pass ended its own
      NestedUpdate = false;
    }
  }
  if (HandleAllocated()) {
    ComputeImageExtent();
    BackBufferDirty = true;
    FullRepaint = true;
    if (HasParentWindow() && InvalidateOnUpdate) Invalidate();
    if (Navigator != nullptr) {
      Navigator->Update();
      SyncNavigator();
    }
  }
  Updating = false;
}

void TPictavoView::SetUpScrollBar(int32_t Bar, double Scale, int32_t ViewSize, int32_t Origin) {
  SetScrollBarRange(this, Bar, 0, 65535, false, FlatScrollBars);
  SetScrollBarPage(this, Bar, Trunc(ViewSize / Scale), true, FlatScrollBars);
  SetScrollBarPos(this, Bar, Trunc(Origin / Scale), false, FlatScrollBars);
  EnableScrollBarArrows(this, Bar, platform::ESB_ENABLE_BOTH, FlatScrollBars);
  ShowHideScrollBar(this, Bar, true, FlatScrollBars);
}

void TPictavoView::HideHScrollBar() {
  if (!HScrollBarShown) return;
  HScrollBarShown = false;
  ShowHideScrollBar(this, platform::SB_HORZ, false, FlatScrollBars);
}

void TPictavoView::HideVScrollBar() {
  if (!VScrollBarShown) return;
  VScrollBarShown = false;
  ShowHideScrollBar(this, platform::SB_VERT, false, FlatScrollBars);
}

bool TPictavoView::CanScroll() {
  int32_t maxX = 0;
  int32_t maxY = 0;
  GetMaxViewXY(maxX, maxY);
  return maxX > 0 || maxY > 0;
}

void TPictavoView::InvalidateViewRect(const TRect& R) {
  BackBufferDirty = true;
  InvalidateRect(R.Left, R.Top, R.Right, R.Bottom);
}

platform::TBitmap* TPictavoView::GetBackBufferTBitmap() {
  return BackBuffer ? BackBuffer->GetTBitmap() : nullptr;
}

void TPictavoView::SetBounds(int32_t Left, int32_t Top, int32_t AWidth, int32_t AHeight) {
  TPVView::SetBounds(Left, Top, AWidth, AHeight);
  const platform::TComponentState state = GetComponentState();
  if (state.Contains(platform::csReading) || state.Contains(platform::csDesigning) ||
      state.Contains(platform::csLoading)) {
    ResizeImage(width(), height());
    Clear();
  }
}

// ---- Messages ----

void TPictavoView::Resize() {
  TPVView::Resize();
  if (Updating) return;
  // A transition paints frames of the size it started with.
  StopTransition();
  Update();
}

void TPictavoView::showEvent(QShowEvent* event) {
  TPVView::showEvent(event);
  // Hidden and without a parent it was laid out as a helper drawn off screen.
  if (isWindow() && !Updating) Update();
}

void TPictavoView::StopTransition() {
  if (Transitions) Transitions->Stop();
}

void TPictavoView::DoEnter() {
  TPVView::DoEnter();
  Invalidate();
}

void TPictavoView::DoExit() {
  TPVView::DoExit();
  Invalidate();
}

void TPictavoView::HandlePostedMessage(uint32_t Message, intptr_t WParam, intptr_t LParam) {
  auto* media = reinterpret_cast<TPVDirectShow*>(LParam);
  switch (Message) {
    case PVM_IOUPDATE:
      Update();
      break;
    case PVM_DSNEWFRAME:
      if (media == nullptr) break;
      media->AcceptNextFrame = false;
      if (media->Connected() && OnDShowNewFrame) OnDShowNewFrame(this);
      media->AcceptNextFrame = true;
      break;
    case PVM_DSEVENT:
      if (media != nullptr && media->Connected() && OnDShowEvent) OnDShowEvent(this);
      break;
    case PVM_IOPROGRESS:
      if (onProgress_) onProgress_(this, static_cast<int>(WParam));
      break;
    case PVM_IOFINISHWORK:
      if (onFinishWork_) onFinishWork_(this);
      break;
    default:
      break;
  }
}

int32_t TPictavoView::CMWantSpecialKey(int32_t CharCode, uint16_t Shift) {
  bool handled = false;
  if (OnSpecialKey) OnSpecialKey(this, CharCode, Shift, handled);
  return handled ? 1 : 0;
}

// ---- Slots of the layer list, painting, selections and the mouse: filled by those parts ----

TPVMask& TPictavoView::GetSelectionMask() { return *SelectionMask; }
bool TPictavoView::GetSelected() { return Selected; }
const TPoint* TPictavoView::GetPolySelPoints() {
  return CurrentPolygon->Points.empty() ? nullptr : CurrentPolygon->Points.data();
}
int32_t TPictavoView::GetPolySelCount() {
  return static_cast<int32_t>(CurrentPolygon->Points.size());
}

}  // namespace calmora
