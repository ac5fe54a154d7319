// The layers stream with each image codec: grey, palette, mask and RGB-with-alpha layers and a
// layer without a picture come back as the codec can hold them, in a layers stream of their
// own and as the layers part of a combined stream with objects after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/formats/file_formats.h"
#include "imaging/io/io_unit.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/pv_layer.h"
#include "imaging/view/view_unit.h"
#include "tests/imaging/view/vect_stream_test_support.h"
#include "tests/imaging/view/view_test_support.h"

namespace calmora {
namespace {

constexpr int32_t kRaw = -1;

struct Codec {
  const char* name;
  int32_t id;
  bool keepsAlpha;  // of an RGB picture
};

const Codec kCodecs[] = {
    {"raw", kRaw, true},       {"PCX", kFormatPCX, false}, {"BMP", kFormatBMP, true},
    {"PNG", kFormatPNG, true}, {"TIFF", kFormatTIFF, true}, {"TGA", kFormatTGA, true},
    {"PSD", kFormatPSD, true},
};

void Pattern(TPVBitmap& bitmap, int32_t seed) {
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    uint8_t* row = bitmap.GetScanline(y);
    const int32_t bytes = bitmap.GetWidth() * (bitmap.GetPixelFormat() == pv24RGB ? 3 : 1);
    for (int32_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>((i * 37 + y * 91 + seed) * 7);
  }
}

// Layers: RGB with alpha, grey, a grey mask over it, a palette picture, and one without a
// picture.
void FillLayers(TPictavoView& view) {
  TPVBitmap& rgb = *view.Layers[0]->Bitmap;
  ASSERT_TRUE(rgb.Allocate(12, 9, pv24RGB));
  Pattern(rgb, 1);
  TPVBitmap& alpha = *rgb.GetAlphaChannel();
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 12; ++x) alpha.GetScanline(y)[x] = static_cast<uint8_t>(x * 23 + y);
  alpha.Opaque = false;
  const auto add = [&](int32_t width, int32_t height, TPVPixelFormat format, int32_t seed) {
    view.LayersAdd();
    TPVBitmap& bitmap = *view.CurrentBitmap;
    if (format == pvNoFormat) {
      bitmap.Allocate(0, 0, pv24RGB);  // an empty size leaves the bitmap empty
      ASSERT_TRUE(bitmap.IsEmpty());
      return;
    }
    ASSERT_TRUE(bitmap.Allocate(width, height, format));
    Pattern(bitmap, seed);
  };
  add(9, 7, pv8g, 2);
  add(6, 5, pv8g, 3);
  view.Layers[2]->IsMask = true;
  add(7, 5, pv8p, 4);
  for (int32_t i = 0; i < 256; ++i)
    view.CurrentBitmap->SetPaletteColor(
        i, TPVRGB{.b = static_cast<uint8_t>(i * 5), .g = static_cast<uint8_t>(255 - i),
                  .r = static_cast<uint8_t>(i * 3)});
  add(0, 0, pvNoFormat, 0);
  view.SetLayersCurrent(0);
}

// Every layer's colours (grey for a mask) and, where the codec keeps it, its alpha.
void ExpectSameLayers(TPictavoView& got, TPictavoView& want, const Codec& codec) {
  ASSERT_EQ(got.GetLayersCount(), want.GetLayersCount());
  for (int32_t i = 0; i < want.GetLayersCount(); ++i) {
    SCOPED_TRACE("layer " + std::to_string(i));
    TPVBitmap& a = *got.Layers[static_cast<size_t>(i)]->Bitmap;
    TPVBitmap& e = *want.Layers[static_cast<size_t>(i)]->Bitmap;
    EXPECT_EQ(got.Layers[static_cast<size_t>(i)]->IsMask, want.Layers[static_cast<size_t>(i)]->IsMask);
    if (e.IsEmpty()) {
      EXPECT_TRUE(a.IsEmpty());
      continue;
    }
    ASSERT_EQ(a.GetWidth(), e.GetWidth());
    ASSERT_EQ(a.GetHeight(), e.GetHeight());
    const bool alpha = e.HasAlphaChannel() && codec.keepsAlpha;
    if (alpha) {
      ASSERT_TRUE(a.HasAlphaChannel());
    }
    int32_t wrong = 0;
    for (int32_t y = 0; y < e.GetHeight(); ++y)
      for (int32_t x = 0; x < e.GetWidth(); ++x) {
        const TPVRGB p = a.GetPixelAsRGB(x, y);
        const TPVRGB q = e.GetPixelAsRGB(x, y);
        const bool colours = p.r == q.r && p.g == q.g && p.b == q.b;
        const bool alphas = !alpha || a.GetAlphaChannel()->GetScanline(y)[x] ==
                                          e.GetAlphaChannel()->GetScanline(y)[x];
        if (!colours || !alphas) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "pixels wrong of " << e.GetWidth() * e.GetHeight();
  }
}

std::vector<int> FormatsOf(TPictavoView& view) {
  std::vector<int> formats;
  for (const auto& layer : view.Layers) formats.push_back(layer->Bitmap->GetPixelFormat());
  return formats;
}

// Writes the view's layers with the codec, which leaves them as they were, and reads them into
// a new view.
void RoundTrip(TPictavoView& source, const Codec& codec) {
  SCOPED_TRACE(codec.name);
  TMemoryStream stream;
  const std::vector<int> formats = FormatsOf(source);
  ASSERT_NO_THROW(source.SaveLayersToStream(&stream, codec.id));
  EXPECT_EQ(FormatsOf(source), formats);
  test::ViewInParent target{200, 200};
  target.SetImage(5, 5);
  stream.SetPosition(0);
  ASSERT_TRUE(target.view->LoadLayersFromStream(&stream));
  ExpectSameLayers(*target.view, source, codec);
}

TEST(LayersStreamCodecs, EveryCodecGivesBackWhatItCanHold) {
  InitIOUnit();
  InitViewUnit();  // a document's layers are view layers
  test::ViewInParent pictures{200, 200};
  FillLayers(*pictures.view);
  // The layer without a picture is the last; the others are read before it in a view of
  // their own.
  test::ViewInParent withoutEmpty{200, 200};
  FillLayers(*withoutEmpty.view);
  withoutEmpty.view->LayersRemove(withoutEmpty.view->GetLayersCount() - 1);
  for (const Codec& codec : kCodecs) {
    RoundTrip(*withoutEmpty.view, codec);
    RoundTrip(*pictures.view, codec);
  }
}

// In a combined stream the objects follow the layers: the last layer's image still ends where
// the layers do.
TEST(LayersStreamCodecs, TheLastImageOfACombinedStreamEndsWithTheLayers) {
  test::SetUpStreams();
  InitViewUnit();
  TPictavoVect source(nullptr);
  FillLayers(source);
  // The last layer is the grey mask, whose PCX image takes its palette from its end.
  source.LayersRemove(source.GetLayersCount() - 1);
  source.LayersRemove(source.GetLayersCount() - 1);
  test::AddFixtureObjects(source);
  for (const Codec& codec : kCodecs) {
    SCOPED_TRACE(codec.name);
    TMemoryStream stream;
    ASSERT_NO_THROW(source.SaveAllToStream(&stream, codec.id));
    TPictavoVect target(nullptr);
    stream.SetPosition(0);
    ASSERT_TRUE(target.LoadAllFromStream(&stream));
    ExpectSameLayers(target, source, codec);
    EXPECT_EQ(test::SavePVV(target), test::SavePVV(source));
  }
}

}  // namespace
}  // namespace calmora
