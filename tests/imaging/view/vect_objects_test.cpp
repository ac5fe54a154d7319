// The vector-object model: template defaults, deep copies per kind, handles, record stability,
// selection, shared bitmaps and copies between stores.
#include "imaging/view/vect_objects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_unit.h"
#include "tests/imaging/view/vect_object_builders.h"

namespace calmora {
namespace {

using test::MakeObject;

// TPictavoVect derives from the store, so what these tests show holds for it too.
static_assert(std::is_base_of_v<TPVVObjectList, TPictavoVect>);

// A store that records the calls of its hooks.
class RecordingList : public TPVVObjectList {
 public:
  // Each hook appends its name, so tests can check both how many times hooks fire and in what
  // order.
  void Update() override { calls.push_back("Update"); }
  void SaveUndo() override { calls.push_back("SaveUndo"); }
  void ResetMouseState() override { calls.push_back("ResetMouseState"); }
  void DoVectorialChanged() override { calls.push_back("DoVectorialChanged"); }
  void DoSelectObject() override { calls.push_back("DoSelectObject"); }
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& c : calls) n += c == name;
    return n;
  }
  std::vector<std::string> calls;
};

// A user object with state of its own.
class CountingUserObject : public TPVVUserObject {
 public:
  std::unique_ptr<TPVVUserObject> Clone() const override {
    auto copy = std::make_unique<CountingUserObject>();
    copy->Value = Value;
    return copy;
  }
  // HandleCalls counts how many times SetHandle is called, so a test can require that the store
  // tells a clone its handle exactly once.
  void SetHandle(int32_t AHandle) override {
    TPVVUserObject::SetHandle(AHandle);
    ++HandleCalls;
  }
  int Value = 0;
  int HandleCalls = 0;
};

// Makes a 4 by 3 24-bit bitmap. Each row is 4 * 3 = 12 bytes, all set to value.
std::unique_ptr<TPVBitmap> SolidBitmap(uint8_t value) {
  auto bmp = std::make_unique<TPVBitmap>(4, 3, pv24RGB);
  for (int32_t y = 0; y < 3; ++y) std::memset(bmp->GetScanline(y), value, 12);
  return bmp;
}

TEST(VectObjectsTest, TemplateDefaults) {
  TPVVObjectList list;
  // The template handle resolves to NewObject itself, not to a copy.
  const TPVVObject* t = list.GetObject(PVV_TEMPLATE);
  ASSERT_EQ(t, &list.NewObject);
  EXPECT_EQ(t->X1, 0);
  EXPECT_EQ(t->Y1, 0);
  EXPECT_EQ(t->X2, 63);
  EXPECT_EQ(t->Y2, 63);
  EXPECT_EQ(t->Kind, pvvkNone);
  EXPECT_EQ(t->Transparency, 255);
  EXPECT_EQ(static_cast<void*>(t->UserData), nullptr);
  EXPECT_EQ(t->UserDataLen, 0);
  EXPECT_FALSE(t->KeepAspect);
  EXPECT_EQ(t->LineStartShape, 0);
  EXPECT_EQ(t->LineEndShape, 0);
  EXPECT_EQ(t->ShapeWidth, 10);
  EXPECT_EQ(t->ShapeHeight, 20);
  EXPECT_EQ(t->LabelBrushColor, 0xFFFFFF);
  EXPECT_EQ(t->LabelBrushStyle, platform::bsSolid);
  EXPECT_EQ(t->LabelPosition, 1);
  EXPECT_EQ(t->LabelBorder, 1);
  EXPECT_EQ(t->LabelRect, TRect{});
  EXPECT_EQ(t->PenStyle, platform::psSolid);
  EXPECT_EQ(t->PenWidth, 1);
  EXPECT_EQ(t->BrushColor, 0xFFFFFF);
  EXPECT_EQ(t->BrushStyle, platform::bsClear);
  EXPECT_FALSE(t->Highlight);
  EXPECT_EQ(t->ArcStart, 0.0);
  EXPECT_EQ(t->ArcEnd, 6.283185307179586);
  EXPECT_FALSE(t->BitmapBorder);
  EXPECT_FALSE(t->Text);
  EXPECT_EQ(t->TextQuality, 0);
  EXPECT_EQ(t->TextAlign, 0);
  EXPECT_FALSE(t->AutoSize);
  EXPECT_TRUE(t->MemoFixedFormat);
  EXPECT_FALSE(t->CurvePoints);
  EXPECT_EQ(t->CurvePointCount(), 0);
  EXPECT_EQ(t->CurveCharAngle, -10);
  EXPECT_TRUE(t->TextEditable);
  EXPECT_FALSE(t->MemoCharFormats);
  EXPECT_FALSE(t->MemoFormats);
  EXPECT_EQ(t->MemoLineSpacing, 0);
  EXPECT_EQ(t->MemoBorderColor, 0xFFFFFF);
  EXPECT_EQ(t->MemoBorderStyle, platform::psSolid);
  EXPECT_EQ(t->MemoFixedCharHeight, 0);
  EXPECT_FALSE(t->MemoBitmap);
  for (double m : t->MemoMargins) EXPECT_EQ(m, 0.0);
  EXPECT_EQ(t->MemoTextBrushStyle, platform::bsSolid);
  EXPECT_FALSE(t->Name);
  for (uint8_t b : t->Tag) EXPECT_EQ(b, 0);
  // The template's Style is 15. The selection tests build objects that cannot be selected by
  // giving a smaller set of bits.
  EXPECT_EQ(t->Style, 15);
  EXPECT_EQ(t->RulerStyle, 2);
  EXPECT_FALSE(t->PolyPoints);
  EXPECT_EQ(t->PolyBaseRect, TRect{});
  EXPECT_FALSE(t->PolyClosed);
  EXPECT_EQ(t->PolyScreenPointCount(), 0);
  EXPECT_EQ(t->AnglePoints[0], (TPoint{50, 50}));
  EXPECT_EQ(t->AnglePoints[1], (TPoint{0, 0}));
  EXPECT_EQ(t->AnglePoints[2], (TPoint{0, 0}));
  EXPECT_EQ(t->ResizeStartRect, TRect{});
  EXPECT_EQ(t->DrawnRect, TRect{});
  EXPECT_EQ(t->DrawnPenWidth, 0);
  ASSERT_TRUE(t->SoftShadow);
  EXPECT_FALSE(t->SoftShadow->Enabled);
  EXPECT_EQ(t->SoftShadow->Radius, 3.0);
  EXPECT_EQ(t->SoftShadow->OffsetX, 0);
  EXPECT_EQ(t->SoftShadow->OffsetY, 0);
  EXPECT_EQ(t->SoftShadow->Intensity, 100);
  EXPECT_EQ(t->SoftShadow->Color, (TPVRGB{0, 0, 0}));
  EXPECT_FALSE(t->UserObject);
  EXPECT_EQ(list.ObjectCount(), 0);
  EXPECT_EQ(list.DrawCount(), 0);
  EXPECT_TRUE(list.ShareBitmaps);
}

TEST(VectObjectsTest, SpecialHandles) {
  TPVVObjectList list;
  EXPECT_EQ(list.GetObject(PVV_LAST), nullptr);  // no object yet
  // Handles are given out 0, 1, 2 in order of adding. Handle 3, one past the end, resolves to
  // null, and the draw order is the order of adding.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.AddObject(MakeObject(pvvkBox)), i);
  EXPECT_EQ(list.GetObject(PVV_LAST), list.GetObject(2));
  EXPECT_EQ(list.GetObject(PVV_NONE), nullptr);
  EXPECT_EQ(list.GetObject(PVV_ALL), nullptr);
  EXPECT_EQ(list.GetObject(3), nullptr);
  EXPECT_EQ(list.DrawOrder(), (std::vector<int32_t>{0, 1, 2}));
}

TEST(VectObjectsTest, CornersAreOrderedExceptForDirectedKinds) {
  struct Case {
    TPVVObjKind kind;
    bool keepsDirection;
  };
  const Case cases[] = {{pvvkNone, false},    {pvvkLine, true},     {pvvkBox, false},
                        {pvvkEllipse, false}, {pvvkArc, false},     {pvvkBitmap, false},
                        {pvvkText, false},    {pvvkRuler, true},    {pvvkPolyline, true},
                        {pvvkAngle, false},   {pvvkMemo, false},    {pvvkLineLabel, true},
                        {pvvkUser, false}};
  // MakeObject(kind, 30, 40, 10, 5) either stays as given, for line, ruler, polyline and line
  // label, or is ordered to {10, 5, 30, 40} for every other kind.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    TPVVObjectList list;
    const TPVVObject* obj = list.GetObject(list.AddObject(MakeObject(c.kind, 30, 40, 10, 5)));
    if (c.keepsDirection) {
      EXPECT_EQ((TRect{obj->X1, obj->Y1, obj->X2, obj->Y2}), (TRect{30, 40, 10, 5}));
    } else {
      EXPECT_EQ((TRect{obj->X1, obj->Y1, obj->X2, obj->Y2}), (TRect{10, 5, 30, 40}));
    }
  }
}

TEST(VectObjectsTest, TextsPerKindNilOrEmpty) {
  // What the added object's Text is, from a source without text and with "abc".
  enum Want { Nil, Empty, Copy };
  // For each kind, fromNil is what a source without text yields and fromText is what a source with
  // "abc" yields.
  struct Case {
    TPVVObjKind kind;
    Want fromNil;
    Want fromText;
  };
  const Case cases[] = {
      {pvvkLine, Nil, Nil},        {pvvkBox, Nil, Nil},       {pvvkEllipse, Nil, Nil},
      {pvvkArc, Nil, Nil},         {pvvkBitmap, Nil, Copy},   {pvvkText, Empty, Copy},
      {pvvkRuler, Nil, Nil},       {pvvkPolyline, Nil, Nil},  {pvvkAngle, Nil, Nil},
      {pvvkMemo, Nil, Copy},       {pvvkLineLabel, Empty, Copy}, {pvvkUser, Empty, Copy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    TPVVObjectList list;
    TPVVObject src = MakeObject(c.kind);
    const TPVVObject* a = list.GetObject(list.AddObject(src));
    src.Text.emplace("abc");
    const TPVVObject* b = list.GetObject(list.AddObject(src));
    // The same checks run on both added records, each against its own expectation.
    for (auto [obj, want] : {std::pair{a, c.fromNil}, std::pair{b, c.fromText}}) {
      switch (want) {
        case Nil: EXPECT_FALSE(obj->Text); break;
        case Empty: ASSERT_TRUE(obj->Text); EXPECT_EQ(*obj->Text, ""); break;
        case Copy:
          ASSERT_TRUE(obj->Text);
          EXPECT_EQ(*obj->Text, "abc");
          // A copy must own its string, not point at the source's.
          EXPECT_NE(obj->Text.get(), src.Text.get());
          break;
      }
    }
    // Every object gets a name, empty when the source has none.
    ASSERT_TRUE(a->Name);
    EXPECT_EQ(*a->Name, "");
  }
}

TEST(VectObjectsTest, FontsAndCurvesPerKind) {
  struct Case {
    TPVVObjKind kind;
    bool font;
    bool curve;
  };
  const Case cases[] = {{pvvkLine, false, false},    {pvvkBox, false, false},
                        {pvvkBitmap, false, false},  {pvvkText, true, true},
                        {pvvkRuler, true, false},    {pvvkPolyline, false, false},
                        {pvvkAngle, true, false},    {pvvkMemo, true, false},
                        {pvvkLineLabel, true, true}, {pvvkUser, true, true}};
  // Only the kinds marked font keep the source's font, and only those marked curve keep its two
  // curve points.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    TPVVObjectList list;
    TPVVObject src = MakeObject(c.kind);
    src.Font.emplace();
    std::strcpy(src.Font->lfFaceName, "Arial");
    src.Font->lfWeight = 700;
    src.CurvePoints.emplace(std::vector<TPVDoublePoint>{{0.0, 0.5}, {1.0, 0.5}});
    TPVVObject* obj = list.GetObject(list.AddObject(src));
    EXPECT_EQ(static_cast<bool>(obj->Font), c.font);
    EXPECT_EQ(obj->CurvePointCount(), c.curve ? 2 : 0);
    if (c.font) {
      EXPECT_STREQ(obj->Font->lfFaceName, "Arial");
      // Changing the copy's weight or curve point must not reach the source, which shows the copy
      // owns separate blocks.
      obj->Font->lfWeight = 400;
      EXPECT_EQ(src.Font->lfWeight, 700);
    }
    if (c.curve) {
      (*obj->CurvePoints)[0].x = 9.0;
      EXPECT_EQ((*src.CurvePoints)[0].x, 0.0);
    }
  }
}

TEST(VectObjectsTest, DeepCopyOfTextObjectLeavesTheOriginalAlone) {
  TPVVObjectList list;
  TPVVObject src = MakeObject(pvvkText);
  src.Text.emplace("hello");
  src.Name.emplace("label");
  src.SoftShadow.emplace();
  src.SoftShadow->Enabled = true;
  src.SoftShadow->Radius = 7.5;
  src.SoftShadow->OffsetX = 2;
  src.SoftShadow->OffsetY = -3;
  src.SoftShadow->Intensity = 40;
  src.SoftShadow->Color = TPVRGB{1, 2, 3};
  // Screen points are not carried over to the added record. The copy reports 0 of them while the
  // source keeps its 1.
  src.PolyScreenPoints.emplace(std::vector<TPoint>{{1, 1}});
  src.PenColor = 0x123456;
  src.AnglePoints[2] = TPoint{7, 8};
  const int32_t h = list.AddObject(src);
  TPVVObject* copy = list.GetObject(h);

  EXPECT_EQ(copy->PenColor, 0x123456);
  EXPECT_EQ(copy->AnglePoints[2], (TPoint{7, 8}));
  EXPECT_EQ(copy->PolyScreenPointCount(), 0);
  ASSERT_TRUE(copy->SoftShadow);
  // The shadow is copied field by field into a block of its own, so changing the copy's radius
  // later leaves the source at 7.5.
  EXPECT_NE(copy->SoftShadow.get(), src.SoftShadow.get());
  EXPECT_TRUE(copy->SoftShadow->Enabled);
  EXPECT_EQ(copy->SoftShadow->Radius, 7.5);
  EXPECT_EQ(copy->SoftShadow->OffsetX, 2);
  EXPECT_EQ(copy->SoftShadow->OffsetY, -3);
  EXPECT_EQ(copy->SoftShadow->Intensity, 40);
  EXPECT_EQ(copy->SoftShadow->Color, (TPVRGB{1, 2, 3}));

  (*copy->Text)[0] = 'J';
  *copy->Name = "other";
  copy->SoftShadow->Radius = 1.0;
  EXPECT_EQ(*src.Text, "hello");
  EXPECT_EQ(*src.Name, "label");
  EXPECT_EQ(src.SoftShadow->Radius, 7.5);
  EXPECT_EQ(src.PolyScreenPointCount(), 1);
}

TEST(VectObjectsTest, MemoCopiesFormatsSizedByItsText) {
  TPVVObjectList list;
  TPVVObject src = MakeObject(pvvkMemo);
  src.Text.emplace("abcd");
  // Five entries are given for the 4-character text. The copy keeps text length + 1 = 5 entries
  // and zeroes the last one, so 77 becomes 0.
  src.MemoCharFormats.emplace(std::vector<int32_t>{1, 0, 1, 1, 77});
  src.MemoFormats.emplace();
  for (int i = 0; i < 2; ++i) {
    auto f = std::make_unique<TPVTextFormat>();
    f->UseCount = i + 1;
    // The first byte holds the name's length, 5, followed by the five letters. The copy is then
    // compared over the full 256 bytes.
    f->FontName[0] = 5;
    std::memcpy(f->FontName + 1, "Arial", 5);
    f->FontHeight = -12 - i;
    src.MemoFormats->push_back(std::move(f));
  }
  TPVVObject* copy = list.GetObject(list.AddObject(src));
  ASSERT_TRUE(copy->MemoCharFormats);
  EXPECT_EQ(*copy->MemoCharFormats, (std::vector<int32_t>{1, 0, 1, 1, 0}));
  ASSERT_TRUE(copy->MemoFormats);
  ASSERT_EQ(copy->MemoFormats->size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const TPVTextFormat& a = *(*copy->MemoFormats)[i];
    const TPVTextFormat& b = *(*src.MemoFormats)[i];
    EXPECT_NE(&a, &b);
    EXPECT_EQ(a.UseCount, b.UseCount);
    EXPECT_EQ(a.FontHeight, b.FontHeight);
    EXPECT_EQ(std::memcmp(a.FontName, b.FontName, 256), 0);
  }
  (*copy->MemoFormats)[0]->FontHeight = 99;
  (*copy->MemoCharFormats)[0] = 5;
  EXPECT_EQ((*src.MemoFormats)[0]->FontHeight, -12);
  EXPECT_EQ((*src.MemoCharFormats)[0], 1);

  // A memo without formats gets none; one without text but with formats gets one entry.
  TPVVObject bare = MakeObject(pvvkMemo);
  EXPECT_FALSE(list.GetObject(list.AddObject(bare))->MemoCharFormats);
  // With no text the copy gets a single entry, and the source's 3 becomes 0. MemoFormats is
  // present but empty.
  bare.MemoCharFormats.emplace(std::vector<int32_t>{3});
  const TPVVObject* noText = list.GetObject(list.AddObject(bare));
  EXPECT_FALSE(noText->Text);
  ASSERT_TRUE(noText->MemoCharFormats);
  EXPECT_EQ(*noText->MemoCharFormats, std::vector<int32_t>{0});
  ASSERT_TRUE(noText->MemoFormats);
  EXPECT_TRUE(noText->MemoFormats->empty());
}

TEST(VectObjectsTest, PolylinePointsOnlyForPolylines) {
  TPVVObjectList list;
  TPVVObject src = MakeObject(pvvkPolyline);
  src.PolyPoints.emplace(std::vector<TPoint>{{1, 2}, {3, 4}, {5, 0}});
  src.PolyBaseRect = TRect{1, 0, 5, 4};
  src.AnglePoints[0] = TPoint{9, 9};
  // A polyline keeps its points and base rectangle in storage of its own.
  TPVVObject* poly = list.GetObject(list.AddObject(src));
  EXPECT_EQ(poly->PolyPointCount(), 3);
  EXPECT_EQ(poly->PolyBaseRect, (TRect{1, 0, 5, 4}));
  (*poly->PolyPoints)[0].x = 100;
  EXPECT_EQ((*src.PolyPoints)[0].x, 1);

  // The same source as an angle gets no polyline points and an empty base rectangle, but
  // AnglePoints is copied as for any kind.
  src.Kind = pvvkAngle;
  const TPVVObject* angle = list.GetObject(list.AddObject(src));
  EXPECT_FALSE(angle->PolyPoints);
  EXPECT_EQ(angle->PolyBaseRect, TRect{});
  EXPECT_EQ(angle->AnglePoints[0], (TPoint{9, 9}));
}

TEST(VectObjectsTest, UserObjectIsClonedAndToldItsHandle) {
  TPVVObjectList list;
  list.AddObject(MakeObject(pvvkBox));
  TPVVObject src = MakeObject(pvvkUser);
  auto user = std::make_unique<CountingUserObject>();
  user->Value = 42;
  src.UserObject.reset(std::move(user));
  // The store adds a clone rather than the source's object. The clone is told its handle once and
  // points back at its record, while the source's object keeps Handle -1 and Value 42.
  const int32_t h = list.AddObject(src);
  TPVVObject* obj = list.GetObject(h);
  auto* clone = dynamic_cast<CountingUserObject*>(obj->UserObject.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, src.UserObject.get());
  EXPECT_EQ(clone->Value, 42);
  EXPECT_EQ(clone->Handle, h);
  EXPECT_EQ(clone->HandleCalls, 1);
  EXPECT_EQ(clone->Record, obj);
  clone->Value = 1;
  EXPECT_EQ(static_cast<CountingUserObject*>(src.UserObject.get())->Value, 42);
  EXPECT_EQ(src.UserObject->Handle, -1);
}

TEST(VectObjectsTest, UserDataIsNotCopiedAndIsFreedWhenOwned) {
  TPVVObjectList list;
  const int32_t h = list.AddObject(MakeObject(pvvkBox));
  void* block = std::malloc(16);
  list.SetObjectUserData(h, block);
  list.SetObjectUserDataLen(h, 16);
  // Copying a record never carries its user data: the copy gets null and length 0, and the
  // original keeps its block.
  const int32_t h2 = list.AddObject(*list.GetObject(h));
  EXPECT_EQ(static_cast<void*>(list.GetObject(h2)->UserData), nullptr);
  EXPECT_EQ(list.GetObject(h2)->UserDataLen, 0);
  EXPECT_EQ(static_cast<void*>(list.GetObject(h)->UserData), block);

  // Unowned data (length 0) is left to the caller.
  int local = 0;
  list.SetObjectUserData(h2, &local);
  // With length 0 the block is not the store's, so FreeObjectData leaves the pointer alone.
  list.FreeObjectData(*list.GetObject(h2));
  EXPECT_EQ(static_cast<void*>(list.GetObject(h2)->UserData), &local);

  // With length 16 the store owns the block, so FreeObjectData frees it and resets both fields.
  list.FreeObjectData(*list.GetObject(h));
  EXPECT_EQ(static_cast<void*>(list.GetObject(h)->UserData), nullptr);
  EXPECT_EQ(list.GetObject(h)->UserDataLen, 0);
  // A second owned block is freed with its record (the sanitizer checks the leak).
  list.SetObjectUserData(h, std::malloc(8));
  list.SetObjectUserDataLen(h, 8);
}

TEST(VectObjectsTest, FreeObjectDataEmptiesEveryOwnedBlock) {
  TPVVObjectList list;
  auto bmp = SolidBitmap(7);
  TPVVObject src = MakeObject(pvvkMemo);
  src.Text.emplace("xy");
  src.Name.emplace("n");
  src.Font.emplace();
  src.MemoCharFormats.emplace(std::vector<int32_t>{0, 0});
  src.MemoFormats.emplace();
  src.MemoFormats->push_back(std::make_unique<TPVTextFormat>());
  const int32_t h = list.AddObject(src);
  list.SetObjectBitmap(h, bmp.get());
  TPVVObject* obj = list.GetObject(h);
  obj->PolyPoints.emplace(std::vector<TPoint>{{1, 1}});
  obj->PolyBaseRect = TRect{1, 1, 1, 1};
  obj->PolyScreenPoints.emplace();
  obj->CurvePoints.emplace(1);
  obj->UserObject.emplace();
  // FreeObjectData empties every owned block, including the soft shadow. Entry 0 had this object
  // as its only use, so the entry itself is released and resolves to null.
  list.FreeObjectData(*obj);
  EXPECT_EQ(obj->BitmapIndex, -1);
  EXPECT_EQ(list.GetSharedBitmap(0), nullptr);
  EXPECT_FALSE(obj->Text);
  EXPECT_FALSE(obj->Name);
  EXPECT_FALSE(obj->Font);
  EXPECT_FALSE(obj->MemoCharFormats);
  EXPECT_FALSE(obj->MemoFormats);
  EXPECT_FALSE(obj->CurvePoints);
  EXPECT_FALSE(obj->PolyPoints);
  EXPECT_EQ(obj->PolyBaseRect, TRect{});
  EXPECT_FALSE(obj->PolyScreenPoints);
  EXPECT_FALSE(obj->SoftShadow);
  EXPECT_FALSE(obj->UserObject);
}

TEST(VectObjectsTest, RecordsNeverMoveAcrossThousandsOfAdds) {
  TPVVObjectList list;
  std::vector<TPVVObject*> held;
  TPVVObject src = MakeObject(pvvkText);
  // Pointers taken right after each add must still be valid after all 10000 adds, which shows
  // records are never moved as the store grows.
  for (int32_t i = 0; i < 10000; ++i) {
    src.X1 = i;
    src.X2 = i + 1;
    src.Text.emplace(std::to_string(i));
    ASSERT_EQ(list.AddObject(src), i);
    held.push_back(list.GetObject(i));
  }
  ASSERT_EQ(list.ObjectCount(), 10000);
  ASSERT_EQ(list.DrawCount(), 10000);
  for (int32_t i = 0; i < 10000; i += 1) {
    ASSERT_EQ(held[static_cast<size_t>(i)], list.GetObject(i));
    ASSERT_EQ(held[static_cast<size_t>(i)]->X1, i);
    ASSERT_EQ(*held[static_cast<size_t>(i)]->Text, std::to_string(i));
  }
  list.RemoveAllObjects();
  EXPECT_EQ(list.ObjectCount(), 0);
  EXPECT_EQ(list.DrawCount(), 0);
}

TEST(VectObjectsTest, SelectionRules) {
  RecordingList list;
  list.AddObject(MakeObject(pvvkBox));
  TPVVObject fixed = MakeObject(pvvkBox);
  // This style lacks the selectable bit, so handle 1 cannot join the selection.
  fixed.Style = PVV_MOVABLE | PVV_VISIBLE;
  list.AddObject(fixed);
  list.AddObject(MakeObject(pvvkLine));

  // SelectionAdd fires no DoSelectObject, while SelectObject fires one and appends, giving {2, 0}.
  list.SelectionAdd(1);  // not selectable
  EXPECT_EQ(list.SelectionCount(), 0);
  list.SelectionAdd(PVV_LAST);
  EXPECT_EQ(list.Selection(), std::vector<int32_t>{2});
  EXPECT_TRUE(list.IsObjectSelected(PVV_LAST));
  EXPECT_EQ(list.Count("DoSelectObject"), 0);
  list.SelectObject(0);
  EXPECT_EQ(list.Selection(), (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(list.Count("DoSelectObject"), 1);

  // DeselectObject fires only when the handle was selected. DeselectAll fires the selection event
  // and then Update, in that order.
  list.DeselectObject(1);  // absent: nothing fires
  EXPECT_EQ(list.Count("DoSelectObject"), 1);
  list.DeselectObject(PVV_LAST);
  EXPECT_EQ(list.Selection(), std::vector<int32_t>{0});
  EXPECT_FALSE(list.IsObjectSelected(2));
  EXPECT_EQ(list.Count("DoSelectObject"), 2);

  list.calls.clear();
  list.DeselectAll();
  EXPECT_EQ(list.SelectionCount(), 0);
  EXPECT_EQ(list.calls, (std::vector<std::string>{"DoSelectObject", "Update"}));
}

TEST(VectObjectsTest, SharingBitmapsCountsUses) {
  for (bool share : {true, false}) {
    SCOPED_TRACE(share);
    TPVVObjectList list;
    list.ShareBitmaps = share;
    auto bmp = SolidBitmap(9);
    const int32_t h = list.AddObject(MakeObject(pvvkBitmap));
    list.SetObjectBitmap(h, bmp.get());
    ASSERT_EQ(list.GetObject(h)->BitmapIndex, 0);
    // A plain copy of the record still names entry 0. Adding it either joins that entry or copies
    // its bitmap into a new one.
    const TPVVObject src = *list.GetObject(h);  // plain fields: BitmapIndex 0
    list.AddObject(src);
    list.AddObject(src);
    if (share) {
      EXPECT_EQ(list.SharedBitmapCount(), 1);
      EXPECT_EQ(list.SharedBitmapEntry(0).UseCount, 3);
    } else {
      EXPECT_EQ(list.SharedBitmapCount(), 3);
      for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.SharedBitmapEntry(i).UseCount, 1);
        EXPECT_EQ(list.GetObject(i)->BitmapIndex, i);
      }
      EXPECT_NE(list.GetSharedBitmap(1), list.GetSharedBitmap(0));
    }
    // Giving an equal bitmap shares it (or copies it without sharing).
    auto same = SolidBitmap(9);
    const int32_t h4 = list.AddObject(MakeObject(pvvkBitmap));
    list.SetObjectBitmap(h4, same.get());
    // With sharing, an equal bitmap is found in entry 0. Without it, the bitmap goes to the next
    // new entry, 3.
    EXPECT_EQ(list.GetObject(h4)->BitmapIndex, share ? 0 : 3);
    list.SetObjectBitmap(h4, nullptr);
    EXPECT_EQ(list.GetObject(h4)->BitmapIndex, -1);
    // A memo takes its bitmap only when drawn over it.
    TPVVObject memo = MakeObject(pvvkMemo);
    memo.BitmapIndex = 0;
    EXPECT_EQ(list.GetObject(list.AddObject(memo))->BitmapIndex, -1);
    memo.MemoBitmap = true;
    EXPECT_GE(list.GetObject(list.AddObject(memo))->BitmapIndex, 0);
  }
}

TEST(VectObjectsTest, ReleasingAndReusingEntries) {
  TPVVObjectList list;
  auto a = SolidBitmap(1);
  auto b = SolidBitmap(2);
  const int32_t h0 = list.AddObject(MakeObject(pvvkBitmap));
  const int32_t h1 = list.AddObject(MakeObject(pvvkBitmap));
  list.SetObjectBitmap(h0, a.get());
  list.SetObjectBitmap(h1, b.get());
  EXPECT_EQ(list.SharedBitmapCount(), 2);
  // A negative index is ignored rather than treated as an entry.
  list.ReleaseSharedBitmap(-5);  // ignored
  list.SetObjectBitmap(h0, nullptr);
  EXPECT_EQ(list.GetSharedBitmap(0), nullptr);
  // Entry 0 is free again after h0 let go of it, so the next slot handed out is 0 rather than a
  // new one at the end.
  EXPECT_EQ(list.AllocSharedBitmapSlot(), 0);  // the free entry is reused
  list.SetObjectBitmap(h0, a.get());
  EXPECT_EQ(list.GetObject(h0)->BitmapIndex, 0);
  // Finding is by equal pixels: b is in entry 1, and a new bitmap of value 3 matches nothing.
  EXPECT_EQ(list.FindSharedBitmap(*b), 1);
  EXPECT_EQ(list.FindSharedBitmap(*SolidBitmap(3)), -1);
  EXPECT_EQ(list.GetSharedBitmap(-1), nullptr);
}

// An object given its own entry, or that entry's bitmap, keeps it.
TEST(VectObjectsTest, ReassigningOwnBitmapKeepsIt) {
  for (bool share : {true, false}) {
    for (bool byIndex : {true, false}) {
      SCOPED_TRACE(std::to_string(share) + std::to_string(byIndex));
      TPVVObjectList list;
      list.ShareBitmaps = share;
      auto bmp = SolidBitmap(5);
      const int32_t h = list.AddObject(MakeObject(pvvkBitmap));
      list.SetObjectBitmap(h, bmp.get());
      const int32_t index = list.GetObject(h)->BitmapIndex;
      if (byIndex)
        list.SetObjectBitmapIndex(h, index);
      else
        list.SetObjectBitmap(h, list.GetSharedBitmap(index));
      const int32_t now = list.GetObject(h)->BitmapIndex;
      ASSERT_GE(now, 0);
      ASSERT_NE(list.GetSharedBitmap(now), nullptr);
      EXPECT_EQ(list.GetSharedBitmap(now)->GetScanline(0)[0], 5);
      EXPECT_EQ(list.SharedBitmapEntry(now).UseCount, 1);
    }
  }
}

TEST(VectObjectsTest, RemoveAllObjectsKeepsOnlyTheTemplateBitmap) {
  RecordingList list;
  auto tb = SolidBitmap(200);
  // The temporary is gone after this statement, so entry 0 must hold a copy. The next line frees
  // entry 0 and puts tb in entry 1.
  list.SetObjectBitmap(PVV_TEMPLATE, SolidBitmap(1).get());
  list.SetObjectBitmap(PVV_TEMPLATE, tb.get());  // entry 1, entry 0 freed
  auto other = SolidBitmap(3);
  const int32_t h = list.AddObject(MakeObject(pvvkBitmap));
  list.SetObjectBitmap(h, other.get());
  list.SelectObject(h);
  ASSERT_EQ(list.SharedBitmapCount(), 2);
  ASSERT_EQ(list.NewObject.BitmapIndex, 1);
  list.calls.clear();

  list.RemoveAllObjects();
  // The hooks fire in this exact order for one removal.
  EXPECT_EQ(list.calls, (std::vector<std::string>{"ResetMouseState", "SaveUndo",
                                                   "DoVectorialChanged", "Update"}));
  EXPECT_EQ(list.ObjectCount(), 0);
  EXPECT_EQ(list.DrawCount(), 0);
  EXPECT_EQ(list.SelectionCount(), 0);
  ASSERT_EQ(list.SharedBitmapCount(), 1);
  EXPECT_EQ(list.NewObject.BitmapIndex, 0);
  EXPECT_EQ(list.SharedBitmapEntry(0).UseCount, 1);
  ASSERT_NE(list.GetSharedBitmap(0), nullptr);
  // Row 2, byte 11 is the last byte of the 4 by 3 bitmap (4 * 3 - 1 = 11), so the moved template
  // is whole.
  EXPECT_EQ(list.GetSharedBitmap(0)->GetScanline(2)[11], 200);

  // Without a template bitmap the table ends empty.
  list.SetObjectBitmap(PVV_TEMPLATE, nullptr);
  list.RemoveAllObjects();
  EXPECT_EQ(list.SharedBitmapCount(), 0);
  EXPECT_EQ(list.NewObject.BitmapIndex, -1);
}

TEST(VectObjectsTest, CopyingABitmapObjectGivesItsOwnEntry) {
  RecordingList source;
  RecordingList target;
  auto shown = SolidBitmap(10);
  const int32_t h = source.AddObject(MakeObject(pvvkBitmap));
  source.SetObjectBitmap(h, shown.get());
  // The target already holds an equal bitmap, a free entry and another one.
  auto equal = SolidBitmap(10);
  auto gone = SolidBitmap(11);
  auto kept = SolidBitmap(12);
  const int32_t t0 = target.AddObject(MakeObject(pvvkBitmap));
  const int32_t t1 = target.AddObject(MakeObject(pvvkBitmap));
  const int32_t t2 = target.AddObject(MakeObject(pvvkBitmap));
  target.SetObjectBitmap(t0, equal.get());
  target.SetObjectBitmap(t1, gone.get());
  target.SetObjectBitmap(t2, kept.get());
  // Releasing t1's bitmap leaves entry 1 free, between the equal entry 0 and entry 2.
  target.SetObjectBitmap(t1, nullptr);
  target.calls.clear();

  // The copy becomes handle 3 and fills the free entry 1, even though entry 0 holds an equal
  // bitmap. It has its own storage, and only Update fires on the target.
  const int32_t copied = source.CopyObjectTo(h, target);
  EXPECT_EQ(copied, 3);
  EXPECT_EQ(target.GetObject(copied)->BitmapIndex, 1);  // the free entry
  EXPECT_EQ(target.SharedBitmapEntry(1).UseCount, 1);
  EXPECT_EQ(target.SharedBitmapEntry(0).UseCount, 1);
  EXPECT_EQ(target.SharedBitmapEntry(2).UseCount, 1);
  EXPECT_EQ(target.SharedBitmapCount(), 3);
  EXPECT_NE(target.GetSharedBitmap(1), source.GetSharedBitmap(0));
  EXPECT_EQ(target.GetSharedBitmap(1)->GetScanline(0)[0], 10);
  EXPECT_EQ(source.SharedBitmapEntry(0).UseCount, 1);
  EXPECT_EQ(target.calls, std::vector<std::string>{"Update"});
}

TEST(VectObjectsTest, CopyAllObjectsToAnotherStoreIsIndependent) {
  auto source = std::make_unique<RecordingList>();
  auto target = std::make_unique<RecordingList>();
  auto bmp = SolidBitmap(4);
  TPVVObject text = MakeObject(pvvkText);
  text.Text.emplace("t");
  source->AddObject(text);
  TPVVObject memo = MakeObject(pvvkMemo, 5, 5, 1, 1);
  memo.Text.emplace("m");
  memo.MemoBitmap = true;
  source->AddObject(memo);
  source->SetObjectBitmap(1, bmp.get());
  TPVVObject poly = MakeObject(pvvkPolyline);
  source->AddObject(poly);
  source->AddPolylinePoint(2, 20, 30);
  source->AddPolylinePoint(2, 20, 30);
  source->AddPolylinePoint(2, -4, 3);
  // The repeated (20, 30) is dropped, leaving two points. The object's corners and its base
  // rectangle both become {-4, 0, 20, 30}.
  EXPECT_EQ(source->GetObject(2)->PolyPointCount(), 2);
  EXPECT_EQ((TRect{source->GetObject(2)->X1, source->GetObject(2)->Y1,
                   source->GetObject(2)->X2, source->GetObject(2)->Y2}),
            (TRect{-4, 0, 20, 30}));
  EXPECT_EQ(source->GetObject(2)->PolyBaseRect, (TRect{-4, 0, 20, 30}));

  source->CopyAllObjectsTo(*target);
  ASSERT_EQ(target->ObjectCount(), 3);
  EXPECT_EQ(*target->GetObject(0)->Text, "t");
  EXPECT_EQ(*target->GetObject(1)->Text, "m");
  EXPECT_EQ(target->GetObject(1)->BitmapIndex, 0);
  EXPECT_EQ(target->GetObject(2)->PolyPointCount(), 2);
  // Each of the three copied objects triggers an Update, and the whole copy adds one more at the
  // end: 3 + 1 = 4.
  EXPECT_EQ(target->Count("Update"), 4);  // one per object, one at the end

  (*target->GetObject(0)->Text)[0] = 'X';
  (*target->GetObject(2)->PolyPoints)[0].x = 0;
  EXPECT_EQ(*source->GetObject(0)->Text, "t");
  EXPECT_EQ((*source->GetObject(2)->PolyPoints)[0].x, 20);

  // Either store may go first.
  source.reset();
  EXPECT_EQ(target->GetSharedBitmap(0)->GetScanline(0)[0], 4);
  target.reset();

  // Copying a store into itself copies each object once.
  TPVVObjectList self;
  self.AddObject(text);
  self.AddObject(text);
  // Only the two objects present when the copy starts are copied, so 2 becomes 4 rather than
  // growing without end.
  self.CopyAllObjectsTo(self);
  EXPECT_EQ(self.ObjectCount(), 4);
}

TEST(VectObjectsTest, AngleBoundingBoxHoldsBothArms) {
  struct Case {
    TPoint p0, vertex, p2;
    TRect box;
  };
  const Case cases[] = {
      {{10, 0}, {0, 0}, {0, 10}, {-10, -10, 10, 10}},
      {{-30, 5}, {0, 0}, {4, -2}, {-30, -5, 30, 5}},  // arms on the smaller side
      {{50, 50}, {40, 40}, {45, 20}, {30, 20, 50, 60}},
      {{7, 7}, {7, 7}, {7, 7}, {7, 7, 7, 7}},
  };
  // For vertex (40, 40) and arms (50, 50) and (45, 20), the half-width is max(10, 5) = 10 and the
  // half-height is max(10, 20) = 20, giving {30, 20, 50, 60}. Three equal points give a box of
  // zero size.
  for (const Case& c : cases) EXPECT_EQ(AngleBoundingBox(c.p0, c.vertex, c.p2), c.box);
}

TEST(VectObjectsTest, FontOfAnObject) {
  RecordingList list;
  const int32_t h = list.AddObject(MakeObject(pvvkText));
  // An object without a font has no styles.
  EXPECT_TRUE(list.GetObjectFontStyle(h).IsEmpty());
  LOGFONTA font;
  font.lfWeight = 700;
  font.lfItalic = 1;
  std::strcpy(font.lfFaceName, "Arial");
  // Sets the font together with PenColor. Weight 700 then reads as bold and lfItalic 1 as italic,
  // and the change fires one Update.
  list.SetObjectFont(h, font, 0x0000FF);
  EXPECT_EQ(list.GetObject(h)->PenColor, 0x0000FF);
  ASSERT_TRUE(list.GetObject(h)->Font);
  EXPECT_STREQ(list.GetObject(h)->Font->lfFaceName, "Arial");
  const TFontStyles styles = list.GetObjectFontStyle(h);
  EXPECT_TRUE(styles.Contains(fsBold));
  EXPECT_TRUE(styles.Contains(fsItalic));
  EXPECT_FALSE(styles.Contains(fsUnderline));
  EXPECT_EQ(list.Count("Update"), 1);
  // Setting the template's font does not fire Update, so the count stays at 1.
  list.SetObjectFont(PVV_TEMPLATE, font, 0);  // the template does not update
  EXPECT_EQ(list.Count("Update"), 1);
}

TEST(VectObjectsTest, UserObjectsByClassName) {
  // The registry as the program's set-up leaves it, or a temporary one.
  const bool hadRegistry = UserObjectClasses != nullptr;
  // A registry is made only when none exists, and it is reset at the end in that case, so the
  // program's own entries are never lost.
  if (!hadRegistry) UserObjectClasses = std::make_unique<std::vector<TPVVUserObjectClass>>();
  const size_t before = UserObjectClasses->size();
  UserObjectClasses->push_back({"Counter", [] {
                                  auto o = std::make_unique<CountingUserObject>();
                                  o->Value = 1;
                                  return std::unique_ptr<TObject>(std::move(o));
                                }});
  UserObjectClasses->push_back({"Counter", [] {
                                  auto o = std::make_unique<CountingUserObject>();
                                  o->Value = 2;
                                  return std::unique_ptr<TObject>(std::move(o));
                                }});
  UserObjectClasses->push_back(
      {"Plain", [] { return std::make_unique<platform::TObject>(); }});

  // Of the two "Counter" entries the first wins, giving Value 1. A new object has no owner, no
  // record and Handle -1.
  auto first = CreateVectObjectByClassName("Counter");
  auto* counter = dynamic_cast<CountingUserObject*>(first.get());
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->Value, 1);  // the first match
  EXPECT_EQ(counter->Owner, nullptr);
  EXPECT_EQ(counter->Record, nullptr);
  EXPECT_EQ(counter->Handle, -1);
  EXPECT_EQ(counter->Reserved, 0);
  // Names match case-sensitively. A factory whose product is not a user object gives null, and so
  // does the empty name.
  EXPECT_EQ(CreateVectObjectByClassName("counter"), nullptr);  // case counts
  EXPECT_EQ(CreateVectObjectByClassName("Plain"), nullptr);    // not a user object
  EXPECT_EQ(CreateVectObjectByClassName(""), nullptr);

  // Cutting back to the size before the test removes only the entries added here.
  UserObjectClasses->resize(before);
  if (!hadRegistry) UserObjectClasses.reset();
  EXPECT_EQ(CreateVectObjectByClassName("Counter"), nullptr);
}

}  // namespace
}  // namespace calmora
