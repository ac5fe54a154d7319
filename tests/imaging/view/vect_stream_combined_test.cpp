// The combined layers-and-objects stream, and the file loads of both streams: with the vector
// view attached to the I/O component, with only an image view, and with no view at all (the
// temporary view the vector unit installs), damaged files setting Aborting.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "imaging/core/view/view_services.h"
#include "imaging/io/formats/file_formats.h"
#include "imaging/io/formats/view_stream_signatures.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/pv_layer.h"
#include "imaging/view/vect_unit.h"
#include "tests/imaging/view/vect_stream_test_support.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::Bytes;

// A 40 x 30 red image, a second 10 x 10 green layer, and the fixture's objects.
void MakeLayersAndObjects(TPictavoVect& view) {
  view.GetPVBitmap()->Allocate(40, 30, pv24RGB);
  view.GetPVBitmap()->Fill(0x0000FF);
  // After LayersAdd the next Allocate and Fill go through GetPVBitmap again, so the view ends with
  // two layers of different sizes, which the round trip checks one by one.
  view.LayersAdd();
  view.GetPVBitmap()->Allocate(10, 10, pv24RGB);
  view.GetPVBitmap()->Fill(0x00FF00);
  test::AddFixtureObjects(view);
}

// Equal only when width, height and pixel format match and each row's first width * 3 bytes agree;
// a 40 x 30 image compares 120 bytes per row, and padding past them is never compared.
bool SamePixels(TPVBitmap& a, TPVBitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() ||
      a.GetPixelFormat() != b.GetPixelFormat())
    return false;
  const auto bytes = static_cast<size_t>(a.GetWidth()) * 3;
  for (int32_t y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(a.GetScanline(y), b.GetScanline(y), bytes) != 0) return false;
  return true;
}

std::string WriteTemp(const std::string& name, const Bytes& bytes) {
  const std::string path = ::testing::TempDir() + name;
  // A failed write fails the test, but the path is still returned, so the load that follows fails
  // too.
  EXPECT_TRUE(test::WriteFileBytes(path, std::string(bytes.begin(), bytes.end())));
  return path;
}

// Widens each byte to one UTF-16 unit with no UTF-8 decoding, so only ASCII paths keep their
// meaning.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class VectStreamCombined : public ::testing::Test {
 protected:
  void SetUp() override {
    test::SetUpStreams();
    InitVectUnit();  // installs the load without a vector view
    // SetUpStreams registers the test class only when the registry cannot create it, so this
    // second call adds it only if InitVectUnit left it missing.
    test::SetUpStreams();
  }
};

TEST_F(VectStreamCombined, LayersAndObjectsRoundTripWithEachImageCodec) {
  // The round trip runs once with codec -1 and once with PNG; SCOPED_TRACE stamps every failure
  // with the codec that produced it.
  for (const int32_t codec : {-1, static_cast<int32_t>(kFormatPNG)}) {
    SCOPED_TRACE(codec);
    TPictavoVect source(nullptr);
    MakeLayersAndObjects(source);
    TMemoryStream s;
    source.SaveAllToStream(&s, codec);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    s.SetPosition(0);
    EXPECT_TRUE(IsAllStream(&s));
    // IsAllStream only peeks: the position is back at 0, so the load below reads from the start.
    EXPECT_EQ(s.GetPosition(), 0);

    TPictavoVect target(nullptr);
    // The target already holds a 5 x 5 bitmap, so two matching layers afterwards show the load
    // replaced it.
    target.GetPVBitmap()->Allocate(5, 5, pv24RGB);
    ASSERT_TRUE(target.LoadAllFromStream(&s));
    ASSERT_EQ(target.GetLayersCount(), 2);
    for (int32_t i = 0; i < 2; ++i)
      EXPECT_TRUE(SamePixels(*target.Layers[static_cast<size_t>(i)]->Bitmap,
                             *source.Layers[static_cast<size_t>(i)]->Bitmap))
          << i;
    // The objects half is compared through its PVV bytes, which covers every object field at once.
    EXPECT_EQ(test::SavePVV(target), test::SavePVV(source));
  }
}

TEST_F(VectStreamCombined, FileLoadsAnswerTheirResult) {
  TPictavoVect source(nullptr);
  MakeLayersAndObjects(source);
  TMemoryStream all;
  source.SaveAllToStream(&all, -1);
  const std::string pvvPath = WriteTemp("objects.pvv", test::SavePVV(source));
  const std::string allPath = WriteTemp("objects.all", test::Contents(all));
  Bytes damaged = test::SavePVV(source);
  // Dropping the last five bytes leaves a file shorter than its own length field claims.
  damaged.resize(damaged.size() - 5);
  const std::string damagedPath = WriteTemp("damaged.pvv", damaged);

  TPictavoVect view(nullptr);
  EXPECT_TRUE(view.LoadFromFilePVV(pvvPath));
  EXPECT_EQ(test::SavePVV(view), test::SavePVV(source));
  EXPECT_TRUE(view.LoadAllFromFile(allPath));
  EXPECT_EQ(view.GetLayersCount(), 2);
  EXPECT_FALSE(view.LoadFromFilePVV(damagedPath));
  EXPECT_FALSE(view.LoadFromFilePVV(::testing::TempDir() + "no-such-file.pvv"));
  EXPECT_FALSE(view.LoadAllFromFile(pvvPath));  // not a combined stream
}

TEST_F(VectStreamCombined, TheIOComponentLoadsThroughTheAttachedVectorView) {
  TPictavoVect source(nullptr);
  MakeLayersAndObjects(source);
  const std::string pvvPath = WriteTemp("io_objects.pvv", test::SavePVV(source));
  Bytes damaged = test::SavePVV(source);
  // The damaged copy has byte 30 inverted and its last five bytes gone, so both its content and
  // its length are wrong.
  damaged[30] ^= 0xFF;
  damaged.resize(damaged.size() - 5);
  const std::string damagedPath = WriteTemp("io_damaged.pvv", damaged);

  TPictavoVect view(nullptr);
  TPictavoIO io(nullptr);
  io.SetAttachedPictavo(&view);
  // With a vector view attached, the load goes into that view, and failure shows only through
  // Aborting.
  io.LoadFromFilePVV(Wide(pvvPath), kFormatPVV);
  EXPECT_FALSE(io.Aborting);
  EXPECT_EQ(test::SavePVV(view), test::SavePVV(source));
  const Bytes loaded = test::SavePVV(view);
  io.LoadFromFilePVV(Wide(damagedPath), kFormatPVV);
  EXPECT_TRUE(io.Aborting);
  // The refused load leaves the view exactly as the good load left it.
  EXPECT_EQ(test::SavePVV(view), loaded);
  io.SetAttachedPictavo(nullptr);
}

TEST_F(VectStreamCombined, WithoutAVectorViewTheObjectsAreDrawnIntoTheWorkingBitmap) {
  TPictavoVect source(nullptr);
  MakeLayersAndObjects(source);
  TMemoryStream all;
  source.SaveAllToStream(&all, -1);
  const Bytes pvv = test::SavePVV(source);
  const std::string pvvPath = WriteTemp("noview.pvv", pvv);
  const std::string allPath = WriteTemp("noview.all", test::Contents(all));
  Bytes cut = test::Contents(all);
  cut.resize(cut.size() - 9);
  const std::string cutPath = WriteTemp("noview_cut.all", cut);

  // What a vector view makes of each: merged layers (or a white page) with the objects drawn.
  auto expected = [&](bool combined) {
    // Heap-allocated so the expected image outlives the local view it is copied from.
    auto bitmap = std::make_unique<TPVBitmap>();
    TPictavoVect view(nullptr);
    if (combined) {
      Bytes copy = test::Contents(all);
      TPVMemStream stream(copy.data(), static_cast<int64_t>(copy.size()));
      EXPECT_TRUE(view.LoadAllFromStream(&stream));
      // Merging flattens the two layers into one image before the objects are drawn onto it.
      view.LayersMergeAll();
    } else {
      EXPECT_TRUE(test::LoadPVV(view, pvv));
      TRect extent;
      view.GetObjectsExtent(extent);
      // Without layers, the page runs from the origin to the objects' extent: its Right and Bottom
      // serve as width and height.
      view.GetPVBitmap()->Allocate(extent.Right, extent.Bottom, pv24RGB);
      view.GetPVBitmap()->Fill(0xFFFFFF);
    }
    // CopyObjectsToBack(false) draws the objects onto the image, and Assign copies the view's
    // current bitmap into the heap one.
    view.CopyObjectsToBack(false);
    bitmap->Assign(view.GetCurrentBitmap());
    return bitmap;
  };

  for (const bool combined : {false, true}) {
    SCOPED_TRACE(combined);
    const auto want = expected(combined);
    // No view is attached, so the temporary view the vector unit installs does the load and the
    // result lands in the work bitmap.
    TPictavoIO io(nullptr);
    io.LoadFromFilePVV(Wide(combined ? allPath : pvvPath),
                       combined ? kFormatLayersAndObjects : kFormatPVV);
    EXPECT_FALSE(io.Aborting);
    ASSERT_NE(io.GetWorkBitmap(), nullptr);
    EXPECT_TRUE(SamePixels(*io.GetWorkBitmap(), *want));
  }
  // An image view alone cannot hold objects either: the temporary view serves it too.
  {
    TPictavoView plain(nullptr);
    TPictavoIO io(nullptr);
    io.SetAttachedPictavo(&plain);
    io.LoadFromFilePVV(Wide(pvvPath), kFormatPVV);
    EXPECT_FALSE(io.Aborting);
    EXPECT_TRUE(SamePixels(*plain.GetPVBitmap(), *expected(false)));
    io.SetAttachedPictavo(nullptr);
  }
  TPictavoIO io(nullptr);
  io.LoadFromFilePVV(Wide(cutPath), kFormatLayersAndObjects);
  EXPECT_TRUE(io.Aborting);
  // Without the vector unit's procedure the load fails honestly.
  const TLoadObjectsWithoutViewProc installed = LoadObjectsWithoutViewProc;
  // With the procedure cleared, objects cannot be loaded without a vector view; the saved value is
  // restored so later tests find it.
  LoadObjectsWithoutViewProc = nullptr;
  io.LoadFromFilePVV(Wide(pvvPath), kFormatPVV);
  EXPECT_TRUE(io.Aborting);
  LoadObjectsWithoutViewProc = installed;
}

}  // namespace
}  // namespace calmora
