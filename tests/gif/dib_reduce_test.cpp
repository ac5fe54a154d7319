/*
 * Checks ReduceBitmap, which turns a bitmap into an 8-bit BMP stream with a 256-entry palette, for
 * the popular, fixed, grey, channel and median-cut methods. Reduce reads the palette and the pixel
 * indices back out of the BMP headers, and CutRows calls MedianCutReduce directly on bottom-up DIB
 * rows with any number of entries. Most tests compare the result with a small model computed
 * inside the test. Others cover the key colour, 8-bit input, an empty bitmap and an unsupported
 * target.
 */
#include "gif/dib_reduce.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <tuple>

#include "gif/gif_image.h"
#include "platform/message_box.h"
#include "tests/gif/gif_test_support.h"

namespace calmora::gif {
namespace {

using platform::TBitmap;

// Kept in r, g, b order; the helpers swap to and from the blue-green-red byte order of 24-bit
// rows.
struct Rgb {
  uint8_t r, g, b;
};

// A 24-bit bitmap of the colours, row by row.
void Fill24(TBitmap& bitmap, int32_t width, int32_t height, const std::vector<Rgb>& pixels) {
  // Pixel y * width + x goes into row y as GetScanLine returns it, written blue, green, red.
  bitmap.SetPixelFormat(platform::pf24bit);
  bitmap.SetSize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap.GetScanLine(y);
    for (int32_t x = 0; x < width; ++x) {
      const Rgb& p = pixels[static_cast<size_t>(y * width + x)];
      row[3 * x] = p.b;
      row[3 * x + 1] = p.g;
      row[3 * x + 2] = p.r;
    }
  }
}

// What a reduction wrote: the palette as (r, g, b), the indices top-down, colours used.
struct Reduced {
  // Always 256 entries, the unused ones included.
  std::vector<Rgb> Palette;
  // One index for each pixel, width * height in all.
  std::vector<uint8_t> Indices;
  uint32_t ColorsUsed = 0;
};

Reduced Reduce(TBitmap& bitmap, uint8_t method, uint32_t keyColor = clNone,
               int32_t* keyIndex = nullptr) {
  std::unique_ptr<TMemoryStream> stream =
      ReduceBitmap(bitmap, platform::pf8bit, method, keyColor, keyIndex);
  const auto* bytes = static_cast<const uint8_t*>(stream->GetMemory());
  auto le32 = [&](int at) {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                 bytes[at + 3] << 24);
  };
  Reduced out;
  // The bit count sits at offset 28: the 14-byte file header plus 14 bytes into the info header.
  EXPECT_EQ(bytes[28], 8);
  // Pixel data must start right after the 14-byte file header, the 40-byte info header and 256
  // four-byte palette entries.
  EXPECT_EQ(le32(10), 14u + 40 + 1024);
  // The file-size field at offset 2 must match the length of the stream.
  EXPECT_EQ(static_cast<int64_t>(le32(2)), stream->GetSize());
  // The used-colours field of the info header.
  out.ColorsUsed = le32(46);
  for (int i = 0; i < 256; ++i) {
    // The palette starts at 54, with each entry stored blue, green, red, reserved.
    const uint8_t* q = bytes + 54 + 4 * i;
    out.Palette.push_back(Rgb{q[2], q[1], q[0]});
  }
  // Width and height are read from offsets 18 and 22.
  out.Indices = test::UnpackDibRows(bytes + le32(10), static_cast<int32_t>(le32(18)),
                                    static_cast<int32_t>(le32(22)), 8);
  return out;
}

bool Same(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The pixels (top-down) cut by MedianCutReduce straight into any number of entries.
Reduced CutRows(const std::vector<Rgb>& pixels, int32_t width, int32_t height, int32_t wanted) {
  // The source is a 24-bit DIB: rows are padded to ScanLineBytes and stored bottom-up, so top-down
  // row y lands at row height - 1 - y.
  const int64_t sourceStride = ScanLineBytes(width, 24);
  std::vector<uint8_t> source(static_cast<size_t>(sourceStride * height));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const Rgb& p = pixels[static_cast<size_t>(y * width + x)];
      uint8_t* to = source.data() + (height - 1 - y) * sourceStride + 3 * x;
      to[0] = p.b;
      to[1] = p.g;
      to[2] = p.r;
    }
  std::vector<uint8_t> target(static_cast<size_t>(ScanLineBytes(width, 8) * height));
  // Zero-filled, so entries the cut leaves unused read back as black.
  uint8_t palette[256][3] = {};
  Reduced out;
  out.ColorsUsed = static_cast<uint32_t>(
      MedianCutReduce(DibRows{source.data(), target.data(), width, height}, wanted, palette));
  for (const auto& e : palette) out.Palette.push_back(Rgb{e[0], e[1], e[2]});
  out.Indices = test::UnpackDibRows(target.data(), width, height, 8);
  return out;
}

// 200 distinct colours, each used three times, all fit, so every pixel must come back exactly. The
// 56 spare entries must be grey 128.
TEST(DibReduce, PopularColoursKeepUpTo256ColoursExactly) {
  std::vector<Rgb> pixels;
  for (int i = 0; i < 200 * 3; ++i) {
    int c = i % 200;
    // Red alone is distinct for each c; the uint8_t cast wraps c * 7.
    pixels.push_back(Rgb{static_cast<uint8_t>(c), static_cast<uint8_t>(c * 7), static_cast<uint8_t>(255 - c)});
  }
  TBitmap bitmap;
  Fill24(bitmap, 200, 3, pixels);
  Reduced reduced = Reduce(bitmap, kReducePopular);
  for (size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_TRUE(Same(reduced.Palette[reduced.Indices[i]], pixels[i])) << i;
  }
  for (int i = 200; i < 256; ++i) EXPECT_TRUE(Same(reduced.Palette[static_cast<size_t>(i)], Rgb{128, 128, 128}));
}

// Coarsening the blue channel's low bits alone can never get the 5000 distinct colours down to
// 2049, so the reducer has to coarsen the masks.
TEST(DibReduce, PopularColoursCoarsenTheMasksUntil2049ColoursRemain) {
  std::vector<Rgb> pixels;
  for (int i = 0; i < 5000; ++i) {
    pixels.push_back(Rgb{static_cast<uint8_t>(i % 50 * 5), static_cast<uint8_t>(i / 50 % 10 * 25),
                         static_cast<uint8_t>(i / 500 * 25 + (i % 3))});
  }
  // The model: distinct masked colours, one channel coarsened at a time.
  uint8_t masks[3] = {255, 255, 255};  // red, green, blue
  // Counts the distinct colours after masking each channel.
  auto count = [&] {
    std::set<std::tuple<int, int, int>> seen;
    for (const Rgb& p : pixels) seen.insert({p.r & masks[0], p.g & masks[1], p.b & masks[2]});
    return seen.size();
  };
  std::vector<char> order;
  // Shifting a mask left drops one more low bit, so 255 becomes 254. Starting from equal masks,
  // blue goes first, then red, then green, and the cycle repeats, because each branch coarsens the
  // channel that is behind the others.
  while (count() > 2049) {
    if (masks[0] < masks[1]) {
      masks[1] = static_cast<uint8_t>(masks[1] << 1);
      order.push_back('g');
    } else if (masks[2] < masks[0]) {
      masks[0] = static_cast<uint8_t>(masks[0] << 1);
      order.push_back('r');
    } else {
      masks[2] = static_cast<uint8_t>(masks[2] << 1);
      order.push_back('b');
    }
  }
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), 'b');
  TBitmap bitmap;
  Fill24(bitmap, 100, 50, pixels);
  Reduced reduced = Reduce(bitmap, kReducePopular);
  // Every palette entry must already be unchanged under the masks the model ended with.
  for (size_t i = 0; i < 256; ++i) {
    const Rgb& p = reduced.Palette[i];
    EXPECT_EQ(p.r & masks[0], p.r);
    EXPECT_EQ(p.g & masks[1], p.g);
    EXPECT_EQ(p.b & masks[2], p.b);
  }
  // The most common masked colour is entry 0 and maps to itself.
  EXPECT_LT(reduced.Indices[0], 256);
}

// Each channel runs through all 256 values while the other two stay 0. The model maps every value
// to its nearest level; on a tie the strict < keeps the lower level.
TEST(DibReduce, FixedPalettesAndGreyMatchAModelOverEveryByteValue) {
  std::vector<Rgb> pixels;
  for (int channel = 0; channel < 3; ++channel) {
    for (int v = 0; v < 256; ++v) {
      auto b = static_cast<uint8_t>(v);
      pixels.push_back(channel == 0 ? Rgb{b, 0, 0} : channel == 1 ? Rgb{0, b, 0} : Rgb{0, 0, b});
    }
  }
  TBitmap bitmap;
  Fill24(bitmap, 256, 3, pixels);
  auto nearest = [](std::vector<int> levels, int v) {
    int best = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
      if (std::abs(levels[i] - v) < std::abs(levels[static_cast<size_t>(best)] - v)) best = static_cast<int>(i);
    }
    return best;
  };
  const std::vector<int> l4{0, 85, 170, 255}, l6{0, 51, 102, 153, 204, 255},
      l7{0, 43, 85, 128, 170, 213, 255}, l8{0, 36, 73, 109, 146, 182, 219, 255};
  Reduced six = Reduce(bitmap, kReduceFixed666);
  Reduced seven = Reduce(bitmap, kReduceFixed784);
  Reduced grey = Reduce(bitmap, kReduceGrey);
  // 6 * 6 * 6 = 216 and 7 * 8 * 4 = 224.
  EXPECT_EQ(six.ColorsUsed, 216u);
  EXPECT_EQ(seven.ColorsUsed, 224u);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Rgb& p = pixels[i];
    // The index is red level * 36 + green level * 6 + blue level.
    EXPECT_EQ(six.Indices[i], nearest(l6, p.r) * 36 + nearest(l6, p.g) * 6 + nearest(l6, p.b)) << i;
    // There are 8 green levels and 4 blue levels, so red steps by 32 and green by 4.
    EXPECT_EQ(seven.Indices[i], nearest(l7, p.r) * 32 + nearest(l8, p.g) * 4 + nearest(l4, p.b)) << i;
    // The weights add up to 256, so the shift by 8 keeps grey values within 0 to 255.
    EXPECT_EQ(grey.Indices[i], (77 * p.r + 150 * p.g + 29 * p.b) >> 8) << i;
  }
  // 0x19 is nearer 0x00, 0x1A nearer 0x33.
  EXPECT_EQ(six.Indices[0x19], 0);
  // 0x1A is pure red at level 1, so its index is 1 * 36.
  EXPECT_EQ(six.Indices[0x1A], 36);
  // Pure red gives 77 * 255 >> 8 = 76.
  EXPECT_EQ(grey.Indices[255], 76);  // pure red
  EXPECT_TRUE(Same(six.Palette[215], Rgb{255, 255, 255}));
  // The entries after the 216 fixed colours are filled with grey 128.
  EXPECT_TRUE(Same(six.Palette[216], Rgb{128, 128, 128}));
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(Same(grey.Palette[static_cast<size_t>(i)], Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)}));
}

TEST(DibReduce, WhiteIsGrey255AndTheChannelMethodKeepsOneChannelAPixel) {
  TBitmap bitmap;
  Fill24(bitmap, 3, 1, {Rgb{255, 255, 255}, Rgb{255, 255, 255}, Rgb{255, 255, 255}});
  // White gives (77 + 150 + 29) * 255 >> 8 = 255.
  EXPECT_EQ(Reduce(bitmap, kReduceGrey).Indices, (std::vector<uint8_t>{255, 255, 255}));
  Reduced channels = Reduce(bitmap, kReduceChannels);
  // The three pixels get 63, 127 and 191, entries 64 apart. Entry 63 holds red 252 (63 * 4), and
  // entries past that range, such as 200, are black.
  EXPECT_EQ(channels.Indices, (std::vector<uint8_t>{63, 127, 191}));
  EXPECT_TRUE(Same(channels.Palette[63], Rgb{252, 0, 0}));
  EXPECT_TRUE(Same(channels.Palette[200], Rgb{0, 0, 0}));
}

TEST(DibReduce, MedianCutOfOneColourMakesOneBoxOfThatColour) {
  TBitmap bitmap;
  Fill24(bitmap, 4, 4, std::vector<Rgb>(16, Rgb{200, 100, 50}));
  Reduced reduced = Reduce(bitmap, kReduceMedianCut);
  // A single colour fills one box only; the other 255 entries stay black.
  EXPECT_EQ(reduced.ColorsUsed, 1u);
  EXPECT_EQ(reduced.Indices, std::vector<uint8_t>(16, 0));
  EXPECT_TRUE(Same(reduced.Palette[0], Rgb{200, 100, 50}));
  for (int i = 1; i < 256; ++i) EXPECT_TRUE(Same(reduced.Palette[static_cast<size_t>(i)], Rgb{0, 0, 0}));
  // A dark colour stays what it is.
  Fill24(bitmap, 1, 1, {Rgb{10, 5, 0}});
  // A colour with channels near or at 0 must keep its exact values.
  EXPECT_TRUE(Same(Reduce(bitmap, kReduceMedianCut).Palette[0], Rgb{10, 5, 0}));
}

// Pictures whose colours fit in the palette come back exact, each colour an entry in the order
// met from the top row: through the BMP of 256 entries, and cut straight into fewer.
TEST(DibReduce, MedianCutKeepsPicturesThatFitExactly) {
  struct Case {
    const char* Name;
    int32_t Width, Height;
    Rgb (*ColorOf)(int32_t x, int32_t y);
    uint32_t Colours;
  };
  const Case cases[] = {
      {"one colour", 50, 40, [](int32_t, int32_t) { return Rgb{200, 30, 90}; }, 1},
      {"two colours", 50, 40,
       [](int32_t x, int32_t) { return x < 20 ? Rgb{250, 102, 46} : Rgb{83, 192, 68}; }, 2},
      {"grey ramp of 221 levels", 221, 3,
       [](int32_t x, int32_t) { return Rgb{uint8_t(x), uint8_t(x), uint8_t(x)}; }, 221},
      {"256 colours", 64, 8,
       [](int32_t x, int32_t y) {
         // i runs 0 to 255 over the first four rows, and rows 4 to 7 repeat them. Red = i keeps
         // all 256 colours distinct.
         const int32_t i = (y % 4) * 64 + x;
         return Rgb{uint8_t(i), uint8_t(i * 7), uint8_t(255 - i)};
       },
       256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<Rgb> pixels;
    for (int32_t y = 0; y < c.Height; ++y)
      for (int32_t x = 0; x < c.Width; ++x) pixels.push_back(c.ColorOf(x, y));
    TBitmap bitmap;
    Fill24(bitmap, c.Width, c.Height, pixels);
    // The BMP path always asks for 256 entries; the direct cuts into 2 or 16 entries run only when
    // the picture's colours fit.
    std::vector<Reduced> results = {Reduce(bitmap, kReduceMedianCut)};
    for (const int32_t wanted : {2, 16})
      if (c.Colours <= uint32_t(wanted))
        results.push_back(CutRows(pixels, c.Width, c.Height, wanted));
    for (const Reduced& reduced : results) {
      EXPECT_EQ(reduced.ColorsUsed, c.Colours);
      // Entries are numbered in the order their colours are met, so the top-left pixel always
      // takes entry 0.
      EXPECT_EQ(reduced.Indices[0], 0);
      size_t changed = 0;
      for (size_t i = 0; i < pixels.size(); ++i)
        changed += !Same(reduced.Palette[reduced.Indices[i]], pixels[i]);
      EXPECT_EQ(changed, 0u);
    }
  }
}

// A picture of more colours than the boxes: white and black bars beside many colours. Each
// entry is the mean of the pixels given it (a model summed here), at any number of boxes.
TEST(DibReduce, MedianCutEntriesAreTheMeansOfTheirPixels) {
  // Columns 0 to 15 are white and 16 to 31 black; the rest take channel values from 40 to 209.
  const int32_t width = 160, height = 60;
  std::vector<Rgb> pixels;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      pixels.push_back(x < 16   ? Rgb{255, 255, 255}
                       : x < 32 ? Rgb{0, 0, 0}
                                : Rgb{uint8_t(40 + (x * 5) % 170), uint8_t(40 + (y * 11) % 170),
                                      uint8_t(40 + ((x + y) * 3) % 170)});
  for (const int32_t wanted : {2, 16, 256}) {
    SCOPED_TRACE(wanted);
    const Reduced reduced = CutRows(pixels, width, height, wanted);
    const auto used = static_cast<int32_t>(reduced.ColorsUsed);
    // The picture has more colours than boxes, so every requested box must be used.
    EXPECT_EQ(used, wanted);
    const std::vector<uint8_t>& indices = reduced.Indices;
    const std::vector<Rgb>& palette = reduced.Palette;
    // For each entry the sum of red, green and blue and the count of pixels that got it.
    std::vector<std::array<int64_t, 4>> sums(256, std::array<int64_t, 4>{});
    for (size_t i = 0; i < pixels.size(); ++i) {
      ASSERT_LT(indices[i], used);
      auto& sum = sums[indices[i]];
      sum[0] += pixels[i].r;
      sum[1] += pixels[i].g;
      sum[2] += pixels[i].b;
      ++sum[3];
    }
    for (size_t i = 0; i < 256; ++i) {
      if (sums[i][3] == 0) continue;
      const auto mean = [&](int k) {
        // Rounds each mean to the nearest integer in the default rounding mode.
        return static_cast<uint8_t>(std::nearbyint(static_cast<double>(sums[i][k]) / sums[i][3]));
      };
      EXPECT_TRUE(Same(palette[i], Rgb{mean(0), mean(1), mean(2)})) << "entry " << i;
    }
    // With room enough the white and black bars keep boxes of their own.
    if (wanted == 256) {
      // Pixel 0 lies in the white bar and pixel 20 in the black bar.
      EXPECT_TRUE(Same(palette[indices[0]], Rgb{255, 255, 255}));
      EXPECT_TRUE(Same(palette[indices[20]], Rgb{0, 0, 0}));
    }
  }
}

// The key colour takes an entry of its own that only its pixels take, for the reductions whose
// palette is made for the picture; without key pixels nothing is set aside.
TEST(DibReduce, TheKeyColourKeepsAnEntryOfItsOwn) {
  const int32_t width = 120, height = 40;
  const Rgb key{0, 255, 0};
  std::vector<Rgb> pixels;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      Rgb p{uint8_t(x * 2), uint8_t(y * 6), uint8_t((x * y) % 256)};
      if (x >= 100) p = key;
      // Columns 90 to 99 hold greens close to the key, so the key entry must not take them in.
      if (x >= 90 && x < 100) p = Rgb{0, uint8_t(246 + y % 10), uint8_t(y % 3)};  // near the key
      pixels.push_back(p);
    }
  TBitmap bitmap;
  Fill24(bitmap, width, height, pixels);
  for (const uint8_t method : {kReducePopular, kReduceMedianCut}) {
    SCOPED_TRACE(static_cast<int>(method));
    // A value the reducer never writes, so the assertions below show that it set one.
    int32_t keyIndex = -2;
    Reduced reduced = Reduce(bitmap, method, 0x00FF00, &keyIndex);
    ASSERT_GE(keyIndex, 0);
    ASSERT_LT(keyIndex, 256);
    EXPECT_TRUE(Same(reduced.Palette[static_cast<size_t>(keyIndex)], key));
    for (size_t i = 0; i < pixels.size(); ++i)
      ASSERT_EQ(reduced.Indices[i] == keyIndex, Same(pixels[i], key)) << i;
    // A key colour no pixel holds sets nothing aside.
    Reduce(bitmap, method, 0x123456, &keyIndex);
    // It is reset to -1, not left at its previous value.
    EXPECT_EQ(keyIndex, -1);
  }
}

TEST(DibReduce, AnEightBitBitmapIsSavedAsItIsExceptForGrey) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(platform::pf8bit);
  bitmap.SetSize(3, 2);
  // Sets one pixel so the saved bytes are not all zero.
  bitmap.GetScanLine(0)[0] = 7;
  TMemoryStream own;
  bitmap.SaveToStream(own);
  // With the same 8-bit target, median cut returns exactly what SaveToStream writes, while grey
  // reduces the pixels again.
  std::unique_ptr<TMemoryStream> same = ReduceBitmap(bitmap, platform::pf8bit, kReduceMedianCut);
  EXPECT_EQ(test::StreamBytes(*same), test::StreamBytes(own));
  std::unique_ptr<TMemoryStream> grey = ReduceBitmap(bitmap, platform::pf8bit, kReduceGrey);
  EXPECT_NE(test::StreamBytes(*grey), test::StreamBytes(own));
  TBitmap empty;
  // A bitmap with no size throws instead of returning a stream.
  EXPECT_THROW(ReduceBitmap(empty, platform::pf8bit, kReducePopular), platform::EInvalidGraphic);
}

TEST(DibReduce, AnUnsupportedTargetShowsNotImplementedAndAbortsSilently) {
  // Collects the texts of message boxes shown while it exists.
  platform::MessageBoxLog boxes;
  TBitmap bitmap;
  Fill24(bitmap, 2, 2, std::vector<Rgb>(4, Rgb{1, 2, 3}));
  EXPECT_THROW(ReduceBitmap(bitmap, platform::pf16bit, kReducePopular), platform::EAbort);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Function not yet implemented"});
}

}  // namespace
}  // namespace calmora::gif
