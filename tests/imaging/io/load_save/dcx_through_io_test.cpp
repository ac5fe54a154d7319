// Multipage PCX through the I/O component: a page loaded by index, then saved back with that
// index still in the parameters, gives a file holding the page (an index past the pages of the
// new file once wrote an empty one and reported success).
#include <gtest/gtest.h>

#include <string>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/pcx/pcx_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

struct Page {
  int32_t Width, Height;
  TPVRGB Color;
};

// Three one-colour pages of different sizes, so a page is known by its size and colour.
const Page kPages[] = {{10, 6, {200, 0, 0}}, {12, 7, {0, 200, 0}}, {14, 8, {0, 0, 200}}};

std::string SolidPPM(const Page& page) {
  std::string ppm =
      "P6\n" + std::to_string(page.Width) + " " + std::to_string(page.Height) + "\n255\n";
  for (int32_t i = 0; i < page.Width * page.Height; ++i)
    ppm += std::string{char(page.Color.r), char(page.Color.g), char(page.Color.b)};
  return ppm;
}

void ExpectPage(const TPVBitmap& bitmap, const Page& page, const std::string& what) {
  ASSERT_EQ(bitmap.GetWidth(), page.Width) << what;
  ASSERT_EQ(bitmap.GetHeight(), page.Height) << what;
  for (int32_t y = 0; y < page.Height; ++y)
    for (int32_t x = 0; x < page.Width; ++x)
      ASSERT_EQ(bitmap.GetPixelAsRGB(x, y), page.Color) << what << " at " << x << "," << y;
}

class DCXThroughIO : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  // ImageMagick's three-page file.
  std::string ThreePages() {
    std::string names;
    for (int i = 0; i < 3; ++i) {
      const std::string name = "page" + std::to_string(i) + ".ppm";
      WriteFileBytes(folder_.File(name), SolidPPM(kPages[i]));
      names += " " + name;
    }
    const std::string path = folder_.File("pages.dcx");
    RunTool("cd " + ShellQuoted(folder_.Path()) + " && /usr/bin/convert" + names +
                " dcx:pages.dcx 2>/dev/null",
            false);
    return path;
  }

  // The pages of a DCX as ImageMagick counts them.
  int32_t ImageMagickPageCount(const std::string& path) {
    const ToolResult result =
        RunTool("/usr/bin/identify -format '%p\\n' " + ShellQuoted("dcx:" + path), false);
    if (result.Status != 0) return -1;
    int32_t lines = 0;
    for (const char c : result.Output) lines += c == '\n';
    return lines;
  }

  ScratchFolder folder_{"calmora-dcx-io"};
};

// Indexes past the pages read the last and store its index, as the reader clamps them.
TEST_F(DCXThroughIO, APageLoadsByItsIndex) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  const std::string path = ThreePages();
  struct Case {
    int32_t Index, Page;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{7, 2}}) {
    TPVBitmap bitmap;
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.Params->DCX_ImageIndex = c.Index;
    io.LoadFromFile(Wide(path));
    ASSERT_FALSE(io.Aborting) << c.Index;
    EXPECT_EQ(io.Params->FileType, kFormatDCX);
    EXPECT_EQ(io.Params->DCX_ImageIndex, c.Page) << c.Index;
    ExpectPage(bitmap, kPages[c.Page], "index " + std::to_string(c.Index));
  }
}

// The third page, loaded and saved back over its file by the same component: the file is made
// anew, so it holds that page alone, for ImageMagick and for our reader.
TEST_F(DCXThroughIO, TheThirdPageSavedBackWithItsIndexIsTheNewFilesPage) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  CALMORA_REQUIRE_TOOL("/usr/bin/identify");
  const std::string path = ThreePages();
  ASSERT_EQ(ImageMagickPageCount(path), 3);
  TPVBitmap bitmap;
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&bitmap);
  io.Params->DCX_ImageIndex = 2;
  io.LoadFromFile(Wide(path));
  ASSERT_FALSE(io.Aborting);
  ASSERT_EQ(io.Params->DCX_ImageIndex, 2);
  io.SaveToFile(Wide(path));
  ASSERT_FALSE(io.Aborting);

  EXPECT_EQ(ImageMagickPageCount(path), 1);
  TPVBitmap magick;
  ASSERT_EQ(RunTool("/usr/bin/convert " + ShellQuoted("dcx:" + path + "[0]") + " " +
                        ShellQuoted(folder_.File("page.ppm")),
                    false)
                .Status,
            0);
  ASSERT_TRUE(LoadPNM(folder_.File("page.ppm"), magick));
  ExpectPage(magick, kPages[2], "ImageMagick");

  TPVBitmap reloaded;
  TPictavoIO reader(nullptr);
  reader.SetAttachedBitmap(&reloaded);
  reader.Params->DCX_ImageIndex = 2;
  reader.LoadFromFile(Wide(path));
  ASSERT_FALSE(reader.Aborting);
  EXPECT_EQ(reader.Params->DCX_ImageIndex, 0);
  ExpectPage(reloaded, kPages[2], "reloaded");
}

// Saves into a stream: the stream is emptied first, so any index gives a one-page DCX.
TEST_F(DCXThroughIO, ASaveToAStreamWithAnIndexPastItsPagesWritesThePage) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  const std::string path = ThreePages();
  const std::string bytes = ReadFileBytes(path);
  for (const int32_t index : {0, 2, 7}) {
    TPVBitmap bitmap;
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.Params->DCX_ImageIndex = 2;
    io.LoadFromFile(Wide(path));
    ASSERT_FALSE(io.Aborting);
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    io.Params->DCX_ImageIndex = index;
    io.SaveToStream(&stream, kFormatDCX);
    ASSERT_FALSE(io.Aborting) << index;

    stream.SetPosition(0);
    TIOParamsVals params(nullptr);
    params.DCX_ImageIndex = 0;
    TPVBitmap page;
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    EXPECT_EQ(ReadDCXStream(&stream, page, params, progress, false), 1) << index;
    ASSERT_FALSE(aborting) << index;
    ExpectPage(page, kPages[2], "stream, index " + std::to_string(index));
  }
}

}  // namespace
}  // namespace calmora::test
