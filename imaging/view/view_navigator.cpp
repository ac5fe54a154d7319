// The navigator link: a second view shows this view's current bitmap whole, with the visible
// area as a fixed-size selection; scrolling here moves that selection, moving it scrolls here.
// A busy flag keeps the two from driving each other in circles.
#include "imaging/view/pictavo_view.h"
#include "imaging/view/view_math.h"

namespace calmora {

namespace {

// Sets the flag for one synchronisation and clears it however that ends.
struct TBusyGuard {
  bool& Flag;
  explicit TBusyGuard(bool& F) : Flag(F) { Flag = true; }
  ~TBusyGuard() { Flag = false; }
};

}  // namespace

void TPictavoView::SetNavigator(TPictavoView* View) {
  if (Navigator != nullptr) {
    // The old navigator stops driving us and gets a bitmap of its own back.
    TPictavoView* old = Navigator;
    Navigator = nullptr;
    old->OnSelectionChanging = nullptr;
    old->SetExternalBitmap(nullptr);
    RemoveFreeNotification(old);
  }
  Navigator = View;
  if (View == nullptr) return;
  View->SetEnableAlphaChannel(EnableAlphaChannel);
  View->AutoFit = true;
  View->SetMouseInteract(MouseInteractBit(miSelect));
  View->SelectionBase = pvsbBitmap;
  View->SetSelectionOptions(SelectionOptionBit(pvsoMoveable) | SelectionOptionBit(pvsoCanScroll));
  View->SetExternalBitmap(CurrentBitmap);
  View->OnSelectionChanging = [this](TObject* Sender) { SyncFromNavigator(Sender); };
  FreeNotification(View);
  SyncNavigator();
}

void TPictavoView::SyncNavigator() {
  if (NavigatorBusy || Navigator == nullptr) return;
  TBusyGuard busy(NavigatorBusy);
  Paint();
  const int32_t a = XScr2Bmp(OffsetX);
  const int32_t b = YScr2Bmp(OffsetY);
  const int32_t c = XScr2Bmp(OffsetX + ExtentWidth);
  const int32_t d = YScr2Bmp(OffsetY + ExtentHeight);
  Navigator->SelectionFixedWidth = c - a;
  Navigator->SelectionFixedHeight = d - b;
  Navigator->SetSelectionAspectRatio(0);  // the fixed size above, not resizable
  Navigator->Select(a, b, c, d, 0);
}

void TPictavoView::SyncFromNavigator(TObject*) {
  if (NavigatorBusy || Navigator == nullptr) return;
  TBusyGuard busy(NavigatorBusy);
  // Both axes follow the horizontal zoom, as they always have.
  const double f = ZoomX / 100;
  SetViewXY(view_math::Round(Navigator->GetSelX1() * f),
            view_math::Round(Navigator->GetSelY1() * f));
}

void TPictavoView::RelinkNavigator(TPVBitmap* Bitmap) {
  if (Navigator != nullptr && Bitmap != nullptr) Navigator->SetExternalBitmap(Bitmap);
}

void TPictavoView::Notification(platform::TComponent* AComponent,
                                platform::TOperation Operation) {
  TPVView::Notification(AComponent, Operation);
  if (Operation == platform::opRemove && AComponent != nullptr && AComponent == Navigator)
    Navigator = nullptr;
}

}  // namespace calmora
