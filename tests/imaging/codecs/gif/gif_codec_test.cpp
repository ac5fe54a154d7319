// The GIF reader against giftopnm on files ImageMagick, ppmtogif and gifsicle make at test
// time, frame by frame with transparency, in memory and in temporary files; the parameters of
// a chosen frame; hand-made structures for the edge cases; the writer against gifsicle,
// giftext and giftopnm; hostile input.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "imaging/base/color_helpers.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/gif/gif_test_support.h"
#include "tests/imaging/codecs/png/png_fixtures.h"

namespace calmora {
namespace {

using test::Storage;

// Name labels the test instance, Command is shell text run in the scratch folder, and Frames is
// the frame count expected and also the number of frames compared.
struct GifFixture {
  const char* Name;
  const char* Command;  // run in the folder, the file to standard output
  int32_t Frames;
};

// The commands read the inputs that WriteFixtureInputs places in the folder; the last one passes
// ImageMagick's animation through gifsicle -O2.
const GifFixture kFixtures[] = {
    {"imagemagick_animated",
     "/usr/bin/convert -delay 20 -dispose Background c16.ppm -delay 35 -dispose Previous "
     "c200.ppm four.ppm gif:-",
     3},
    {"imagemagick_interlaced", "/usr/bin/convert c200.ppm -interlace GIF gif:-", 1},
    {"imagemagick_transparent", "/usr/bin/convert c200.ppm -transparent black gif:-", 1},
    {"ppmtogif", "ppmtogif c200.ppm", 1},
    {"ppmtogif_interlaced", "ppmtogif -interlace c16.ppm", 1},
    {"ppmtogif_transparent", "ppmtogif -transparent=black c200.ppm", 1},
    {"ppmtogif_two_colours", "pgmtoppm white g2.pgm | ppmtogif", 1},
    {"gifsicle_optimised",
     "/usr/bin/convert -delay 10 c16.ppm c200.ppm c16.ppm gif:- | gifsicle -O2", 3},
};

// Each fixture is read once from memory and once from a temporary file.
class GifReadTable : public ::testing::TestWithParam<std::tuple<GifFixture, Storage>> {};

TEST_P(GifReadTable, EveryFrameEqualsGiftopnm) {
  CALMORA_REQUIRE_TOOL("giftopnm");
  CALMORA_REQUIRE_TOOL("ppmtogif");
  CALMORA_REQUIRE_TOOL("gifsicle");
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  const auto& [fixture, storage] = GetParam();
  // The scope is held to the end of the test so that every ReadGif below uses the chosen storage.
  const auto scope = test::UseStorage(storage);
  test::GifCoders coders;
  test::ScratchFolder folder;
  test::WriteFixtureInputs(folder);
  // The command runs in a subshell after cd, so its relative input names resolve and every stage
  // of a pipe feeds the single in.gif.
  ASSERT_EQ(test::RunTool("cd " + test::ShellQuoted(folder.Path()) + " && (" + fixture.Command +
                              ") > in.gif",
                          false)
                .Status,
            0);
  const std::string gif = test::ReadFileBytes(folder.File("in.gif"));
  // Each frame is read in a separate call, selected by GIF_ImageIndex, and compared with
  // giftopnm's decoding of that frame.
  for (int32_t frame = 0; frame < fixture.Frames; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    TPVBitmap bitmap;
    TIOParamsVals params(nullptr);
    params.GIF_ImageIndex = frame;
    test::GifRead read = test::ReadGif(gif, bitmap, params);
    ASSERT_FALSE(read.Aborting);
    EXPECT_EQ(read.Frames, fixture.Frames);
    const test::PnmPixels expected = test::GifToPnm(folder, gif, frame);
    ASSERT_EQ(bitmap.GetWidth(), expected.Width);
    ASSERT_EQ(bitmap.GetHeight(), expected.Height);
    EXPECT_EQ(test::BitmapRGB(bitmap), test::PnmRGB(expected));
    // The true argument asks GifToPnm for the alpha plane. A mask is expected exactly when that
    // plane has a 0 sample.
    const test::PnmPixels alpha = test::GifToPnm(folder, gif, frame, true);
    bool anyTransparent = false;
    for (uint8_t a : alpha.Samples) anyTransparent |= a == 0;
    ASSERT_EQ(read.Mask != nullptr, anyTransparent);
    if (read.Mask) {
      for (int32_t y = 0; y < expected.Height; ++y) {
        for (int32_t x = 0; x < expected.Width; ++x) {
          // Mask values must equal giftopnm's alpha samples pixel for pixel, in row-major order.
          ASSERT_EQ(read.Mask->GetPixel(x, y), alpha.Samples[size_t(y) * expected.Width + x]);
        }
      }
    }
    // Native: the palette's colours through the indices.
    TPVBitmap native;
    // The native read is checked only when it yields pv8p; any other native format is just
    // required not to abort.
    TIOParamsVals nativeParams(nullptr);
    nativeParams.GIF_ImageIndex = frame;
    nativeParams.NativePixelFormat = true;
    ASSERT_FALSE(test::ReadGif(gif, native, nativeParams, false, true).Aborting);
    if (native.GetPixelFormat() == pv8p) {
      EXPECT_EQ(test::BitmapRGB(native), test::PnmRGB(expected));
    }
  }
}

std::string GifName(const ::testing::TestParamInfo<std::tuple<GifFixture, Storage>>& i) {
  // Names read like "ppmtogif_memory" and "ppmtogif_file".
  return std::string(std::get<0>(i.param).Name) +
         (std::get<1>(i.param) == Storage::Memory ? "_memory" : "_file");
}

// Eight fixtures times two storages gives sixteen instances.
INSTANTIATE_TEST_SUITE_P(Tools, GifReadTable,
                         ::testing::Combine(::testing::ValuesIn(kFixtures),
                                            ::testing::Values(Storage::Memory,
                                                              Storage::TemporaryFile)),
                         GifName);

TEST(GifReadParams, SecondOfThreeFrames) {
  CALMORA_REQUIRE_TOOL("/usr/bin/convert");
  test::GifCoders coders;
  test::ScratchFolder folder;
  test::WriteFixtureInputs(folder);
  // The second frame is given delay 35, Previous disposal and a +3+2 page offset; the first and
  // third frames differ, so a wrong index would be seen.
  ASSERT_EQ(test::RunTool("cd " + test::ShellQuoted(folder.Path()) +
                              " && /usr/bin/convert -delay 20 -dispose Background c16.ppm "
                              "-delay 35 -dispose Previous -page 40x30+3+2 four.ppm -delay 5 "
                              "-page +0+0 c16.ppm a.gif",
                          false)
                .Status,
            0);
  const std::string gif = test::ReadFileBytes(folder.File("a.gif"));
  // Both the parameters-only read and the full read must report the same frame parameters; only
  // the parameters-only read leaves the bitmap empty.
  for (bool paramsOnly : {true, false}) {
    TPVBitmap bitmap;
    TIOParamsVals params(nullptr);
    params.GIF_ImageIndex = 1;
    const test::GifRead read = test::ReadGif(gif, bitmap, params, paramsOnly);
    ASSERT_FALSE(read.Aborting);
    EXPECT_EQ(read.Frames, 3);
    EXPECT_EQ(params.GIF_DelayTime, 35);
    // In GIF's disposal codes, "Previous" is 3.
    EXPECT_EQ(params.GIF_Disposal, 3);
    EXPECT_EQ(params.GIF_XPos, 3);
    EXPECT_EQ(params.GIF_YPos, 2);
    EXPECT_EQ(params.GIF_Version, "GIF89a");
    EXPECT_EQ(bitmap.IsEmpty(), paramsOnly);
  }
}

TEST(GifReadEdges, PalettesOneBitNinthPixelAndShortControlBlocks) {
  test::GifCoders coders;
  const TPVRGB black = MakeRGB(0, 0, 0);
  const TPVRGB white = MakeRGB(255, 255, 255);
  std::vector<uint8_t> indices(9 * 2, 0);
  // With width 9, indices[8] is pixel (8,0) and indices[9] is pixel (0,1). The ninth pixel is the
  // first one past an 8-pixel byte at 1 bit.
  indices[8] = 1;
  indices[9] = 1;
  {
    TPVBitmap bitmap;
    TIOParamsVals params(nullptr);
    ASSERT_FALSE(test::ReadGif(test::HandGif(9, 2, {black, white}, indices, "", 1), bitmap, params)
                     .Aborting);
    // A black-then-white table reads as one-bit grey.
    ASSERT_EQ(bitmap.GetPixelFormat(), pv1g);
    EXPECT_EQ(bitmap.GetPixelAsRGB(8, 0), white);
    EXPECT_EQ(bitmap.GetPixelAsRGB(0, 1), white);
    EXPECT_EQ(bitmap.GetPixelAsRGB(7, 0), black);
  }
  {
    TPVBitmap bitmap;
    TIOParamsVals params(nullptr);
    ASSERT_FALSE(test::ReadGif(test::HandGif(9, 2, {white, black}, indices, "", 1), bitmap, params)
                     .Aborting);
    // The same indices with white first cannot be plain one-bit grey, so the read yields 24-bit
    // RGB.
    ASSERT_EQ(bitmap.GetPixelFormat(), pv24RGB);
    EXPECT_EQ(bitmap.GetPixelAsRGB(8, 0), black);
  }
  {
    // A graphic control block whose sub-block is 2 bytes, an unknown extension and a comment
    // of two sub-blocks: the frame after them still reads, transparency flag from the 2 bytes.
    const std::string extensions = std::string("\x21\xF9\x02\x05\x07\x00", 6) +
                                   std::string("\x21\x99\x03xyz\x01q\x00", 10) +
                                   std::string("\x21\xFE\x02hi\x03you\x00", 10);
    TPVBitmap bitmap;
    TIOParamsVals params(nullptr);
    const test::GifRead read =
        test::ReadGif(test::HandGif(9, 2, {black, white}, indices, extensions, 1), bitmap, params);
    ASSERT_FALSE(read.Aborting);
    EXPECT_EQ(read.Frames, 1);
    // The 2-byte sub-block's first byte, 0x05, sets bit 0 (transparent) and disposal 1 in bits 2
    // to 4. Its second byte, 0x07, is the delay's low byte, and no transparent-index byte follows.
    EXPECT_TRUE(params.GIF_Transparent);
    EXPECT_EQ(params.GIF_Disposal, 1);
    EXPECT_EQ(params.GIF_DelayTime, 7);
    // Each comment sub-block comes back as its own string.
    EXPECT_EQ(params.GIF_Comments, (TStringList{"hi", "you"}));
    ASSERT_NE(read.Mask, nullptr);  // index 0 transparent
    EXPECT_EQ(read.Mask->GetPixel(0, 0), 0);
    EXPECT_EQ(read.Mask->GetPixel(8, 0), 255);
  }
  {
    // Indices past a four-entry table read as black, inside the 256-entry palette.
    std::vector<uint8_t> wide(16);
    // Index i is pixel (i,0), so indices 0 to 3 hit the table and 4 to 15 lie past it.
    for (int32_t i = 0; i < 16; ++i) wide[i] = static_cast<uint8_t>(i);
    TPVBitmap bitmap;
    TIOParamsVals params(nullptr);
    ASSERT_FALSE(test::ReadGif(test::HandGif(16, 1, {white, white, white, white}, wide, "", 2, 4), bitmap,
                               params)
                     .Aborting);
    EXPECT_EQ(bitmap.GetPixelAsRGB(3, 0), white);
    EXPECT_EQ(bitmap.GetPixelAsRGB(15, 0), black);
    EXPECT_EQ(params.ColorMapCount, 4);
  }
}

TEST(GifHostile, CutsHugeFramesAndNoSignature) {
  test::GifCoders coders;
  std::vector<uint8_t> indices(30 * 20);
  // Indices cycle through 0 to 6, inside the 8-entry table built below.
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i % 7);
  std::vector<TPVRGB> table;
  for (int32_t i = 0; i < 8; ++i) table.push_back(MakeRGB(static_cast<uint8_t>(i * 30), 0, 0));
  const std::string gif = test::HandGif(30, 20, table, indices, "", 3);
  // Every prefix of a valid file is read. The only requirement is that reading returns, whatever
  // the result.
  for (size_t cut = 0; cut < gif.size(); ++cut) {
    TPVBitmap bitmap;
    TIOParamsVals params(nullptr);
    test::ReadGif(gif.substr(0, cut), bitmap, params);  // no crash, no over-read
  }
  // These cuts must abort: empty input (0), inside the 6-byte signature (5), inside the 13-byte
  // header (12), the header alone (13), and inside the 24-byte colour table (20).
  for (size_t cut : {size_t{0}, size_t{5}, size_t{12}, size_t{13}, size_t{20}}) {
    TPVBitmap bitmap;
    TIOParamsVals params(nullptr);
    EXPECT_TRUE(test::ReadGif(gif.substr(0, cut), bitmap, params).Aborting) << cut;
  }
  // 65535 x 65535 pixels in a few bytes: refused before allocating.
  std::string huge = gif;
  // The search starts at 13 + 24, past the header and the 8-entry colour table, so a ',' byte
  // inside the palette cannot be taken for the image descriptor.
  const size_t descriptor = gif.find(',', 13 + 24);
  ASSERT_NE(descriptor, std::string::npos);
  // Offsets 5 to 8 after ',' are the descriptor's width and height, set here to 0xFFFF each, i.e.
  // 65535 x 65535.
  for (size_t i : {5, 6, 7, 8}) huge[descriptor + i] = '\xFF';
  TPVBitmap bitmap;
  TIOParamsVals params(nullptr);
  EXPECT_TRUE(test::ReadGif(huge, bitmap, params).Aborting);
  EXPECT_TRUE(bitmap.IsEmpty());
  TIOParamsVals header(nullptr);
  // A parameters-only read of the same bytes succeeds and reports the declared size.
  EXPECT_FALSE(test::ReadGif(huge, bitmap, header, true).Aborting);
  EXPECT_EQ(header.Width, 65535);
  EXPECT_TRUE(test::ReadGif("PNG not a gif at all", bitmap, params).Aborting);
}

// A stream that never reaches the wanted frame holds no picture: a failed read, the bitmap
// left as it was, the frames seen still counted.
TEST(GifHostile, AStreamWithoutTheWantedFrameIsAFailedRead) {
  test::GifCoders coders;
  const std::vector<uint8_t> indices(4 * 3, 1);
  const std::vector<TPVRGB> table = {MakeRGB(0, 0, 0), MakeRGB(255, 0, 0)};
  const std::string oneFrame = test::HandGif(4, 3, table, indices, "", 1);
  // The screen descriptor alone, then bytes that introduce nothing, then the trailer.
  const std::string noise = oneFrame.substr(0, 13) + std::string("\x7B\x03\xF5\x17", 4) + ";";
  // frames is the count the read must report even though it aborts.
  struct Case {
    const char* name;
    std::string bytes;
    int32_t index;
    bool paramsOnly;
    int32_t frames;
  };
  const Case cases[] = {{"noise after the header", noise, 0, false, 0},
                        {"noise, parameters only", noise, 0, true, 0},
                        {"index past the last frame", oneFrame, 1, false, 1},
                        {"index past the last frame, parameters", oneFrame, 3, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 2x2 bitmap is pre-filled so the test can tell that a failed read left it untouched.
    TPVBitmap bitmap(2, 2, pv24RGB);
    TIOParamsVals params(nullptr);
    params.GIF_ImageIndex = c.index;
    const test::GifRead read = test::ReadGif(c.bytes, bitmap, params, c.paramsOnly);
    EXPECT_TRUE(read.Aborting);
    EXPECT_EQ(read.Frames, c.frames);
    EXPECT_EQ(bitmap.GetWidth(), 2);
  }
  TPVBitmap bitmap;
  TIOParamsVals params(nullptr);
  // The last read is a control: the same oneFrame at the default index succeeds and replaces the
  // bitmap, giving width 4.
  EXPECT_FALSE(test::ReadGif(oneFrame, bitmap, params).Aborting);
  EXPECT_EQ(bitmap.GetWidth(), 4);
}

struct WriteCase {
  // Bits becomes BitsPerSample. CommentLength is the first comment's length, and 0 means no
  // comments at all.
  int32_t Bits;
  bool Alpha;
  bool Interlaced;
  size_t CommentLength;
};

class GifWriteTable : public ::testing::TestWithParam<WriteCase> {};

TEST_P(GifWriteTable, ToolsReadOurFile) {
  CALMORA_REQUIRE_TOOL("gifsicle");
  CALMORA_REQUIRE_TOOL("giftext");
  CALMORA_REQUIRE_TOOL("giftopnm");
  const WriteCase c = GetParam();
  test::GifCoders coders;
  test::ScratchFolder folder;
  TPVBitmap bitmap(31, 17, pv24RGB);
  for (int32_t y = 0; y < 17; ++y) {
    for (int32_t x = 0; x < 31; ++x) {
      // room is the number of colours that fit: 2 at one bit, otherwise 2^min(Bits, 8), minus one
      // slot when alpha is present. For example, Bits 3 with alpha gives 7, of which at most 6 are
      // used.
      const int32_t room = c.Bits == 1 ? 2 : (1 << std::min(c.Bits, 8)) - (c.Alpha ? 1 : 0);
      const int32_t k = (x / 3 + y) % std::min(6, room);
      bitmap.SetPixel24(x, y,
                        c.Bits == 1 ? (k % 2 ? MakeRGB(255, 255, 255) : MakeRGB(0, 0, 0))
                                    : MakeRGB(static_cast<uint8_t>(k * 40), 90,
                                              static_cast<uint8_t>(255 - k * 30)));
      // Pixels where (x + y) % 5 == 0 are fully transparent; all others are opaque.
      if (c.Alpha) bitmap.SetAlpha(x, y, (x + y) % 5 == 0 ? 0 : 255);
    }
  }
  // This snapshot lets the test check that writing leaves the source bitmap's colours unchanged.
  const std::vector<uint8_t> before = test::BitmapRGB(bitmap);
  TIOParamsVals params(nullptr);
  params.BitsPerSample = c.Bits;
  params.GIF_Interlaced = c.Interlaced;
  params.GIF_Comments = {std::string(c.CommentLength, 'c'), "second"};
  if (c.CommentLength == 0) params.GIF_Comments.clear();
  std::vector<int32_t> percents;
  const std::string gif = test::WriteGif(bitmap, params, &percents);
  ASSERT_FALSE(gif.empty());
  // The progress callback must report exactly these four steps.
  EXPECT_EQ(percents, (std::vector<int32_t>{0, 30, 70, 100}));
  EXPECT_EQ(test::BitmapRGB(bitmap), before);
  test::WriteFileBytes(folder.File("w.gif"), gif);
  const test::ToolResult info =
      test::RunTool("gifsicle --info " + test::ShellQuoted(folder.File("w.gif")));
  ASSERT_EQ(info.Status, 0) << info.Output;
  const test::ToolResult text =
      test::RunTool("giftext " + test::ShellQuoted(folder.File("w.gif")));
  EXPECT_NE(text.Output.find("comment (Ext Code = 254"), std::string::npos) << text.Output;
  // giflib cannot read an extension without sub-blocks, which the always-written comment
  // extension is when there are no comments.
  if (c.CommentLength != 0) {
    ASSERT_EQ(text.Status, 0) << text.Output;
  }
  const test::PnmPixels pixels = test::GifToPnm(folder, gif, 0);
  ASSERT_EQ(pixels.Width, 31);
  const test::PnmPixels alpha = test::GifToPnm(folder, gif, 0, true);
  const std::vector<uint8_t> got = test::PnmRGB(pixels);
  for (int32_t y = 0; y < 17; ++y) {
    for (int32_t x = 0; x < 31; ++x) {
      const size_t at = size_t(y) * 31 + x;
      // Transparent pixels skip the colour check, since their colour is not kept.
      const bool transparent = c.Alpha && bitmap.GetAlpha(x, y) != 255;
      if (c.Alpha) {
        ASSERT_EQ(alpha.Samples[at], transparent ? 0 : 255);
      }
      if (transparent) continue;
      const TPVRGB want = bitmap.GetPixel24(x, y);
      ASSERT_EQ(got[at * 3], want.r) << x << "," << y;
      ASSERT_EQ(got[at * 3 + 1], want.g) << x << "," << y;
      ASSERT_EQ(got[at * 3 + 2], want.b) << x << "," << y;
    }
  }
  // Our reader gives the comments back whole.
  TPVBitmap back;
  TIOParamsVals read(nullptr);
  ASSERT_FALSE(test::ReadGif(gif, back, read).Aborting);
  // Each sub-block of at most 255 bytes comes back as a comment of its own.
  std::string written;
  // A comment takes ceil(size / 255) sub-blocks, e.g. 300 gives 2, 256 gives 2, 255 gives 1, and
  // "second" gives 1. The texts are compared concatenated because the split moves the boundaries.
  size_t blocks = 0;
  for (const std::string& comment : params.GIF_Comments) {
    written += comment;
    blocks += (comment.size() + 254) / 255;
  }
  std::string readBack;
  for (const std::string& comment : read.GIF_Comments) readBack += comment;
  EXPECT_EQ(readBack, written);
  EXPECT_EQ(read.GIF_Comments.size(), blocks);
  if (c.Bits >= 8 && c.Alpha) {
    // 255 colours, index 255 transparent in the graphic control block.
    const size_t control = gif.find("\x21\xF9\x04", 0, 3);
    ASSERT_NE(control, std::string::npos);
    // In the graphic control block, control + 3 is the packed byte, with bit 0 as the transparent
    // flag, and control + 6 is the transparent index.
    EXPECT_EQ(static_cast<uint8_t>(gif[control + 6]), 255);
    EXPECT_EQ(static_cast<uint8_t>(gif[control + 3]) & 1, 1);
  }
}

// The comment lengths 0, 255, 256 and 300 sit around the 255-byte sub-block limit; the depths run
// 1 to 8 plus 16.
INSTANTIATE_TEST_SUITE_P(
    DepthsAlphaInterlaceComments, GifWriteTable,
    ::testing::Values(WriteCase{1, false, false, 0}, WriteCase{1, true, false, 255},
                      WriteCase{2, false, true, 256}, WriteCase{3, true, false, 300},
                      WriteCase{4, false, false, 255}, WriteCase{5, true, true, 0},
                      WriteCase{6, false, false, 300}, WriteCase{7, true, false, 256},
                      WriteCase{8, false, true, 255}, WriteCase{8, true, false, 300},
                      WriteCase{16, false, false, 256}, WriteCase{16, true, true, 300}));

TEST(GifWrite, OddVersionsSizesAndMissingCoder) {
  test::GifCoders coders;
  TPVBitmap bitmap(5, 5, pv24RGB);
  TIOParamsVals params(nullptr);
  params.GIF_Version = "GIF";
  // A bare "GIF" version is written as GIF89a.
  EXPECT_EQ(test::WriteGif(bitmap, params).substr(0, 6), "GIF89a");
  params.GIF_Version = "GIF87a";
  EXPECT_EQ(test::WriteGif(bitmap, params).substr(0, 6), "GIF87a");
  TPVBitmap wide(65536, 1, pv1g);
  // A width of 65536 does not fit the format's 16-bit field, so nothing is written.
  EXPECT_TRUE(test::WriteGif(wide, params).empty());
  // The test removes both the default compressor and the one in params, leaving none; the writer
  // must then produce nothing.
  test::ScopedOverride<TGIFLZWCompressProc> none(DefaultGIFLZWCompress, nullptr);
  params.GIF_LZWCompress = nullptr;
  EXPECT_TRUE(test::WriteGif(bitmap, params).empty());
}

}  // namespace
}  // namespace calmora

namespace calmora {
namespace {

TEST(GifWrite, AbsentBackgroundTakesTheNearestEntryAndOtherFormatsGoThroughACopy) {
  test::GifCoders coders;
  TPVBitmap bitmap(12, 4, pv24RGB);
  const TPVRGB colours[] = {MakeRGB(250, 0, 0), MakeRGB(0, 200, 0), MakeRGB(0, 0, 90),
                            MakeRGB(40, 40, 40), MakeRGB(255, 255, 0)};
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 12; ++x) bitmap.SetPixel24(x, y, colours[(x + y) % 5]);
  }
  // The 48-bit format forces the writer to work on a converted copy; the assertion after the write
  // checks that the original format is kept.
  ASSERT_TRUE(bitmap.SetPixelFormat(pvRGB48));
  TIOParamsVals params(nullptr);
  // Three bits allow 8 table entries, enough for the five colours, so the read-back below must be
  // exact.
  params.BitsPerSample = 3;
  params.GIF_Background = MakeRGB(245, 10, 5);
  params.GIF_TransparentColor = MakeRGB(1, 190, 3);
  const std::string gif = test::WriteGif(bitmap, params);
  ASSERT_GT(gif.size(), 13u + 24u);
  EXPECT_EQ(bitmap.GetPixelFormat(), pvRGB48);
  // Byte 11 of the header is the background index, and the global table starts at byte 13 with
  // three bytes per entry.
  const uint8_t background = static_cast<uint8_t>(gif[11]);
  ASSERT_LT(background, 8);
  // (245,10,5) is not in the image; its nearest entry is (250,0,0), so the red byte there is 250.
  EXPECT_EQ(static_cast<uint8_t>(gif[13 + 3 * background]), 250);
  const size_t control = gif.find("\x21\xF9\x04", 0, 3);
  ASSERT_NE(control, std::string::npos);
  const uint8_t transparent = static_cast<uint8_t>(gif[control + 6]);
  ASSERT_LT(transparent, 8);
  // The transparent colour (1,190,3) resolves to the (0,200,0) entry, so that entry's green byte
  // is 200.
  EXPECT_EQ(static_cast<uint8_t>(gif[13 + 3 * transparent + 1]), 200);
  TPVBitmap back;
  TIOParamsVals read(nullptr);
  ASSERT_FALSE(test::ReadGif(gif, back, read).Aborting);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 12; ++x) ASSERT_EQ(back.GetPixel24(x, y), colours[(x + y) % 5]);
  }
}

}  // namespace
}  // namespace calmora

namespace calmora {
namespace {

// An alpha plane that hides nothing leaves every entry of the depth to the colours: sixteen
// colours at four bits come back whole from giftopnm, and no index is marked transparent.
TEST(GifWrite, AWhollyOpaqueAlphaPlaneTakesNoPaletteSlot) {
  CALMORA_REQUIRE_TOOL("giftopnm");
  test::GifCoders coders;
  test::ScratchFolder folder;
  TPVBitmap bitmap(16, 3, pv24RGB);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      bitmap.SetPixel24(
          x, y, MakeRGB(static_cast<uint8_t>(x * 16), 77, static_cast<uint8_t>(255 - x * 15)));
    }
  }
  // The alpha channel exists although nothing here makes any pixel transparent.
  ASSERT_NE(bitmap.GetAlphaChannel(), nullptr);
  ASSERT_TRUE(bitmap.HasAlphaChannel());
  TIOParamsVals params(nullptr);
  // Four bits give exactly 16 entries, which the 16 colours of one row fill, e.g. x = 15 gives
  // (240,77,30).
  params.BitsPerSample = 4;
  const std::string gif = test::WriteGif(bitmap, params);
  ASSERT_FALSE(gif.empty());
  const size_t control = gif.find("\x21\xF9\x04", 0, 3);
  ASSERT_NE(control, std::string::npos);
  // The transparency flag must be clear, since no palette slot was reserved for transparency.
  EXPECT_EQ(static_cast<uint8_t>(gif[control + 3]) & 1, 0);
  const test::PnmPixels pixels = test::GifToPnm(folder, gif, 0);
  ASSERT_EQ(pixels.Width, 16);
  const std::vector<uint8_t> got = test::PnmRGB(pixels);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      const size_t at = (size_t(y) * 16 + x) * 3;
      const TPVRGB want = bitmap.GetPixel24(x, y);
      EXPECT_EQ(MakeRGB(got[at], got[at + 1], got[at + 2]), want) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace calmora
