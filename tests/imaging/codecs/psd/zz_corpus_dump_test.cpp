/*
 * Writes eight small PSD files into a fixed corpus folder, one for each pixel format in `formats`,
 * named after the matching entry of `names`. Each file holds a 4 x 3 patterned layer at (2, 1),
 * visible only for even indices, then a 3 x 2 pv8g mask, then a 5 x 5 unpatterned layer. The
 * pv32RGB entry uses pv24RGB layers, but its list is cleared before writing, so that file is
 * written with no layers. Only the first file carries XMP text and an EXIF bitmap.
 */
#include <gtest/gtest.h>
#include "tests/imaging/codecs/psd/psd_test_support.h"
#include "tests/imaging/support/bitmap_patterns.h"
namespace calmora {
namespace {
using namespace test;
TEST(Dump, Corpus) {
  const TPVPixelFormat formats[] = {pv24RGB, pv8p, pv16g, pvCMYK, pvCIELab, pv1g, pvRGB48, pv32RGB};
  const char* names[] = {"rgb", "indexed", "gray16", "cmyk", "lab", "bitmap", "rgb48", "rgb32"};
  for (int i = 0; i < 8; ++i) {
    TPVBitmap composite(7, 5, formats[i]);
    WritePattern(composite, i);
    FakeLayer a;
    a.Bitmap = std::make_unique<TPVBitmap>(4, 3, formats[i] == pv32RGB ? pv24RGB : formats[i]);
    WritePattern(*a.Bitmap, i + 1);
    a.PosX = 2; a.PosY = 1; a.Name = "layer"; a.Visible = i % 2 == 0;
    FakeLayer m;
    m.Bitmap = std::make_unique<TPVBitmap>(3, 2, pv8g);
    WritePattern(*m.Bitmap, 9);
    m.IsMask = true;
    FakeLayer b;
    b.Bitmap = std::make_unique<TPVBitmap>(5, 5, formats[i] == pv32RGB ? pv24RGB : formats[i]);
    TIOParamsVals params(nullptr);
    if (i == 0) { params.XMP_Info = "<x:xmpmeta/>"; params.EXIF_Bitmap = std::make_unique<TPVBitmap>(4, 4, pv24RGB); }
    std::vector<TPVLayerServices*> layers = {&a, &m, &b};
    if (i == 7) layers.clear();
    const std::string bytes = WritePSDBytes(composite, params, layers);
    WriteFileBytes(std::string("/work/h-psd/fuzz/corpus/psd/calmora-") + names[i] + ".psd", bytes);
  }
}
}
}
