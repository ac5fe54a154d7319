// Frames of animated GIFs loaded through the I/O component, against ImageMagick's coalesced
// frames, and saved in six formats that reference readers read back as the frame shows. The
// files are written byte by byte here, so that each holds exactly the local tables, disposals,
// places and transparent indexes named.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/io/load_save/reference_read_back.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

constexpr int kNone = 0, kKeep = 1, kToBackground = 2, kToPrevious = 3;
constexpr int kNoTransparency = -1;

struct FrameLayout {
  int32_t x, y, width, height;
  int disposal;
  std::vector<TPVRGB> local;  // empty: the global table
  int transparent;            // the transparent index, or kNoTransparency
  int shift;                  // varies the pattern of indexes between frames
};

struct AnimationCase {
  const char* name;
  int32_t screenWidth, screenHeight;
  std::vector<TPVRGB> global;
  int background;  // the screen's background index
  std::vector<FrameLayout> frames;
  bool blackAndWhite = false;  // every frame's table is black then white
};

TPVRGB Colour(int k) {
  return TPVRGB{static_cast<uint8_t>((k * 53 + 17) % 256), static_cast<uint8_t>((k * 97 + 200) % 256),
                static_cast<uint8_t>((k * 31 + 90) % 256)};
}

std::vector<TPVRGB> Colours(int count, int first) {
  std::vector<TPVRGB> table;
  for (int k = 0; k < count; ++k) table.push_back(Colour(first + k));
  return table;
}

const std::vector<TPVRGB> kBlackWhite = {TPVRGB{0, 0, 0}, TPVRGB{255, 255, 255}};

// The index of a frame's pixel: every entry of its table in turn (ten of the global one), the
// transparent index on every third diagonal.
int IndexAt(const FrameLayout& f, int tableSize, int32_t x, int32_t y) {
  if (f.transparent != kNoTransparency && (x + y + f.shift) % 3 == 0) return f.transparent;
  const int used = f.local.empty() ? std::min(tableSize, 10) : tableSize;
  return (x * 3 + y * 5 + f.shift) % used;
}

int BitsFor(size_t entries) {
  int bits = 1;
  while ((size_t{1} << bits) < entries) ++bits;
  return bits;
}

void Put16(std::string& out, int32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// LZW data that never lets the code width grow: a clear code comes before the table fills.
std::string LZWData(const std::vector<uint8_t>& indexes, int bits) {
  const int minimum = std::max(bits, 2);
  const int clear = 1 << minimum, width = minimum + 1;
  std::string packed;
  uint32_t buffer = 0;
  int held = 0;
  const auto putCode = [&](int code) {
    buffer |= static_cast<uint32_t>(code) << held;
    held += width;
    while (held >= 8) {
      packed.push_back(static_cast<char>(buffer & 0xFF));
      buffer >>= 8;
      held -= 8;
    }
  };
  putCode(clear);
  int since = 0;
  for (const uint8_t index : indexes) {
    if (since == clear - 3) {
      putCode(clear);
      since = 0;
    }
    putCode(index);
    ++since;
  }
  putCode(clear + 1);
  if (held > 0) packed.push_back(static_cast<char>(buffer & 0xFF));
  std::string out(1, static_cast<char>(minimum));
  for (size_t at = 0; at < packed.size(); at += 255) {
    const size_t part = std::min<size_t>(255, packed.size() - at);
    out.push_back(static_cast<char>(part));
    out += packed.substr(at, part);
  }
  out.push_back('\0');
  return out;
}

std::string GIFBytes(const AnimationCase& c) {
  std::string out = "GIF89a";
  Put16(out, c.screenWidth);
  Put16(out, c.screenHeight);
  const int globalBits = BitsFor(c.global.size());
  out.push_back(static_cast<char>(0x80 | (globalBits - 1) << 4 | (globalBits - 1)));
  out.push_back(static_cast<char>(c.background));
  out.push_back('\0');
  const auto table = [&out](const std::vector<TPVRGB>& colours, int bits) {
    for (int i = 0; i < (1 << bits); ++i) {
      const TPVRGB k = i < static_cast<int>(colours.size()) ? colours[i] : TPVRGB{0, 0, 0};
      out += {static_cast<char>(k.r), static_cast<char>(k.g), static_cast<char>(k.b)};
    }
  };
  table(c.global, globalBits);
  for (const FrameLayout& f : c.frames) {
    const bool transparent = f.transparent != kNoTransparency;
    out += {'\x21', '\xF9', '\x04'};
    out.push_back(static_cast<char>(f.disposal << 2 | (transparent ? 1 : 0)));
    Put16(out, 10);
    out.push_back(static_cast<char>(transparent ? f.transparent : 0));
    out.push_back('\0');
    out.push_back('\x2C');
    Put16(out, f.x);
    Put16(out, f.y);
    Put16(out, f.width);
    Put16(out, f.height);
    const std::vector<TPVRGB>& colours = f.local.empty() ? c.global : f.local;
    const int bits = BitsFor(colours.size());
    out.push_back(static_cast<char>(f.local.empty() ? 0 : 0x80 | (bits - 1)));
    if (!f.local.empty()) table(f.local, bits);
    std::vector<uint8_t> indexes;
    for (int32_t y = 0; y < f.height; ++y)
      for (int32_t x = 0; x < f.width; ++x)
        indexes.push_back(static_cast<uint8_t>(IndexAt(f, static_cast<int>(colours.size()), x, y)));
    out += LZWData(indexes, bits);
  }
  out.push_back('\x3B');
  return out;
}

const AnimationCase kAnimations[] = {
    // Ten colours on the screen; later frames with two-entry (black and white) and four-entry
    // local tables, one of them with a transparent index.
    {"SmallLocalTables",
     20,
     20,
     Colours(16, 0),
     3,
     {{0, 0, 20, 20, kKeep, {}, kNoTransparency, 0},
      {5, 5, 10, 10, kNone, kBlackWhite, kNoTransparency, 1},
      {2, 3, 6, 4, kKeep, Colours(4, 40), 2, 2},
      {11, 0, 9, 7, kKeep, Colours(4, 60), kNoTransparency, 0}}},
    // A patch restored to what it covered, then to the background, then once more to what it
    // covered over a frame with transparent pixels.
    {"EveryDisposal",
     20,
     20,
     Colours(8, 5),
     0,
     {{0, 0, 20, 20, kKeep, {}, kNoTransparency, 0},
      {3, 4, 10, 10, kToPrevious, Colours(2, 80), kNoTransparency, 1},
      {0, 0, 4, 4, kToBackground, {}, kNoTransparency, 2},
      {12, 12, 8, 5, kToPrevious, Colours(4, 90), 1, 1},
      {10, 10, 6, 6, kNone, {}, kNoTransparency, 0},
      {19, 19, 1, 1, kKeep, {}, kNoTransparency, 2}}},
    // Transparent pixels from the first frame on: the screen is only partly covered.
    {"SeeThrough",
     16,
     12,
     Colours(4, 20),
     1,
     {{0, 0, 16, 12, kToBackground, {}, 3, 0},
      {4, 2, 8, 8, kToPrevious, Colours(4, 100), 0, 1},
      {6, 5, 10, 7, kKeep, Colours(8, 30), 5, 2}}},
    // Black and white only: the composed picture keeps the frames' one-bit format.
    {"BlackAndWhite",
     12,
     9,
     kBlackWhite,
     0,
     {{0, 0, 12, 9, kKeep, {}, kNoTransparency, 0}, {3, 2, 5, 6, kKeep, kBlackWhite, 1, 1}},
     true},
};

class GIFFramesAsShown : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }
  ScratchFolder folder_{"calmora-gif-frames"};
};

// The frame as the component shows it after loading it from the file.
bool LoadFrame(const std::string& gif, int32_t index, TPVBitmap& frame, TPictavoIO& io) {
  io.SetAttachedBitmap(&frame);
  io.Params->GIF_ImageIndex = index;
  io.LoadFromFile(Wide(gif));
  return !io.Aborting;
}

// Every pixel of ours that is opaque has the reference's colour; with a reference alpha, the
// two agree on which pixels are opaque.
void ExpectSameWhereOpaque(TPVBitmap& ours, TPVBitmap& theirs, bool compareAlpha) {
  ASSERT_EQ(ours.GetWidth(), theirs.GetWidth());
  ASSERT_EQ(ours.GetHeight(), theirs.GetHeight());
  int wrong = 0;
  for (int32_t y = 0; y < ours.GetHeight(); ++y) {
    for (int32_t x = 0; x < ours.GetWidth(); ++x) {
      const bool opaque = ours.GetAlpha(x, y) == 255;
      bool same = !compareAlpha || opaque == (theirs.GetAlpha(x, y) == 255);
      if (opaque) same = same && ours.GetPixelAsRGB(x, y) == theirs.GetPixelAsRGB(x, y);
      if (!same && ++wrong <= 3) {
        const TPVRGB a = ours.GetPixelAsRGB(x, y), b = theirs.GetPixelAsRGB(x, y);
        ADD_FAILURE() << "at " << x << "," << y << ": ours " << int(a.r) << "," << int(a.g)
                      << "," << int(a.b) << " alpha " << int(ours.GetAlpha(x, y)) << "; theirs "
                      << int(b.r) << "," << int(b.g) << "," << int(b.b) << " alpha "
                      << int(theirs.GetAlpha(x, y));
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels differ";
}

TEST_F(GIFFramesAsShown, EachFrameIsImageMagicksCoalescedFrame) {
  CALMORA_REQUIRE_TOOL("convert");
  for (const AnimationCase& c : kAnimations) {
    SCOPED_TRACE(c.name);
    const std::string gif = folder_.File(std::string(c.name) + ".gif");
    ASSERT_TRUE(WriteFileBytes(gif, GIFBytes(c)));
    const std::string frames = folder_.File(std::string(c.name) + "_%d.pam");
    const ToolResult coalesced = RunTool("/usr/bin/convert " + ShellQuoted(gif) +
                                         " -coalesce -depth 8 " + ShellQuoted(frames));
    ASSERT_EQ(coalesced.Status, 0) << coalesced.Output;
    for (int32_t index = 0; index < static_cast<int32_t>(c.frames.size()); ++index) {
      SCOPED_TRACE("frame " + std::to_string(index));
      TPVBitmap reference;
      std::string error;
      const std::string name = std::string(c.name) + "_" + std::to_string(index) + ".pam";
      ASSERT_TRUE(LoadPNM(folder_.File(name), reference, &error)) << error;
      for (const bool native : {false, true}) {
        SCOPED_TRACE(native ? "native pixel format" : "colour");
        TPVBitmap frame;
        TPictavoIO io(nullptr);
        io.Params->NativePixelFormat = native;
        ASSERT_TRUE(LoadFrame(gif, index, frame, io));
        EXPECT_EQ(io.Params->GIF_ImageCount, static_cast<int32_t>(c.frames.size()));
        ExpectSameWhereOpaque(frame, reference, true);
        // The frame's own format where it holds every colour, and the record says what the
        // picture is.
        const TPVPixelFormat format = frame.GetPixelFormat();
        const FrameLayout& own = c.frames[static_cast<size_t>(index)];
        const bool ownOneBit = (own.local.empty() ? c.global : own.local) == kBlackWhite;
        const TPVPixelFormat ownFormat = ownOneBit ? pv1g : native ? pv8p : pv24RGB;
        EXPECT_EQ(format, ownFormat != pv1g || c.blackAndWhite ? ownFormat : pv24RGB);
        const bool seeThrough = !frame.GetAlphaChannel()->IsOpaqueScan();
        const int32_t samples = format == pv24RGB ? 3 : 1;
        EXPECT_EQ(io.Params->SamplesPerPixel,
                  seeThrough ? (format == pv1g ? 2 : 4) : samples);
        EXPECT_EQ(io.Params->BitsPerSample, format == pv1g && !seeThrough ? 1 : 8);
        EXPECT_EQ(io.Params->GIF_Transparent, seeThrough);
        EXPECT_EQ(io.Params->Width, c.screenWidth);
        EXPECT_EQ(io.Params->Height, c.screenHeight);
        EXPECT_EQ(io.Params->OriginalWidth, own.width);
      }
    }
  }
}

// The record after a frame load describes the picture composed: a save in any format holds
// every colour the frame shows, whether the frame was loaded in colour or in its own format.
TEST_F(GIFFramesAsShown, EachFrameSavedReadsBackAsItShows) {
  CALMORA_REQUIRE_TOOL("python3");
  CALMORA_REQUIRE_TOOL("pcxtoppm");
  const char* formats[] = {"png", "gif", "bmp", "tif", "tga", "pcx"};
  struct Saved {
    std::string path;
    std::shared_ptr<TPVBitmap> shown;  // the frame as loaded
  };
  std::vector<Saved> saved;
  std::string pillowPairs;
  for (const AnimationCase& c : kAnimations) {
    const std::string gif = folder_.File(std::string(c.name) + ".gif");
    ASSERT_TRUE(WriteFileBytes(gif, GIFBytes(c)));
    for (int32_t index = 0; index < static_cast<int32_t>(c.frames.size()); ++index) {
      for (const bool native : {false, true}) {
        const std::string frameName =
            std::string(c.name) + "_" + std::to_string(index) + (native ? "_native" : "");
        auto shown = std::make_shared<TPVBitmap>();
        for (const char* format : formats) {
          SCOPED_TRACE(frameName + "." + format);
          // A save may convert the bitmap it is given: each format saves a fresh load.
          TPVBitmap frame;
          TPictavoIO io(nullptr);
          io.Params->NativePixelFormat = native;
          ASSERT_TRUE(LoadFrame(gif, index, frame, io));
          if (shown->IsEmpty()) {
            ASSERT_TRUE(shown->Assign(&frame));
          }
          const std::string path = folder_.File(frameName + "." + format);
          io.SaveToFile(Wide(path));
          ASSERT_FALSE(io.Aborting);
          saved.push_back({path, shown});
          if (std::string(format) != "pcx")
            pillowPairs += " " + ShellQuoted(path) + " " + ShellQuoted(path + ".back.ppm");
        }
      }
    }
  }
  // One run of Pillow reads every file but the PCX ones, which pcxtoppm reads.
  const ToolResult read = RunTool("/usr/bin/python3 " + ShellQuoted(OwnColoursFilesScript()) +
                                  " read" + pillowPairs + " < /dev/null");
  ASSERT_EQ(read.Status, 0) << read.Output;
  for (const Saved& s : saved) {
    SCOPED_TRACE(s.path);
    if (s.path.ends_with(".pcx")) ReadBack(s.path);
    TPVBitmap back;
    std::string error;
    ASSERT_TRUE(LoadPNM(s.path + ".back.ppm", back, &error)) << error;
    ExpectSameWhereOpaque(*s.shown, back, false);
  }
}

}  // namespace
}  // namespace calmora::test
