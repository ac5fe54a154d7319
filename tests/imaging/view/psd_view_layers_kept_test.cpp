// A document saved from an image view holds every layer in its own colours and at its own
// place on the view's canvas: views built here and documents made by ImageMagick (loaded as
// layers and saved again) are read back by a plain reading of the format, by our reader and,
// where it reads the mode, by ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/io/pictavo_io.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"
#include "imaging/view/view_unit.h"
#include "tests/imaging/codecs/psd/psd_plain_reading.h"
#include "tests/imaging/codecs/psd/psd_test_support.h"
#include "tests/imaging/support/pnm.h"
#include "tests/imaging/view/view_test_support.h"

namespace calmora {
namespace {

using namespace test;

constexpr int kRGB = 3, kIndexed = 2, kGrey = 1;

// Colours that differ from pixel to pixel, in any pixel format.
void Pattern(TPVBitmap& bitmap, int32_t seed) {
  const int32_t bytes = bitmap.GetPixelFormat() == pv24RGB ? 3 : 1;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
    for (int32_t i = 0; i < bitmap.GetWidth() * bytes; ++i)
      bitmap.GetScanline(y)[i] = static_cast<uint8_t>(i * 29 + y * 53 + seed * 71);
}

void Palette(TPVBitmap& bitmap, int32_t seed) {
  for (int32_t i = 0; i < 256; ++i)
    bitmap.SetPaletteColor(i, TPVRGB{.b = static_cast<uint8_t>(i * seed),
                                     .g = static_cast<uint8_t>(255 - i),
                                     .r = static_cast<uint8_t>(i * 3 + seed)});
}

// Alpha that steps across the picture, some of it wholly transparent.
void SteppedAlpha(TPVBitmap& bitmap) {
  TPVBitmap& alpha = *bitmap.GetAlphaChannel();
  for (int32_t y = 0; y < alpha.GetHeight(); ++y)
    for (int32_t x = 0; x < alpha.GetWidth(); ++x)
      alpha.GetScanline(y)[x] = static_cast<uint8_t>(x < 2 ? 0 : 40 * x + 9 * y);
  alpha.Opaque = false;
}

struct LayerSpec {
  int32_t x, y, width, height;
  TPVPixelFormat format;
  int32_t seed;
  bool alpha = false;
};

// Layer 0 is the first spec; the view's own bitmap takes it.
void Build(TPictavoView& view, const std::vector<LayerSpec>& specs) {
  for (size_t i = 0; i < specs.size(); ++i) {
    const LayerSpec& s = specs[i];
    if (i > 0) view.LayersAdd();
    TPVLayer& layer = *view.Layers[i];
    ASSERT_TRUE(layer.Bitmap->Allocate(s.width, s.height, s.format));
    Pattern(*layer.Bitmap, s.seed);
    if (s.format == pv8p) Palette(*layer.Bitmap, s.seed);
    if (s.alpha) SteppedAlpha(*layer.Bitmap);
    layer.PosX = s.x;
    layer.PosY = s.y;
  }
  view.Update();
}

PlainPSDLayer LayerAsRGBA(TPVBitmap& bitmap, int32_t x, int32_t y) {
  PlainPSDLayer layer{x, y, bitmap.GetWidth(), bitmap.GetHeight(), {}};
  TPVBitmap* alpha = bitmap.HasAlphaChannel() ? bitmap.GetAlphaChannel() : nullptr;
  for (int32_t r = 0; r < bitmap.GetHeight(); ++r)
    for (int32_t c = 0; c < bitmap.GetWidth(); ++c) {
      const TPVRGB p = bitmap.GetPixelAsRGB(c, r);
      layer.RGBA.insert(layer.RGBA.end(),
                        {p.r, p.g, p.b, alpha != nullptr ? alpha->GetScanline(r)[c] : uint8_t{255}});
    }
  return layer;
}

// What a document of the view holds: the canvas of layer 0's size and every layer.
PlainPSD Expected(TPictavoView& view, int mode) {
  PlainPSD doc;
  doc.Width = view.Layers[0]->Bitmap->GetWidth();
  doc.Height = view.Layers[0]->Bitmap->GetHeight();
  doc.Mode = mode;
  for (const auto& layer : view.Layers)
    doc.Layers.push_back(LayerAsRGBA(*layer->Bitmap, layer->PosX, layer->PosY));
  return doc;
}

// Canvas, layer count, places, transparency and the colours of every pixel not wholly
// transparent.
void ExpectSameDocument(const PlainPSD& got, const PlainPSD& want, const std::string& reader) {
  SCOPED_TRACE(reader);
  ASSERT_EQ(got.Error, "");
  EXPECT_EQ(got.Width, want.Width);
  EXPECT_EQ(got.Height, want.Height);
  ASSERT_EQ(got.Layers.size(), want.Layers.size());
  for (size_t i = 0; i < want.Layers.size(); ++i) {
    const PlainPSDLayer& a = got.Layers[i];
    const PlainPSDLayer& e = want.Layers[i];
    SCOPED_TRACE("layer " + std::to_string(i));
    EXPECT_EQ(a.Left, e.Left);
    EXPECT_EQ(a.Top, e.Top);
    ASSERT_EQ(a.Width, e.Width);
    ASSERT_EQ(a.Height, e.Height);
    ASSERT_EQ(a.RGBA.size(), e.RGBA.size());
    int32_t wrong = 0;
    for (size_t p = 0; p < e.RGBA.size(); p += 4) {
      const bool seen = e.RGBA[p + 3] != 0;
      if (a.RGBA[p + 3] != e.RGBA[p + 3] ||
          (seen && (a.RGBA[p] != e.RGBA[p] || a.RGBA[p + 1] != e.RGBA[p + 1] ||
                    a.RGBA[p + 2] != e.RGBA[p + 2])))
        ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "pixels wrong of " << e.RGBA.size() / 4;
  }
}

// Our reader's layers, in RGB.
PlainPSD ReadByUs(const std::string& bytes) {
  const auto hook = UseFakeLayers();
  TIOParamsVals params(nullptr);
  TPVBitmap composite;
  PsdRead read = ReadPSDBytes(bytes, &composite, params, true);
  PlainPSD doc;
  if (read.Aborting) doc.Error = "aborted";
  doc.Width = params.Width;
  doc.Height = params.Height;
  for (const auto& layer : read.Layers)
    doc.Layers.push_back(LayerAsRGBA(*layer->GetBitmap(), layer->GetPosX(), layer->GetPosY()));
  return doc;
}

// ImageMagick's: image 0 is the composite, the others the layers with their page offsets.
PlainPSD ReadByImageMagick(const std::string& path) {
  PlainPSD doc;
  const ToolResult listing = RunTool("identify -format '%w %h %X %Y\\n' " + ShellQuoted(path));
  if (listing.Status != 0) return PlainFailure(listing.Output);
  std::istringstream lines(listing.Output);
  int32_t width = 0, height = 0, x = 0, y = 0;
  for (int index = 0; lines >> width >> height >> x >> y; ++index) {
    if (index == 0) {
      doc.Width = width;
      doc.Height = height;
      continue;
    }
    TPVBitmap layer;
    if (!ReferenceDecode(path, std::to_string(index), layer)) return PlainFailure("decode");
    doc.Layers.push_back(LayerAsRGBA(layer, x, y));
  }
  return doc;
}

std::string SaveFromView(TPictavoView& view) {
  TPictavoIO io(nullptr);
  io.SetAttachedPictavo(&view);
  TMemoryStream stream;
  io.SaveToStreamPSD(&stream);
  EXPECT_FALSE(io.Aborting);
  return std::string(static_cast<const char*>(stream.GetMemory()),
                     static_cast<size_t>(stream.GetSize()));
}

void LoadIntoView(TPictavoView& view, const std::string& bytes) {
  TPictavoIO io(nullptr);
  io.SetAttachedPictavo(&view);
  io.Params->PSD_LoadLayers = true;
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  io.LoadFromStreamPSD(&stream);
  ASSERT_FALSE(io.Aborting);
}

// A layered document by ImageMagick: the layers (from our bitmaps) at their places over a white
// canvas, and that picture as the composite.
std::string ImageMagickDocument(ScratchFolder& folder, int32_t width, int32_t height,
                                const std::vector<LayerSpec>& specs) {
  std::string composite = "-size " + std::to_string(width) + "x" + std::to_string(height) +
                          " xc:white";
  std::string layers;
  for (size_t i = 0; i < specs.size(); ++i) {
    const LayerSpec& s = specs[i];
    TPVBitmap bitmap(s.width, s.height, s.format);
    Pattern(bitmap, s.seed);
    if (s.alpha) SteppedAlpha(bitmap);
    const std::string file = folder.File("layer" + std::to_string(i) + ".pam");
    EXPECT_TRUE(SavePNM(bitmap, file));
    const std::string place = "+" + std::to_string(s.x) + "+" + std::to_string(s.y);
    composite += " " + ShellQuoted(file) + " -geometry " + place + " -composite";
    layers += " \\( " + ShellQuoted(file) + " -repage " + place + " \\)";
  }
  return ConvertToBytes(folder, "\\( " + composite + " \\)" + layers + " -depth 8", "source.psd");
}

struct Case {
  const char* name;
  int mode;  // of the saved document
  // Fills the view and answers what the saved document must hold.
  std::function<PlainPSD(TPictavoView&, ScratchFolder&)> make;
};

PlainPSD FromView(TPictavoView& view, const std::vector<LayerSpec>& specs, int mode) {
  Build(view, specs);
  return Expected(view, mode);
}

// A document made by ImageMagick, loaded as layers: the saved one holds what it held.
PlainPSD FromDocument(TPictavoView& view, ScratchFolder& folder, const std::vector<LayerSpec>& specs) {
  const std::string source = ImageMagickDocument(folder, 40, 30, specs);
  PlainPSD want = ReadPlainPSD(source);
  EXPECT_EQ(want.Error, "");
  EXPECT_EQ(want.Layers.size(), specs.size());
  LoadIntoView(view, source);
  return want;
}

const Case kCases[] = {
    {"one palette picture", kIndexed,
     [](TPictavoView& v, ScratchFolder&) {
       return FromView(v, {{0, 0, 30, 20, pv8p, 1, true}}, kIndexed);
     }},
    {"palette pictures of one palette", kIndexed,
     [](TPictavoView& v, ScratchFolder&) {
       return FromView(v, {{0, 0, 30, 20, pv8p, 1}, {6, 4, 9, 7, pv8p, 1, true}}, kIndexed);
     }},
    {"palette bottom under other layers", kRGB,
     [](TPictavoView& v, ScratchFolder&) {
       return FromView(v,
                       {{0, 0, 30, 20, pv8p, 1},
                        {4, 3, 10, 8, pv24RGB, 2, true},
                        {12, 5, 9, 7, pv8g, 3},
                        {20, 12, 7, 5, pv8p, 4}},
                       kRGB);
     }},
    {"grey bottom under a colour layer", kRGB,
     [](TPictavoView& v, ScratchFolder&) {
       return FromView(v, {{0, 0, 24, 16, pv8g, 1}, {5, 4, 8, 6, pv24RGB, 2}}, kRGB);
     }},
    {"grey layers", kGrey,
     [](TPictavoView& v, ScratchFolder&) {
       return FromView(v, {{0, 0, 24, 16, pv8g, 1}, {5, 4, 8, 6, pv8g, 2, true}}, kGrey);
     }},
    {"a layer at a negative position", kRGB,
     [](TPictavoView& v, ScratchFolder&) {
       return FromView(v, {{0, 0, 20, 14, pv24RGB, 1}, {-3, 2, 8, 6, pv24RGB, 2}}, kRGB);
     }},
    {"first layer at the origin, smaller than the canvas", kRGB,
     [](TPictavoView& v, ScratchFolder& f) {
       return FromDocument(v, f,
                           {{0, 0, 15, 12, pv24RGB, 1, true}, {20, 10, 10, 8, pv24RGB, 2}});
     }},
    {"first layer off the origin", kRGB,
     [](TPictavoView& v, ScratchFolder& f) {
       return FromDocument(v, f, {{5, 4, 12, 10, pv24RGB, 1, true}, {20, 10, 10, 8, pv24RGB, 2}});
     }},
};

TEST(PSDViewLayersKept, EveryLayerReadsBackInItsColoursAndPlace) {
  CALMORA_REQUIRE_TOOL("convert");
  InitViewUnit();  // loads make view layers
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder("calmora-psd-view");
    ViewInParent view;
    const PlainPSD want = c.make(*view.view, folder);
    const std::string saved = SaveFromView(*view.view);
    const PlainPSD plain = ReadPlainPSD(saved);
    EXPECT_EQ(plain.Mode, c.mode);
    ExpectSameDocument(plain, want, "plain reading");
    // A document's composite: the same picture, blending aside.
    if (!want.CompositeRGB.empty()) {
      ASSERT_EQ(plain.CompositeRGB.size(), want.CompositeRGB.size());
      size_t far = 0;
      for (size_t i = 0; i < want.CompositeRGB.size(); ++i)
        if (std::abs(plain.CompositeRGB[i] - want.CompositeRGB[i]) > 1) ++far;
      EXPECT_EQ(far, 0u) << "composite samples off of " << want.CompositeRGB.size();
    }
    ExpectSameDocument(ReadByUs(saved), want, "our reader");
    // ImageMagick reads no layers of an indexed document.
    if (c.mode != kIndexed) {
      const std::string path = folder.File("saved.psd");
      ASSERT_TRUE(WriteFileBytes(path, saved));
      ExpectSameDocument(ReadByImageMagick(path), want, "ImageMagick");
    }
  }
}

// The composite shows the layers where the records place them, over white where none covers
// the canvas.
TEST(PSDViewLayersKept, TheCompositeAgreesWithTheLayers) {
  struct Expectation {
    const char* name;
    std::vector<LayerSpec> specs;
  };
  const Expectation cases[] = {
      {"negative position", {{0, 0, 20, 14, pv24RGB, 1}, {-3, 2, 8, 6, pv24RGB, 2}}},
      {"grey bottom", {{0, 0, 24, 16, pv8g, 1}, {5, 4, 8, 6, pv24RGB, 2}}},
      {"transparent bottom", {{0, 0, 12, 9, pv24RGB, 1, true}, {4, 5, 6, 3, pv24RGB, 2}}},
  };
  for (const Expectation& c : cases) {
    SCOPED_TRACE(c.name);
    ViewInParent view;
    Build(*view.view, c.specs);
    // Opaque pixels cover what lies below them, wholly transparent ones show it, and white is
    // under everything; pixels that blend are not modelled.
    const PlainPSD want = Expected(*view.view, kRGB);
    const auto pixels = static_cast<size_t>(want.Width * want.Height);
    std::vector<uint8_t> model(pixels * 3, 255);
    std::vector<bool> known(pixels, true);
    for (const PlainPSDLayer& layer : want.Layers)
      for (int32_t y = 0; y < layer.Height; ++y)
        for (int32_t x = 0; x < layer.Width; ++x) {
          const int32_t cx = layer.Left + x, cy = layer.Top + y;
          const uint8_t* p = &layer.RGBA[static_cast<size_t>(4 * (y * layer.Width + x))];
          if (cx < 0 || cy < 0 || cx >= want.Width || cy >= want.Height || p[3] == 0) continue;
          const auto at = static_cast<size_t>(cy * want.Width + cx);
          known[at] = p[3] == 255;
          std::copy(p, p + 3, &model[3 * at]);
        }
    const PlainPSD plain = ReadPlainPSD(SaveFromView(*view.view));
    ASSERT_EQ(plain.Error, "");
    EXPECT_EQ(plain.Width, want.Width);
    ASSERT_EQ(plain.CompositeRGB.size(), model.size());
    size_t wrong = 0;
    for (size_t i = 0; i < pixels; ++i)
      if (known[i] && !std::equal(&model[3 * i], &model[3 * i + 3], &plain.CompositeRGB[3 * i]))
        ++wrong;
    EXPECT_EQ(wrong, 0u) << "composite pixels wrong of " << pixels;
  }
}

}  // namespace
}  // namespace calmora
