// Damaged and hostile vector-object streams: lying counts and lengths, indexes outside their
// tables, deep nesting, unterminated faces, alpha blocks of the wrong size, unknown classes,
// and a stream cut after every byte. Each answers false and leaves the view exactly as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/io/formats/view_stream_signatures.h"
#include "imaging/view/pictavo_vect.h"
#include "tests/imaging/view/vect_stream_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::Bytes;

class VectStreamHostile : public test::ScriptStreamsSuite {
 protected:
  // A view with objects, a bitmap and a scale of its own, and its state as PVV bytes.
  void SetUp() override {
    test::SetUpStreams();
    test::AddFixtureObjects(view_);
    view_.SetMeasureScale(7.5);
    before_ = test::SavePVV(view_);
    templateEntry_ = view_.NewObject.BitmapIndex;
    templateBitmap_ = view_.GetSharedBitmap(templateEntry_);
  }

  void ExpectRefusedUnchanged(const Bytes& bytes, const std::string& name) {
    EXPECT_FALSE(test::LoadPVV(view_, bytes)) << name;
    EXPECT_EQ(view_.MeasureScale, 7.5) << name;
    EXPECT_EQ(view_.NewObject.BitmapIndex, templateEntry_) << name;
    EXPECT_EQ(view_.GetSharedBitmap(templateEntry_), templateBitmap_) << name;
    EXPECT_EQ(test::SavePVV(view_), before_) << name;
  }

  TPictavoVect view_{nullptr};
  Bytes before_;
  int32_t templateEntry_ = -1;
  TPVBitmap* templateBitmap_ = nullptr;
};

TEST_F(VectStreamHostile, EveryHostileStreamIsRefusedWithTheViewUnchanged) {
  std::istringstream names(test::ReadFileBytes(streams_->Path("hostile.txt")));
  int count = 0;
  for (std::string name; std::getline(names, name);) {
    if (name.empty()) continue;
    const Bytes bytes = streams_->File("hostile_" + name + ".pvv");
    ASSERT_FALSE(bytes.empty()) << name;
    ExpectRefusedUnchanged(bytes, name);
    ++count;
  }
  EXPECT_GE(count, 28);
}

TEST_F(VectStreamHostile, AStreamCutAfterAnyByteIsRefused) {
  // Our own stream of every kind, and a script stream of a version with alpha rows and BMP.
  std::vector<Bytes> wholes = {before_, streams_->Version('7'), streams_->Version('2')};
  for (const Bytes& whole : wholes) {
    for (size_t length = 0; length < whole.size(); ++length) {
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_FALSE(test::LoadPVV(view_, cut)) << length;
    }
  }
  EXPECT_EQ(test::SavePVV(view_), before_);
  EXPECT_EQ(view_.MeasureScale, 7.5);
}

TEST_F(VectStreamHostile, ACombinedStreamWhosePartsAreDamagedLeavesLayersAndObjects) {
  TMemoryStream s;
  view_.SaveAllToStream(&s, -1);
  const Bytes whole = test::Contents(s);
  const int32_t layers = view_.GetLayersCount();
  for (size_t length = 0; length < whole.size(); length += 7) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    TPVMemStream stream(cut.data(), static_cast<int64_t>(cut.size()));
    EXPECT_FALSE(view_.LoadAllFromStream(&stream)) << length;
  }
  // The objects' position pointing past the end.
  Bytes lying = whole;
  lying[0] = 0xFF;
  lying[1] = 0xFF;
  lying[2] = 0xFF;
  lying[3] = 0x7F;
  TPVMemStream stream(lying.data(), static_cast<int64_t>(lying.size()));
  EXPECT_FALSE(IsAllStream(&stream));
  EXPECT_FALSE(view_.LoadAllFromStream(&stream));
  EXPECT_EQ(view_.GetLayersCount(), layers);
  EXPECT_EQ(test::SavePVV(view_), before_);
}

}  // namespace
}  // namespace calmora
