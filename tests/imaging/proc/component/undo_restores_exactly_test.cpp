// Undo and redo give back exactly what an operation or an undo took away: a colour reduction of
// any pixel format, whatever the conversion it needs first, and a change to a layer that is not
// the current one, alone or in a sequence over several layers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/proc/component/pictavo_proc.h"
#include "tests/imaging/proc/component/pictavo_proc_test_support.h"
#include "tests/imaging/support/fake_pictavo_view.h"

namespace calmora::test {
namespace {

// Everything undo must give back: format, pixels, palette and alpha plane.
struct BitmapState {
  TPVPixelFormat format = pvNoFormat;
  Picture pixels;
  std::vector<TPVRGB> palette;
  Picture alpha;

  explicit BitmapState(TPVBitmap& bitmap)
      : format(bitmap.GetPixelFormat()), pixels(ReadPicture(bitmap)),
        alpha(ReadAlphaPicture(bitmap)) {
    if (format == pv8p)
      for (int32_t i = 0; i < 256; ++i) palette.push_back(bitmap.GetPaletteColor(i));
  }
  friend bool operator==(const BitmapState&, const BitmapState&) = default;
};

struct Reduction {
  const char* name;
  int32_t colors;
  bool toPalette;
};

const Reduction kReductions[] = {
    {"ConvertTo 2", 2, false},
    {"ConvertTo 16", 16, false},
    {"ConvertToPalette 2", 2, true},
    {"ConvertToPalette 16", 16, true},
};

class UndoRestoresExactly : public ::testing::TestWithParam<Storage> {
 protected:
  // A random picture of the format (a random palette for pv8p), with a random alpha plane when
  // asked, attached to proc_.
  void MakeImage(TPVPixelFormat format, bool withAlpha) {
    PutPicture(image_, GetParam(), RandomPicture(random_, 9, 7, format), format);
    if (format == pv8p)
      for (int32_t i = 0; i < 256; ++i)
        image_.SetPaletteColor(i, TPVRGB{static_cast<uint8_t>(random_()),
                                         static_cast<uint8_t>(random_()),
                                         static_cast<uint8_t>(random_())});
    if (withAlpha) PutRandomAlpha(image_, random_);
    proc_.AttachBitmap(&image_);
  }

  TempFolderScope temp_;
  std::mt19937 random_{7373};
  TPVBitmap image_;
  TPictavoProc proc_{nullptr};
};

// Before, the reduction converted the image to pv24RGB and only then took its snapshot.
TEST_P(UndoRestoresExactly, AColourReductionOfAnyFormat) {
  proc_.AutoUndo = true;
  for (const TPVPixelFormat format : kAllFormats) {
    for (const bool withAlpha : {false, true}) {
      for (const Reduction& reduction : kReductions) {
        SCOPED_TRACE(std::string(reduction.name) + " of format " + std::to_string(format) +
                     (withAlpha ? " with alpha" : ""));
        MakeImage(format, withAlpha);
        proc_.ClearAllUndo();
        proc_.ClearAllRedo();
        const BitmapState before(image_);
        TPVRGB palette[16] = {};
        if (reduction.toPalette)
          proc_.ConvertToPalette(reduction.colors, palette, pvdmOrdered);
        else
          proc_.ConvertTo(reduction.colors, pvdmThreshold);
        const BitmapState reduced(image_);
        ASSERT_EQ(proc_.UndoCount(), 1);
        proc_.Undo(true);
        EXPECT_EQ(image_.GetPixelFormat(), before.format);
        EXPECT_EQ(BitmapState(image_).pixels, before.pixels)
            << FirstDifference(BitmapState(image_).pixels, before.pixels);
        EXPECT_EQ(BitmapState(image_).palette, before.palette);
        EXPECT_EQ(BitmapState(image_).alpha, before.alpha);
        proc_.Redo();
        EXPECT_TRUE(BitmapState(image_) == reduced);
      }
    }
  }
}

class UndoOnLayers : public UndoRestoresExactly {
 protected:
  // Three layers of 30 x 20, layer 0 current, the component attached with room for eight
  // entries on each stack.
  void SetUp() override {
    view_.LayersAdd();
    view_.LayersAdd();
    for (auto& layer : view_.Layers)
      PutPicture(*layer->Bitmap, GetParam(), RandomPicture(random_, 30, 20, pv24RGB), pv24RGB);
    view_.SetCurrentLayer(0);
    proc_.SetAttachedPictavo(&view_);
    proc_.SetUndoLimit(8);
  }
  std::vector<Picture> Layers() {
    std::vector<Picture> pictures;
    for (auto& layer : view_.Layers) pictures.push_back(ReadPicture(*layer->Bitmap));
    return pictures;
  }

  FakePictavoView view_;
};

TEST_P(UndoOnLayers, RedoBringsBackAChangeToALayerThatIsNotCurrent) {
  view_.SetCurrentLayer(1);
  proc_.SaveUndo(pvuImage);
  WritePicture(*view_.Layers[1]->Bitmap, RandomPicture(random_, 30, 20, pv24RGB));
  const std::vector<Picture> changed = Layers();
  view_.SetCurrentLayer(0);
  proc_.Undo(true);
  EXPECT_NE(Layers()[1], changed[1]);
  EXPECT_EQ(Layers()[0], changed[0]);
  ASSERT_EQ(proc_.RedoSnapshots.size(), 1u);
  EXPECT_EQ(dynamic_cast<TPVBitmap&>(*proc_.RedoSnapshots[0]).UserTag, 1);
  proc_.Redo();
  EXPECT_EQ(Layers(), changed);
}

TEST_P(UndoOnLayers, UndoAllThenRedoAllOverThreeLayers) {
  proc_.AutoUndo = true;
  const std::vector<Picture> original = Layers();
  const int32_t sizes[3][2] = {{13, 33}, {38, 33}, {30, 41}};
  for (int32_t i = 0; i < 3; ++i) {
    view_.SetCurrentLayer(i);
    proc_.Resample(sizes[i][0], sizes[i][1], rfFastLinear);
  }
  const std::vector<Picture> edited = Layers();
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(edited[i].width, sizes[i][0]);
    ASSERT_EQ(edited[i].height, sizes[i][1]);
  }
  ASSERT_EQ(proc_.UndoCount(), 3);
  // Layer 2 stays current throughout: each entry goes back to its own layer.
  for (int32_t position = 0; position < 3; ++position) proc_.UndoAt(position, true);
  EXPECT_EQ(Layers(), original);
  for (int32_t position = 0; position < 3; ++position) proc_.RedoAt(position);
  EXPECT_EQ(Layers(), edited);
  // And the other way round from another current layer.
  view_.SetCurrentLayer(0);
  for (int32_t position = 2; position >= 0; --position) proc_.UndoAt(position, false);
  EXPECT_EQ(Layers(), original);
}

INSTANTIATE_TEST_SUITE_P(Storages, UndoRestoresExactly, ::testing::ValuesIn(kStorages),
                         StorageCaseName);
INSTANTIATE_TEST_SUITE_P(Storages, UndoOnLayers, ::testing::ValuesIn(kStorages),
                         StorageCaseName);

}  // namespace
}  // namespace calmora::test
