// The object store's edge cases and its three mended faults as one table, and stores copied
// into each other and freed in either order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/proc/component/pictavo_proc_tools.h"
#include "imaging/view/vect_objects.h"
#include "tests/imaging/view/vect_object_builders.h"

namespace calmora {
namespace {

using test::MakeObject;

// A store that counts the selection events it fires.
class CountingList : public TPVVObjectList {
 public:
  // Counts selection events only; the other hooks keep the base behaviour.
  void DoSelectObject() override { ++selectEvents; }
  int selectEvents = 0;
};

// Makes a 5 by 4 24-bit bitmap. Each row is 5 * 3 = 15 bytes, all set to value, so two bitmaps
// made with the same value compare equal in SameBitmaps and different values compare unequal.
std::unique_ptr<TPVBitmap> Solid(uint8_t value) {
  auto bmp = std::make_unique<TPVBitmap>(5, 4, pv24RGB);
  for (int32_t y = 0; y < 4; ++y) std::memset(bmp->GetScanline(y), value, 15);
  return bmp;
}

// Packs the corners as X1, Y1, X2, Y2 so they can be compared as one TRect.
TRect Corners(const TPVVObject& obj) { return TRect{obj.X1, obj.Y1, obj.X2, obj.Y2}; }

// Inclusive on every edge, so a point lying on the box's border counts as held.
bool Holds(const TRect& box, const TPoint& p) {
  return p.x >= box.Left && p.x <= box.Right && p.y >= box.Top && p.y <= box.Bottom;
}

// One named check per row of the table. The name becomes the test name through the generator
// below, and PrintTo makes gtest print the name instead of raw bytes.
struct ModelCase {
  const char* Name;
  void (*Check)();
};
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.Name; }

const ModelCase kModelCases[] = {
    {"LastObjectOfThreeIsHandleTwoAndNoObjectIsNil",
     [] {
       TPVVObjectList list;
       for (int i = 0; i < 3; ++i) list.AddObject(MakeObject(pvvkBox, i, 0, 9, 9));
       // With handles 0, 1 and 2, PVV_LAST resolves to 2. X1 equals the loop index, so X1 == 2
       // confirms the record really is the third object.
       EXPECT_EQ(list.GetObject(PVV_LAST), list.GetObject(2));
       EXPECT_EQ(list.GetObject(PVV_LAST)->X1, 2);
       EXPECT_EQ(list.GetObject(PVV_NONE), nullptr);
       EXPECT_EQ(list.GetObject(PVV_ALL), nullptr);
     }},
    {"BoxCornersAreSwappedALineKeepsItsDirection",
     [] {
       TPVVObjectList list;
       const int32_t box = list.AddObject(MakeObject(pvvkBox, 40, 30, 10, 20));
       const int32_t line = list.AddObject(MakeObject(pvvkLine, 40, 30, 10, 20));
       // The box's corners are stored ordered, min first, while the line given the same numbers
       // keeps its start at (40, 30).
       EXPECT_EQ(Corners(*list.GetObject(box)), (TRect{10, 20, 40, 30}));
       EXPECT_EQ(Corners(*list.GetObject(line)), (TRect{40, 30, 10, 20}));
     }},
    {"TextWithoutTextGetsAnEmptyOneAMemoKeepsNil",
     [] {
       TPVVObjectList list;
       const TPVVObject* text = list.GetObject(list.AddObject(MakeObject(pvvkText, 0, 0, 9, 9)));
       const TPVVObject* memo = list.GetObject(list.AddObject(MakeObject(pvvkMemo, 0, 0, 9, 9)));
       ASSERT_TRUE(text->Text);
       EXPECT_EQ(*text->Text, "");
       EXPECT_FALSE(memo->Text);
     }},
    {"TheSameBitmapObjectAddedTwiceSharesOneEntryOrGetsTwo",
     [] {
       for (bool share : {true, false}) {
         SCOPED_TRACE(share);
         TPVVObjectList list;
         list.ShareBitmaps = share;
         auto bmp = Solid(60);
         // The template's bitmap becomes entry 0 with one use. The object added below names that
         // entry through BitmapIndex 0.
         list.SetObjectBitmap(PVV_TEMPLATE, bmp.get());  // entry 0, one use
         TPVVObject src = MakeObject(pvvkBitmap, 0, 0, 9, 9);
         src.BitmapIndex = 0;
         const int32_t a = list.AddObject(src);
         const int32_t b = list.AddObject(src);
         // When sharing, each add reuses entry 0, so its use count goes 1 + 2 = 3. Without
         // sharing, each add gets a copy in a new entry, 1 and then 2, and entry 0 stays at one
         // use.
         if (share) {
           EXPECT_EQ(list.SharedBitmapCount(), 1);
           EXPECT_EQ(list.SharedBitmapEntry(0).UseCount, 1 + 2);
           EXPECT_EQ(list.GetObject(a)->BitmapIndex, 0);
           EXPECT_EQ(list.GetObject(b)->BitmapIndex, 0);
         } else {
           ASSERT_EQ(list.SharedBitmapCount(), 3);
           EXPECT_EQ(list.SharedBitmapEntry(0).UseCount, 1);
           EXPECT_EQ(list.GetObject(a)->BitmapIndex, 1);
           EXPECT_EQ(list.GetObject(b)->BitmapIndex, 2);
           for (int32_t i : {1, 2}) {
             EXPECT_EQ(list.SharedBitmapEntry(i).UseCount, 1);
             EXPECT_TRUE(SameBitmaps(*list.GetSharedBitmap(i), *bmp));
           }
         }
       }
     }},
    {"AnObjectThatIsNotSelectableIsNotAdded",
     [] {
       TPVVObjectList list;
       TPVVObject fixed = MakeObject(pvvkBox, 0, 0, 9, 9);
       // Leaves out the style bit that makes the object selectable, so SelectionAdd on its handle
       // is ignored and the selection stays {0}.
       fixed.Style = PVV_MOVABLE | PVV_SIZEABLE | PVV_VISIBLE;
       list.AddObject(MakeObject(pvvkBox, 0, 0, 9, 9));
       list.SelectionAdd(0);
       list.SelectionAdd(list.AddObject(fixed));
       EXPECT_EQ(list.Selection(), std::vector<int32_t>{0});
     }},
    {"DeselectingAnObjectThatIsNotSelectedFiresNothing",
     [] {
       CountingList list;
       list.AddObject(MakeObject(pvvkBox, 0, 0, 9, 9));
       list.AddObject(MakeObject(pvvkBox, 0, 0, 9, 9));
       list.SelectionAdd(0);
       // Handle 1 was never selected, so no event fires. Deselecting the selected 0 then fires
       // exactly one.
       list.DeselectObject(1);
       EXPECT_EQ(list.selectEvents, 0);
       EXPECT_EQ(list.Selection(), std::vector<int32_t>{0});
       list.DeselectObject(0);
       EXPECT_EQ(list.selectEvents, 1);
     }},
    {"RemovingAllObjectsLeavesACopyOfTheTemplateBitmapAtZero",
     [] {
       TPVVObjectList list;
       auto first = Solid(1);
       auto templ = Solid(2);
       const int32_t h = list.AddObject(MakeObject(pvvkBitmap, 0, 0, 9, 9));
       list.SetObjectBitmap(h, first.get());
       // The temporary from Solid(3) is destroyed at the end of this statement, so the store must
       // keep its own copy. Replacing it on the next line frees entry 1 and puts the template in
       // entry 2.
       list.SetObjectBitmap(PVV_TEMPLATE, Solid(3).get());
       list.SetObjectBitmap(PVV_TEMPLATE, templ.get());  // entry 2; entry 1 freed
       ASSERT_EQ(list.NewObject.BitmapIndex, 2);
       const TPVBitmap* before = list.GetSharedBitmap(2);
       // After the removal only the template's bitmap survives, moved to entry 0 with one use. It
       // is held as a new copy, so the pointer differs from the one taken before but the pixels
       // still equal templ.
       list.RemoveAllObjects();
       ASSERT_EQ(list.SharedBitmapCount(), 1);
       EXPECT_EQ(list.NewObject.BitmapIndex, 0);
       EXPECT_EQ(list.SharedBitmapEntry(0).UseCount, 1);
       ASSERT_NE(list.GetSharedBitmap(0), nullptr);
       EXPECT_NE(list.GetSharedBitmap(0), before);
       EXPECT_TRUE(SameBitmaps(*list.GetSharedBitmap(0), *templ));
     }},
    {"APolylinePointGivenTwiceInARowIsStoredOnce",
     [] {
       TPVVObjectList list;
       const int32_t h = list.AddObject(MakeObject(pvvkPolyline, 0, 0, 0, 0));
       // The second (5, 6) repeats the point just before it and is dropped. The last (5, 6)
       // follows (7, 1), so it is kept, giving three points.
       for (TPoint p : {TPoint{5, 6}, TPoint{5, 6}, TPoint{7, 1}, TPoint{5, 6}})
         list.AddPolylinePoint(h, p.x, p.y);
       EXPECT_EQ(*list.GetObject(h)->PolyPoints,
                 (std::vector<TPoint>{{5, 6}, {7, 1}, {5, 6}}));
     }},
    {"ACopiedBitmapObjectGetsItsOwnEntryWithOneUse",
     [] {
       TPVVObjectList source;
       TPVVObjectList target;
       auto bmp = Solid(70);
       const int32_t h = source.AddObject(MakeObject(pvvkBitmap, 0, 0, 9, 9));
       source.SetObjectBitmap(h, bmp.get());
       // The target already holds an equal bitmap used twice.
       for (int i = 0; i < 2; ++i)
         target.SetObjectBitmap(target.AddObject(MakeObject(pvvkBitmap, 0, 0, 9, 9)), bmp.get());
       ASSERT_EQ(target.SharedBitmapEntry(0).UseCount, 2);
       // Although the target already holds an equal bitmap in entry 0, the copied object does not
       // join it. It gets entry 1 with one use, and neither entry 0's count of 2 nor the source's
       // count of 1 changes.
       const int32_t copy = source.CopyObjectTo(h, target);
       const int32_t index = target.GetObject(copy)->BitmapIndex;
       EXPECT_EQ(index, 1);
       EXPECT_EQ(target.SharedBitmapEntry(index).UseCount, 1);
       EXPECT_EQ(target.SharedBitmapEntry(0).UseCount, 2);
       EXPECT_EQ(source.SharedBitmapEntry(0).UseCount, 1);
     }},
    {"AnObjectGivenItsOwnEntryOrThatEntrysBitmapKeepsIt",
     [] {
       for (bool share : {true, false})
         for (bool byIndex : {true, false}) {
           SCOPED_TRACE(std::to_string(share) + std::to_string(byIndex));
           TPVVObjectList list;
           list.ShareBitmaps = share;
           auto bmp = Solid(80);
           const int32_t h = list.AddObject(MakeObject(pvvkBitmap, 0, 0, 9, 9));
           list.SetObjectBitmap(h, bmp.get());
           const int32_t own = list.GetObject(h)->BitmapIndex;
           // In all four cases, giving an object back its own entry, or that entry's bitmap, must
           // leave it on an entry with one use whose pixels still equal bmp.
           if (byIndex)
             list.SetObjectBitmapIndex(h, own);
           else
             list.SetObjectBitmap(h, list.GetSharedBitmap(own));
           const TPVBitmap* now = list.GetSharedBitmap(list.GetObject(h)->BitmapIndex);
           ASSERT_NE(now, nullptr);
           EXPECT_TRUE(SameBitmaps(*now, *bmp));
           EXPECT_EQ(list.SharedBitmapEntry(list.GetObject(h)->BitmapIndex).UseCount, 1);
         }
     }},
    {"ABitmapObjectKeepsItsCaptionAndANilOneStaysNil",
     [] {
       TPVVObjectList list;
       TPVVObject src = MakeObject(pvvkBitmap, 0, 0, 9, 9);
       EXPECT_FALSE(list.GetObject(list.AddObject(src))->Text);
       src.Text.emplace("caption");
       const TPVVObject* copy = list.GetObject(list.AddObject(src));
       ASSERT_TRUE(copy->Text);
       EXPECT_EQ(*copy->Text, "caption");
       // The caption is copied into separate storage, not shared with the source record.
       EXPECT_NE(copy->Text.get(), src.Text.get());
     }},
    {"AnAngleBoxHoldsBothArmsOnEitherSideOfTheVertex",
     [] {
       const TPoint cases[][3] = {
           {{-30, 5}, {0, 0}, {4, -2}},     // the larger x and y are the nearer arm's
           {{100, 90}, {50, 60}, {-40, 0}},
           {{3, -80}, {10, 10}, {-7, 12}},
       };
       for (const auto& c : cases) {
         const TRect box = AngleBoundingBox(c[0], c[1], c[2]);
         for (const TPoint& p : c) EXPECT_TRUE(Holds(box, p)) << p.x << "," << p.y;
         // Centred on the vertex.
         EXPECT_EQ(box.Left + box.Right, 2 * c[1].x);
         EXPECT_EQ(box.Top + box.Bottom, 2 * c[1].y);
       }
       // Half-width is 30, from |-30 - 0|, and half-height is 5, from |5 - 0|, giving {-30, -5,
       // 30, 5}. The arm (4, -2) lies within both.
       EXPECT_EQ(AngleBoundingBox({-30, 5}, {0, 0}, {4, -2}), (TRect{-30, -5, 30, 5}));
     }},
};

class VectObjectModelCases : public testing::TestWithParam<ModelCase> {};

TEST_P(VectObjectModelCases, Holds) { GetParam().Check(); }

// The generator uses each case's Name as the test name, so names must stay unique and contain only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Store, VectObjectModelCases, testing::ValuesIn(kModelCases),
                         [](const testing::TestParamInfo<ModelCase>& caseInfo) {
                           return std::string(caseInfo.param.Name);
                         });

// A user object whose copies share nothing with it.
class NamedUserObject : public TPVVUserObject {
 public:
  // The copy gets only Label, so nothing is shared with the original.
  std::unique_ptr<TPVVUserObject> Clone() const override {
    auto copy = std::make_unique<NamedUserObject>();
    copy->Label = Label;
    return copy;
  }
  std::string Label;
};

// A source store holding every kind of owned block.
std::unique_ptr<TPVVObjectList> FilledStore(const TPVBitmap& Bitmap) {
  // The template's bitmap goes into entry 0. The memo (with MemoBitmap set) and the picture both
  // name that entry. Handles come out as text 0, memo 1, picture 2, polyline 3, user 4.
  auto list = std::make_unique<TPVVObjectList>();
  list->SetObjectBitmap(PVV_TEMPLATE, &Bitmap);
  TPVVObject text = MakeObject(pvvkText, 0, 0, 30, 10);
  text.Text.emplace("text");
  text.Name.emplace("name");
  text.Font.emplace();
  text.CurvePoints.emplace(std::vector<TPVDoublePoint>{{0, 0}, {1, 1}});
  list->AddObject(text);
  TPVVObject memo = MakeObject(pvvkMemo, 0, 0, 30, 10);
  memo.Text.emplace("ab");
  memo.MemoBitmap = true;
  memo.BitmapIndex = 0;
  memo.MemoCharFormats.emplace(std::vector<int32_t>{0, 1});
  memo.MemoFormats.emplace();
  memo.MemoFormats->push_back(std::make_unique<TPVTextFormat>());
  memo.MemoFormats->push_back(std::make_unique<TPVTextFormat>());
  list->AddObject(memo);
  TPVVObject picture = MakeObject(pvvkBitmap, 0, 0, 30, 10);
  picture.BitmapIndex = 0;
  picture.Text.emplace("caption");
  list->AddObject(picture);
  TPVVObject poly = MakeObject(pvvkPolyline, 0, 0, 0, 0);
  const int32_t p = list->AddObject(poly);
  list->AddPolylinePoint(p, 3, 4);
  list->AddPolylinePoint(p, 9, 1);
  TPVVObject user = MakeObject(pvvkUser, 0, 0, 30, 10);
  auto object = std::make_unique<NamedUserObject>();
  object->Label = "gauge";
  user.UserObject.reset(std::move(object));
  const int32_t u = list->AddObject(user);
  // A non-zero length makes the store own the block and free it with the record.
  list->SetObjectUserData(u, std::malloc(32));
  list->SetObjectUserDataLen(u, 32);
  return list;
}

TEST(VectObjectModelCopies, StoresCopiedIntoEachOtherFreeInEitherOrder) {
  auto bmp = Solid(90);
  for (bool sourceFirst : {true, false}) {
    SCOPED_TRACE(sourceFirst);
    auto source = FilledStore(*bmp);
    auto target = FilledStore(*bmp);
    // The target's 5 objects plus 5 copies give 10. Copying the target's handle 4, its user
    // object, back into the source gives 6.
    source->CopyAllObjectsTo(*target);
    target->CopyObjectTo(4, *source);
    ASSERT_EQ(target->ObjectCount(), 10);
    ASSERT_EQ(source->ObjectCount(), 6);
    // References to the owning pointers, so reset destroys the store itself and not a copy of the
    // pointer.
    auto& first = sourceFirst ? source : target;
    auto& second = sourceFirst ? target : source;
    first.reset();
    // What is left reads all of its blocks: one shared with the freed store would be read
    // after it was freed, which the sanitizer stops.
    for (int32_t h = 0; h < second->ObjectCount(); ++h) {
      const TPVVObject& obj = *second->GetObject(h);
      if (obj.Text) {
        // strlen agreeing with size shows the characters are still readable and intact after the
        // other store is gone.
        EXPECT_EQ(std::strlen(obj.Text->c_str()), obj.Text->size());
      }
      if (obj.Name) {
        EXPECT_EQ(std::strlen(obj.Name->c_str()), obj.Name->size());
      }
      if (obj.MemoFormats) {
        for (const auto& f : *obj.MemoFormats) EXPECT_EQ(f->UseCount, 0);
      }
      if (obj.MemoCharFormats) {
        // The memo's text "ab" gives 2 + 1 = 3 character formats: one per character plus one. The
        // same rule turns 5 entries for "abcd" into 5 in the other tests.
        EXPECT_EQ(obj.MemoCharFormats->size(), 3u);
      }
      if (obj.Font) {
        EXPECT_EQ(obj.Font->lfHeight, 0);
      }
      if (obj.CurvePoints) {
        EXPECT_EQ((*obj.CurvePoints)[1], (TPVDoublePoint{1, 1}));
      }
      if (obj.PolyPoints) {
        EXPECT_EQ(obj.PolyPoints->back(), (TPoint{9, 1}));
      }
      // Every record carries a soft shadow with the template's radius of 3.
      ASSERT_TRUE(obj.SoftShadow);
      EXPECT_EQ(obj.SoftShadow->Radius, 3.0);
      if (obj.UserObject) {
        EXPECT_EQ(static_cast<NamedUserObject*>(obj.UserObject.get())->Label, "gauge");
        // A cloned user object points back at its own record and handle in this store, not at the
        // object it was cloned from.
        EXPECT_EQ(obj.UserObject->Record, &obj);
        EXPECT_EQ(obj.UserObject->Handle, h);
      }
      // An object that names a bitmap entry must find it still present, with pixels equal to bmp.
      if (obj.BitmapIndex >= 0) {
        ASSERT_NE(second->GetSharedBitmap(obj.BitmapIndex), nullptr);
        EXPECT_TRUE(SameBitmaps(*second->GetSharedBitmap(obj.BitmapIndex), *bmp));
      }
    }
    // A copy's user data stays with the original.
    EXPECT_EQ(static_cast<void*>(second->GetObject(sourceFirst ? 9 : 5)->UserData), nullptr);
    second.reset();
  }
}

}  // namespace
}  // namespace calmora
