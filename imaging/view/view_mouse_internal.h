// What the view's mouse handlers share: events fired with the user's selection base, the
// handlers' own client base, and points clamped to rectangles.
#pragma once

#include <algorithm>
#include <cstdint>

#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"

namespace calmora::view_mouse {

// The handlers work in client coordinates; events see the base the user chose, which the
// handler keeps in SavedSelectionBase meanwhile.
inline void Fire(TPictavoView& View, const TNotifyEvent& Event) {
  if (!Event) return;
  View.SwapSelectionBase();
  Event(&View);
  View.SwapSelectionBase();
}

class TClientBase {
 public:
  explicit TClientBase(TPictavoView& View) : view_(View) {
    view_.SavedSelectionBase = view_.SelectionBase;
    view_.SelectionBase = pvsbClientArea;
  }
  ~TClientBase() { view_.SelectionBase = view_.SavedSelectionBase; }
  TClientBase(const TClientBase&) = delete;
  TClientBase& operator=(const TClientBase&) = delete;

 private:
  TPictavoView& view_;
};

// A client point held to the current layer's client rectangle, one past its right and bottom
// edges included.
inline void ClampToCurrentLayer(TPictavoView& View, int32_t& X, int32_t& Y) {
  const TRect& r = View.GetCurrentLayerObject()->ClientRect;
  X = std::max(r.Left, std::min(X, r.Right + 1));
  Y = std::max(r.Top, std::min(Y, r.Bottom + 1));
}

}  // namespace calmora::view_mouse
