// The selection across a change of the current layer: it keeps its place in the image whichever
// layer becomes current, by index or by a click that picks a layer, comes back whole after the
// bake operations' passes through other layers, and a change without a selection leaves the
// mask alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/view/pv_layer.h"
#include "tests/imaging/view/view_test_support.h"

namespace calmora {
namespace {

// Layer 0 is 200 x 150; the layers above it, in this order, lie at these places.
struct Placed {
  int x, y, width, height;
};
constexpr Placed kLayers[] = {
    {50, 50, 80, 60},     // inside the image
    {-20, 5, 100, 100},   // over the left edge
    {70, -30, 140, 120},  // over the top and right edges
    {0, 0, 200, 150},     // on layer 0
};
// The selection, in image pixels, inclusive: it meets every layer above.
constexpr TRect kSelected{60, 40, 89, 79};

// A shown view at 100 %, the image at the client origin (client = image pixels), with the
// layers of kLayers; layer 0 current.
class LayerSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view().Center = false;
    v.SetImage(200, 150);
    for (const Placed& p : kLayers) {
      view().LayersAdd();
      view().GetCurrentBitmap()->Allocate(p.width, p.height, pv24RGB);
      view().GetCurrentBitmap()->Fill(0x2040C0);
      view().GetCurrentLayerObject()->PosX = p.x;
      view().GetCurrentLayerObject()->PosY = p.y;
    }
    view().SetLayersCurrent(0);
    Repaint();
  }
  TPictavoView& view() { return *v.view; }
  void Repaint() {
    view().Update();
    view().Paint();
  }
  // The mask's box moved into image pixels by the current layer's position.
  TRect BoxInImage() {
    const TPVMask& mask = view().GetSelectionMask();
    const TPVLayer& layer = *view().GetCurrentLayerObject();
    return {mask.BoxLeft + layer.PosX, mask.BoxTop + layer.PosY, mask.BoxRight + layer.PosX,
            mask.BoxBottom + layer.PosY};
  }
  // kSelected as far as it lies on layer Index, in image pixels.
  static TRect ExpectedOn(int Index) {
    if (Index == 0) return kSelected;
    const Placed& p = kLayers[Index - 1];
    return {std::max(kSelected.Left, p.x), std::max(kSelected.Top, p.y),
            std::min(kSelected.Right, p.x + p.width - 1),
            std::min(kSelected.Bottom, p.y + p.height - 1)};
  }
  // kSelected, on the current layer (layer 0 where the tests make it).
  void SelectKSelected() {
    view().Select(kSelected.Left, kSelected.Top, kSelected.Right + 1, kSelected.Bottom + 1, 0);
  }
  // Checks the selection on the current layer: of the layer bitmap's size, where the image
  // pixels Want are, nothing else selected.
  void ExpectSelectionAt(const TRect& Want, const std::string& Step) {
    SCOPED_TRACE(Step);
    const TPVMask& mask = view().GetSelectionMask();
    ASSERT_TRUE(view().Selected);
    EXPECT_EQ(mask.Width, view().GetCurrentBitmap()->GetWidth());
    EXPECT_EQ(mask.Height, view().GetCurrentBitmap()->GetHeight());
    const TRect box = BoxInImage();
    EXPECT_EQ(box.Left, Want.Left);
    EXPECT_EQ(box.Top, Want.Top);
    EXPECT_EQ(box.Right, Want.Right);
    EXPECT_EQ(box.Bottom, Want.Bottom);
    const TPVLayer& layer = *view().GetCurrentLayerObject();
    int wrong = 0;
    for (int y = 0; y < mask.Height; ++y)
      for (int x = 0; x < mask.Width; ++x) {
        const int ix = x + layer.PosX, iy = y + layer.PosY;
        const bool inside = ix >= Want.Left && ix <= Want.Right && iy >= Want.Top &&
                            iy <= Want.Bottom;
        wrong += (mask.GetPixel(x, y) != 0) != inside ? 1 : 0;
      }
    EXPECT_EQ(wrong, 0);
    // The switch keeps nothing of its own on the saved-selection stack.
    EXPECT_TRUE(view().SavedSelections.empty());
  }
  // The image pixels of kSelected on the current layer.
  void ExpectSelectionAtItsImagePlace(const std::string& Step) {
    ExpectSelectionAt(ExpectedOn(view().CurrentLayer), Step);
  }
  void Click(QPoint At) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(At), QPointF(view().mapToGlobal(At)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QApplication::sendEvent(&view(), &event);
    }
  }
  test::ViewInParent v{300, 200};
};

TEST_F(LayerSelectionTest, TheSelectionKeepsItsImagePlaceAcrossSwitchesByIndex) {
  view().SelectionBase = pvsbBitmap;
  SelectKSelected();
  ExpectSelectionAtItsImagePlace("layer 0");
  for (int index = 1; index <= static_cast<int>(std::size(kLayers)); ++index) {
    view().SetLayersCurrent(index);
    ASSERT_EQ(view().CurrentLayer, index);
    EXPECT_EQ(view().GetTBitmap(), view().Layers[static_cast<size_t>(index)]->Bitmap->GetTBitmap());
    ExpectSelectionAtItsImagePlace("to layer " + std::to_string(index));
    view().SetLayersCurrent(0);
    // Back on layer 0 the part that lay on the other layer is what is selected.
    ExpectSelectionAt(ExpectedOn(index), "back from layer " + std::to_string(index));
    SelectKSelected();
  }
}

TEST_F(LayerSelectionTest, AClickThatPicksALayerCarriesTheSelectionToIt) {
  view().SelectionBase = pvsbBitmap;
  view().SetMouseInteract(MouseInteractBit(miMoveLayers));
  // Only the layer to be picked is shown above layer 0, so a click on it picks it.
  auto showOnly = [&](int Shown) {
    for (int i = 1; i <= static_cast<int>(std::size(kLayers)); ++i)
      view().Layers[static_cast<size_t>(i)]->Visible = i == Shown;
    Repaint();
  };
  for (int index = 1; index <= static_cast<int>(std::size(kLayers)); ++index) {
    SelectKSelected();
    showOnly(index);
    const Placed& p = kLayers[index - 1];
    Click(QPoint(std::max(p.x, 0) + 3, std::max(p.y, 0) + 3));
    ASSERT_EQ(view().CurrentLayer, index);
    ExpectSelectionAtItsImagePlace("clicked layer " + std::to_string(index));
    showOnly(0);
    Click(QPoint(195, 145));
    ASSERT_EQ(view().CurrentLayer, 0);
    ExpectSelectionAt(ExpectedOn(index), "clicked back from layer " + std::to_string(index));
  }
}

// Baking sizes and rotations makes other layers current on the way and the former one again at
// the end: the selection comes back whole, not cut to the layers passed through.
TEST_F(LayerSelectionTest, BakingOtherLayersKeepsTheWholeSelection) {
  view().SelectionBase = pvsbBitmap;
  view().Layers[1]->SetRotate(30);
  view().Layers[3]->Width = 70;
  view().Layers[3]->Height = 60;
  SelectKSelected();
  view().LayersFixRotations(-1);
  EXPECT_EQ(view().Layers[1]->Rotate, 0);
  ASSERT_EQ(view().CurrentLayer, 0);
  ExpectSelectionAtItsImagePlace("after baking the rotations");
  view().LayersFixSizes(-1);
  EXPECT_EQ(view().Layers[3]->Width, 0);
  EXPECT_EQ(view().GetLayer(3)->GetBitmap()->GetWidth(), 70);
  ASSERT_EQ(view().CurrentLayer, 0);
  ExpectSelectionAtItsImagePlace("after baking the sizes");
}

TEST_F(LayerSelectionTest, ASwitchWithoutASelectionChangesNoMask) {
  for (int index : {1, 2, 0, 3, 4, 0}) {
    view().SetLayersCurrent(index);
    ASSERT_EQ(view().CurrentLayer, index);
    EXPECT_FALSE(view().Selected) << index;
    EXPECT_TRUE(view().GetSelectionMask().IsEmpty()) << index;
    EXPECT_EQ(view().GetPolySelCount(), 0) << index;
    EXPECT_TRUE(view().SavedSelections.empty()) << index;
  }
}

}  // namespace
}  // namespace calmora
