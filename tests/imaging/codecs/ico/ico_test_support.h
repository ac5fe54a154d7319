// What the icon and cursor tests share: a builder of small icon and cursor files in any depth
// and layout, reads and writes through the codec on memory streams, reference decodes by the
// outside tools and the comparison of a decode (colour and transparency) with them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/defs.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/ico/ico_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/core/mask/mask.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/byte_strings.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {

enum class IconAlpha { kOpaque, kVaried, kZero };

// One image of an icon or cursor: information header, colour table, colour rows, AND mask.
// Pixels follow formulas of (x, y), so a test can state what any pixel must be.
struct IconImageLayout {
  int32_t Width = 11;
  int32_t Height = 7;
  int32_t BitCount = 4;
  int32_t HeaderBitCount = -1;  // -1: BitCount
  int32_t HeaderWidth = -1;     // -1: Width
  int32_t HeaderHeight = -1;    // -1: twice Height
  int32_t PixelsPerMetre = 0;
  IconAlpha Alpha = IconAlpha::kOpaque;  // the fourth bytes of 32-bit pixels
  bool AndBits = true;                   // the AND pattern, or no pixel transparent
  bool BlackWhite = false;               // a 1-bit table of black and white
};

inline int32_t IconIndexAt(const IconImageLayout& layout, int32_t x, int32_t y) {
  return (x * 3 + y * 5 + 1) % (1 << layout.BitCount);
}
inline TPVRGB IconTableEntry(const IconImageLayout& layout, int32_t i) {
  if (layout.BlackWhite) return i == 0 ? TPVRGB{0, 0, 0} : TPVRGB{255, 255, 255};
  return TPVRGB{static_cast<uint8_t>(i * 37 + 5), static_cast<uint8_t>(i * 91 + 60),
                static_cast<uint8_t>(255 - i * 13)};
}
inline TPVRGB IconTrueColorAt(int32_t x, int32_t y) {
  return TPVRGB{static_cast<uint8_t>(x * 37 + y), static_cast<uint8_t>(y * 53 + x * 3),
                static_cast<uint8_t>(x * y * 7 + 9)};
}
inline uint8_t IconAlphaAt(const IconImageLayout& layout, int32_t x, int32_t y) {
  switch (layout.Alpha) {
    case IconAlpha::kVaried: return static_cast<uint8_t>((x * 29 + y * 71) % 256);
    case IconAlpha::kZero: return 0;
    default: return 255;
  }
}
inline bool IconAndBitAt(const IconImageLayout& layout, int32_t x, int32_t y) {
  return layout.AndBits && (x + 2 * y) % 3 == 0;
}
// The colour a pixel stands for (the table's entry or the true colour).
inline TPVRGB IconColorAt(const IconImageLayout& layout, int32_t x, int32_t y) {
  return layout.BitCount <= 8 ? IconTableEntry(layout, IconIndexAt(layout, x, y))
                            : IconTrueColorAt(x, y);
}

inline std::string IconImageBytes(const IconImageLayout& layout) {
  std::string bytes;
  const int32_t bits = layout.BitCount;
  AppendLE(bytes, 40, 4);
  const int32_t headerWidth = layout.HeaderWidth >= 0 ? layout.HeaderWidth : layout.Width;
  const int32_t headerHeight = layout.HeaderHeight >= 0 ? layout.HeaderHeight : 2 * layout.Height;
  AppendLE(bytes, static_cast<uint32_t>(headerWidth), 4);
  AppendLE(bytes, static_cast<uint32_t>(headerHeight), 4);
  AppendLE(bytes, 1, 2);
  AppendLE(bytes, static_cast<uint32_t>(layout.HeaderBitCount >= 0 ? layout.HeaderBitCount : bits),
           2);
  AppendLE(bytes, 0, 4);
  AppendLE(bytes, 0, 4);
  AppendLE(bytes, static_cast<uint32_t>(layout.PixelsPerMetre), 4);
  AppendLE(bytes, static_cast<uint32_t>(layout.PixelsPerMetre), 4);
  AppendLE(bytes, 0, 8);
  if (bits <= 8) {
    for (int32_t i = 0; i < (1 << bits); ++i) {
      const TPVRGB c = IconTableEntry(layout, i);
      bytes += std::string{static_cast<char>(c.b), static_cast<char>(c.g),
                           static_cast<char>(c.r), '\0'};
    }
  }
  const int32_t colorRow = (layout.Width * bits + 31) / 32 * 4;
  const int32_t maskRow = (layout.Width + 31) / 32 * 4;
  for (int32_t k = 0; k < layout.Height; ++k) {
    const int32_t y = layout.Height - 1 - k;
    std::string row(static_cast<size_t>(colorRow), '\0');
    for (int32_t x = 0; x < layout.Width; ++x) {
      if (bits <= 8) {
        const int32_t index = IconIndexAt(layout, x, y);
        const int32_t bit = x * bits;
        row[bit / 8] = static_cast<char>(row[bit / 8] | index << (8 - bits - bit % 8));
      } else {
        const TPVRGB c = IconTrueColorAt(x, y);
        const int32_t size = bits / 8;
        row[size * x] = static_cast<char>(c.b);
        row[size * x + 1] = static_cast<char>(c.g);
        row[size * x + 2] = static_cast<char>(c.r);
        if (bits == 32) row[4 * x + 3] = static_cast<char>(IconAlphaAt(layout, x, y));
      }
    }
    bytes += row;
  }
  for (int32_t k = 0; k < layout.Height; ++k) {
    const int32_t y = layout.Height - 1 - k;
    std::string row(static_cast<size_t>(maskRow), '\0');
    for (int32_t x = 0; x < layout.Width; ++x)
      if (IconAndBitAt(layout, x, y)) row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> (x % 8));
    bytes += row;
  }
  return bytes;
}

// A directory entry and its image; the words at 4 and 6 are planes and bit count of an icon,
// the hot spot of a cursor.
struct IconEntryLayout {
  std::string Image;
  int32_t Width = -1;  // the entry's bytes; -1 takes the image's size (256 and more as 0)
  int32_t Height = -1;
  int32_t ColorCount = 0;
  uint16_t Word4 = 1;
  uint16_t Word6 = 0;
  int64_t Offset = -1;  // -1: where the builder puts the image
};

inline IconEntryLayout IconEntryOf(const IconImageLayout& layout) {
  IconEntryLayout entry;
  entry.Image = IconImageBytes(layout);
  entry.Width = layout.Width & 0xFF;
  entry.Height = layout.Height & 0xFF;
  entry.ColorCount = layout.BitCount <= 8 ? std::min(1 << layout.BitCount, 255) % 256 : 0;
  entry.Word6 = static_cast<uint16_t>(layout.BitCount);
  return entry;
}

// The file: header, directory, then the images in order. Offsets count from the file's start.
inline std::string IconFile(uint16_t type, const std::vector<IconEntryLayout>& entries) {
  std::string bytes;
  AppendLE(bytes, 0, 2);
  AppendLE(bytes, type, 2);
  AppendLE(bytes, entries.size(), 2);
  int64_t at = 6 + 16 * static_cast<int64_t>(entries.size());
  std::string images;
  for (const IconEntryLayout& entry : entries) {
    bytes.push_back(static_cast<char>(entry.Width));
    bytes.push_back(static_cast<char>(entry.Height));
    bytes.push_back(static_cast<char>(entry.ColorCount));
    bytes.push_back('\0');
    AppendLE(bytes, entry.Word4, 2);
    AppendLE(bytes, entry.Word6, 2);
    AppendLE(bytes, entry.Image.size(), 4);
    AppendLE(bytes, static_cast<uint64_t>(entry.Offset >= 0 ? entry.Offset : at), 4);
    at += static_cast<int64_t>(entry.Image.size());
    images += entry.Image;
  }
  return bytes + images;
}

struct IconRead {
  bool Aborting = false;
  std::unique_ptr<TPVMask> Mask;
};

enum class IconKind { kIcon, kCursor };

inline IconRead ReadIconBytes(const std::string& bytes, TPVBitmap& bitmap, TIOParamsVals& params,
                              IconKind kind = IconKind::kIcon, bool paramsOnly = false,
                              bool ignoreAlpha = false, int64_t start = 0) {
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(start);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  IconRead read;
  if (kind == IconKind::kIcon)
    ReadICOStream(&stream, bitmap, params, paramsOnly, progress, read.Mask, ignoreAlpha);
  else
    ReadCURStream(&stream, bitmap, params, paramsOnly, progress, read.Mask, ignoreAlpha);
  read.Aborting = aborting;
  return read;
}

// The tool's PAM or PNM output for a file: Command is run with IN and OUT replaced.
inline bool IconReference(const std::string& command, const std::string& bytes,
                          TPVBitmap& bitmap) {
  ScratchFolder folder("calmora-ico-ref");
  if (!WriteFileBytes(folder.File("in.ico"), bytes)) return false;
  std::string line = command;
  line.replace(line.find("IN"), 2, ShellQuoted(folder.File("in.ico")));
  line.replace(line.find("OUT"), 3, ShellQuoted(folder.File("out.pam")));
  if (RunTool(line + " 2>/dev/null", false).Status != 0) return false;
  return LoadPNM(folder.File("out.pam"), bitmap);
}

// Transparency equal everywhere (no mask reads as opaque); colour equal where the pixel is
// wholly opaque (the reader paints the others with the background). Without compareAlpha only
// the colours of the pixels opaque in the decode are compared.
inline void ExpectSameIcon(TPVBitmap& actual, const TPVMask* mask, TPVBitmap& expected,
                           const std::string& what, bool compareAlpha = true) {
  ASSERT_EQ(actual.GetWidth(), expected.GetWidth()) << what;
  ASSERT_EQ(actual.GetHeight(), expected.GetHeight()) << what;
  if (mask) {
    ASSERT_EQ(mask->Width, actual.GetWidth()) << what;
    ASSERT_EQ(mask->Height, actual.GetHeight()) << what;
  }
  const bool referenceAlpha = expected.HasAlphaChannel();
  for (int32_t y = 0; y < actual.GetHeight(); ++y) {
    for (int32_t x = 0; x < actual.GetWidth(); ++x) {
      const int32_t e = referenceAlpha ? expected.GetAlphaChannel()->GetScanline(y)[x] : 255;
      const int32_t a = mask ? mask->GetPixel(x, y) : 255;
      if (!compareAlpha) {
        if (a != 255) continue;
      } else if (a != e) {
        ADD_FAILURE() << what << ": alpha at " << x << "," << y << " " << a << " against " << e;
        return;
      }
      if (compareAlpha && e != 255) continue;
      const TPVRGB ac = actual.GetPixelAsRGB(x, y);
      const TPVRGB ec = expected.GetPixelAsRGB(x, y);
      if (!(ac == ec)) {
        ADD_FAILURE() << what << ": colour at " << x << "," << y << " " << int(ac.r) << " "
                      << int(ac.g) << " " << int(ac.b) << " against " << int(ec.r) << " "
                      << int(ec.g) << " " << int(ec.b);
        return;
      }
    }
  }
}

}  // namespace calmora::test
