// The vector view's state after construction and what each published property's writer does
// (stored, laid out again, unit scales recomputed, measure hint refreshed), as tables; the
// unit scales after every writer against the unit's length of an inch; assigning another
// view; the mouse state that a mode, a scroll and a resize reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "imaging/view/pictavo_vect.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/log_font.h"
#include "platform/repeating_timer.h"
#include "tests/imaging/view/vect_view_pixels.h"
#include "tests/imaging/view/vect_view_probe.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::MakeObject;
using test::OpenVect;
using test::VectShown;

// actual returns a double, so bools, enums and integers are all compared as numbers: false and
// true as 0 and 1.
struct DefaultCase {
  const char* name;
  std::function<double(OpenVect&)> actual;
  double expected;
};

TEST(VectViewProperties, StateAfterConstruction) {
  VectShown<> shown;
  OpenVect& v = *shown.view;
  const DefaultCase cases[] = {
      {"VectorTools", [](OpenVect& w) { return w.VectorTools; }, 0},
      {"MUnit", [](OpenVect& w) { return w.MUnit; }, pvuPIXELS},
      {"FloatDigits", [](OpenVect& w) { return w.FloatDigits; }, 2},
      {"FloatPrecision", [](OpenVect& w) { return w.FloatPrecision; }, 15},
      {"MeasureScale", [](OpenVect& w) { return w.MeasureScale; }, 1.0},
      {"UnitScaleX", [](OpenVect& w) { return w.UnitScaleX; }, 1.0},
      {"UnitScaleY", [](OpenVect& w) { return w.UnitScaleY; }, 1.0},
      {"EditedObject", [](OpenVect& w) { return w.EditedObject; }, -1},
      {"IsTextEditing", [](OpenVect& w) { return w.IsTextEditing(); }, 0},
      {"Modified", [](OpenVect& w) { return w.Modified; }, 0},
      {"ChangeNotified", [](OpenVect& w) { return w.ChangeNotified; }, 0},
      {"GripSize", [](OpenVect& w) { return w.GripSize; }, 5},
      {"GripForm", [](OpenVect& w) { return w.GripForm; }, 1},
      {"CentreMoveGrip", [](OpenVect& w) { return w.CentreMoveGrip; }, 0},
      {"KeepRulerTextUpright", [](OpenVect& w) { return w.KeepRulerTextUpright; }, 1},
      {"ReflexAngleAsComplement", [](OpenVect& w) { return w.ReflexAngleAsComplement; }, 0},
      {"GripPen.Color", [](OpenVect& w) { return w.GripPen.Color; }, 0x000000},
      {"GripPen.Width", [](OpenVect& w) { return w.GripPen.Width; }, 1},
      {"GripBrush.Color", [](OpenVect& w) { return w.GripBrush.Color; }, 0xBAFFFF},
      {"HintBrush.Color", [](OpenVect& w) { return w.HintBrush.Color; }, 0x60FFFF},
      {"HintFont.Bold", [](OpenVect& w) { return w.HintFont.Bold; }, 1},
      {"HintLightColor", [](OpenVect& w) { return w.HintLightColor; }, 0xFFFFFF},
      {"HintDarkColor", [](OpenVect& w) { return w.HintDarkColor; }, 0x808080},
      {"WorkBitmap", [](OpenVect& w) { return w.WorkBitmap != nullptr; }, 0},
      {"DrawForExport", [](OpenVect& w) { return w.DrawForExport; }, 0},
      {"FastDraw", [](OpenVect& w) { return w.FastDraw; }, 0},
      {"FastDrawAllowed", [](OpenVect& w) { return w.FastDrawAllowed; }, 1},
      {"RedrawTimer enabled", [](OpenVect& w) { return w.RedrawTimer->GetEnabled(); }, 0},
      {"RedrawTimer interval", [](OpenVect& w) { return w.RedrawTimer->GetInterval(); }, 50},
      {"ShareBitmaps", [](OpenVect& w) { return w.ShareBitmaps; }, 1},
      {"ZoomObjectsWidth", [](OpenVect& w) { return w.ZoomObjectsWidth; }, 1},
      {"BitmapResampleFilter", [](OpenVect& w) { return w.BitmapResampleFilter; }, rfNone},
      {"ObjUndoLimit", [](OpenVect& w) { return w.ObjUndoLimit; }, 1},
      {"ObjAutoUndo", [](OpenVect& w) { return w.ObjAutoUndo; }, 0},
      {"ObjUndoMode", [](OpenVect& w) { return w.ObjUndoMode; }, pvumSeparated},
      {"ObjAntialias", [](OpenVect& w) { return w.ObjAntialias; }, 1},
      {"SelectOnMouseDown", [](OpenVect& w) { return w.SelectOnMouseDown; }, 1},
      {"objects", [](OpenVect& w) { return w.ObjectCount(); }, 0},
      {"template RulerUnit", [](OpenVect& w) { return w.NewObject.RulerUnit; }, pvuPIXELS},
      {"template BitmapIndex", [](OpenVect& w) { return w.NewObject.BitmapIndex; }, 0},
      {"template has a font", [](OpenVect& w) { return w.NewObject.Font.get() != nullptr; }, 1},
  };
  // The case name is streamed into each failure, so one wrong default does not hide the others.
  for (const DefaultCase& c : cases) EXPECT_EQ(c.actual(v), c.expected) << c.name;
  // The template's font is the view's canvas font in Arial, its pen that font's colour.
  ASSERT_NE(v.NewObject.Font.get(), nullptr);
  EXPECT_STREQ(v.NewObject.Font->lfFaceName, "Arial");
  EXPECT_EQ(v.NewObject.PenColor, static_cast<int32_t>(v.GetCanvas()->Font.Color));
  platform::TFont arial = v.GetCanvas()->Font;
  arial.Name = "Arial";
  // The expected height and weight come from the same LogFontOf conversion of a copy of the canvas
  // font, with only its name changed.
  const LOGFONTA expected = platform::LogFontOf(arial);
  EXPECT_EQ(v.NewObject.Font->lfHeight, expected.lfHeight);
  EXPECT_EQ(v.NewObject.Font->lfWeight, expected.lfWeight);
}

// What a writer is expected to do besides storing its value.
struct WriterCase {
  // One row per writer: stored checks the new value, lays and refresh say what else the writer is
  // expected to do.
  const char* name;
  std::function<void(OpenVect&)> write;
  std::function<bool(OpenVect&)> stored;
  bool lays;     // Update runs (the editor is laid out)
  bool refresh;  // the measure hint is drawn again
};

// Each case gets a fresh view and shows the measure hint first, so a refresh shows up as a second
// hint call.
TEST(VectViewProperties, WritersStoreThenUpdateWhatDependsOnThem) {
  const WriterCase cases[] = {
      {"MUnit", [](OpenVect& v) { v.SetMUnit(pvuMM); },
       [](OpenVect& v) { return v.MUnit == pvuMM && v.NewObject.RulerUnit == pvuMM; }, false,
       true},
      {"FloatDigits", [](OpenVect& v) { v.SetFloatDigits(4); },
       [](OpenVect& v) { return v.FloatDigits == 4; }, false, true},
      {"FloatPrecision", [](OpenVect& v) { v.SetFloatPrecision(9); },
       [](OpenVect& v) { return v.FloatPrecision == 9; }, false, true},
      {"MeasureScale", [](OpenVect& v) { v.SetMeasureScale(2.5); },
       [](OpenVect& v) { return v.MeasureScale == 2.5; }, true, true},
      {"DpiX", [](OpenVect& v) { v.SetDpiX(150); }, [](OpenVect& v) { return v.DpiX == 150; },
       true, true},
      {"DpiY", [](OpenVect& v) { v.SetDpiY(600); }, [](OpenVect& v) { return v.DpiY == 600; },
       true, true},
      {"ZoomObjectsWidth", [](OpenVect& v) { v.SetZoomObjectsWidth(false); },
       [](OpenVect& v) { return !v.ZoomObjectsWidth; }, true, false},
      {"BitmapResampleFilter", [](OpenVect& v) { v.SetBitmapResampleFilter(rfTriangle); },
       [](OpenVect& v) { return v.BitmapResampleFilter == rfTriangle; }, true, false},
      {"ObjAntialias changed", [](OpenVect& v) { v.SetObjAntialias(false); },
       [](OpenVect& v) { return !v.ObjAntialias; }, true, false},
      {"ObjAntialias unchanged", [](OpenVect& v) { v.SetObjAntialias(true); },
       [](OpenVect& v) { return v.ObjAntialias; }, false, false},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    VectShown<> shown;
    OpenVect& v = *shown.view;
    int hints = 0;
    std::string text;
    v.OnMeasureHint = [&](TObject*, std::string& Text, double) {
      ++hints;
      text = Text;
    };
    v.VectorTools = VectorToolBit(pvvtMeasureDrag);
    v.MeasureHintVisible = true;
    // The baseline: exactly one hint drawn before the writer runs.
    v.ShowMeasureHint(40, 30);
    ASSERT_EQ(hints, 1);
    const std::string before = text;
    // Layouts counted during setup are cleared, so only the writer's own Update is counted.
    v.layouts = 0;
    c.write(v);
    EXPECT_TRUE(c.stored(v));
    EXPECT_EQ(v.layouts > 0, c.lays);
    // Writers that refresh the hint (unit, digits, precision, scale, resolution) must bring the
    // count to 2; the drawing settings leave it at 1.
    EXPECT_EQ(hints, c.refresh ? 2 : 1);
  }
}

// The length of an inch in each unit; 0 for pixels, which measure 1 whatever the resolution.
double PerInch(TPVUnits Unit) {
  // For example, millimetres return 25.4, so one pixel at 300 dpi and scale 1 is 25.4 / 300 mm
  // long.
  switch (Unit) {
    case pvuINCHES: return 1;
    case pvuKM: return 0.0000254;
    case pvuMT: return 0.0254;
    case pvuCM: return 2.54;
    case pvuMM: return 25.4;
    case pvuMICRONS: return 25400;
    case pvuNANOMETERS: return 25400000;
    default: return 0;
  }
}

// Each writer is checked right after it runs, so a writer that forgets to recompute the unit
// scales fails at that step.
TEST(VectViewProperties, UnitScalesFollowEveryWriter) {
  VectShown<> shown;
  OpenVect& v = *shown.view;
  struct Params {
    TPVUnits unit;
    int32_t dpiX, dpiY;
    double scale;
  } now{pvuPIXELS, v.DpiX, v.DpiY, 1.0};
  auto check = [&](const char* step) {
    SCOPED_TRACE(testing::Message() << step << ": unit " << int(now.unit) << ", " << now.dpiX
                                    << " x " << now.dpiY << " dpi, scale " << now.scale);
    const double inch = PerInch(now.unit);
    // For example, millimetres at 72 x 96 dpi and scale 2.5 give x = 25.4 / 72 x 2.5 = 0.88194...
    // and y = 25.4 / 96 x 2.5 = 0.66146...
    const double x = inch == 0 ? 1.0 : inch / now.dpiX * now.scale;
    const double y = inch == 0 ? 1.0 : inch / now.dpiY * now.scale;
    // The tolerance is relative, so the scale of 1e-12 is checked as tightly as the scale of 2.5.
    EXPECT_NEAR(v.UnitScaleX, x, 1e-12 * x);
    EXPECT_NEAR(v.UnitScaleY, y, 1e-12 * y);
  };
  const TPVUnits units[] = {pvuINCHES, pvuKM, pvuMT, pvuCM, pvuMM, pvuMICRONS, pvuNANOMETERS,
                            pvuPIXELS};
  const int32_t dpis[][2] = {{300, 300}, {72, 96}, {1, 2400}};
  const double scales[] = {2.5, 1e-12, 1.0};
  // Pixels come last, so they are checked after the resolutions and scales have changed, and must
  // still give 1.
  for (const TPVUnits unit : units) {
    now.unit = unit;
    v.SetMUnit(unit);
    check("MUnit");
    for (const auto& dpi : dpis) {
      now.dpiX = dpi[0];
      v.SetDpiX(dpi[0]);
      check("DpiX");
      now.dpiY = dpi[1];
      v.SetDpiY(dpi[1]);
      check("DpiY");
      for (const double scale : scales) {
        now.scale = scale;
        v.SetMeasureScale(scale);
        check("MeasureScale");
      }
    }
  }
  // 300 dpi in millimetres: 2.54 x 10 / 300 per pixel.
  v.SetMUnit(pvuMM);
  v.SetDpi(300, 300);
  v.SetMeasureScale(1.0);
  // 25.4 / 300 = 0.08466..., which SetDpi must reach as well as SetDpiX and SetDpiY.
  EXPECT_NEAR(v.UnitScaleX, 0.0846666666666667, 1e-15);
}

// Assign replaces the target's objects with the source's, copies the measure scale, marks the
// target modified and notifies with the target as sender.
TEST(VectViewProperties, AssignTakesTheObjectsAndTheMeasureScale) {
  VectShown<> from, to;
  from.view->AddObject(MakeObject(pvvkBox, 1, 2, 30, 40, 0xFF, 0xFFFFFF));
  from.view->AddObject(MakeObject(pvvkLine, 5, 6, 70, 80, 0xFF00, 0));
  from.view->MeasureScale = 3.0;
  from.view->GetPVBitmap()->Fill(0x123456);
  to.view->AddObject(MakeObject(pvvkEllipse, 0, 0, 9, 9, 0, 0));
  int changes = 0;
  to.view->OnVectorialChanged = [&](TObject* Sender) {
    EXPECT_EQ(Sender, to.view);
    ++changes;
  };
  // The target's own ellipse is dropped, not kept alongside the copied objects.
  to.view->Assign(from.view);
  ASSERT_EQ(to.view->ObjectCount(), 2);
  EXPECT_EQ(to.view->GetObject(0)->Kind, pvvkBox);
  EXPECT_EQ(to.view->GetObject(1)->X2, 70);
  EXPECT_EQ(to.view->MeasureScale, 3.0);
  EXPECT_TRUE(to.view->Modified);
  EXPECT_GE(changes, 1);
  EXPECT_EQ(to.view->GetPVBitmap()->GetWidth(), 300);
  // Its own objects stay when a view is assigned to itself; nil empties it.
  to.view->Assign(to.view);
  EXPECT_EQ(to.view->ObjectCount(), 2);
  to.view->Assign(nullptr);
  EXPECT_EQ(to.view->ObjectCount(), 0);
  // The source keeps its two objects through both assignments.
  EXPECT_EQ(from.view->ObjectCount(), 2);
}

// Changing the mouse mode ends any editing; scrolling moves the drag end with the content; a
// resize ends the editing and stops the drag.
TEST(VectViewProperties, ModesScrollsAndResizesResetTheMouse) {
  VectShown<> shown;
  OpenVect& v = *shown.view;
  // The empty mode keeps the tools; any other clears bits 2 to 14 and 16.
  v.VectorTools = 0xFFFFFFFFu;
  v.EditedObject = 0;
  v.ends = 0;
  // Even the empty mode ends the editing: EditedObject goes back to -1 and EndTextEdit runs once.
  v.SetMouseInteract(0);
  EXPECT_EQ(v.VectorTools, 0xFFFFFFFFu);
  EXPECT_EQ(v.EditedObject, -1);
  EXPECT_EQ(v.ends, 1);
  v.SetMouseInteract(MouseInteractBit(miScroll));
  // 0xFFFE8003 keeps bits 0, 1, 15 and 17 to 31; this call ends the editing again, so ends reaches
  // 2.
  EXPECT_EQ(v.VectorTools, 0xFFFE8003u);
  EXPECT_EQ(v.ends, 2);

  // The drag's moving end follows the content when the view scrolls.
  v.DragEndX = 100;
  v.DragEndY = 50;
  int32_t dx = 7, dy = -3;
  // The offset is subtracted: 100 - 7 = 93 and 50 - (-3) = 53.
  v.OffsetMouseCoords(dx, dy);
  EXPECT_EQ(v.DragEndX, 93);
  EXPECT_EQ(v.DragEndY, 53);

  // A view change lays the editor out only while an object is edited.
  v.layouts = 0;
  v.DoViewChange(0);
  EXPECT_EQ(v.layouts, 0);
  v.EditedObject = 0;
  v.DoViewChange(0);
  EXPECT_EQ(v.layouts, 1);

  // A new size ends the editing and lays the view out.
  v.ends = 0;
  v.layouts = 0;
  v.DragInProgress = 1;
  // The new bounds must end the editing, clear DragInProgress and run Update at least once.
  v.SetBounds(0, 0, 280, 190);
  EXPECT_EQ(v.EditedObject, -1);
  EXPECT_EQ(v.DragInProgress, 0);
  EXPECT_GE(v.ends, 1);
  EXPECT_GE(v.layouts, 1);
}

}  // namespace
}  // namespace calmora
