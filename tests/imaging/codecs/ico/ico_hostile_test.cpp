// Damaged and lying icons and cursors: cut at every byte, lying counts and offsets, huge sizes
// with little data, PNG images, depths without a decoding, a failed allocation. None may crash
// or read out of bounds; refusals come before anything is allocated.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/imaging/codecs/ico/ico_test_support.h"

namespace calmora {
namespace {

using test::IconEntryLayout;
using test::IconFile;
using test::IconImageLayout;
using test::IconKind;

// Counts the allocations asked of it; fails them when told to.
class WatchedBitmap : public TPVBitmap {
 public:
  // Every call is counted, even one that fails. With FailAllocation set, the base allocation is
  // never attempted.
  bool Allocate(int32_t width, int32_t height, TPVPixelFormat format) override {
    ++Allocations;
    return !FailAllocation && TPVBitmap::Allocate(width, height, format);
  }
  int32_t Allocations = 0;
  bool FailAllocation = false;
};

IconKind KindOf(uint16_t type) { return type == 1 ? IconKind::kIcon : IconKind::kCursor; }

TEST(IconHostile, EveryCutEndsInTheAbortFlagOrAWholeImage) {
  for (const int32_t bits : {1, 4, 8, 24, 32}) {
    for (const uint16_t type : {1, 2}) {
      const IconImageLayout layout{
          .Width = 9, .Height = 5, .BitCount = bits, .BlackWhite = bits == 1};
      const std::string bytes = IconFile(type, {test::IconEntryOf(layout)});
      // The AND mask of true-colour images is not needed: their rows end the data needed.
      const size_t andBytes = 4 * 5;
      // 24- and 32-bit images decode whole once their colour rows are complete. For them, only a
      // cut before the mask must abort.
      const size_t needed = bits >= 24 ? bytes.size() - andBytes : bytes.size();
      for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TIOParamsVals params(nullptr);
        WatchedBitmap bitmap;
        const test::IconRead read =
            test::ReadIconBytes(bytes.substr(0, cut), bitmap, params, KindOf(type));
        EXPECT_EQ(read.Aborting, cut < needed) << bits << " bits, type " << type << ", cut " << cut;
        if (read.Aborting) {
          // An aborted read must not have asked for a bitmap at all.
          EXPECT_EQ(bitmap.Allocations, 0) << "cut " << cut;
        }
      }
    }
  }
}

struct HostileCase {
  const char* Name;
  std::function<std::string()> Bytes;
  bool Aborts;
};

// Writes a little-endian field into the first directory entry, which begins after the 6-byte
// directory header.
std::string WithEntryField(std::string bytes, size_t at, uint32_t value, int width) {
  std::string field;
  test::AppendLE(field, value, width);
  return bytes.replace(6 + at, static_cast<size_t>(width), field);
}

// Offset 22 is 6 plus one 16-byte entry. In a file with a single entry, the first image's
// information header starts there.
std::string WithHeaderField(std::string bytes, size_t at, uint32_t value, int width) {
  std::string field;
  test::AppendLE(field, value, width);
  return bytes.replace(22 + at, static_cast<size_t>(width), field);
}

const IconImageLayout kLayout{.Width = 9, .Height = 5, .BitCount = 4};

std::string Plain() { return IconFile(1, {test::IconEntryOf(kLayout)}); }

std::string PNGEntry() {
  IconEntryLayout entry = test::IconEntryOf(kLayout);
  // An image that begins with the PNG signature followed by 60 zero bytes.
  entry.Image = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(60, '\0');
  return IconFile(1, {entry});
}

std::string WithBitCount(int32_t bits) {
  IconImageLayout layout = kLayout;
  layout.HeaderBitCount = bits;
  return IconFile(1, {test::IconEntryOf(layout)});
}

// Neither header nor entry gives a bit count: the colour count decides.
std::string WithColorCountOnly(uint32_t colors) {
  // The entry's bit-count word at offset 6 is zeroed, and its one-byte colour count at offset 2 is
  // set.
  return WithEntryField(WithEntryField(WithBitCount(0), 6, 0, 2), 2, colors, 1);
}

const HostileCase kHostileCases[] = {
    {"fewer than 6 bytes", [] { return std::string("\0\0\1\0", 4); }, true},
    {"count beyond the data", [] { return Plain().replace(4, 2, "\xFF\xFF"); }, true},
    {"offset beyond the end", [] { return WithEntryField(Plain(), 12, 1u << 30, 4); }, true},
    {"offset into the directory", [] { return WithEntryField(Plain(), 12, 0, 4); }, true},
    {"PNG image", PNGEntry, true},
    {"2 bits", [] { return WithBitCount(2); }, true},
    {"16 bits", [] { return WithBitCount(16); }, true},
    {"no bit count and no colour count", [] { return WithColorCountOnly(0); }, true},
    {"three colours: 2 bits", [] { return WithColorCountOnly(3); }, true},
    {"sixteen colours: 4 bits", [] { return WithColorCountOnly(16); }, false},
    {"huge header width, entry without size",
     [] {
       // Zeroing two bytes at entry offset 0 clears both the width and the height bytes. The
       // header width at offset 4 is then made huge.
       return WithHeaderField(WithEntryField(Plain(), 0, 0, 2), 4, 0x7FFFFFFF, 4);
     },
     true},
    {"huge header height, entry without size",
     [] { return WithHeaderField(WithEntryField(Plain(), 0, 0, 2), 8, 0x7FFFFFFE, 4); }, true},
    {"negative header height, entry without size",
     [] { return WithHeaderField(WithEntryField(Plain(), 0, 0, 2), 8, 0xFFFFFFF0, 4); }, true},
    {"zero header width, entry without size",
     [] { return WithHeaderField(WithEntryField(Plain(), 0, 0, 2), 4, 0, 4); }, true},
    {"plain", Plain, false},
};

TEST(IconHostile, LyingFieldsAbortBeforeAnythingIsAllocated) {
  for (const HostileCase& c : kHostileCases) {
    const std::string bytes = c.Bytes();
    for (const uint16_t type : {1, 2}) {
      std::string data = bytes;
      // The type byte is rewritten only when the file reaches it, so the 4-byte case keeps its
      // bytes.
      if (data.size() > 2) data[2] = static_cast<char>(type);
      TIOParamsVals params(nullptr);
      WatchedBitmap bitmap;
      const test::IconRead read = test::ReadIconBytes(data, bitmap, params, KindOf(type));
      EXPECT_EQ(read.Aborting, c.Aborts) << c.Name << ", type " << type;
      if (c.Aborts) {
        // Every refusal must come before any allocation, and it must leave no mask behind.
        EXPECT_EQ(bitmap.Allocations, 0) << c.Name;
        EXPECT_EQ(read.Mask, nullptr) << c.Name;
      }
    }
  }
}

TEST(IconHostile, AFailedAllocationAborts) {
  for (const uint16_t type : {1, 2}) {
    TIOParamsVals params(nullptr);
    WatchedBitmap bitmap;
    bitmap.FailAllocation = true;
    const test::IconRead read = test::ReadIconBytes(
        IconFile(type, {test::IconEntryOf(kLayout)}), bitmap, params, KindOf(type));
    EXPECT_TRUE(read.Aborting);
    // Exactly one allocation is tried, and its failure ends the read with the abort flag set.
    EXPECT_EQ(bitmap.Allocations, 1);
  }
}

// PIL stores every image of an icon as PNG.
TEST(IconHostile, APILIconOfPNGImagesAborts) {
  // Needs python3 with PIL installed, to write a 16 x 16 half-transparent icon.
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  test::ScratchFolder folder("calmora-ico-pil");
  ASSERT_EQ(test::RunTool("cd " + test::ShellQuoted(folder.Path()) +
                              " && /usr/bin/python3 -c \"from PIL import Image; "
                              "Image.new('RGBA', (16, 16), (9, 80, 200, 128)).save('out.ico', "
                              "sizes=[(16, 16)])\"",
                          false)
                .Status,
            0);
  const std::string bytes = test::ReadFileBytes(folder.File("out.ico"));
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  // The file is still recognised as an icon, even though the read below must abort on its PNG
  // image without allocating.
  EXPECT_TRUE(IsICOStream(&stream));
  TIOParamsVals params(nullptr);
  WatchedBitmap bitmap;
  EXPECT_TRUE(test::ReadIconBytes(bytes, bitmap, params).Aborting);
  EXPECT_EQ(bitmap.Allocations, 0);
}

}  // namespace
}  // namespace calmora
