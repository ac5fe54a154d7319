// The view's published properties: their defaults and what each writer does, the interaction
// modes' consistency rules one row per rule, and Assign from nil, a view and device bitmaps.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/core/mask/mask.h"
#include "imaging/proc/component/pictavo_proc.h"
#include "imaging/view/pv_layer.h"
#include "platform/cursor_table.h"
#include "platform/device_bitmap.h"
#include "platform/scroll_bars.h"
#include "platform/tab_stop.h"
#include "tests/imaging/view/view_test_support.h"

namespace calmora {
namespace {

// Shorthand for MouseInteractBit, so the mode tables below can combine bits as M(a) | M(b) and
// stay readable.
constexpr TPVMouseInteract M(TPVMouseInteractItems Item) { return MouseInteractBit(Item); }

// Checks each default property value of a fresh view. Unset callbacks count as 0 and set ones as
// 1. A wallpaper counts only when it exists and is not empty.
TEST(ViewPropertiesTest, Defaults) {
  test::ViewInParent v;
  TPictavoView& w = *v.view;
  // Every value is widened to int64_t so that enums, bools, bit sets and cursor ids all fit one
  // table. The name is printed on failure.
  struct Row {
    const char* name;
    int64_t actual;
    int64_t expected;
  };
  const Row rows[] = {
      {"LegacyBitmap", w.LegacyBitmap, 1},
      {"DoubleBuffer", w.DoubleBuffer, 1},
      {"ZoomFilter", w.ZoomFilter, rfNone},
      {"SavedZoomFilter", w.SavedZoomFilter, rfNone},
      {"ScrollBars", w.ScrollBars, ssBoth},
      {"OnViewChange", static_cast<bool>(w.OnViewChange), 0},
      {"OnImageChange", static_cast<bool>(w.OnImageChange), 0},
      {"SelectionOptions", w.SelectionOptions, 1 + 2 + 4 + 64},
      {"Center", w.Center, 1},
      {"MouseInteract", w.GetMouseInteract(), 0},
      {"AutoFit", w.AutoFit, 0},
      {"SelectionBase", w.SelectionBase, pvsbClientArea},
      {"BackgroundStyle", w.BackgroundStyle, pvbsSolid},
      {"OnSelectionChange", static_cast<bool>(w.OnSelectionChange), 0},
      {"OnSelectionChanging", static_cast<bool>(w.OnSelectionChanging), 0},
      {"OnBeforeSelectionChange", static_cast<bool>(w.OnBeforeSelectionChange), 0},
      {"OnMouseInSel", static_cast<bool>(w.OnMouseInSel), 0},
      {"DelayZoomFilter", w.DelayZoomFilter, 0},
      {"OnPaint", static_cast<bool>(w.OnPaint), 0},
      {"EnableAlphaChannel", w.EnableAlphaChannel, 1},
      {"OnMouseInResizingGrip", static_cast<bool>(w.OnMouseInResizingGrip), 0},
      {"OnZoomIn", static_cast<bool>(w.OnZoomIn), 0},
      {"OnZoomOut", static_cast<bool>(w.OnZoomOut), 0},
      {"OnProgress", static_cast<bool>(w.GetOnProgress()), 0},
      {"OnFinishWork", static_cast<bool>(w.GetOnFinishWork()), 0},
      {"AutoStretch", w.AutoStretch, 0},
      {"AutoShrink", w.AutoShrink, 0},
      {"DrawVersion", w.DrawVersion, 0},
      {"OnDrawBackBuffer", static_cast<bool>(w.OnDrawBackBuffer), 0},
      {"OnLayerNotify", static_cast<bool>(w.OnLayerNotify), 0},
      {"OnSpecialKey", static_cast<bool>(w.OnSpecialKey), 0},
      {"OnDrawBackground", static_cast<bool>(w.OnDrawBackground), 0},
      {"OnDrawCanvas", static_cast<bool>(w.OnDrawCanvas), 0},
      {"WallPaper", w.WallPaper != nullptr && !w.WallPaper->GetEmpty(), 0},
      {"WallPaperStyle", w.WallPaperStyle, pvwoNormal},
      {"Transitions", w.Transitions != nullptr, 0},
      {"OnTransitionStop", static_cast<bool>(w.GetOnTransitionStop()), 0},
      {"OnTransitionStep", static_cast<bool>(w.GetOnTransitionStep()), 0},
      {"OnDrawLayerBox", static_cast<bool>(w.OnDrawLayerBox), 0},
      {"OnDrawLayerGrip", static_cast<bool>(w.OnDrawLayerGrip), 0},
      {"OnDrawPolygon", static_cast<bool>(w.OnDrawPolygon), 0},
      {"OnSaveUndo", static_cast<bool>(w.GetOnSaveUndo()), 0},
      {"OnDShowNewFrame", static_cast<bool>(w.OnDShowNewFrame), 0},
      {"OnDShowEvent", static_cast<bool>(w.OnDShowEvent), 0},
      {"EnableInteractionHints", w.EnableInteractionHints, 1},
      {"Cursor", w.Cursor, 1785},
      {"DefaultCursor", w.DefaultCursor, platform::crDefault},
      {"FlatScrollBars", w.FlatScrollBars, 0},
      {"Enabled", w.isEnabled(), 1},
      {"Visible", w.isVisible(), 1},
      {"TabStop", platform::GetTabStop(&w), 0},
  };
  // EXPECT rather than ASSERT, so one wrong default is reported by name without hiding the rows
  // after it.
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected) << row.name;
  // The version string is fixed: the PictavoVersion writer case below shows that setting "9.9"
  // leaves it at "3.0.2".
  EXPECT_EQ(w.GetPictavoVersion(), "3.0.2");
}

// A writer's effect: what it stored and whether it laid the view out (Update marks the back
// buffer dirty) or painted (OnPaint).
struct WriterCase {
  // Printed with each failed expectation, to tell the rows apart.
  const char* name;
  // Calls one property writer on a freshly laid out view.
  std::function<void(TPictavoView&)> write;
  // Returns true when the writer left the state it should. Some of these checks also fire the
  // stored callback to prove it arrived.
  std::function<bool(TPictavoView&)> stored;
  // Expected value of BackBufferDirty after the write. The flag is cleared just before, so true
  // means the writer itself laid the view out.
  bool updates;
  // Whether OnPaint should have run at least once during the write.
  bool paints;
};

// paper is a 4 x 3 device bitmap used as the wallpaper source. stopped and stepped are captured by
// reference by the transition cases. stepped starts at -1, so reading 7 can only come from the
// handler call.
TEST(ViewPropertiesTest, WritersStoreAndLayOut) {
  platform::TBitmap paper;
  paper.SetPixelFormat(platform::pf24bit);
  paper.SetSize(4, 3);
  bool stopped = false;
  int32_t stepped = -1;
  const WriterCase cases[] = {
      {"ZoomFilter", [](TPictavoView& w) { w.SetZoomFilter(rfBilinear); },
       [](TPictavoView& w) { return w.ZoomFilter == rfBilinear && w.SavedZoomFilter == rfBilinear; },
       true, false},
      {"ZoomFilter unchanged", [](TPictavoView& w) { w.SetZoomFilter(rfNone); },
       [](TPictavoView& w) { return w.ZoomFilter == rfNone; }, false, false},
      {"SelectionOptions none", [](TPictavoView& w) { w.SetSelectionOptions(0); },
       [](TPictavoView& w) {
         // The selection options reach the current polygon too: with 0, both its Animated and
         // Sizeable flags end up off.
         return w.SelectionOptions == 0 && !w.CurrentPolygon->Animated &&
                !w.CurrentPolygon->Sizeable;
       },
       true, false},
      {"SelectionOptions animated",
       [](TPictavoView& w) { w.SetSelectionOptions(SelectionOptionBit(pvsoAnimated)); },
       [](TPictavoView& w) { return w.CurrentPolygon->Animated && !w.CurrentPolygon->Sizeable; },
       true, false},
      {"Center off", [](TPictavoView& w) { w.SetCenter(false); },
       [](TPictavoView& w) { return !w.Center; }, true, false},
      {"Center unchanged", [](TPictavoView& w) { w.SetCenter(true); },
       [](TPictavoView& w) { return w.Center; }, false, false},
      {"BackgroundStyle", [](TPictavoView& w) { w.SetBackgroundStyle(pvbsChessboard); },
       [](TPictavoView& w) { return w.BackgroundStyle == pvbsChessboard; }, true, false},
      {"EnableAlphaChannel", [](TPictavoView& w) { w.SetEnableAlphaChannel(false); },
       [](TPictavoView& w) { return !w.EnableAlphaChannel; }, true, false},
      {"DrawVersion", [](TPictavoView& w) { w.SetDrawVersion(true); },
       [](TPictavoView& w) { return w.DrawVersion; }, false, true},
      {"PictavoVersion", [](TPictavoView& w) { w.SetPictavoVersion("9.9"); },
       [](TPictavoView& w) { return w.GetPictavoVersion() == "3.0.2"; }, false, false},
      {"WallPaper", [&](TPictavoView& w) { w.SetWallPaper(&paper); },
       [&](TPictavoView& w) {
         // The view keeps its own copy of the wallpaper. The pointer differs from &paper while the
         // size is still 4 x 3, so paper may go out of scope without affecting the view.
         return w.WallPaper && w.WallPaper.get() != &paper && w.WallPaper->GetWidth() == 4 &&
                w.WallPaper->GetHeight() == 3;
       },
       true, false},
      {"WallPaper none", [](TPictavoView& w) { w.SetWallPaper(nullptr); },
       [](TPictavoView& w) { return w.WallPaper && w.WallPaper->GetEmpty(); }, true, false},
      {"WallPaperStyle", [](TPictavoView& w) { w.SetWallPaperStyle(pvwoTile); },
       [](TPictavoView& w) { return w.WallPaperStyle == pvwoTile; }, true, false},
      {"WallPaperStyle unchanged", [](TPictavoView& w) { w.SetWallPaperStyle(pvwoNormal); },
       [](TPictavoView& w) { return w.WallPaperStyle == pvwoNormal; }, false, false},
      {"OnTransitionStop",
       [&](TPictavoView& w) { w.SetOnTransitionStop([&](TObject*) { stopped = true; }); },
       [&](TPictavoView& w) {
         // Setting the handler must have created Transitions, which the Defaults test shows
         // absent. Firing the transitions object's own handler then proves the caller's lambda
         // reached it.
         if (!w.Transitions || !w.GetOnTransitionStop()) return false;
         w.Transitions->OnTransitionStop(nullptr);
         return stopped;
       },
       false, false},
      {"OnTransitionStep",
       [&](TPictavoView& w) { w.SetOnTransitionStep([&](TObject*, int32_t s) { stepped = s; }); },
       [&](TPictavoView& w) {
         // Calls the handler through the getter with step 7. stepped starts at -1, so 7 shows this
         // call reached the caller's lambda.
         if (!w.Transitions || !w.GetOnTransitionStep()) return false;
         w.GetOnTransitionStep()(nullptr, 7);
         return stepped == 7;
       },
       false, false},
      {"OnSaveUndo before the component",
       [](TPictavoView& w) { w.SetOnSaveUndo([](TObject*, TPVUndoSource) {}); },
       [](TPictavoView& w) { return w.Proc == nullptr && static_cast<bool>(w.GetProc()->OnSaveUndo); },
       false, false},
      {"OnSaveUndo after the component",
       [](TPictavoView& w) {
         // GetProc creates the component here, so this case covers a handler set on an existing
         // component. In the case above, Proc is checked for null before GetProc runs: the handler
         // set earlier is passed on when the component is created.
         w.GetProc();
         w.SetOnSaveUndo([](TObject*, TPVUndoSource) {});
       },
       [](TPictavoView& w) { return static_cast<bool>(w.Proc->OnSaveUndo); }, false, false},
      {"ChessboardStyle", [](TPictavoView& w) { w.SetChessboardStyle(8, platform::bsCross); },
       [](TPictavoView& w) {
         // Storing the chessboard size and brush style neither dirties the back buffer nor paints.
         return w.ChessboardSize == 8 && w.ChessboardBrushStyle == platform::bsCross;
       },
       false, false},
      {"LegacyBitmap off", [](TPictavoView& w) { w.SetLegacyBitmap(false); },
       [](TPictavoView& w) { return !w.LegacyBitmap && w.CurrentBitmap->Location == pvMemory; },
       true, false},
      {"TabStop", [](TPictavoView& w) { platform::SetTabStop(&w, true); },
       [](TPictavoView& w) { return platform::GetTabStop(&w); }, false, false},
      {"Cursor", [](TPictavoView& w) { w.SetCursor(1790); },
       [](TPictavoView& w) {
         // One cursor writer sets four places: the view's Cursor and DefaultCursor, the control's
         // cursor and the system cursor, all to 1790.
         return w.Cursor == 1790 && w.DefaultCursor == 1790 &&
                platform::GetControlCursor(&w) == 1790 && platform::GetSystemCursor() == 1790;
       },
       false, false},
  };
  // Each case gets its own 64 x 48 view, so no writer sees another case's changes.
  for (const WriterCase& c : cases) {
    test::ViewInParent v;
    v.SetImage(64, 48);
    TPictavoView& w = *v.view;
    int paints = 0;
    w.OnPaint = [&](TObject*) { ++paints; };
    // SetImage may have left the flag set. Clearing it makes the later check reflect only what
    // c.write did.
    w.BackBufferDirty = false;
    c.write(w);
    EXPECT_TRUE(c.stored(w)) << c.name;
    EXPECT_EQ(w.BackBufferDirty, c.updates) << c.name;
    EXPECT_EQ(paints > 0, c.paints) << c.name;
  }
}

// An 800 x 600 image in a 200 x 150 view overflows both ways, so both bars start shown. Each style
// must hide exactly the bars it does not allow.
TEST(ViewPropertiesTest, ScrollBarsHideTheBarsNotAllowed) {
  struct Case {
    TScrollStyle style;
    bool horizontal, vertical;
  };
  for (const Case c : {Case{ssBoth, true, true}, Case{ssHorizontal, true, false},
                       Case{ssVertical, false, true}, Case{ssNone, false, false}}) {
    test::ViewInParent v(200, 150);
    v.SetImage(800, 600);
    // Precondition: if the image did not need both bars, the hidden cases would pass trivially.
    ASSERT_TRUE(v.view->HScrollBarShown && v.view->VScrollBarShown);
    v.view->SetScrollBars(c.style);
    EXPECT_EQ(v.view->ScrollBars, c.style);
    EXPECT_EQ(v.view->HScrollBarShown, c.horizontal) << int(c.style);
    EXPECT_EQ(v.view->VScrollBarShown, c.vertical) << int(c.style);
  }
}

// With flat bars, the writer resets both bars to the range 0..65535 and hides them until the next
// layout.
TEST(ViewPropertiesTest, FlatScrollBarsStartHiddenOverTheFullRange) {
  test::ViewInParent v(200, 150);
  v.SetImage(800, 600);
  v.view->InvalidateOnUpdate = false;
  // Holding the update lock keeps layout from running, so only the writer's own effect on the bars
  // is observed.
  v.view->UpdateLock = 1;  // the writer alone
  v.view->SetFlatScrollBars(true);
  EXPECT_TRUE(v.view->FlatScrollBars);
  for (int32_t bar : {platform::SB_HORZ, platform::SB_VERT}) {
    platform::TScrollInfo info;
    info.fMask = platform::SIF_RANGE;
    ASSERT_TRUE(platform::GetScrollInfo(v.view, bar, info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 65535);
  }
  EXPECT_FALSE(v.view->HScrollBarShown);
  EXPECT_FALSE(v.view->VScrollBarShown);
  // Releasing the lock lays the view out. The 800 x 600 image needs both bars again in 200 x 150.
  v.view->UnlockUpdate();  // the next layout shows what the image needs
  EXPECT_TRUE(v.view->HScrollBarShown);
  EXPECT_TRUE(v.view->VScrollBarShown);
}

// ---- Interaction modes ----

struct ModeCase {
  // Name printed when the row fails.
  const char* rule;
  // Modes already present, written straight into the field so that they skip the rules.
  TPVMouseInteract before;
  // Modes passed to SetMouseInteract.
  TPVMouseInteract set;
  // Modes that remain after the rules have run.
  TPVMouseInteract expected;
};

// One row per consistency rule. For example, "miZoom added" starts with move and resize layers,
// sets zoom together with them and moving scroll, and keeps only zoom and moving scroll. The last
// row shows zoom and moving scroll coexisting untouched.
TEST(ViewPropertiesTest, MouseInteractRules) {
  const ModeCase cases[] = {
      {"miScroll added", 0, M(miScroll) | M(miSelect) | M(miMovingScroll),
       M(miScroll) | M(miMovingScroll)},
      {"miScroll added keeps zoom", 0, M(miScroll) | M(miSelect), M(miScroll)},
      {"miSelect added", 0, M(miSelect) | M(miZoom) | M(miSelectCircle) | M(miMovingScroll),
       M(miSelect) | M(miZoom) | M(miMovingScroll)},
      {"miSelectPolygon added", 0, M(miSelectPolygon) | M(miZoom) | M(miMovingScroll),
       M(miSelectPolygon) | M(miMovingScroll)},
      {"miSelectCircle added", 0, M(miSelectCircle) | M(miSelectLasso) | M(miZoom),
       M(miSelectCircle) | M(miZoom)},
      {"miSelectLasso added", 0, M(miSelectLasso) | M(miSelectZoom) | M(miMovingScroll),
       M(miSelectLasso) | M(miMovingScroll)},
      {"miSelectZoom added", 0, M(miSelectZoom) | M(miSelectMagicWand) | M(miZoom),
       M(miSelectZoom) | M(miZoom)},
      {"miZoom added", M(miMoveLayers) | M(miResizeLayers),
       M(miZoom) | M(miMoveLayers) | M(miResizeLayers) | M(miMovingScroll),
       M(miZoom) | M(miMovingScroll)},
      {"miSelectMagicWand added", 0, M(miSelectMagicWand) | M(miMoveLayers) | M(miMovingScroll),
       M(miSelectMagicWand) | M(miMovingScroll)},
      {"miRotateLayers present", 0, M(miMoveLayers) | M(miResizeLayers) | M(miRotateLayers),
       M(miMoveLayers) | M(miRotateLayers)},
      {"miMoveLayers present", M(miZoom), M(miZoom) | M(miMoveLayers) | M(miResizeLayers),
       M(miMoveLayers) | M(miResizeLayers)},
      {"miResizeLayers present", M(miZoom), M(miZoom) | M(miResizeLayers) | M(miMovingScroll),
       M(miResizeLayers) | M(miMovingScroll)},
      {"no rule", M(miZoom), M(miZoom) | M(miMovingScroll), M(miZoom) | M(miMovingScroll)},
  };
  for (const ModeCase& c : cases) {
    test::ViewInParent v;
    v.SetImage(20, 20);
    // The direct field write matters: several rules depend on which modes were newly added versus
    // already present.
    v.view->MouseInteract = c.before;
    v.view->SetMouseInteract(c.set);
    EXPECT_EQ(v.view->GetMouseInteract(), c.expected) << c.rule;
  }
}

// A 40 x 30 layer above the image, rotated.
TPVLayer& RotatedLayer(TPictavoView& w) {
  // LayersAdd makes the new layer current, so the allocate and fill below act on it.
  w.LayersAdd();
  w.CurrentBitmap->Allocate(40, 30, pv24RGB);
  w.CurrentBitmap->Fill(0x336699);
  TPVLayer& layer = *w.Layers.back();
  layer.Rotate = 30;
  // Switching back to layer 0 leaves the rotated layer not current, so the tests below show it is
  // affected anyway.
  w.SetLayersCurrent(0);
  return layer;
}

// Setting the mode to select bakes the 30 degree rotation into the layer's pixels and resets
// Rotate to 0. A 40 x 30 picture turned 30 degrees spans about 40·cos30 + 30·sin30 ≈ 49.6 pixels,
// hence wider than 40.
TEST(ViewPropertiesTest, LeavingRotationBakesTheRotations) {
  test::ViewInParent v;
  v.SetImage(100, 80);
  TPVLayer& layer = RotatedLayer(*v.view);
  v.view->SetMouseInteract(M(miSelect));
  EXPECT_EQ(layer.Rotate, 0);
  EXPECT_GT(layer.Bitmap->GetWidth(), 40);  // the rotated picture is wider
}

// The first call already sets miSelect, before the layer exists. Setting the same modes again
// changes nothing, so the rotation stays 30 degrees and the bitmap stays 40 wide.
TEST(ViewPropertiesTest, TheSameModesTwiceBakeNothing) {
  test::ViewInParent v;
  v.SetImage(100, 80);
  v.view->SetMouseInteract(M(miSelect));
  TPVLayer& layer = RotatedLayer(*v.view);
  v.view->SetMouseInteract(M(miSelect));
  EXPECT_EQ(layer.Rotate, 30);
  EXPECT_EQ(layer.Bitmap->GetWidth(), 40);
}

TEST(ViewPropertiesTest, RotatingCropsEveryLayerToItsOpaquePartWithoutUndo) {
  test::ViewInParent v;
  v.SetImage(100, 80);
  TPictavoView& w = *v.view;
  // With an undo limit of 5 a saved undo step would be counted, so a count of 0 below shows the
  // crop records none.
  w.GetProc()->SetUndoLimit(5);
  // Layer 0 and layer 1 each opaque only in part.
  w.LayersAdd();
  w.CurrentBitmap->Allocate(40, 30, pv24RGB);
  for (int32_t index : {0, 1}) {
    TPVBitmap* alpha = w.Layers[static_cast<size_t>(index)]->Bitmap->GetAlphaChannel();
    alpha->Fill(0);
    // Opaque block: x 10..15 and y 5..14, i.e. 6 x 10 pixels, in each of the two layers.
    for (int32_t y = 5; y < 15; ++y)
      for (int32_t x = 10; x < 16; ++x) alpha->GetScanline(y)[x] = 255;
  }
  w.SetLayersCurrent(0);
  // Entering rotation mode crops each layer, layer 0 included, to its opaque 6 x 10 block.
  w.SetMouseInteract(M(miRotateLayers));
  EXPECT_EQ(w.GetMouseInteract(), M(miRotateLayers));
  for (int32_t index : {0, 1}) {
    EXPECT_EQ(w.Layers[static_cast<size_t>(index)]->Bitmap->GetWidth(), 6) << index;
    EXPECT_EQ(w.Layers[static_cast<size_t>(index)]->Bitmap->GetHeight(), 10) << index;
  }
  EXPECT_EQ(w.GetProc()->UndoCount(), 0);
}

// Leaving polygon mode while a polygon is being drawn ends the drawing and turns the polygon into
// the selection mask.
TEST(ViewPropertiesTest, LeavingThePolygonModeClosesThePolygonBeingDrawn) {
  test::ViewInParent v;
  v.SetImage(100, 80);
  TPictavoView& w = *v.view;
  // Selection in bitmap pixels, so the mask can be probed at the same coordinates as the points.
  w.SelectionBase = pvsbBitmap;
  w.SetMouseInteract(M(miSelectPolygon));
  w.AddSelPointNoPaint(10, 10);
  w.AddSelPointNoPaint(50, 10);
  w.AddSelPointNoPaint(50, 40);
  w.AddSelPointNoPaint(70, 70);  // the point the next click would have moved
  // Marks the polygon as still being drawn, which is the state the mode change must close.
  w.PolySelecting = true;
  w.SetMouseInteract(M(miSelect));
  EXPECT_FALSE(w.PolySelecting);
  EXPECT_EQ(w.GetMouseInteract(), M(miSelect));
  ASSERT_TRUE(w.Selected);
  // The mask fits the triangle of the first three points: (45, 15) lies inside it, while (60, 60)
  // lies beyond x = 50 and stays unselected.
  EXPECT_EQ(w.SelectionMask->GetPixel(45, 15), SelectionMaskValue);
  EXPECT_EQ(w.SelectionMask->GetPixel(60, 60), 0);
}

// ---- Assign ----

TEST(ViewPropertiesTest, AssignFromNilClearsToTheBackground) {
  // Assign with no source fills the current bitmap with the background colour, here pure green.
  test::ViewInParent v;
  v.SetImage(10, 8);
  v.view->CurrentBitmap->Fill(0x123456);
  v.view->SetBackground(0x00FF00);
  v.view->Assign(nullptr);
  EXPECT_EQ(v.view->CurrentBitmap->GetPixel24(3, 3), (TPVRGB{0, 0xFF, 0}));
}

// Assigning from a view copies pixels into the target's own bitmap (a different pointer), plus
// background, both DPI values and image size. It fires OnImageChange exactly once.
TEST(ViewPropertiesTest, AssignFromAViewCopiesImageBackgroundAndResolution) {
  test::ViewInParent source, target;
  source.SetImage(12, 9);
  source.view->CurrentBitmap->Fill(0x445566);
  source.view->SetBackground(0x0000FF);
  source.view->SetDpi(150, 72);
  int changes = 0;
  target.view->OnImageChange = [&](TObject*) { ++changes; };
  target.view->Assign(source.view);
  EXPECT_NE(target.view->CurrentBitmap, source.view->CurrentBitmap);
  EXPECT_EQ(target.view->CurrentBitmap->GetWidth(), 12);
  EXPECT_EQ(target.view->CurrentBitmap->GetPixel24(5, 5), source.view->CurrentBitmap->GetPixel24(5, 5));
  EXPECT_EQ(target.view->GetBackground(), 0x0000FFu);
  EXPECT_EQ(target.view->DpiX, 150);
  EXPECT_EQ(target.view->DpiY, 72);
  EXPECT_EQ(target.view->ImageWidth, 12);
  EXPECT_EQ(changes, 1);
}

// Monochrome 1-bit device bitmaps stay 1-bit grey. The 8-, 24- and 32-bit formats all become
// 24-bit RGB, at the same 7-pixel width.
TEST(ViewPropertiesTest, AssignFromDeviceBitmapsKeepsOneBitAndWidensTheRest) {
  struct Case {
    platform::TPixelFormat device;
    TPVPixelFormat expected;
  };
  for (const Case c : {Case{platform::pf8bit, pv24RGB}, Case{platform::pf1bit, pv1g},
                       Case{platform::pf24bit, pv24RGB}, Case{platform::pf32bit, pv24RGB}}) {
    test::ViewInParent v;
    platform::TBitmap device;
    device.SetPixelFormat(c.device);
    // The 1-bit case must also be marked monochrome for the view to keep it as pv1g.
    if (c.device == platform::pf1bit) device.SetMonochrome(true);
    device.SetSize(7, 5);
    v.view->Assign(&device);
    EXPECT_EQ(v.view->CurrentBitmap->GetPixelFormat(), c.expected) << int(c.device);
    EXPECT_EQ(v.view->CurrentBitmap->GetWidth(), 7);
    EXPECT_EQ(v.view->ImageWidth, 7);
  }
}

// An image-library bitmap is not an accepted Assign source, so the 10 x 8 image stays as it was.
TEST(ViewPropertiesTest, AssignIgnoresOtherSources) {
  test::ViewInParent v;
  v.SetImage(10, 8);
  TPVBitmap other;
  other.Allocate(3, 3, pv24RGB);
  v.view->Assign(&other);
  EXPECT_EQ(v.view->CurrentBitmap->GetWidth(), 10);
}

}  // namespace
}  // namespace calmora
