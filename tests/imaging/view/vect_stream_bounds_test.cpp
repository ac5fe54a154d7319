// What bounds the vector-object stream's reader: records cut inside a sound zlib block, object
// counts past the cap, a container read as one record, records read one by one taking each
// byte once, and the page a file's objects may be given when the I/O component loads them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/io/formats/file_formats.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_stream.h"
#include "imaging/view/vect_unit.h"
#include "tests/imaging/view/vect_stream_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::Bytes;

void Put32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

void Set32(Bytes& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

Bytes Deflated(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 1), Z_OK);
  out.resize(size);
  return out;
}

// A stream taken apart: everything before the records' zlib block, and the block inflated.
struct SplitStream {
  Bytes Head;
  Bytes Body;
};

// The records' block is the one zlib block that runs exactly to the stream's end.
SplitStream Split(const Bytes& whole) {
  for (size_t at = 20; at + 2 <= whole.size(); ++at) {
    if (whole[at] != 0x78) continue;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) continue;
    Bytes body(1 << 20);
    z.next_in = const_cast<uint8_t*>(whole.data() + at);
    z.avail_in = static_cast<uInt>(whole.size() - at);
    z.next_out = body.data();
    z.avail_out = static_cast<uInt>(body.size());
    const int result = inflate(&z, Z_FINISH);
    const bool whole_block = result == Z_STREAM_END && z.total_in == whole.size() - at;
    body.resize(z.total_out);
    inflateEnd(&z);
    if (whole_block) return {Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at)),
                             body};
  }
  ADD_FAILURE() << "no records block";
  return {};
}

// The head, the body packed again and the length field made the whole stream's.
Bytes Rebuilt(const Bytes& head, const Bytes& body) {
  Bytes whole = head;
  const Bytes packed = Deflated(body);
  whole.insert(whole.end(), packed.begin(), packed.end());
  Set32(whole, 4, static_cast<int32_t>(whole.size()));
  return whole;
}

// The head of a version 'Q' stream without bitmap entries.
Bytes EmptyHead() {
  Bytes head = {'P', 'V', 'V', 'Q'};
  Put32(head, 0);
  for (int i = 0; i < 6; ++i) head.push_back(0);
  head.push_back(0xF0);  // 1.0
  head.push_back(0x3F);
  Put32(head, 0);
  return head;
}

// A container record of version 'Q' with every field zero: the common fields, its count of
// nested records, and the editable flag.
Bytes ZeroContainer(int32_t nested) {
  Bytes record(static_cast<size_t>(PVVMinRecordBytes('Q') - 1), 0);
  Put32(record, nested);
  record.push_back(0);
  return record;
}

// A box of version 'Q' with every other field zero: the smallest record there is.
Bytes ZeroBox() {
  Bytes record(static_cast<size_t>(PVVMinRecordBytes('Q')), 0);
  record[static_cast<size_t>(PVVKindOffset('Q'))] = pvvkBox;
  return record;
}

class VectStreamBounds : public test::ScriptStreamsSuite {
 protected:
  void SetUp() override {
    InitVectUnit();  // installs the load without a vector view
    test::SetUpStreams();
    test::AddFixtureObjects(view_);
    view_.SetMeasureScale(7.5);
    before_ = test::SavePVV(view_);
  }

  TPictavoVect view_{nullptr};
  Bytes before_;
};

TEST_F(VectStreamBounds, RecordsCutInsideASoundBlockAreRefusedWithTheViewUnchanged) {
  for (const Bytes& whole : {before_, streams_->Version('Q'), streams_->Version('7'),
                             streams_->Version('1')}) {
    const SplitStream split = Split(whole);
    ASSERT_GT(split.Body.size(), 4u);
    {
      TPictavoVect check(nullptr);
      ASSERT_TRUE(test::LoadPVV(check, Rebuilt(split.Head, split.Body)))
          << "the stream rebuilt whole loads";
    }
    // Every byte of the body is a cut between or inside a field; the count still promises
    // every record, so the parser itself meets each cut.
    for (size_t cut = 0; cut < split.Body.size(); ++cut) {
      const Bytes body(split.Body.begin(), split.Body.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_FALSE(test::LoadPVV(view_, Rebuilt(split.Head, body))) << cut;
      EXPECT_EQ(view_.MeasureScale, 7.5) << cut;
      if (cut % 97 == 0) {
        EXPECT_EQ(test::SavePVV(view_), before_) << cut;
      }
    }
  }
  EXPECT_EQ(test::SavePVV(view_), before_);
}

TEST_F(VectStreamBounds, MoreObjectsThanTheCapAreRefusedBeforeTheyAreBuilt) {
  // The same sound records, a few or one past the cap, top-level or nested.
  auto stream = [](int64_t count, bool nested) {
    Bytes body;
    Put32(body, nested ? 1 : static_cast<int32_t>(count));
    if (nested) body = [&] {
      Bytes b;
      Put32(b, 1);
      const Bytes outer = ZeroContainer(static_cast<int32_t>(count));
      b.insert(b.end(), outer.begin(), outer.end());
      return b;
    }();
    const Bytes record = ZeroBox();
    body.reserve(body.size() + static_cast<size_t>(count) * record.size());
    for (int64_t i = 0; i < count; ++i) body.insert(body.end(), record.begin(), record.end());
    return Rebuilt(EmptyHead(), body);
  };
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested);
    TPictavoVect check(nullptr);
    EXPECT_TRUE(test::LoadPVV(check, stream(3, nested))) << "the records themselves are sound";
    EXPECT_EQ(check.DrawCount(), 3);
    EXPECT_FALSE(test::LoadPVV(view_, stream(kPVVMaxObjects + 1, nested)));
    EXPECT_EQ(test::SavePVV(view_), before_);
  }
}

// Streams found by fuzzing: a bitmap entry of the first versions whose BMP header claims an
// image of gigabytes over a few bytes of pixels. The stream is refused without that storage
// ever being asked for (the BMP reader's own tests show the refusal comes first).
TEST_F(VectStreamBounds, BitmapEntriesClaimingHugeImagesAreRefused) {
  for (const char* name : {"bmp_entry_tall_claim", "bmp_entry_huge_claim", "count_bomb.pvv"}) {
    const Bytes seed = test::FileBytes(std::string(CALMORA_TEST_SOURCE_DIR) +
                                       "/../fuzz/corpus/pvv_stream/" + name);
    ASSERT_GT(seed.size(), 1u) << name;
    // The fuzz target's first byte picks the reader: even for a PVV stream.
    ASSERT_EQ(seed[0] % 2, 0) << name;
    EXPECT_FALSE(test::LoadPVV(view_, Bytes(seed.begin() + 1, seed.end()))) << name;
    EXPECT_EQ(test::SavePVV(view_), before_) << name;
  }
}

TEST_F(VectStreamBounds, AContainerAddsNothingForItselfWhateverItHolds) {
  TPictavoVect source(nullptr);
  source.AddObject(test::MakeObject(pvvkBox, 1, 2, 30, 40));
  source.AddObject(test::MakeObject(pvvkEllipse, 5, 6, 50, 60));
  TMemoryStream one;
  source.WriteObject(&one, 0);
  TMemoryStream two;
  source.WriteObject(&two, PVV_ALL);
  struct Case {
    int32_t Nested;
    Bytes Records;
  };
  for (const Case& c : {Case{0, {}}, Case{1, test::Contents(one)}, Case{2, test::Contents(two)}}) {
    Bytes bytes = ZeroContainer(c.Nested);
    bytes.insert(bytes.end(), c.Records.begin(), c.Records.end());
    TPictavoVect view(nullptr);
    TPVMemStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(view.ReadObject(&s, 'Q', false), PVV_ALL) << c.Nested;
    EXPECT_EQ(view.DrawCount(), c.Nested);
    EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(bytes.size()));
  }
  // A plain record still answers its object's handle.
  TPictavoVect view(nullptr);
  TPVMemStream s(one.GetMemory(), one.GetSize());
  EXPECT_EQ(view.ReadObject(&s, 'Q', false), 0);
}

// A stream that counts the bytes taken through Read: lending its block is not possible, so the
// reader goes field by field through Read.
class CountingStream : public TMemoryStream {
 public:
  int32_t Read(void* buffer, int32_t count) override {
    const int32_t got = TMemoryStream::Read(buffer, count);
    Taken += got;
    return got;
  }
  int64_t Taken = 0;
};

TEST_F(VectStreamBounds, RecordsReadOneByOneTakeEachByteOnce) {
  constexpr int kRounds = 20;
  const int32_t objects = view_.DrawCount();
  for (const bool counted : {true, false}) {
    SCOPED_TRACE(counted);
    CountingStream counting;
    TMemoryStream plain;
    TMemoryStream& s = counted ? static_cast<TMemoryStream&>(counting) : plain;
    for (int i = 0; i < kRounds; ++i) view_.WriteObject(&s, PVV_ALL);
    const int64_t size = s.GetSize();
    s.SetPosition(0);
    counting.Taken = 0;
    TPictavoVect target(nullptr);
    while (s.GetPosition() < size) {
      const int64_t at = s.GetPosition();
      ASSERT_GE(target.ReadObject(&s, 'Q', false), 0) << at;
      ASSERT_GT(s.GetPosition(), at);
    }
    EXPECT_EQ(target.DrawCount(), kRounds * objects);
    // Each byte once, and each record's kind byte once more.
    if (counted) {
      EXPECT_LE(counting.Taken, size + kRounds * objects);
    }
  }
}

// A view file of objects loaded through the I/O component: with the vector view attached (its
// page is sized from the objects) and without one (a temporary view draws them).
class VectStreamPage : public VectStreamBounds {
 protected:
  static std::string WriteTemp(const std::string& name, const Bytes& bytes) {
    const std::string path = ::testing::TempDir() + name;
    EXPECT_TRUE(test::WriteFileBytes(path, std::string(bytes.begin(), bytes.end())));
    return path;
  }
  static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

  // Whether the file of one box reaching (right, bottom) loads, both ways.
  static void ExpectLoads(int32_t right, int32_t bottom, bool loads) {
    TPictavoVect source(nullptr);
    if (right > 0) source.AddObject(test::MakeObject(pvvkBox, 0, 0, right, bottom));
    const Bytes bytes = test::SavePVV(source);
    const std::string path = WriteTemp("page.pvv", bytes);
    {
      TPictavoVect view(nullptr);
      view.GetPVBitmap()->Allocate(3, 2, pv24RGB);
      TPictavoIO io(nullptr);
      io.SetAttachedPictavo(&view);
      io.LoadFromFilePVV(Wide(path), kFormatPVV);
      EXPECT_EQ(io.Aborting, !loads) << right << "x" << bottom << " attached";
      if (!loads || right == 0) {
        EXPECT_EQ(view.GetPVBitmap()->Width, 3) << "the page is kept";
      }
      io.SetAttachedPictavo(nullptr);
    }
    TPictavoIO io(nullptr);
    io.LoadFromFilePVV(Wide(path), kFormatPVV);
    // Without objects a temporary view has no picture to give.
    EXPECT_EQ(io.Aborting, !loads || right == 0) << right << "x" << bottom << " no view";
  }
};

TEST_F(VectStreamPage, APageWiderOrTallerThanAnyImageIsRefused) {
  ExpectLoads(100, 50, true);
  ExpectLoads(70000, 10, false);
  ExpectLoads(10, 70000, false);
}

TEST_F(VectStreamPage, APageOfMorePixelsThanAnyImageIsRefused) {
  ExpectLoads(100000, 100000, false);
  ExpectLoads(20000, 20000, false);
}

TEST_F(VectStreamPage, AFileWithoutObjectsKeepsThePageAndGivesNoPicture) { ExpectLoads(0, 0, true); }

}  // namespace
}  // namespace calmora
