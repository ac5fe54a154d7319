// Test-side helpers of the CCITT codec tests: bi-level pictures, a minimal TIFF strip reader and
// writer (so libtiff's tools can code and decode what our codec reads and writes), PBM files,
// and the reference decode of whole strips through our decoders.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/ccitt_codec.h"

namespace calmora::test {

// Rows of (Width + 7) / 8 bytes, pixel 0 in the top bit; Black: bit 1 means black (the
// encoders' input and PBM's convention), else 1 means white (the decoders' output).
struct BilevelPicture {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Bits;

  int32_t RowBytes() const { return (Width + 7) / 8; }
  uint8_t* Row(int32_t y) { return Bits.data() + static_cast<size_t>(y) * RowBytes(); }
  const uint8_t* Row(int32_t y) const {
    return Bits.data() + static_cast<size_t>(y) * RowBytes();
  }
  int32_t Pixel(int32_t x, int32_t y) const { return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
  void Set(int32_t x, int32_t y, int32_t v) {
    uint8_t& byte = Row(y)[x >> 3];
    const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
    byte = v ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
  }
  // The same pixels with the other bit convention; padding bits stay 0.
  BilevelPicture Inverted() const {
    BilevelPicture out{Width, Height, std::vector<uint8_t>(Bits.size(), 0)};
    for (int32_t y = 0; y < Height; ++y)
      for (int32_t x = 0; x < Width; ++x) out.Set(x, y, 1 - Pixel(x, y));
    return out;
  }
  // Equal pixels, padding bits ignored.
  bool SamePixels(const BilevelPicture& other) const {
    if (Width != other.Width || Height != other.Height) return false;
    for (int32_t y = 0; y < Height; ++y)
      for (int32_t x = 0; x < Width; ++x)
        if (Pixel(x, y) != other.Pixel(x, y)) return false;
    return true;
  }
};

inline BilevelPicture BlankPicture(int32_t width, int32_t height) {
  return {width, height, std::vector<uint8_t>(static_cast<size_t>((width + 7) / 8) * height, 0)};
}

// A page of black on white (bit 1 = black) with what fax coding meets: text-like strokes,
// rows repeated from the row above, runs past 2560, solid black rows and lone pixels.
inline BilevelPicture MakeFaxPage(int32_t width, int32_t height, uint32_t seed) {
  BilevelPicture picture = BlankPicture(width, height);
  std::mt19937 random(seed);
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t kind = random() % 8;
    if (kind == 0 && y > 0) {  // a copy of the row above, now and then shifted a little
      const int32_t shift = static_cast<int32_t>(random() % 5) - 2;
      for (int32_t x = 0; x < width; ++x) {
        const int32_t from = x - shift;
        picture.Set(x, y, from >= 0 && from < width ? picture.Pixel(from, y - 1) : 0);
      }
    } else if (kind == 1) {  // a long black run, often past 2560
      const int32_t start = static_cast<int32_t>(random() % (width / 4 + 1));
      const int32_t length = static_cast<int32_t>(random() % (width + 1));
      for (int32_t x = start; x < width && x < start + length; ++x) picture.Set(x, y, 1);
    } else if (kind == 2) {  // lone pixels
      for (int32_t x = static_cast<int32_t>(random() % 3); x < width; x += 1 + random() % 4)
        picture.Set(x, y, 1);
    } else if (kind != 3) {  // strokes of text
      int32_t x = static_cast<int32_t>(random() % 40);
      while (x < width) {
        const int32_t run = 1 + static_cast<int32_t>(random() % 12);
        for (int32_t i = x; i < width && i < x + run; ++i) picture.Set(i, y, 1);
        x += run + 1 + static_cast<int32_t>(random() % 90);
      }
    }  // kind 3: a white row
  }
  return picture;
}

// ---- Files ----

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool WriteFileText(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// P4 with bit 1 = black, the picture's own layout.
inline std::string PBMBytes(const BilevelPicture& picture) {
  std::string bytes = "P4\n" + std::to_string(picture.Width) + " " +
                      std::to_string(picture.Height) + "\n";
  bytes.append(picture.Bits.begin(), picture.Bits.end());
  return bytes;
}

// ---- TIFF ----

// One bi-level image as its tags and strips, enough to decode its strips row by row.
struct TIFFStrips {
  uint32_t Width = 0, Height = 0, BitsPerSample = 1, SamplesPerPixel = 1, Compression = 1,
           Photometric = 0, FillOrder = 1, RowsPerStrip = 0xFFFFFFFFu, T4Options = 0;
  std::vector<std::string> Strips;
};

// Reads the first directory of an "II" or "MM" file; false when something is not where the
// directory says.
inline bool ParseTIFFStrips(const std::string& file, TIFFStrips& out) {
  if (file.size() < 8) return false;
  const bool little = file[0] == 'I';
  const auto get = [&](uint64_t at, int bytes, uint32_t& value) {
    if (at + bytes > file.size()) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) {
      const uint32_t byte = static_cast<uint8_t>(file[at + (little ? i : bytes - 1 - i)]);
      value |= byte << (8 * i);
    }
    return true;
  };
  uint32_t ifd = 0, count = 0;
  if (!get(4, 4, ifd) || !get(ifd, 2, count)) return false;
  std::vector<uint32_t> offsets, sizes;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t entry = ifd + 2 + 12ull * i;
    uint32_t tag = 0, type = 0, n = 0;
    if (!get(entry, 2, tag) || !get(entry + 2, 2, type) || !get(entry + 4, 4, n)) return false;
    if (type != 3 && type != 4) continue;  // the tags read here are SHORT or LONG
    const int size = type == 3 ? 2 : 4;
    uint64_t at = entry + 8;
    if (uint64_t{n} * size > 4) {
      uint32_t where = 0;
      if (!get(entry + 8, 4, where)) return false;
      at = where;
    }
    std::vector<uint32_t> values(n);
    for (uint32_t k = 0; k < n; ++k)
      if (!get(at + uint64_t{k} * size, size, values[k])) return false;
    const uint32_t first = n > 0 ? values[0] : 0;
    switch (tag) {
      case 256: out.Width = first; break;
      case 257: out.Height = first; break;
      case 258: out.BitsPerSample = first; break;
      case 259: out.Compression = first; break;
      case 262: out.Photometric = first; break;
      case 266: out.FillOrder = first; break;
      case 273: offsets = values; break;
      case 277: out.SamplesPerPixel = first; break;
      case 278: out.RowsPerStrip = first; break;
      case 279: sizes = values; break;
      case 292: out.T4Options = first; break;
      default: break;
    }
  }
  if (offsets.size() != sizes.size()) return false;
  out.Strips.clear();
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (uint64_t{offsets[i]} + sizes[i] > file.size()) return false;
    out.Strips.push_back(file.substr(offsets[i], sizes[i]));
  }
  return true;
}

// A little-endian file of one bi-level image (WhiteIsZero) with the given strips.
inline std::string BilevelTIFF(uint32_t width, uint32_t height, uint32_t compression,
                               uint32_t fillOrder, uint32_t t4Options, uint32_t rowsPerStrip,
                               const std::vector<std::string>& strips) {
  const auto put = [](std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string data;
  std::vector<uint32_t> offsets, sizes;
  for (const std::string& strip : strips) {
    offsets.push_back(8 + static_cast<uint32_t>(data.size()));
    sizes.push_back(static_cast<uint32_t>(strip.size()));
    data += strip;
    if (data.size() & 1) data.push_back('\0');
  }
  const uint32_t arrays = 8 + static_cast<uint32_t>(data.size());  // offsets, then sizes
  for (uint32_t v : offsets) put(data, v, 4);
  for (uint32_t v : sizes) put(data, v, 4);
  struct Entry {
    uint32_t Tag, Type, Count, Value;
  };
  const uint32_t n = static_cast<uint32_t>(strips.size());
  std::vector<Entry> entries = {{256, 4, 1, width},       {257, 4, 1, height},
                                {258, 3, 1, 1},           {259, 3, 1, compression},
                                {262, 3, 1, 0},           {266, 3, 1, fillOrder},
                                {273, 4, n, n == 1 ? offsets[0] : arrays},
                                {277, 3, 1, 1},           {278, 4, 1, rowsPerStrip},
                                {279, 4, n, n == 1 ? sizes[0] : arrays + 4 * n}};
  if (compression == 3) entries.push_back({292, 4, 1, t4Options});
  if (compression == 4) entries.push_back({293, 4, 1, 0});
  std::string file = "II";
  put(file, 42, 2);
  put(file, 8 + static_cast<uint32_t>(data.size()), 4);
  file += data;
  put(file, static_cast<uint32_t>(entries.size()), 2);
  for (const Entry& e : entries) {
    put(file, e.Tag, 2);
    put(file, e.Type, 2);
    put(file, e.Count, 4);
    put(file, e.Value, 4);
  }
  put(file, 0, 4);
  return file;
}

// The uncompressed file of a picture with bit 1 = black (one strip).
inline std::string UncompressedTIFF(const BilevelPicture& picture) {
  return BilevelTIFF(picture.Width, picture.Height, 1, 1, 0, picture.Height,
                     {std::string(picture.Bits.begin(), picture.Bits.end())});
}

// The pixels of tiff2rgba's uncompressed RGBA output as a picture with 1 = white (red above 127).
inline bool RGBAToPicture(const std::string& file, BilevelPicture& picture) {
  TIFFStrips tiff;
  if (!ParseTIFFStrips(file, tiff) || tiff.Compression != 1 || tiff.SamplesPerPixel != 4)
    return false;
  std::string pixels;
  for (const std::string& strip : tiff.Strips) pixels += strip;
  if (pixels.size() < 4ull * tiff.Width * tiff.Height) return false;
  picture = BlankPicture(static_cast<int32_t>(tiff.Width), static_cast<int32_t>(tiff.Height));
  for (int32_t y = 0; y < picture.Height; ++y)
    for (int32_t x = 0; x < picture.Width; ++x)
      picture.Set(x, y, static_cast<uint8_t>(pixels[4 * (size_t(y) * picture.Width + x)]) > 127);
  return true;
}

// Decodes every strip of a CCITT file with our decoders: 1 = white. Each strip starts at bit 0
// with a white reference row, as libtiff writes them.
inline BilevelPicture DecodeCCITTStrips(const TIFFStrips& tiff) {
  BilevelPicture picture =
      BlankPicture(static_cast<int32_t>(tiff.Width), static_cast<int32_t>(tiff.Height));
  const int32_t fill = static_cast<int32_t>(tiff.FillOrder);
  const int32_t width = picture.Width;
  int32_t y = 0;
  for (const std::string& stripText : tiff.Strips) {
    const auto* data = reinterpret_cast<const uint8_t*>(stripText.data());
    const int64_t length = static_cast<int64_t>(stripText.size());
    std::vector<uint8_t> ref(picture.RowBytes(), 0xFF);
    int64_t pos = 0;
    for (uint32_t r = 0; r < tiff.RowsPerStrip && y < picture.Height; ++r, ++y) {
      uint8_t* row = picture.Row(y);
      if (tiff.Compression == 2) {
        pos += DecodeCCITTRowRLE(row, data + pos, length - pos, width, fill);
      } else if (tiff.Compression == 3 && (tiff.T4Options & 1) == 0) {
        pos = DecodeCCITTRow1D(row, data, length, width, pos, fill);
      } else {
        pos = DecodeCCITTRow2D(row, data, length, width, ref.data(), pos, fill,
                               tiff.Compression == 3);
      }
    }
  }
  return picture;
}

// The four codings as TIFF names them.
enum class CCITTCoding { RLE, G3OneD, G3TwoD, G4 };

inline uint32_t CompressionOf(CCITTCoding coding) {
  return coding == CCITTCoding::RLE ? 2 : coding == CCITTCoding::G4 ? 4 : 3;
}
inline uint32_t T4OptionsOf(CCITTCoding coding) { return coding == CCITTCoding::G3TwoD ? 1 : 0; }
inline const char* NameOf(CCITTCoding coding) {
  switch (coding) {
    case CCITTCoding::RLE: return "RLE";
    case CCITTCoding::G3OneD: return "G3OneD";
    case CCITTCoding::G3TwoD: return "G3TwoD";
    case CCITTCoding::G4: return "G4";
  }
  return "";
}

// One strip of the rows (bit 1 = black) coded by our encoders the way a strip writer calls
// them: a row at a time, then the end call, then the pending byte padded with zero bits.
inline std::string EncodeCCITTStrip(const BilevelPicture& picture, int32_t firstRow,
                                    int32_t rows, CCITTCoding coding, int32_t fillOrder,
                                    bool* aborted = nullptr) {
  TMemoryStream stream;
  bool abort = false;
  uint8_t pendingByte = 0;
  int32_t pendingBits = 0;
  std::vector<uint8_t> ref;
  for (int32_t y = firstRow; y < firstRow + rows; ++y) {
    const uint8_t* row = picture.Row(y);
    const int32_t w = picture.Width;
    switch (coding) {
      case CCITTCoding::RLE: EncodeCCITTRowRLE(row, w, &stream, abort, fillOrder); break;
      case CCITTCoding::G3OneD:
        EncodeCCITTRow1D(row, w, &stream, pendingByte, pendingBits, abort, fillOrder);
        break;
      case CCITTCoding::G3TwoD:
        EncodeCCITTRowG3(row, w, &stream, pendingByte, pendingBits, ref, abort, fillOrder);
        break;
      case CCITTCoding::G4:
        EncodeCCITTRowG4(row, w, &stream, pendingByte, pendingBits, ref, abort, fillOrder);
        break;
    }
  }
  if (coding == CCITTCoding::G3OneD)
    EncodeCCITTRow1D(nullptr, 0, &stream, pendingByte, pendingBits, abort, fillOrder);
  if (coding == CCITTCoding::G3TwoD)
    EncodeCCITTRowG3(nullptr, 0, &stream, pendingByte, pendingBits, ref, abort, fillOrder);
  if (coding == CCITTCoding::G4)
    EncodeCCITTRowG4(nullptr, 0, &stream, pendingByte, pendingBits, ref, abort, fillOrder);
  if (pendingBits != 0) stream.Write(&pendingByte, 1);
  if (aborted != nullptr) *aborted = abort;
  const auto* bytes = static_cast<const char*>(stream.GetMemory());
  return std::string(bytes, bytes + stream.GetSize());
}

// The picture coded in strips of rowsPerStrip rows, wrapped in a TIFF.
inline std::string EncodeCCITTFile(const BilevelPicture& picture, CCITTCoding coding,
                                   int32_t fillOrder, int32_t rowsPerStrip) {
  std::vector<std::string> strips;
  for (int32_t y = 0; y < picture.Height; y += rowsPerStrip)
    strips.push_back(EncodeCCITTStrip(picture, y, std::min(rowsPerStrip, picture.Height - y),
                                      coding, fillOrder));
  return BilevelTIFF(picture.Width, picture.Height, CompressionOf(coding), fillOrder,
                     T4OptionsOf(coding), rowsPerStrip, strips);
}

// Text of '0' and '1' (other characters ignored) as stream bytes in the fill order, the last
// byte padded with zeros.
inline std::vector<uint8_t> StreamBytes(const std::string& bits, int32_t fillOrder = 1) {
  std::vector<uint8_t> bytes;
  int32_t n = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) bytes.push_back(0);
    if (c == '1') {
      const int32_t shift = fillOrder == 2 ? n % 8 : 7 - n % 8;
      bytes.back() = static_cast<uint8_t>(bytes.back() | (1u << shift));
    }
    ++n;
  }
  return bytes;
}

}  // namespace calmora::test
