/*
 * Tests the GIF reader and writer against files made by outside tools and against bytes built by
 * hand. A shared scratch folder is filled once per suite by a Python script using PIL and by
 * gifsicle and ImageMagick commands. The corpus tests load each file into TGIFImage, sometimes
 * save it back, and compare the result with what gifsicle, ImageMagick, PIL and gif2rgb report.
 * The hand-made tests join a header, extension blocks, image descriptors and LZW data from
 * EncodeFrameLzw, load them through LoadBytes, and check frame fields, saved bytes, error messages
 * and how cut or oversized frames end up. The memory cases depend on the AddressSanitizer options
 * set here and skip themselves without the sanitizer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "gif/gif_image.h"
#include "gif/gif_pixels.h"
#include "platform/canvas.h"
#include "tests/gif/gif_test_support.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ under -fsanitize=address; Clang reports the same through
// __has_feature, checked in the next branch.
#define CALMORA_GIF_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CALMORA_GIF_ASAN 1
#endif
#endif
#ifndef CALMORA_GIF_ASAN
// With neither sign of the sanitizer the flag is 0, and
// FramesMemoryCannotHoldDecodeToNothingAndAreMarked skips itself.
#define CALMORA_GIF_ASAN 0
#endif

// Under AddressSanitizer no single request may pass 64 MB and a refused one comes back as null,
// so frames that memory cannot hold are tried without using that memory.
extern "C" const char* __asan_default_options() {
  // The memory cases are sized around this limit: 10000 x 8000 one-byte indices are 80,000,000
  // bytes, above 64 MB, while 5000 x 4000 are 20,000,000 bytes, well below it.
  return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

namespace calmora::gif {
namespace {

using test::ReadFileBytes;
using test::RunTool;
using test::ShellQuoted;

// Test pictures made by PIL, gifsicle and ImageMagick: 200 colours, 16 and 2 colours, an
// animation with delays, disposals, transparency and local tables, an interlaced frame with a
// comment, frames of two palettes, ImageMagick's looping animation, and the longest delays.
class GifCorpus : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so every test reads the same generated files until
  // TearDownTestSuite deletes the folder.
  static void SetUpTestSuite() {
    // Owned through the raw static pointer and released only in TearDownTestSuite.
    folder_ = new test::ScratchFolder("calmora-gif");
    const std::string dir = folder_->Path();
    // frame() fills a palette image with seeded pseudo-random indices below the colour count, so
    // each run makes the same pixels; anim.gif gets three 20 x 10 frames with delays of 100, 200
    // and 300 ms, disposals 1 to 3 and index 5 transparent.
    const char* script = R"(
import sys, random
from PIL import Image
out = sys.argv[1]
def frame(w, h, colours, seed):
    random.seed(seed)
    im = Image.new('P', (w, h))
    im.putdata([random.randrange(colours) for _ in range(w * h)])
    pal = []
    for i in range(256): pal += [(i * 37) % 256, (i * 91) % 256, (i * 53) % 256]
    im.putpalette(pal)
    return im
frame(40, 30, 200, 1).save(out + '/c200.gif')
frame(33, 17, 16, 2).save(out + '/c16.gif')
frame(25, 9, 2, 3).save(out + '/c2.gif')
frames = [frame(20, 10, 64, s) for s in range(3)]
frames[0].save(out + '/anim.gif', save_all=True, append_images=frames[1:],
               duration=[100, 200, 300], loop=0, disposal=[1, 2, 3], transparency=5)
)";
    ASSERT_TRUE(test::WriteFileBytes(dir + "/make.py", script));
    // The script takes the output folder as its only argument, quoted for the shell.
    ASSERT_EQ(RunTool("/usr/bin/python3 " + ShellQuoted(dir + "/make.py") + " " + ShellQuoted(dir)).Status, 0);
    // gifsicle interlaces c200 and adds a comment, joins c16 and c200 with loop count 3, and gives
    // c2 and c16 delays of 7000 and 65535 hundredths of a second; convert makes two 20 x 10 solid
    // frames with background disposal.
    ASSERT_EQ(RunTool("cd " + ShellQuoted(dir) +
                      " && gifsicle -i --comment 'hello there' c200.gif -o interlaced.gif"
                      " && gifsicle --loopcount=3 c16.gif c200.gif -o mixed.gif"
                      " && gifsicle --delay 7000 c2.gif --delay 65535 c16.gif -o long.gif"
                      " && convert -delay 20 -loop 3 -size 20x10 xc:red xc:blue -dispose "
                      "Background magick.gif")
                  .Status,
              0);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // Only usable between SetUpTestSuite and TearDownTestSuite, since folder_ is null outside them.
  static std::string File(const std::string& name) { return folder_->File(name); }
  // The files that the round-trip and index tests walk, all made in SetUpTestSuite.
  static std::vector<std::string> Names() {
    return {"c200.gif", "c16.gif", "c2.gif", "anim.gif", "interlaced.gif", "mixed.gif",
            "magick.gif", "long.gif"};
  }

  // Any exception from LoadFromStream reaches the calling test.
  static void Load(TGIFImage& image, const std::string& path) {
    TFileStream stream(path, fmOpenRead);
    image.LoadFromStream(stream);
  }
  static void Save(TGIFImage& image, const std::string& path) {
    TFileStream stream(path, fmCreate);
    image.SaveToStream(stream);
  }
  // gifsicle's description without its first line (the file name).
  static std::string Info(const std::string& path) {
    // If the output had no newline, find gives npos and npos + 1 wraps to 0, so the whole text is
    // kept.
    std::string info = RunTool("gifsicle --info " + ShellQuoted(path)).Output;
    return info.substr(info.find('\n') + 1);
  }

  // Shared by every test of the suite.
  static test::ScratchFolder* folder_;
};

test::ScratchFolder* GifCorpus::folder_ = nullptr;

// A saved file must get the same gifsicle description, apart from the file name, and the same RGBA
// bytes from convert as the file it was loaded from.
TEST_F(GifCorpus, LoadAndSaveKeepWhatGifsicleAndImageMagickSee) {
  CALMORA_REQUIRE_TOOL("gifsicle");
  CALMORA_REQUIRE_TOOL("convert");
  for (const std::string& name : Names()) {
    SCOPED_TRACE(name);
    TGIFImage image;
    Load(image, File(name));
    std::string saved = File("saved-" + name);
    Save(image, saved);
    EXPECT_EQ(Info(saved), Info(File(name)));
    std::string theirs = RunTool("convert " + ShellQuoted(File(name)) + " rgba:-", false).Output;
    std::string ours = RunTool("convert " + ShellQuoted(saved) + " rgba:-", false).Output;
    // Guards against convert failing on both files, which would make two empty outputs compare
    // equal.
    EXPECT_FALSE(theirs.empty());
    EXPECT_TRUE(theirs == ours);
  }
}

// gifsicle copies frame k into a file of its own, PIL reads that file's indices over the logical
// screen, and the frame's rectangle is cut out of them to compare with what the reader decoded.
TEST_F(GifCorpus, FramesDecodeToTheIndicesPilReads) {
  CALMORA_REQUIRE_TOOL("gifsicle");
  for (const std::string& name : Names()) {
    TGIFImage image;
    Load(image, File(name));
    ASSERT_GT(image.FrameCount(), 0);
    for (int32_t k = 0; k < image.FrameCount(); ++k) {
      SCOPED_TRACE(name + " frame " + std::to_string(k));
      std::string single = File("frame.gif");
      // The frame selector is quoted so the shell does not take the word starting with # as a
      // comment.
      ASSERT_EQ(RunTool("gifsicle " + ShellQuoted(File(name)) + " '#" + std::to_string(k) +
                        "' -o " + ShellQuoted(single)).Status, 0);
      std::string pil = test::PilIndices(single);
      ASSERT_FALSE(pil.empty());
      TGIFFrame& frame = *image.Frame(k);
      std::vector<uint8_t> ours = test::FrameIndices(frame);
      const int32_t width = frame.FrameData->ItemWidth;
      const int32_t height = frame.FrameData->ItemHeight;
      // The product is taken in 64 bits so that large frame sizes cannot overflow int32_t.
      ASSERT_EQ(static_cast<int64_t>(ours.size()), int64_t{width} * height);
      // PIL gives the logical screen; the frame lies at its offset.
      std::vector<uint8_t> theirs;
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
          // For a frame at left 3 and top 2 on a 40-pixel-wide screen, its pixel (0, 0) is PIL's
          // byte (2 + 0) * 40 + 3 + 0 = 83.
          theirs.push_back(static_cast<uint8_t>(
              pil[static_cast<size_t>((frame.FrameTop + y) * image.LogicalWidth + frame.FrameLeft + x)]));
        }
      }
      EXPECT_EQ(ours, theirs);
      EXPECT_FALSE(frame.DataCorrupt);
    }
  }
}

// gif2rgb -1 writes packed RGB triples; each is packed as r | g << 8 | b << 16, the form GetPixel
// returns, so pure red 255, 0, 0 compares as 0x0000FF.
TEST_F(GifCorpus, SingleFrameColoursAreGif2rgbs) {
  CALMORA_REQUIRE_TOOL("gif2rgb");
  for (const std::string name : {"c200.gif", "c16.gif", "c2.gif", "interlaced.gif"}) {
    SCOPED_TRACE(name);
    std::string rgbPath = File(name + ".rgb");
    ASSERT_EQ(RunTool("gif2rgb -1 -o " + ShellQuoted(rgbPath) + " " + ShellQuoted(File(name))).Status, 0);
    std::string rgb = ReadFileBytes(rgbPath);
    TGIFImage image;
    Load(image, File(name));
    TBitmap* bitmap = image.CurrentBitmap();
    // The sizes must agree before the loop indexes the RGB bytes by the bitmap's dimensions.
    ASSERT_EQ(rgb.size(), size_t{3} * static_cast<size_t>(bitmap->GetWidth()) * static_cast<size_t>(bitmap->GetHeight()));
    size_t mismatches = 0;
    for (int32_t y = 0; y < bitmap->GetHeight(); ++y) {
      for (int32_t x = 0; x < bitmap->GetWidth(); ++x) {
        const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) + 3 * (static_cast<size_t>(y) * static_cast<size_t>(bitmap->GetWidth()) + static_cast<size_t>(x));
        uint32_t expected = p[0] | p[1] << 8 | p[2] << 16u;
        if (bitmap->GetCanvas()->GetPixel(x, y) != expected) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

// GifVersion 2 stands for an 89a file and 1 for 87a, as SignatureAndVersionIgnoreCase also shows;
// PIL's loop=0 gives LoopCount 0 with looping on.
TEST_F(GifCorpus, FrameFieldsComeFromTheBlocksBeforeEachImage) {
  TGIFImage anim;
  Load(anim, File("anim.gif"));
  ASSERT_EQ(anim.FrameCount(), 3);
  EXPECT_TRUE(anim.LoopEnabled);
  EXPECT_EQ(anim.LoopCount, 0);
  EXPECT_EQ(anim.GifVersion, 2);
  const uint16_t delays[] = {100, 200, 300};
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(anim.Frame(k)->DelayMs, delays[k]);
    EXPECT_EQ(anim.Frame(k)->DisposalCode, k + 1);
    // PIL's transparency=5 puts index 5 in the control block of every frame.
    EXPECT_EQ(anim.Frame(k)->KeyIndex, 5);
    EXPECT_NE(anim.Frame(k)->KeyColor, clNone);
  }
  EXPECT_TRUE(anim.GetTransparent());
  // Every delay the file can hold is kept in milliseconds.
  TGIFImage slow;
  Load(slow, File("long.gif"));
  ASSERT_EQ(slow.FrameCount(), 2);
  // The delay field counts hundredths of a second: 7000 gives 70000 ms and 65535 gives 655350 ms,
  // more than 16 bits hold.
  EXPECT_EQ(slow.Frame(0)->DelayMs, 70000u);
  EXPECT_EQ(slow.Frame(1)->DelayMs, 655350u);
  TGIFImage interlaced;
  Load(interlaced, File("interlaced.gif"));
  EXPECT_TRUE(interlaced.Frame(0)->InterlacedRows);
  EXPECT_EQ(interlaced.Frame(0)->FrameComment(), std::vector<std::string>{"hello there"});
  EXPECT_FALSE(interlaced.GetTransparent());
  EXPECT_EQ(interlaced.GetWidth(), 40);
  EXPECT_EQ(interlaced.GetHeight(), 30);
}

// Every prefix of anim.gif, from empty up to one byte short, is loaded; a prefix may load without
// error, but any failure must be one of these two with exactly these messages, since any other
// exception fails the test.
TEST_F(GifCorpus, EveryCutOfAFileFailsOnlyWithTheReadersOwnErrors) {
  std::string bytes = ReadFileBytes(File("anim.gif"));
  ASSERT_GT(bytes.size(), 100u);
  for (size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(length));
    stream.SetPosition(0);
    TGIFImage image;
    try {
      image.LoadFromStream(stream);
      // Asking each frame for its bitmap turns its pixel data into a bitmap too, so cut image data
      // is reached as well as cut block structure.
      for (int32_t k = 0; k < image.FrameCount(); ++k) image.Frame(k)->FrameBitmapOf();
    } catch (const EReadError& error) {
      EXPECT_STREQ(error.what(), "Stream read error");
    } catch (const EInvalidGraphicOperation& error) {
      EXPECT_STREQ(error.what(), "Unknown GIF version");
    }
  }
}

// ---- Bytes made by hand ----

std::string Header(const char* version, uint16_t width, uint16_t height, int tableBits) {
  // The header is 13 bytes: signature and version, little-endian width and height, the packed
  // byte, then zero background index and aspect ratio.
  std::string bytes = std::string("GIF") + version;
  bytes += static_cast<char>(width & 0xFF);
  bytes += static_cast<char>(width >> 8);
  bytes += static_cast<char>(height & 0xFF);
  bytes += static_cast<char>(height >> 8);
  // tableBits 1 gives 0x80, a two-entry global table; tableBits 8 gives 0x87 and 256 entries; 0
  // gives no table at all.
  bytes += static_cast<char>(tableBits > 0 ? 0x80 | (tableBits - 1) : 0);
  bytes += '\0';
  bytes += '\0';
  // 3 << tableBits bytes follow, e.g. 6 bytes 0, 7, 14, 21, 28, 35 for tableBits 1, so a two-entry
  // header is 19 bytes; for 8 bits the products wrap when cast to char.
  for (int i = 0; i < (tableBits > 0 ? 3 << tableBits : 0); ++i) bytes += static_cast<char>(i * 7);
  return bytes;
}

std::string Image(uint16_t width, uint16_t height, const std::string& coded) {
  // The 10-byte descriptor starts with the separator 0x2C and zero left and top; its last byte,
  // index 9, is the packed byte.
  std::string bytes("\x2C\0\0\0\0", 5);
  bytes += static_cast<char>(width & 0xFF);
  bytes += static_cast<char>(width >> 8);
  bytes += static_cast<char>(height & 0xFF);
  bytes += static_cast<char>(height >> 8);
  // Packed byte 0: no local table and not interlaced; the band test sets 0x40 here afterwards for
  // an interlaced frame.
  bytes += '\0';
  return bytes + coded;
}

// The coded data of a 2 x 2 frame of index 1, minimum code size 2.
std::string SmallCoded() {
  std::vector<uint8_t> rows = test::PackDibRows({1, 1, 1, 1}, 2, 2, 1);
  TMemoryStream coded;
  // The stream holds everything after the descriptor: the code size byte, the sub-blocks and their
  // zero terminator, so Image plus "\x3B" makes a whole file.
  EncodeFrameLzw(coded, 2, 2, 1, false, nullptr, rows.data());
  return test::StreamBytes(coded);
}
// Coded once at static initialisation and shared by every hand-made test.
const std::string kSmallCoded = SmallCoded();

void LoadBytes(TGIFImage& image, const std::string& bytes) {
  TMemoryStream stream;
  // Empty input writes nothing; the position is reset either way so reading starts at the first
  // byte.
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  stream.SetPosition(0);
  image.LoadFromStream(stream);
}

std::string SaveBytes(TGIFImage& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return test::StreamBytes(stream);
}

TEST(GifBytes, LoopBlockReadsAtMost30000AndWritesTheNetscapeBlock) {
  // An application block of size 11 naming NETSCAPE2.0, then a 3-byte sub-block with 1 and the
  // count 0xFFFF, 65535 little-endian, and a terminator.
  std::string loop("\x21\xFF\x0BNETSCAPE2.0\x03\x01\xFF\xFF\x00", 19);
  std::string file = Header("89a", 2, 2, 1) + loop + Image(2, 2, kSmallCoded) +
                     Image(2, 2, kSmallCoded) + "\x3B";
  TGIFImage image;
  LoadBytes(image, file);
  ASSERT_EQ(image.FrameCount(), 2);
  EXPECT_TRUE(image.LoopEnabled);
  // A count of 65535 is read as 30000, and saving writes 30000 back as the bytes 0x30 0x75.
  EXPECT_EQ(image.LoopCount, 30000);
  EXPECT_EQ(test::FrameIndices(*image.Frame(0)), (std::vector<uint8_t>{1, 1, 1, 1}));
  std::string saved = SaveBytes(image);
  EXPECT_NE(saved.find(std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x30\x75\x00", 19)),
            std::string::npos);
  // One frame: no loop block, even with looping on.
  TGIFImage single;
  LoadBytes(single, Header("89a", 2, 2, 1) + loop + Image(2, 2, kSmallCoded) + "\x3B");
  EXPECT_TRUE(single.LoopEnabled);
  EXPECT_EQ(SaveBytes(single).find("NETSCAPE"), std::string::npos);
}

// 0xC8 is 200, not the 11 an identifier block has, so looping stays off although the same text
// follows.
TEST(GifBytes, ALongBlockSizeIsNotTakenForTheLoopIdentifier) {
  // Block size 200: the identifier is not compared at all.
  std::string block("\x21\xFF\xC8NETSCAPE2.0\x03\x01\x05\x00\x00", 19);
  TGIFImage image;
  LoadBytes(image, Header("89a", 2, 2, 1) + block + Image(2, 2, kSmallCoded) + "\x3B");
  EXPECT_FALSE(image.LoopEnabled);
}

TEST(GifBytes, CommentsStayWithTheirFrameOrGoToTheTrailingComment) {
  std::string longLine(300, 'x');
  // A comment block: label 0xFE, one sub-block of 5 bytes and a terminator, placed before the
  // image so it belongs to frame 0.
  std::string comment("\x21\xFE\x05hello\x00", 9);
  std::string trailing = std::string("\x21\xFE\x03one\x00", 7) + std::string("\x21\xFE\x03two\x00", 7);
  TGIFImage image;
  LoadBytes(image, Header("89a", 2, 2, 1) + comment + Image(2, 2, kSmallCoded) + trailing + "\x3B");
  EXPECT_EQ(image.Frame(0)->FrameComment(), std::vector<std::string>{"hello"});
  // The two comments after the last image go to the trailing comment, with a separate "\r\n\r\n"
  // entry put between them.
  EXPECT_EQ(image.GlobalData->TrailingComment,
            (std::vector<std::string>{"one", "\r\n\r\n", "two"}));
  image.Frame(0)->SetFrameComment({longLine});
  std::string saved = SaveBytes(image);
  // The saved comment is one sub-block of length 255 holding x characters, followed at once by the
  // zero terminator, so of the 300-character line only 255 characters are written.
  size_t at = saved.find("\x21\xFE");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(static_cast<uint8_t>(saved[at + 2]), 255);
  EXPECT_EQ(saved.substr(at + 3, 255), std::string(255, 'x'));
  EXPECT_EQ(saved[at + 3 + 255], '\0');
}

TEST(GifBytes, SignatureAndVersionIgnoreCase) {
  TGIFImage image;
  // An upper-case version letter still reads as 89a, version 2; the signature replaced by
  // lower-case gif reads as 87a, version 1.
  LoadBytes(image, Header("89A", 2, 2, 1) + Image(2, 2, kSmallCoded) + "\x3B");
  EXPECT_EQ(image.GifVersion, 2);
  std::string lower = Header("87a", 2, 2, 1) + Image(2, 2, kSmallCoded) + "\x3B";
  lower.replace(0, 3, "gif");
  LoadBytes(image, lower);
  EXPECT_EQ(image.GifVersion, 1);
}

TEST(GifBytes, ZeroSizedDescriptorTakesTheLogicalScreenAndZerosBetweenBlocksAreSkipped) {
  TGIFImage image;
  // Three zero bytes before the descriptor and two after the frame data are passed over; a
  // descriptor of 0 x 0 takes the 2 x 2 logical screen.
  LoadBytes(image, Header("89a", 2, 2, 1) + std::string(3, '\0') + Image(0, 0, kSmallCoded) +
                       std::string(2, '\0') + "\x3B");
  ASSERT_EQ(image.FrameCount(), 1);
  EXPECT_EQ(image.Frame(0)->FrameData->ItemWidth, 2);
  EXPECT_EQ(image.Frame(0)->FrameData->ItemHeight, 2);
}

TEST(GifBytes, TwoControlBlocksTakeTheLargerDelayAndLongDelaysKeepTheirLength) {
  auto control = [](uint16_t delay, uint8_t packed, uint8_t index) {
    // A control block: label 0xF9, size 4, packed byte whose bit 0 marks a transparent index,
    // little-endian delay in hundredths, the index, a terminator.
    std::string block("\x21\xF9\x04", 3);
    block += static_cast<char>(packed);
    block += static_cast<char>(delay & 0xFF);
    block += static_cast<char>(delay >> 8);
    block += static_cast<char>(index);
    block += '\0';
    return block;
  };
  TGIFImage image;
  LoadBytes(image, Header("89a", 2, 2, 1) + control(20, 0, 0) + control(50, 1, 1) +
                       Image(2, 2, kSmallCoded) + control(6554, 0, 0) + Image(2, 2, kSmallCoded) +
                       "\x3B");
  ASSERT_EQ(image.FrameCount(), 2);
  // Of the two blocks before frame 0 the larger delay, 50 hundredths or 500 ms, is kept, and the
  // key index comes from the second block, the one with bit 0 set.
  EXPECT_EQ(image.Frame(0)->DelayMs, 500);
  EXPECT_EQ(image.Frame(0)->KeyIndex, 1);
  // 6554 hundredths give 65540 ms, beyond 16 bits.
  EXPECT_EQ(image.Frame(1)->DelayMs, 65540u);
  // A delay past what the field holds is written as the longest it holds.
  image.Frame(1)->DelayMs = 700000;
  const std::string saved = SaveBytes(image);
  EXPECT_NE(saved.find(control(65535, 0, 0)), std::string::npos);
}

TEST(GifBytes, PlainTextBlocksDropWhatCameBeforeThem) {
  std::string comment("\x21\xFE\x02hi\x00", 6);
  // A plain text block: label 0x01, block size 12, twelve zero bytes, one sub-block "ab" and a
  // terminator.
  std::string text("\x21\x01\x0C", 3);
  text += std::string(12, '\0') + std::string("\x02" "ab" "\x00", 4);
  TGIFImage image;
  LoadBytes(image, Header("89a", 2, 2, 1) + comment + text + Image(2, 2, kSmallCoded) + "\x3B");
  ASSERT_EQ(image.FrameCount(), 1);
  EXPECT_EQ(image.Frame(0)->ExtensionList, nullptr);
}

// A named action that must throw an Exception carrying exactly Message.
struct MessageCase {
  const char* Name;
  std::function<void()> Run;
  const char* Message;
};

TEST(GifBytes, FailuresCarryTheirMessages) {
  // The no-table case has a frame with neither a global nor a local table, and its load fails with
  // the colour count message.
  const MessageCase cases[] = {
      {"version 90a", [] { TGIFImage i; LoadBytes(i, Header("90a", 2, 2, 1)); }, "Unknown GIF version"},
      {"label 2A",
       [] { TGIFImage i; LoadBytes(i, Header("89a", 2, 2, 1) + "\x21\x2A\x00"); },
       "Unrecognized extension block: 2A"},
      {"cut header", [] { TGIFImage i; LoadBytes(i, "GIF89a\x02"); }, "Stream read error"},
      {"stray byte",
       [] { TGIFImage i; LoadBytes(i, Header("89a", 2, 2, 1) + "\x55\x3B"); }, "Stream read error"},
      {"nothing to write", [] { TGIFImage i; SaveBytes(i); }, "No GIF Data to write"},
      {"colour count", [] { ColorCountToBits(3); }, "Wrong number of colors; must be a power of 2"},
      {"width", [] { TGIFImage i; i.SetWidth(10); }, "Cannot change the Size of a GIF image"},
      {"no colour table",
       [] { TGIFImage i; LoadBytes(i, Header("89a", 2, 2, 0) + Image(2, 2, kSmallCoded) + "\x3B"); },
       "Wrong number of colors; must be a power of 2"},
      {"data size past the end",
       [] {
         TMemoryStream s;
         // The first four bytes hold 16 as a little-endian count, but only the three bytes GIF
         // follow them.
         s.WriteBuffer("\x10\x00\x00\x00GIF", 7);
         s.SetPosition(0);
         TGIFImage i;
         i.ReadData(s);
       },
       "Stream read error"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Run();
      // Reached only if Run returned normally, which counts as a failure.
      ADD_FAILURE() << "no failure";
    } catch (const Exception& error) {
      EXPECT_STREQ(error.what(), c.Message);
    }
  }
}

// 65535 x 65535 is about 4.3 billion pixels; the frame is kept but marked corrupt and the image
// width reads 0.
TEST(GifBytes, HugeFramesWithFewBytesDecodeToNothing) {
  // 65535 x 65535 from three data bytes: no pixel memory is asked for.
  TGIFImage image;
  LoadBytes(image, Header("89a", 65535, 65535, 1) + Image(65535, 65535, kSmallCoded) + "\x3B");
  ASSERT_EQ(image.FrameCount(), 1);
  EXPECT_TRUE(image.Frame(0)->DataCorrupt);
  EXPECT_EQ(image.GetWidth(), 0);
  // A sub-block longer than what is left is cut and marks the frame.
  TGIFImage cut;
  // After the code size byte 2, a sub-block claims 0x30 bytes while only one remains, and no
  // terminator or trailer follows.
  LoadBytes(cut, Header("89a", 2, 2, 1) + Image(2, 2, std::string("\x02\x30\x4C", 3)));
  ASSERT_EQ(cut.FrameCount(), 1);
  EXPECT_TRUE(cut.Frame(0)->DataCorrupt);
}

// 8-bit indices in bands that LZW codes compactly, so that one sub-block reaches several rows
// of a 640-pixel frame: each row is four runs of its own, seven rows in turn.
std::vector<uint8_t> BandIndices(int32_t width, int32_t height) {
  // Each index is (y % 7) * 30 + x / 160 + 1, e.g. 94 at row 3, column 500; the largest is 184, so
  // every value fits in a byte and none is 0.
  std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      indices[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>((y % 7) * 30 + x / 160 + 1);
    }
  }
  return indices;
}

// The rows of a frame's indices in the order its coded data fills them.
std::vector<int32_t> RowOrder(int32_t height, bool interlaced) {
  std::vector<int32_t> rows;
  // pass is carried from call to call by NextInterlacedRow; the loop ends once the returned row
  // reaches height.
  int32_t pass = 0;
  for (int32_t row = 0; row < height;
       row = interlaced ? NextInterlacedRow(row, height, pass) : row + 1) {
    rows.push_back(row);
  }
  return rows;
}

TEST(GifBytes, AFrameCutAfterSomeSubBlocksKeepsItsSizeAndTheRowsItsDataReaches) {
  constexpr int32_t kWidth = 640;
  constexpr int32_t kHeight = 480;
  const std::vector<uint8_t> indices = BandIndices(kWidth, kHeight);
  const std::vector<uint8_t> rows = test::PackDibRows(indices, kWidth, kHeight, 8);
  for (bool interlaced : {false, true}) {
    TMemoryStream codedStream;
    EncodeFrameLzw(codedStream, kWidth, kHeight, 8, interlaced, nullptr, rows.data());
    std::string image = Image(kWidth, kHeight, test::StreamBytes(codedStream));
    // Image always writes packed byte 0, so for the interlaced run byte 9 of the descriptor gets
    // the interlace bit 0x40.
    if (interlaced) image[9] = '\x40';
    const std::string head = Header("89a", kWidth, kHeight, 8);
    TGIFImage whole;
    LoadBytes(whole, head + image + "\x3B");
    ASSERT_EQ(whole.FrameCount(), 1);
    const std::vector<uint8_t> uncut = test::FrameIndices(*whole.Frame(0));
    ASSERT_EQ(uncut, indices);
    const std::vector<int32_t> order = RowOrder(kHeight, interlaced);
    for (int32_t blocks : {1, 2, 4}) {
      SCOPED_TRACE(std::string(interlaced ? "interlaced, " : "") + "cut after " +
                   std::to_string(blocks) + " sub-blocks");
      // The descriptor, the code size byte and whole sub-blocks of 255 bytes; nothing after.
      const std::string cut = head + image.substr(0, 10 + 1 + size_t{256} * blocks);
      TGIFImage loaded;
      LoadBytes(loaded, cut);
      ASSERT_EQ(loaded.FrameCount(), 1);
      EXPECT_EQ(loaded.GetWidth(), kWidth);
      EXPECT_EQ(loaded.GetHeight(), kHeight);
      const std::vector<uint8_t> decoded = test::FrameIndices(*loaded.Frame(0));
      ASSERT_EQ(decoded.size(), indices.size());
      auto row = [](const std::vector<uint8_t>& pixels, int32_t y) {
        auto at = pixels.begin() + static_cast<ptrdiff_t>(y) * kWidth;
        return std::vector<uint8_t>(at, at + kWidth);
      };
      // The rows the data reaches whole are the uncut frame's; after the row where the data
      // ends, every row is index 0.
      size_t reached = 0;
      // reached counts rows in decode order that match the uncut frame; the first that does not is
      // where the data ran out.
      while (reached < order.size() && row(decoded, order[reached]) == row(uncut, order[reached])) {
        ++reached;
      }
      // Each sub-block must bring at least one whole row, and the cut must stop short of the last
      // row in decode order.
      EXPECT_GE(reached, static_cast<size_t>(blocks));
      EXPECT_LT(reached, order.size());
      // The row at reached may be partly decoded, so checking starts one row later.
      for (size_t k = reached + 1; k < order.size(); ++k) {
        ASSERT_EQ(row(decoded, order[k]), std::vector<uint8_t>(kWidth, 0)) << "row " << order[k];
      }
    }
  }
}

TEST(GifBytes, AFrameOfItsOwnWithoutColoursIsWrittenWithoutATable) {
  CALMORA_REQUIRE_TOOL("gifsicle");
  CALMORA_REQUIRE_TOOL("giftext");
  // A frame of a file without colour tables, taken into another image, counts as having its
  // own colours; a bitmap to measure lets the writer get as far as its descriptor.
  const std::string file = Header("89a", 2, 2, 0) + Image(2, 2, kSmallCoded) + "\x3B";
  TMemoryStream stream;
  stream.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
  stream.SetPosition(0);
  TGIFImage source;
  source.ReadGif(static_cast<int32_t>(file.size()), stream, false);
  ASSERT_EQ(source.FrameCount(), 1);
  TGIFImage image;
  image.Assign(source.Frame(0));
  TGIFFrame& frame = *image.Frame(0);
  // An assigned frame from a file with no tables counts as owning its colours, with zero entries.
  ASSERT_TRUE(frame.OwnColors);
  ASSERT_EQ(frame.FrameData->ItemColors.Count, 0);
  // The writer needs a bitmap to measure before it reaches the descriptor, so a 2 x 2 one is set
  // here.
  frame.FrameBitmap = std::make_unique<TBitmap>();
  frame.FrameBitmap->SetSize(2, 2);
  test::ScratchFolder folder("calmora-gif-tables");
  const std::string path = folder.File("no-table.gif");
  ASSERT_TRUE(test::WriteFileBytes(path, SaveBytes(image)));
  const std::string saved = ReadFileBytes(path);
  // The descriptor declares no local table, so the code size byte follows it.
  ASSERT_EQ(saved.size(), 13 + 10 + kSmallCoded.size() + 1);
  EXPECT_EQ(saved[13 + 9], '\0');
  EXPECT_EQ(saved.substr(13 + 10, kSmallCoded.size()), kSmallCoded);
  test::ToolResult info = RunTool("gifsicle --info " + ShellQuoted(path));
  EXPECT_EQ(info.Status, 0) << info.Output;
  EXPECT_NE(info.Output.find("+ image #0 2x2"), std::string::npos) << info.Output;
  test::ToolResult text = RunTool("giftext " + ShellQuoted(path));
  EXPECT_EQ(text.Status, 0) << text.Output;
  // Searching for rror finds both Error and error in giftext's output.
  EXPECT_EQ(text.Output.find("rror"), std::string::npos) << text.Output;
}

struct MemoryCase {
  const char* Name;
  uint16_t Width;
  uint16_t Height;
  int TableBits;
  bool Keyed;         // a control block names index 1 transparent
  // True when the file is read with ReadGif and the indices are taken directly rather than through
  // LoadFromStream and the frame bitmap.
  bool AsDib;         // decoded through DecodeToDib instead of the frame bitmap
  bool Fits;          // the frame decodes; else it is empty and marked corrupt
};

TEST(GifBytes, FramesMemoryCannotHoldDecodeToNothingAndAreMarked) {
  // The cases rely on requests over 64 MB coming back null instead of being served.
  if (!CALMORA_GIF_ASAN) GTEST_SKIP() << "needs the sanitizer's 64 MB request limit";
  const MemoryCase cases[] = {
      {"1-bit, keyed: the key mask (80 MB) does not fit", 10000, 8000, 1, true, false, false},
      {"8-bit: the indices (80 MB) do not fit", 10000, 8000, 8, false, false, false},
      {"8-bit: only the device copy (80 MB) does not fit", 5000, 4000, 8, false, false, true},
      {"8-bit as a BMP: the indices (64 MB) fit, the stream does not", 8192, 8192, 8, false, true,
       false},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // One sub-block of zero codes: the rows they do not reach stay index 0.
    std::string coded(1, static_cast<char>(std::max(c.TableBits, 2)));
    coded += '\xFF';
    coded += std::string(255, '\0');
    coded += '\0';
    // Packed byte 0x01 sets the transparent flag, the delay is 0 and the key index is 1.
    std::string control = c.Keyed ? std::string("\x21\xF9\x04\x01\x00\x00\x01\x00", 8) : "";
    const std::string file = Header("89a", c.Width, c.Height, c.TableBits) + control +
                             Image(c.Width, c.Height, coded) + "\x3B";
    TGIFImage image;
    if (c.AsDib) {
      TMemoryStream stream;
      stream.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
      stream.SetPosition(0);
      image.ReadGif(static_cast<int32_t>(file.size()), stream, false);
      ASSERT_EQ(image.FrameCount(), 1);
      // The indices come back empty exactly when the frame cannot be held.
      EXPECT_EQ(test::FrameIndices(*image.Frame(0)).empty(), !c.Fits);
    } else {
      LoadBytes(image, file);
      ASSERT_EQ(image.FrameCount(), 1);
      // A frame memory cannot hold leaves the image 0 x 0, as with the 65535 x 65535 frame.
      EXPECT_EQ(image.GetWidth(), c.Fits ? c.Width : 0);
      EXPECT_EQ(image.GetHeight(), c.Fits ? c.Height : 0);
    }
    EXPECT_EQ(image.Frame(0)->DataCorrupt, !c.Fits);
  }
}

// Entries 0 and 1 are both red; the key is index 1. Pixels: 0 1 / 1 0.
std::string TwoRedEntriesKeyedOnTheSecond() {
  std::string header = Header("89a", 2, 2, 1);
  // Bytes 13 to 18 are the two-entry global table; setting the red byte of each entry to 0xFF and
  // the rest to 0 makes both entries pure red.
  header[13] = header[16] = '\xFF';
  header[14] = header[15] = header[17] = header[18] = '\0';
  std::string control("\x21\xF9\x04\x01\x00\x00\x01\x00", 8);
  std::vector<uint8_t> rows = test::PackDibRows({0, 1, 1, 0}, 2, 2, 1);
  TMemoryStream codedStream;
  EncodeFrameLzw(codedStream, 2, 2, 1, false, nullptr, rows.data());
  std::string coded = test::StreamBytes(codedStream);
  return header + control + Image(2, 2, coded) + "\x3B";
}

TEST(GifBytes, AnUneditedFrameKeepsItsTransparentIndexAndDrawsLeavingOutOnlyThatIndex) {
  const std::string file = TwoRedEntriesKeyedOnTheSecond();
  // The coded data starts after the 13-byte header, the 6-byte table, the 8-byte control block and
  // the 10-byte descriptor, 37 bytes in all, and stops before the trailer.
  const std::string coded = file.substr(13 + 6 + 8 + 10, file.size() - (13 + 6 + 8 + 10) - 1);
  // The reference decoder confirms the coded pixels are 0 1 / 1 0 before the reader is tried on
  // them.
  ASSERT_EQ(test::ModelLzwDecode(coded, 4), (std::vector<uint8_t>{0, 1, 1, 0}));
  TGIFImage image;
  LoadBytes(image, file);
  ASSERT_EQ(image.FrameCount(), 1);
  EXPECT_EQ(image.Frame(0)->KeyIndex, 1);
  std::string saved = SaveBytes(image);
  size_t at = saved.find("\x21\xF9\x04");
  ASSERT_NE(at, std::string::npos);
  // The saved control block keeps the transparent flag, bit 0 of its packed byte, and index 1 in
  // its index byte.
  EXPECT_EQ(saved[at + 3] & 1, 1);
  EXPECT_EQ(saved[at + 6], '\x01');
  TBitmap target;
  target.SetPixelFormat(platform::pf24bit);
  target.SetSize(2, 2);
  target.GetCanvas()->Brush.Color = 0x00FF00;
  target.GetCanvas()->FillRect(0, 0, 2, 2);
  image.Draw(*target.GetCanvas(), TRect{0, 0, 2, 2});
  // Drawn over green, the two index-0 pixels are red and the two index-1 pixels let green through,
  // though both entries are red; a test by colour alone would have left out all four.
  EXPECT_EQ(target.GetCanvas()->GetPixel(0, 0), 0x0000FFu);
  EXPECT_EQ(target.GetCanvas()->GetPixel(1, 0), 0x00FF00u);
  EXPECT_EQ(target.GetCanvas()->GetPixel(0, 1), 0x00FF00u);
  EXPECT_EQ(target.GetCanvas()->GetPixel(1, 1), 0x0000FFu);
}

TEST(GifBytes, TheIndexMaskIsNotUsedOnceTheKeyColourOrTheBitmapChanged) {
  TGIFImage image;
  LoadBytes(image, TwoRedEntriesKeyedOnTheSecond());
  ASSERT_EQ(image.FrameCount(), 1);
  TGIFFrame& frame = *image.Frame(0);
  // The four pixels drawn over green, left to right, top to bottom.
  auto drawn = [&image] {
    TBitmap target;
    target.SetPixelFormat(platform::pf24bit);
    target.SetSize(2, 2);
    target.GetCanvas()->Brush.Color = 0x00FF00;
    target.GetCanvas()->FillRect(0, 0, 2, 2);
    image.Draw(*target.GetCanvas(), TRect{0, 0, 2, 2});
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 2; ++x) pixels.push_back(target.GetCanvas()->GetPixel(x, y));
    }
    return pixels;
  };
  const uint32_t red = 0x0000FF;
  const uint32_t green = 0x00FF00;
  const uint32_t yellow = 0x00FFFF;
  EXPECT_EQ(drawn(), (std::vector<uint32_t>{red, green, green, red}));
  // A key colour that no pixel has leaves nothing out.
  frame.KeyColor = 0xFF0000;
  EXPECT_EQ(drawn(), (std::vector<uint32_t>{red, red, red, red}));
  // Back to the key entry's colour: only that index again.
  frame.KeyColor = red;
  EXPECT_EQ(drawn(), (std::vector<uint32_t>{red, green, green, red}));
  // A pixel of the key index painted over is drawn.
  frame.FrameBitmapOf()->GetCanvas()->SetPixel(1, 0, yellow);
  std::vector<uint32_t> edited = drawn();
  EXPECT_EQ(edited[1], yellow);
  EXPECT_EQ(edited[2], green);
}

}  // namespace
}  // namespace calmora::gif
