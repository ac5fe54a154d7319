// The view on screen: it paints its background and the visible part of its image where the
// placement says, and a view larger than its window shows both bars. With CALMORA_SCREENSHOT
// set to a file name, the window is saved there for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <cstdlib>
#include <utility>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/scroll_bars.h"
#include "tests/imaging/view/view_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

// A picture of four coloured quarters and a diagonal, so a zoom and a scroll show.
void Quarters(TPVBitmap& bitmap, int width, int height) {
  bitmap.Allocate(width, height, pv24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      TPVRGB c{};
      c.r = x < width / 2 ? 230 : 30;
      c.g = y < height / 2 ? 200 : 60;
      c.b = (x + y) % 64 < 4 ? 255 : 90;
      bitmap.SetPixel24(x, y, c);
    }
}

TEST(ViewPaintTest, PaintsBackgroundAndImage) {
  test::ViewInParent host(300, 200);
  host.view->SetBackground(0x102030);
  Quarters(*host.view->GetPVBitmap(), 100, 100);
  host.view->Update();
  int painted = 0;
  host.view->OnPaint = [&](TObject*) { ++painted; };
  host.parent->grab();  // renders the window: the view's paint runs
  EXPECT_GE(painted, 1);
  platform::TCanvas* canvas = host.view->GetCanvas();
  EXPECT_EQ(canvas->GetPixel(5, 5), 0x102030u);  // background left of the image
  const uint32_t topLeft = canvas->GetPixel(host.view->OffsetX + 10, host.view->OffsetY + 20);
  EXPECT_EQ(topLeft & 0xFF, 230u);  // red of the upper-left quarter
  const uint32_t bottomRight = canvas->GetPixel(host.view->OffsetX + 90, host.view->OffsetY + 80);
  EXPECT_EQ(bottomRight & 0xFF, 30u);
}

// A view without a parent that is shown is a window of its own: it lays out at its own size and
// paints its image there, centred over the background.
TEST(ViewPaintTest, AViewShownAsItsOwnWindowPaintsItsImage) {
  TPictavoView view(nullptr);
  view.SetBorderStyle(platform::bsNone);
  view.SetBounds(0, 0, 160, 120);
  view.SetBackground(0x102030);
  Quarters(*view.GetPVBitmap(), 80, 60);
  view.Update();
  EXPECT_FALSE(view.HasParentWindow());  // hidden: a helper drawn off screen
  view.show();
  EXPECT_TRUE(view.HasParentWindow());
  EXPECT_EQ(view.GetViewWidth(), 160);
  EXPECT_EQ(view.GetViewHeight(), 120);
  const QImage shot = view.grab().toImage();
  ASSERT_EQ(shot.width(), 160);
  ASSERT_EQ(shot.height(), 120);
  EXPECT_EQ(view.OffsetX, 40);
  EXPECT_EQ(view.OffsetY, 30);
  EXPECT_EQ(shot.pixel(2, 2), qRgb(0x30, 0x20, 0x10));      // background
  EXPECT_EQ(shot.pixel(157, 117), qRgb(0x30, 0x20, 0x10));  // background
  // Each quarter of the image where the centred placement puts it.
  const TPVBitmap& image = *view.GetPVBitmap();
  for (const auto& [x, y] : {std::pair{10, 12}, {70, 12}, {10, 50}, {70, 50}}) {
    const TPVRGB c = image.GetPixel24(x, y);
    EXPECT_EQ(shot.pixel(40 + x, 30 + y), qRgb(c.r, c.g, c.b)) << x << "," << y;
  }
}

TEST(ViewPaintTest, ShowsBothBarsWhenScrolledAndZoomed) {
  test::ViewInParent host(320, 240, true);
  Quarters(*host.view->GetPVBitmap(), 400, 300);
  host.view->Update();
  host.view->SetZoom(150);
  host.view->SetViewXY(120, 90);
  EXPECT_TRUE(host.view->ScrollBarWidget(platform::SB_HORZ)->isVisible());
  EXPECT_TRUE(host.view->ScrollBarWidget(platform::SB_VERT)->isVisible());
  EXPECT_GT(host.view->ScrollBarWidget(platform::SB_HORZ)->value(), 0);
  QApplication::processEvents();
  const QPixmap shot = host.parent->grab();
  EXPECT_FALSE(shot.isNull());
  if (const char* path = std::getenv("CALMORA_SCREENSHOT")) {
    EXPECT_TRUE(shot.save(path));
  }
}

// Three layers over the chessboard, the current one rotated with its box, grips and rotation
// centre. With CALMORA_LAYERS_SCREENSHOT set to a file name the window is saved there.
TEST(ViewPaintTest, ShowsRotatedLayerWithGripsOverTheChessboard) {
  test::ViewInParent host(320, 240);
  TPictavoView& view = *host.view;
  view.BackgroundStyle = pvbsChessboard;
  view.SetBackground(0xC0C0C0);
  Quarters(*view.GetPVBitmap(), 160, 120);
  view.Update();
  view.LayersAdd();
  view.CurrentBitmap->Allocate(60, 40, pv24RGB);
  view.CurrentBitmap->Fill(0x00A0FF);
  view.Layers[1]->PosX = 10;
  view.Layers[1]->PosY = 70;
  view.Layers[1]->Transparency = 160;
  view.LayersAdd();
  view.CurrentBitmap->Allocate(70, 30, pv24RGB);
  view.CurrentBitmap->Fill(0xFF4000);
  TPVLayer& turned = *view.Layers[2];
  turned.PosX = 70;
  turned.PosY = 30;
  turned.Rotate = 25;
  view.MouseInteract = (1u << 8) | (1u << 9) | (1u << 10);  // move, resize, rotate layers
  view.Update();
  const QPixmap shot = host.parent->grab();
  platform::TCanvas* canvas = view.GetCanvas();
  // The chessboard around the image: the colour and its complement in 16-pixel cells.
  EXPECT_EQ(canvas->GetPixel(2, 2), 0xC0C0C0u);
  EXPECT_EQ(canvas->GetPixel(18, 2), 0x3F3F3Fu);
  // The grips, drawn in their light yellow, at the rotated corners.
  int gripPixels = 0;
  for (int k = 0; k < 4; ++k) {
    const TPoint c = turned.DrawnCorners[k];
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        gripPixels += canvas->GetPixel(c.x + dx, c.y + dy) == 0xBAFFFFu;
  }
  EXPECT_GT(gripPixels, 20);
  if (const char* path = std::getenv("CALMORA_LAYERS_SCREENSHOT")) {
    EXPECT_TRUE(shot.save(path));
  }
}

}  // namespace
}  // namespace calmora
