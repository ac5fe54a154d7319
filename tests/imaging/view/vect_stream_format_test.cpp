// The vector-object stream's layout as our writer makes it: the empty view's exact bytes, a
// round trip of every kind, bitmaps shared by two objects, refused headers and versions, and the
// compaction of the bitmap table.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/io/formats/view_stream_signatures.h"
#include "imaging/view/pictavo_vect.h"
#include "tests/imaging/view/vect_stream_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::Bytes;

void Put32(Bytes& b, int32_t v) {
  // Appends v low byte first: 0x01020304 becomes 04 03 02 01; the unsigned cast keeps the shifts
  // of a negative value defined.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void PutDouble(Bytes& b, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
int32_t Get32(const Bytes& b, size_t at) {
  // Reads four bytes little-endian; the top byte is widened to uint32 so a value of 0x80 or more
  // shifted by 24 does not overflow int.
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                              static_cast<uint32_t>(b[at + 3]) << 24);
}
Bytes Deflated(const Bytes& raw) {
  // compressBound gives the largest zlib output for this input; the buffer is cut to the real size
  // after compress2.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                      Z_DEFAULT_COMPRESSION),
            Z_OK);
  out.resize(size);
  return out;
}
class VectStreamFormat : public ::testing::Test {
 protected:
  void SetUp() override { test::SetUpStreams(); }
};

TEST_F(VectStreamFormat, AnEmptyViewWritesItsHeaderTheTemplatesUnusedEntryAndACountOfZero) {
  TPictavoVect view(nullptr);
  const Bytes saved = test::SavePVV(view);
  // Byte layout: four signature bytes, the int32 length at 4, the double at 8, the entry count at
  // 16 and each entry's use count from 20, then the deflated body.
  Bytes expected = {'P', 'V', 'V', 'Q'};
  Put32(expected, 0);  // patched below
  PutDouble(expected, 1.0);
  Put32(expected, 1);  // the template's entry
  Put32(expected, 0);  // its own use is not counted: no image
  // The body of an empty view is four zero bytes, deflated here at the default level.
  const Bytes body = Deflated(Bytes{0, 0, 0, 0});
  expected.insert(expected.end(), body.begin(), body.end());
  // The length counts the whole stream, its own field included: 24 header and table bytes plus the
  // body.
  const auto total = static_cast<int32_t>(expected.size());
  for (int i = 0; i < 4; ++i) expected[4 + i] = static_cast<uint8_t>(total >> (8 * i));
  EXPECT_EQ(saved, expected);
}

TEST_F(VectStreamFormat, EveryKindRoundTripsAndAContainerReadsAsNothing) {
  TPictavoVect source(nullptr);
  test::AddFixtureObjects(source);
  source.SetMeasureScale(0.125);
  const Bytes expected = test::SavePVV(source);
  // The same objects with an empty container after them: it is written, and read as nothing.
  source.AddObject(test::MakeObject(pvvkNone));
  const Bytes withContainer = test::SavePVV(source);
  EXPECT_GT(withContainer.size(), expected.size());

  TPictavoVect target(nullptr);
  ASSERT_TRUE(test::LoadPVV(target, withContainer));
  EXPECT_EQ(target.DrawCount(), 12);
  EXPECT_EQ(target.MeasureScale, 0.125);
  // Resaving the loaded view gives the bytes saved before the container was added, scale 0.125
  // included.
  EXPECT_EQ(test::SavePVV(target), expected);
  // A few fields checked by name, beside the bytes.
  const TPVVObject& line = *target.GetObject(0);
  ASSERT_EQ(line.UserDataLen, 3);
  EXPECT_EQ(std::memcmp(line.UserData, "abc", 3), 0);
  const TPVVObject& user = *target.GetObject(11);
  ASSERT_TRUE(user.UserObject);
  auto* instance = dynamic_cast<test::StreamTestUserObject*>(user.UserObject.get());
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->Value, 77);
  EXPECT_EQ(instance->Owner, static_cast<TPVVObjectList*>(&target));
  EXPECT_TRUE(test::IsFixturePicture(target.GetSharedBitmap(target.GetObject(4)->BitmapIndex)));
  ASSERT_TRUE(target.GetObject(9)->MemoFormats);
  EXPECT_EQ(target.GetObject(9)->MemoFormats->size(), 2u);
}

TEST_F(VectStreamFormat, TwoObjectsSharingABitmapGiveOneEntryUsedTwice) {
  TPictavoVect view(nullptr);
  TPVBitmap picture;
  test::FillFixturePicture(picture);
  for (int i = 0; i < 2; ++i) {
    const int32_t h = view.AddObject(test::MakeObject(pvvkBitmap));
    view.SetObjectBitmap(h, &picture);
  }
  // Both objects were given the same picture and end up sharing one table entry.
  ASSERT_EQ(view.GetObject(0)->BitmapIndex, view.GetObject(1)->BitmapIndex);
  const Bytes saved = test::SavePVV(view);
  // Entry 0 is the template's (not counted), entry 1 the shared picture.
  ASSERT_EQ(Get32(saved, 16), 2);
  EXPECT_EQ(Get32(saved, 20), 0);
  EXPECT_EQ(Get32(saved, 24), 2);
  // The template's entry has use count 0 and no image bytes, so the PNG signature sits right after
  // entry 1's count, at 28.
  EXPECT_EQ(std::memcmp(&saved[28], "\x89PNG", 4), 0);

  TPictavoVect target(nullptr);
  ASSERT_TRUE(test::LoadPVV(target, saved));
  const int32_t index = target.GetObject(0)->BitmapIndex;
  EXPECT_EQ(index, target.GetObject(1)->BitmapIndex);
  ASSERT_GE(index, 0);
  EXPECT_EQ(target.SharedBitmapEntry(index).UseCount, 2);
  EXPECT_TRUE(test::IsFixturePicture(target.GetSharedBitmap(index)));
  // The template keeps a bitmap of its own.
  EXPECT_NE(target.NewObject.BitmapIndex, index);
  EXPECT_NE(target.GetSharedBitmap(target.NewObject.BitmapIndex), nullptr);
}

TEST_F(VectStreamFormat, CompactingDropsEmptyEntriesAndRenumbersTheirUsers) {
  TPictavoVect view(nullptr);
  TPVBitmap a, b;
  a.Allocate(2, 2, pv24RGB);
  a.Fill(0x0000FF);
  b.Allocate(3, 3, pv24RGB);
  b.Fill(0x00FF00);
  const int32_t first = view.AddObject(test::MakeObject(pvvkBitmap));
  view.SetObjectBitmap(first, &a);
  const int32_t second = view.AddObject(test::MakeObject(pvvkBitmap));
  view.SetObjectBitmap(second, &b);
  const int32_t entryOfB = view.GetObject(second)->BitmapIndex;
  // Clearing the first object's picture leaves a's entry empty, which compaction must drop.
  view.SetObjectBitmap(first, nullptr);  // a's entry empties
  const int32_t before = view.SharedBitmapCount();
  view.CompactSharedBitmaps();
  EXPECT_EQ(view.SharedBitmapCount(), before - 1);
  // b's index drops because the entry before it was removed.
  EXPECT_LT(view.GetObject(second)->BitmapIndex, entryOfB);
  EXPECT_EQ(view.GetSharedBitmap(view.GetObject(second)->BitmapIndex)->GetWidth(), 3);
  EXPECT_NE(view.GetSharedBitmap(view.NewObject.BitmapIndex), nullptr);
  for (int32_t i = 0; i < view.SharedBitmapCount(); ++i)
    EXPECT_NE(view.GetSharedBitmap(i), nullptr) << i;
}

TEST_F(VectStreamFormat, RefusedHeadersLeaveTheStreamFourBytesOnAndTheViewAsItWas) {
  TPictavoVect view(nullptr);
  test::AddFixtureObjects(view);
  const Bytes before = test::SavePVV(view);
  Bytes good = before;
  struct Case {
    const char* name;
    uint8_t at;
    uint8_t value;
  };
  // Byte 3 is the version character and byte 0 starts the signature; 'R' is past the newest
  // version, '0' before the oldest.
  const Case cases[] = {{"version R", 3, 'R'}, {"version 0", 3, '0'}, {"signature", 0, 'Q'}};
  for (const Case& c : cases) {
    Bytes bad = good;
    bad[c.at] = c.value;
    TPVMemStream s(bad.data(), static_cast<int64_t>(bad.size()));
    // IsPVVStream checks without consuming: a refused header leaves the position at 0.
    EXPECT_FALSE(IsPVVStream(&s)) << c.name;
    EXPECT_EQ(s.GetPosition(), 0) << c.name;
    EXPECT_FALSE(view.LoadFromStreamPVV(&s)) << c.name;
    // LoadFromStreamPVV reads the four signature bytes before refusing, so the position ends at 4.
    EXPECT_EQ(s.GetPosition(), 4) << c.name;
  }
  EXPECT_EQ(test::SavePVV(view), before);
}

TEST_F(VectStreamFormat, WriteObjectWritesOneRecordOrEveryObjectInDrawingOrder) {
  TPictavoVect view(nullptr);
  view.AddObject(test::MakeObject(pvvkBox));
  view.AddObject(test::MakeObject(pvvkEllipse));
  auto written = [&](int32_t hobj) {
    TMemoryStream s;
    view.WriteObject(&s, hobj);
    return test::Contents(s);
  };
  const Bytes one = written(0), two = written(1);
  EXPECT_FALSE(one.empty());
  EXPECT_EQ(Get32(one, 0), 0);  // the handle
  Bytes both = one;
  both.insert(both.end(), two.begin(), two.end());
  // PVV_NONE and PVV_ALL both write every object, one record after another in drawing order.
  EXPECT_EQ(written(PVV_NONE), both);
  EXPECT_EQ(written(PVV_ALL), both);
  EXPECT_TRUE(written(-7).empty());

  // ReadObject adds the record back; damaged data adds nothing.
  TMemoryStream s;
  s.WriteBuffer(two.data(), static_cast<int32_t>(two.size()));
  s.SetPosition(0);
  // Reading the ellipse's record at version 'Q' adds it as handle 2 and consumes exactly its
  // bytes.
  EXPECT_EQ(view.ReadObject(&s, 'Q', true), 2);
  EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(two.size()));
  EXPECT_EQ(view.GetObject(2)->Kind, pvvkEllipse);
  TMemoryStream cut;
  cut.WriteBuffer(two.data(), static_cast<int32_t>(two.size()) - 1);
  cut.SetPosition(0);
  // One byte short, the record is refused with PVV_NONE and the draw count stays at 3.
  EXPECT_EQ(view.ReadObject(&cut, 'Q', true), PVV_NONE);
  EXPECT_EQ(view.DrawCount(), 3);
}

TEST_F(VectStreamFormat, TheLengthFieldIsTheWholeStreams) {
  TPictavoVect view(nullptr);
  test::AddFixtureObjects(view);
  TMemoryStream s;
  s.WriteBuffer("xyz", 3);  // the stream need not start at 0
  view.SaveToStreamPVV(&s);
  const Bytes all = test::Contents(s);
  // The length field sits 4 bytes after where this save began (3 + 4) and counts only the bytes
  // the save wrote, the total minus the 3 prefix bytes.
  EXPECT_EQ(Get32(all, 3 + 4), static_cast<int32_t>(all.size()) - 3);
  EXPECT_EQ(s.GetPosition(), s.GetSize());
}

}  // namespace
}  // namespace calmora
