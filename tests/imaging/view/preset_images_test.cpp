// The preset frame pictures: four entries in order with their rectangles, each a PNG file of
// the stated size and kind that ImageMagick reads, listed by the set-up and freed by the
// clean-up.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "imaging/io/formats/file_formats.h"
#include "imaging/view/preset_images.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

TEST(PresetImagesTest, FourEntriesInOrder) {
  CreatePresetImages();
  ASSERT_NE(PresetImages, nullptr);
  ASSERT_EQ(PresetImages->size(), 4u);
  const TRect rects[] = {{18, 29, 140, 119}, {13, 1, 95, 98}, {30, 14, 147, 92},
                         {17, 17, 131, 131}};
  for (size_t i = 0; i < 4; ++i) {
    const TPVPresetImage& image = *(*PresetImages)[i];
    EXPECT_EQ(image.FileType, kFormatPNG);
    EXPECT_EQ(image.InnerRect, rects[i]);
    EXPECT_EQ(image.Data, kPresetImageData[i].Data);
    EXPECT_EQ(image.Size, kPresetImageData[i].Size);
    ASSERT_GT(image.Size, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.Data) + 1, 3), "PNG");
  }
  FreePresetImages();
  EXPECT_EQ(PresetImages, nullptr);
  // The data outlives the list.
  EXPECT_EQ(kPresetImageData[0].Data[1], 'P');
}

TEST(PresetImagesTest, ImageMagickReadsThem) {
  CALMORA_REQUIRE_TOOL("identify");
  test::ScratchFolder folder("calmora-presets");
  // Width, height, PNG colour type (6 RGBA, 2 RGB, 3 palette).
  const struct {
    int width, height, colorType;
  } expected[] = {{162, 159, 6}, {112, 100, 2}, {163, 108, 3}, {150, 150, 3}};
  for (int i = 0; i < 4; ++i) {
    const std::string path = folder.File("preset" + std::to_string(i) + ".png");
    {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(kPresetImageData[i].Data), kPresetImageData[i].Size);
    }
    const test::ToolResult result = test::RunTool(
        "identify -format '%w %h %[png:IHDR.color-type-orig]' " + test::ShellQuoted(path), false);
    ASSERT_EQ(result.Status, 0) << result.Output;
    EXPECT_EQ(result.Output, std::to_string(expected[i].width) + " " +
                                 std::to_string(expected[i].height) + " " +
                                 std::to_string(expected[i].colorType))
        << "preset " << i;
  }
}

}  // namespace
}  // namespace calmora
