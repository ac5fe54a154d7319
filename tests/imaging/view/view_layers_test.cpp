// The layer object (rotation, copying, the snapshot record, ids) and the view's layer list (current
// layer, adding, removing with masks, clearing, size synchronisation).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/proc/component/pictavo_proc.h"
#include "imaging/view/pv_layer.h"
#include "tests/imaging/view/view_test_support.h"

namespace calmora {
namespace {

// Int32At reads four bytes at the given offset as a little-endian 32-bit integer, whatever the
// host byte order. The top byte is widened to unsigned before the 24-bit shift, so a set high bit
// gives a negative int32 without a signed overflow.
int32_t Int32At(const TMemoryStream& s, int64_t at) {
  const auto* p = static_cast<const uint8_t*>(s.GetMemory()) + at;
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// SetRotate folds only whole multiples of 360 to zero: 720 and -360 become 0, while 360.5 stays
// 360.5 rather than becoming 0.5. Negative angles such as -90 keep their sign.
TEST(LayerTest, WholeTurnsAreStoredAsZero) {
  TPVLayer layer(nullptr, nullptr, false);
  for (auto [in, out] : {std::pair{720.0, 0.0},
                         {360.5, 360.5},
                         {-360.0, 0.0},
                         {45.0, 45.0},
                         {0.0, 0.0},
                         {-90.0, -90.0}}) {
    layer.SetRotate(in);
    EXPECT_EQ(layer.Rotate, out) << in;
  }
}

// srand is reseeded with the same value before each construction, yet 200 layers must still give
// 200 distinct ids, so ids cannot depend on rand's sequence. The masks check version 4 in the top
// nibble of D3 and variant bits 10 in the top of D4[0].
TEST(LayerTest, IdsAreDistinctAndVersionFourEvenAfterSeeding) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::srand(7);
    TPVLayer layer(nullptr, nullptr, false);
    const TGUID id = layer.GUID;
    EXPECT_EQ(id.D3 & 0xF000u, 0x4000u);
    EXPECT_EQ(id.D4[0] & 0xC0u, 0x80u);
    // The raw bytes of the whole GUID are the set key, so distinctness covers every field.
    seen.insert(std::string(reinterpret_cast<const char*>(&id), sizeof(id)));
  }
  EXPECT_EQ(seen.size(), 200u);
}

// Saving without the bitmap gives a fixed 123-byte record. Its first int32 holds the record's own
// length, and the GUID follows at offset 4.
TEST(LayerTest, DefaultSnapshotRecordIs123BytesInFieldOrder) {
  TPVLayer layer(nullptr, nullptr, false);
  layer.PosX = -3;
  layer.Transparency = 77;
  layer.MagnifyRate = 3.5;
  layer.Rotate = 12.25;
  TMemoryStream s;
  layer.SaveToStream(&s, false);
  // ASSERT stops the test here if the size differs, so the fixed-offset reads below never run past
  // the buffer.
  ASSERT_EQ(s.GetSize(), 123);
  EXPECT_EQ(Int32At(s, 0), 123);
  // Only D1, the first four GUID bytes, is compared at offset 4.
  EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(s.GetMemory()) + 4, &layer.GUID.D1, 4), 0);
  const auto* b = static_cast<const uint8_t*>(s.GetMemory());
  EXPECT_EQ(Int32At(s, 20), 0);   // Width
  EXPECT_EQ(b[28], 1);            // Visible
  EXPECT_EQ(Int32At(s, 31), 77);  // Transparency
  EXPECT_EQ(Int32At(s, 35), -3);  // PosX
  double rate = 0;
  std::memcpy(&rate, b + 69, 8);  // after Magnify and 7 zero bytes
  EXPECT_EQ(rate, 3.5);
  EXPECT_EQ(b[78], 1);           // MagnifySource
  EXPECT_EQ(Int32At(s, 86), 0);  // user data reference
  EXPECT_EQ(Int32At(s, 92), 0);  // name length
  double rotate = 0;
  std::memcpy(&rotate, b + 98, 8);
  EXPECT_EQ(rotate, 12.25);
  EXPECT_EQ(b[122], 0);  // no bitmap
}

// Loading replaces identity, properties and bitmap from the stream. The receiving layer's own user
// data stays, because the record does not carry it.
TEST(LayerTest, SnapshotRoundTripCarriesPropertiesAndBitmapButKeepsUserData) {
  TPVLayer a(nullptr, nullptr, false);
  a.Bitmap->Allocate(5, 4, pv24RGB);
  a.Bitmap->Fill(0x123456);
  a.Name = "top";
  a.PosY = 9;
  a.IsMask = true;
  a.Rotate = 30;
  a.RotateCenterX = 0.25;
  TMemoryStream s;
  a.SaveToStream(&s, true);
  TPVLayer b(nullptr, nullptr, false);
  const char data[] = "mine";
  b.SetUserData(data, 4);
  s.SetPosition(0);
  b.LoadFromStream(&s);
  // The position ending at the size shows the loader consumes exactly the saved record, bitmap
  // included.
  EXPECT_EQ(s.GetPosition(), s.GetSize());
  EXPECT_EQ(std::memcmp(&b.GUID, &a.GUID, sizeof(TGUID)), 0);
  EXPECT_EQ(b.Name, "top");
  EXPECT_EQ(b.PosY, 9);
  EXPECT_TRUE(b.IsMask);
  EXPECT_EQ(b.Rotate, 30);
  EXPECT_EQ(b.RotateCenterX, 0.25);
  ASSERT_EQ(b.Bitmap->GetWidth(), 5);
  // The first byte of row 3 is compared as a sample of the pixel data.
  EXPECT_EQ(b.Bitmap->GetScanline(3)[0], a.Bitmap->GetScanline(3)[0]);
  ASSERT_EQ(b.UserDataLen, 4);
  EXPECT_EQ(std::memcmp(b.UserData, "mine", 4), 0);
}

// Loading any truncated prefix of a valid record, from zero bytes to one byte short, must leave
// PosX and Name at their defaults. The loader therefore applies nothing unless the whole record
// reads.
TEST(LayerTest, DamagedSnapshotLeavesTheLayerAlone) {
  TPVLayer a(nullptr, nullptr, false);
  a.Name = "abc";
  a.PosX = 5;
  TMemoryStream good;
  a.SaveToStream(&good, false);
  const auto* bytes = static_cast<const uint8_t*>(good.GetMemory());
  // Every cut, and a name length running past the record.
  for (int64_t cut = 0; cut < good.GetSize(); ++cut) {
    TPVMemStream s(bytes, cut);
    TPVLayer b(nullptr, nullptr, false);
    b.LoadFromStream(&s);
    EXPECT_EQ(b.PosX, 0) << cut;
    EXPECT_TRUE(b.Name.empty()) << cut;
  }
  std::string longName(bytes, bytes + good.GetSize());
  // Offset 92 is the name-length field, and the name starts at 96. A length of 100 would end at
  // byte 196 of a 123-byte record, so the whole load must be rejected.
  longName[92] = 100;  // name length far beyond the record
  TPVMemStream s(longName.data(), static_cast<int64_t>(longName.size()));
  TPVLayer b(nullptr, nullptr, false);
  b.LoadFromStream(&s);
  EXPECT_EQ(b.PosX, 0);
}

// Assign duplicates the user data into a new allocation, so the copy stays readable after the
// source is destroyed. Rotation is not among the properties it copies.
TEST(LayerTest, AssignCopiesUserDataIntoItsOwnBlock) {
  auto a = std::make_unique<TPVLayer>(nullptr, nullptr, false);
  a->Bitmap->Allocate(3, 3, pv24RGB);
  a->SetUserData("xyz", 3);
  a->Name = "n";
  a->Rotate = 10;
  TPVLayer b(nullptr, nullptr, false);
  b.Assign(*a);
  EXPECT_NE(b.UserData, a->UserData);
  // a is freed first. If both layers shared one block, b's reads below and its destructor would
  // touch freed memory.
  a.reset();  // each frees its own block (ASan watches)
  ASSERT_EQ(b.UserDataLen, 3);
  EXPECT_EQ(std::memcmp(b.UserData, "xyz", 3), 0);
  EXPECT_EQ(b.Name, "n");
  EXPECT_EQ(b.Rotate, 0);  // not copied
  EXPECT_EQ(b.Bitmap->GetWidth(), 3);
}

class ViewLayersTest : public ::testing::Test {
 protected:
  // Each test starts with a 100x100 image in a 200x200 view, so layer 0 exists and is current.
  void SetUp() override { v.SetImage(100, 100); }
  test::ViewInParent v{200, 200};
};

// LayersAdd returns the new index and makes that layer current. Its bitmap is a separate object
// sized like the image.
TEST_F(ViewLayersTest, AddedLayerIsCurrentShapedLikeTheImage) {
  EXPECT_EQ(v.view->LayersAdd(), 1);
  EXPECT_EQ(v.view->CurrentLayer, 1);
  EXPECT_EQ(v.view->CurrentBitmap, v.view->Layers[1]->Bitmap);
  EXPECT_EQ(v.view->CurrentBitmap->GetWidth(), 100);
  EXPECT_NE(v.view->Layers[0]->Bitmap, v.view->Layers[1]->Bitmap);
}

// With layers 2 and 3 unselectable, asking for 3 walks down to 1, the nearest selectable layer
// below. An index past the last layer changes nothing. With RespectSelectable off, any valid index
// is taken directly.
TEST_F(ViewLayersTest, UnselectableLayerPassesToTheNearestLowerSelectable) {
  v.view->LayersAdd();
  v.view->LayersAdd();
  v.view->LayersAdd();
  v.view->SetLayersCurrent(0);
  v.view->Layers[3]->Selectable = false;
  v.view->Layers[2]->Selectable = false;
  v.view->SetLayersCurrent(3);
  EXPECT_EQ(v.view->CurrentLayer, 1);
  v.view->SetLayersCurrent(9);  // out of range: ignored
  EXPECT_EQ(v.view->CurrentLayer, 1);
  v.view->RespectSelectable = false;
  v.view->SetLayersCurrent(3);
  EXPECT_EQ(v.view->CurrentLayer, 3);
}

// In {3,2,2,1,1,0}, layer 2 is a mask above layer 1 and is removed with it, leaving one layer and
// current 0. In {4,-1,3,1,3,2}, removing a layer below the current shifts the current from 3 to 2.
// {1,-1,0,0,1,0} keeps a lone layer 0. {3,-1,1,5,3,1} shows an out-of-range index changes nothing.
TEST_F(ViewLayersTest, RemovalTakesTheMaskAboveAndChoosesTheCurrentAgain) {
  // (layers, mask index or -1, current before, removed, count after, current after)
  using Case = std::tuple<int, int, int, int, int, int>;
  for (auto [layers, mask, current, removed, countAfter, currentAfter] :
       {Case{3, 2, 2, 1, 1, 0}, Case{3, -1, 2, 1, 2, 1}, Case{4, -1, 3, 1, 3, 2},
        Case{4, -1, 1, 1, 3, 1}, Case{4, -1, 1, 3, 3, 1}, Case{4, 2, 3, 1, 2, 1},
        Case{1, -1, 0, 0, 1, 0}, Case{3, -1, 1, 5, 3, 1}}) {
    test::ViewInParent w{100, 100};
    w.SetImage(10, 10);
    for (int i = 1; i < layers; ++i) w.view->LayersAdd();
    if (mask >= 0) w.view->Layers[static_cast<size_t>(mask)]->IsMask = true;
    w.view->SetLayersCurrent(current);
    TPVBitmap* kept = w.view->CurrentBitmap;
    w.view->LayersRemove(removed);
    EXPECT_EQ(w.view->GetLayersCount(), countAfter) << layers << removed;
    EXPECT_EQ(w.view->CurrentLayer, currentAfter) << layers << removed;
    EXPECT_EQ(w.view->CurrentBitmap, w.view->GetCurrentLayerObject()->Bitmap);
    // The current bitmap object must survive when the current layer was not removed, was not the
    // mask taken along with it, and the index was in range.
    if (current != removed && !(current == mask && mask == removed + 1) && removed < layers) {
      EXPECT_EQ(w.view->CurrentBitmap, kept);
    }
  }
}

// Clearing several layers drops all but layer 0, makes it current, keeps its bitmap object and
// resets properties such as PosX.
TEST_F(ViewLayersTest, ClearKeepsLayerZeroReset) {
  TPVBitmap* base = v.view->CurrentBitmap;
  v.view->Layers[0]->PosX = 4;
  v.view->LayersAdd();
  v.view->LayersAdd();
  v.view->LayersClear();
  EXPECT_EQ(v.view->GetLayersCount(), 1);
  EXPECT_EQ(v.view->CurrentLayer, 0);
  EXPECT_EQ(v.view->CurrentBitmap, base);
  EXPECT_EQ(v.view->Layers[0]->PosX, 0);
}

// Layer 0 outlives a clear or a merge and owns its user data: resetting it frees the block
// (LeakSanitizer reports it at exit otherwise).
TEST_F(ViewLayersTest, ClearAndMergeFreeLayerZerosUserData) {
  // Each path gets a fresh view, so one reduction cannot affect the other.
  for (const bool merge : {false, true}) {
    test::ViewInParent w{100, 100};
    w.SetImage(10, 10);
    w.view->Layers[0]->SetUserData("layer zero", 10);
    w.view->LayersAdd();
    if (merge)
      w.view->LayersMergeAll();
    else
      w.view->LayersClear();
    EXPECT_EQ(w.view->GetLayersCount(), 1) << merge;
    EXPECT_EQ(w.view->Layers[0]->UserData, nullptr) << merge;
    EXPECT_EQ(w.view->Layers[0]->UserDataLen, 0) << merge;
  }
}

// With only one layer, Clear keeps layer properties such as PosX and the bitmap's width, unlike
// the multi-layer case above.
TEST_F(ViewLayersTest, ClearOfASingleLayerOnlyClearsTheImage) {
  v.view->Layers[0]->PosX = 4;
  v.view->CurrentBitmap->Fill(0x0000FF);
  v.view->LayersClear();
  EXPECT_EQ(v.view->Layers[0]->PosX, 4);
  EXPECT_EQ(v.view->CurrentBitmap->GetWidth(), 100);
}

// Turning legacy off moves the current bitmap into plain memory, and turning it on moves it to a
// device bitmap. Pixels are kept both ways: byte 1 stays 0xFF and byte 0 stays 0.
TEST_F(ViewLayersTest, LegacyBitmapMovesTheCurrentBitmapKeepingPixels) {
  v.view->LayersAdd();
  v.view->CurrentBitmap->Fill(0x00FF00);
  v.view->SetLegacyBitmap(false);
  EXPECT_EQ(v.view->CurrentBitmap->Location, pvMemory);
  EXPECT_EQ(v.view->CurrentBitmap->GetScanline(7)[1], 0xFF);
  v.view->SetLegacyBitmap(true);
  EXPECT_EQ(v.view->CurrentBitmap->Location, pvTBitmap);
  EXPECT_NE(v.view->GetTBitmap(), nullptr);
  EXPECT_EQ(v.view->CurrentBitmap->GetScanline(7)[1], 0xFF);
  EXPECT_EQ(v.view->CurrentBitmap->GetScanline(7)[0], 0x00);
  // GetPVBitmap then returns the current layer's bitmap itself.
  EXPECT_EQ(v.view->GetPVBitmap(), v.view->CurrentBitmap);
  // Layer 0, which starts on the view's own device bitmap.
  v.view->SetLayersCurrent(0);
  v.view->CurrentBitmap->Fill(0x0000FF);
  v.view->SetLegacyBitmap(false);
  v.view->SetLegacyBitmap(true);
  // Layer 0's pixels and its 100-pixel width survive the round trip from the device bitmap to
  // memory and back.
  EXPECT_EQ(v.view->CurrentBitmap->GetScanline(50)[2], 0xFF);
  EXPECT_EQ(v.view->CurrentBitmap->GetWidth(), 100);
}

// With synchronisation on, Update grows every layer to the largest width and the largest height
// found. Layer 1 gives 200 across and layer 0 gives 100 down, so the image becomes 200x100.
TEST_F(ViewLayersTest, SynchronisedLayersTakeTheLargestSize) {
  v.view->LayersAdd();
  v.view->CurrentBitmap->Allocate(200, 50, pv24RGB);
  v.view->LayersSynchronized = true;
  v.view->Update();
  EXPECT_EQ(v.view->ImageWidth, 200);
  EXPECT_EQ(v.view->ImageHeight, 100);
  for (const auto& layer : v.view->Layers) {
    EXPECT_EQ(layer->Bitmap->GetWidth(), 200);
    EXPECT_EQ(layer->Bitmap->GetHeight(), 100);
  }
  // Layer 0's alpha keeps its original 100x100 area opaque, and the added columns 100 to 199 are
  // transparent.
  TPVBitmap* alpha0 = v.view->Layers[0]->Bitmap->GetAlphaChannel();
  EXPECT_EQ(alpha0->GetScanline(10)[50], 255);  // the old area stays opaque
  EXPECT_EQ(alpha0->GetScanline(10)[150], 0);   // the new area is transparent
  EXPECT_EQ(alpha0->GetScanline(90)[50], 255);
}

// A full-layer undo snapshot records each layer's properties and the current bitmap. Undo restores
// them into the existing layers without removing the layer added later, and redo reapplies the
// later values.
TEST(LayerSnapshotTest, UndoRestoresLayerPropertiesAndTheCurrentBitmap) {
  test::ViewInParent v{200, 200};
  v.SetImage(20, 20);
  TPictavoView& view = *v.view;
  view.LayersAdd();
  view.LayersAdd();
  view.SetLayersCurrent(1);
  view.CurrentBitmap->Fill(0x00FF00);
  view.Layers[1]->PosX = 5;
  view.Layers[2]->Name = "two";
  TPictavoProc* proc = view.GetProc();
  proc->SaveUndo(pvuFullLayer);
  view.Layers[1]->PosX = 50;
  view.Layers[2]->Name = "changed";
  view.CurrentBitmap->Fill(0xFF0000);
  view.LayersAdd();  // not in the snapshot: stays
  // LayersAdd made layer 3 current, so layer 1 is selected again before undoing.
  view.SetLayersCurrent(1);
  proc->Undo(true);
  ASSERT_EQ(view.GetLayersCount(), 4);
  EXPECT_EQ(view.Layers[1]->PosX, 5);
  EXPECT_EQ(view.Layers[2]->Name, "two");
  EXPECT_EQ(view.Layers[1]->Bitmap->GetScanline(3)[1], 0xFF);  // green again
  EXPECT_EQ(view.Layers[1]->Bitmap->GetScanline(3)[0], 0x00);
  proc->Redo();
  EXPECT_EQ(view.Layers[1]->PosX, 50);
  EXPECT_EQ(view.Layers[2]->Name, "changed");
}

}  // namespace
}  // namespace calmora
