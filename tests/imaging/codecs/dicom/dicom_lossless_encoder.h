// A lossless JPEG encoder for the DICOM tests, written from the JPEG standard's lossless
// process (prediction, point transform, restart intervals, canonical Huffman codes), and the
// sample fields it is fed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/imaging/support/byte_strings.h"

namespace calmora::test {

// Code lengths of the 17 difference categories: short codes for small ones, and lengths 9 and
// 12 so that the decoder's path for codes beyond its 8-bit look-up is used.
inline constexpr int kLengthCounts[17] = {0, 0, 1, 0, 4, 0, 0, 0, 0, 4, 0, 0, 8, 0, 0, 0, 0};

// Options that go straight into the SOF3, DRI and SOS headers. Predictor is written as Ss and
// picks the prediction below, and any value outside 1 to 6 takes the averaging branch.
// PointTransform is written as Al and shifts each sample right before it is predicted.
struct LosslessOptions {
  int32_t Width = 13, Height = 9, Components = 1, Precision = 8;
  int Predictor = 1, PointTransform = 0, RestartInterval = 0;
};

// Packs bits into bytes most significant first. Every full byte of 0xFF gets a zero byte after it,
// so entropy data never reads as a marker.
class BitWriter {
 public:
  // Sends the low count bits of bits, highest first: Put(5, 3) shifts in 1, 0, 1.
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      current_ = static_cast<uint8_t>(current_ << 1 | ((bits >> i) & 1));
      if (++filled_ == 8) Flush();
    }
  }
  // Pads the last byte with 1 bits.
  void Align() {
    while (filled_ != 0) Put(1, 1);
  }
  // Returned by reference so that restart markers can be appended right after Align. Those bytes
  // bypass Flush and so get no stuffing.
  std::string& Bytes() { return bytes_; }

 private:
  void Flush() {
    bytes_.push_back(static_cast<char>(current_));
    if (current_ == 0xFF) bytes_.push_back('\0');
    current_ = 0;
    filled_ = 0;
  }
  std::string bytes_;
  uint8_t current_ = 0;
  int filled_ = 0;
};

// Writes SOI, SOF3, DHT, an optional DRI, SOS, the entropy-coded differences and EOI. samples
// holds the components of each pixel interleaved, row by row, and needs Width*Height*Components
// entries.
inline std::string EncodeLossless(const std::vector<int32_t>& samples, const LosslessOptions& o) {
  // Canonical codes of the standard's annex C, categories in order.
  uint32_t codes[17];
  int lengths[17];
  {
    // Traced: with no codes of length 1 or 2, category 0 gets 000 and categories 1 to 4 get 0010
    // to 0101. Categories 5 to 8 get 9-bit codes from 192, and categories 9 to 16 get 12-bit codes
    // from 1568.
    uint32_t code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
      for (int i = 0; i < kLengthCounts[length]; ++i, ++k) {
        codes[k] = code++;
        lengths[k] = length;
      }
      code <<= 1;
    }
  }
  std::string out = "\xFF\xD8";
  // The length field counts its own two bytes plus the body.
  auto segment = [&out](uint8_t marker, const std::string& body) {
    out += '\xFF';
    out += static_cast<char>(marker);
    AppendBE(out, body.size() + 2, 2);
    out += body;
  };
  std::string frame;
  frame += static_cast<char>(o.Precision);
  AppendBE(frame, o.Height, 2);
  AppendBE(frame, o.Width, 2);
  frame += static_cast<char>(o.Components);
  for (int c = 0; c < o.Components; ++c) frame += std::string{static_cast<char>(c + 1), '\x11',
      '\0'};
  segment(0xC3, frame);
  // Table class 0, id 0, then the 16 counts, then values 0 to 16 in order, so value k matches
  // codes[k].
  std::string table = std::string(1, '\0');
  for (int length = 1; length <= 16; ++length) table += static_cast<char>(kLengthCounts[length]);
  for (int v = 0; v <= 16; ++v) table += static_cast<char>(v);
  segment(0xC4, table);
  if (o.RestartInterval > 0) {
    std::string dri;
    AppendBE(dri, o.RestartInterval, 2);
    segment(0xDD, dri);
  }
  std::string scan;
  scan += static_cast<char>(o.Components);
  // Each scan component names its frame id and takes table 0. The line after writes Ss, Se = 0 and
  // a byte holding PointTransform as Al with Ah 0.
  for (int c = 0; c < o.Components; ++c) scan += std::string{static_cast<char>(c + 1), '\0'};
  scan += std::string{static_cast<char>(o.Predictor), '\0', static_cast<char>(o.PointTransform)};
  segment(0xDA, scan);

  BitWriter bits;
  const int n = o.Components;
  auto reduced = [&](int x, int y,
      int c) { return samples[(y * o.Width + x) * n + c] >> o.PointTransform; };
  // unit counts pixels written. intervalStartRow is where prediction restarts as if at the top of
  // the image.
  int unit = 0;
  int restarts = 0;
  int intervalStartRow = 0;
  for (int y = 0; y < o.Height; ++y)
    for (int x = 0; x < o.Width; ++x) {
      // Before each unit that opens a new interval, except the first. With width 13 and interval
      // 26, a marker comes before rows 2, 4, 6 and 8.
      if (o.RestartInterval > 0 && unit > 0 && unit % o.RestartInterval == 0) {
        bits.Align();
        bits.Bytes() += '\xFF';
        bits.Bytes() += static_cast<char>(0xD0 + restarts++ % 8);
        intervalStartRow = y;
      }
      ++unit;
      for (int c = 0; c < n; ++c) {
        int32_t p;
        // First row of the image or interval: the first pixel predicts 2^(P-Pt-1), e.g. 64 for P 8
        // and Pt 1, and the rest predict from the left. Column 0 otherwise predicts from above.
        if (y == intervalStartRow)
          p = x == 0 ? 1 << (o.Precision - o.PointTransform - 1) : reduced(x - 1, y, c);
        else if (x == 0)
          p = reduced(x, y - 1, c);
        else {
          const int32_t a = reduced(x - 1, y, c), b = reduced(x, y - 1, c), cc = reduced(x - 1,
              y - 1, c);
          switch (o.Predictor) {
            case 1: p = a; break;
            case 2: p = b; break;
            case 3: p = cc; break;
            case 4: p = a + b - cc; break;
            case 5: p = a + ((b - cc) >> 1); break;
            case 6: p = b + ((a - cc) >> 1); break;
            default: p = (a + b) >> 1; break;
          }
        }
        // Differences are taken modulo 2^16: reduced 0 with prediction 65535 gives 1.
        int32_t diff = (reduced(x, y, c) - p) & 0xFFFF;
        if (diff >= 32768) diff -= 65536;  // -32768 .. 32767; -32768 is category 16
        int category = 0;
        if (diff == -32768) category = 16;
        else
          while ((std::abs(diff) >> category) != 0) ++category;
        bits.Put(codes[category], lengths[category]);
        // A negative diff sends diff + 2^category - 1, so -5 sends 010. Categories 0 and 16 send
        // no extra bits.
        if (category > 0 && category < 16)
          bits.Put(static_cast<uint32_t>(diff > 0 ? diff : diff + (1 << category) - 1), category);
      }
    }
  bits.Align();
  return out + bits.Bytes() + "\xFF\xD9";
}

// Seeded, so each option combination gets the same samples on every run. Values lie in 0 to
// 2^Precision - 1.
inline std::vector<int32_t> RandomSamples(const LosslessOptions& o, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int32_t> samples(static_cast<size_t>(o.Width * o.Height * o.Components));
  const int32_t top = (1 << o.Precision) - 1;
  for (size_t i = 0; i < samples.size(); ++i) {
    // Smooth stretches with jumps and extremes, so that every category occurs.
    const int32_t smooth = static_cast<int32_t>(i * 37 % (top + 1));
    // Roughly one sample in five is random. Where i is a multiple of both 11 and 13, such as 0 or
    // 143, the zero is written last and wins.
    samples[i] = random() % 5 == 0 ? static_cast<int32_t>(random() % (top + 1)) : smooth;
    if (i % 11 == 0) samples[i] = top;
    if (i % 13 == 0) samples[i] = 0;
  }
  return samples;
}

}  // namespace calmora::test
