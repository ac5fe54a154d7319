// Set-up and clean-up of the view unit (screen metrics, default resolution, rubber-band pen).
#include "imaging/view/view_unit.h"

#include "imaging/base/color_helpers.h"
#include "imaging/base/platform_queries.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/view/view_services.h"
#include "imaging/core/dpi_globals.h"
#include "imaging/proc/transition/transition_effects.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/screen_metrics.h"

namespace calmora {

TViewGlobals ViewGlobals;

void InitViewGlobals() {
  namespace p = platform;
  ViewGlobals.ScreenBitsPerPixel = p::ScreenBitsPerPixel();
  ViewGlobals.RemoteSession = IsRemoteSession();
  ScreenDpiX = p::ScreenPixelsPerInchX();
  ScreenDpiY = p::ScreenPixelsPerInchY();
  DefaultDpiX = 300;
  DefaultDpiY = 300;
  ViewGlobals.HasMMX = DetectMMX();
  ViewGlobals.EdgeX = p::GetSystemMetrics(p::SM_CXEDGE);
  ViewGlobals.EdgeY = p::GetSystemMetrics(p::SM_CYEDGE);
  ViewGlobals.BorderX = p::GetSystemMetrics(p::SM_CXBORDER);
  ViewGlobals.BorderY = p::GetSystemMetrics(p::SM_CYBORDER);
  ViewGlobals.HScrollBarHeight = p::GetSystemMetrics(p::SM_CYHSCROLL);
  ViewGlobals.VScrollBarWidth = p::GetSystemMetrics(p::SM_CXVSCROLL);
  // Gradients are painted by the toolkit here: no gradient library to load or clear.
  ViewGlobals.RubberBandPen = std::make_unique<platform::TPen>();
  ViewGlobals.RubberBandPen->Mode = platform::pmNot;
  ViewGlobals.RubberBandPen->Style = platform::psSolid;
  ViewGlobals.RubberBandPen->Width = 1;
}

namespace {

// Pan and zoom paints an image view's styled background behind the moving picture.
void DrawViewBackground(TPVView* View, platform::TCanvas& Canvas) {
  if (auto* view = dynamic_cast<TPictavoView*>(View)) {
    view->DrawBackgroundTo(Canvas);
    return;
  }
  Canvas.Brush.Style = platform::bsSolid;
  Canvas.Brush.Color = ColorToRGB(View->GetBackground());
  Canvas.FillRect(0, 0, Canvas.GetBitmap().GetWidth(), Canvas.GetBitmap().GetHeight());
}

// A layer file where no view is attached: a hidden view loads and merges it, and the working
// bitmap takes the merged image. A merge refused (the layers do not fit one bitmap) leaves more
// than one layer, and then the file is refused too: the top layer alone is not the picture.
bool LoadLayersWithoutView(TStream* Stream, TPVBitmap& Bitmap) {
  TPictavoView view(nullptr);
  if (!view.LoadLayersFromStream(Stream)) return false;
  view.LayersMergeAll();
  if (view.GetLayersCount() != 1) return false;
  return Bitmap.Assign(view.GetCurrentBitmap());
}

}  // namespace

void InitViewUnit() {
  InitViewGlobals();
  DrawTransitionBackgroundProc = DrawViewBackground;
  LoadLayersWithoutViewProc = LoadLayersWithoutView;
  CreateLayerHook = [] {
    return std::unique_ptr<TPVLayerServices>(new TPVLayer(nullptr, nullptr, false));
  };
}

void FinalizeViewUnit() {
  DrawTransitionBackgroundProc = nullptr;
  LoadLayersWithoutViewProc = nullptr;
  CreateLayerHook = nullptr;
  ViewGlobals.RubberBandPen.reset();
}

}  // namespace calmora
