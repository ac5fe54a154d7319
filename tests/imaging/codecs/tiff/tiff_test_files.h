// Helpers of the TIFF reader tests: TIFF files built field by field in either byte order, strip
// data coded by zlib and the library's LZW coder, the reader run on bytes or a file, and
// reference pixels from libtiff's tiff2rgba.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/codecs/lzw/lzw_codec.h"
#include "imaging/codecs/tiff/ccitt_codec.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/codecs/tiff/tiff_tags.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {

// One directory of a hand-made TIFF: fields by tag (kept sorted), their values as file bytes,
// and strips whose offsets and byte counts the builder fills in.
struct TIFFDirectory {
  struct Field {
    uint16_t Type = 0;
    uint32_t Count = 0;
    std::string Bytes;  // the value in file order
  };
  std::map<uint16_t, Field> Fields;
  std::vector<std::string> Strips;
  bool Tiled = false;  // the strips are tiles (tags 324 and 325)
};

class TIFFBuilder {
 public:
  explicit TIFFBuilder(bool little = true) : little_(little) {}

  std::string U16(uint32_t v) const { return Put(v, 2); }
  std::string U32(uint32_t v) const { return Put(v, 4); }

  TIFFDirectory& Add() { return dirs_.emplace_back(); }
  TIFFDirectory& Dir(size_t i) { return dirs_[i]; }

  void Shorts(TIFFDirectory& d, uint16_t tag, std::vector<uint32_t> values) {
    std::string bytes;
    for (uint32_t v : values) bytes += U16(v);
    d.Fields[tag] = {tiff::kTypeShort, static_cast<uint32_t>(values.size()), bytes};
  }
  void Longs(TIFFDirectory& d, uint16_t tag, std::vector<uint32_t> values) {
    std::string bytes;
    for (uint32_t v : values) bytes += U32(v);
    d.Fields[tag] = {tiff::kTypeLong, static_cast<uint32_t>(values.size()), bytes};
  }
  void Rationals(TIFFDirectory& d, uint16_t tag, std::vector<std::pair<int32_t, int32_t>> values) {
    std::string bytes;
    for (auto [n, q] : values) bytes += U32(static_cast<uint32_t>(n)) + U32(static_cast<uint32_t>(q));
    d.Fields[tag] = {tiff::kTypeRational, static_cast<uint32_t>(values.size()), bytes};
  }
  void Ascii(TIFFDirectory& d, uint16_t tag, const std::string& text) {
    d.Fields[tag] = {tiff::kTypeASCII, static_cast<uint32_t>(text.size()), text};
  }
  void Raw(TIFFDirectory& d, uint16_t tag, uint16_t type, uint32_t count, const std::string& bytes) {
    d.Fields[tag] = {type, count, bytes};
  }
  // A simple image: size, depth, samples, photometric, and its strips.
  TIFFDirectory& Image(int32_t width, int32_t height, int32_t bits, int32_t samples,
                       int32_t photometric, std::vector<std::string> strips, int32_t rowsPerStrip) {
    TIFFDirectory& d = Add();
    Longs(d, tiff::kTagImageWidth, {static_cast<uint32_t>(width)});
    Longs(d, tiff::kTagImageLength, {static_cast<uint32_t>(height)});
    Shorts(d, tiff::kTagBitsPerSample, std::vector<uint32_t>(samples, bits));
    Shorts(d, tiff::kTagPhotometric, {static_cast<uint32_t>(photometric)});
    Shorts(d, tiff::kTagSamplesPerPixel, {static_cast<uint32_t>(samples)});
    Longs(d, tiff::kTagRowsPerStrip, {static_cast<uint32_t>(rowsPerStrip)});
    d.Strips = std::move(strips);
    return d;
  }

  // Header, then each directory's strips, long values and entries; directories are chained in
  // order. NextOverride replaces the last directory's next offset (for cycles).
  std::string Build(int64_t nextOverride = -1) const {
    std::string out = (little_ ? "II" : "MM") + U16(42) + U32(0);
    std::vector<size_t> nextSlots;
    for (const TIFFDirectory& source : dirs_) {
      TIFFDirectory d = source;
      if (!d.Strips.empty()) {
        std::vector<uint32_t> offsets, counts;
        for (const std::string& strip : d.Strips) {
          offsets.push_back(static_cast<uint32_t>(out.size()));
          counts.push_back(static_cast<uint32_t>(strip.size()));
          out += strip;
          if (out.size() % 2) out += '\0';
        }
        TIFFBuilder self(little_);
        self.Longs(d, d.Tiled ? tiff::kTagTileOffsets : tiff::kTagStripOffsets, offsets);
        self.Longs(d, d.Tiled ? tiff::kTagTileByteCounts : tiff::kTagStripByteCounts, counts);
      }
      std::map<uint16_t, uint32_t> at;
      for (const auto& [tag, field] : d.Fields) {
        if (field.Bytes.size() <= 4) continue;
        at[tag] = static_cast<uint32_t>(out.size());
        out += field.Bytes;
        if (out.size() % 2) out += '\0';
      }
      const size_t dirAt = out.size();
      if (nextSlots.empty()) out.replace(4, 4, U32(static_cast<uint32_t>(dirAt)));
      else out.replace(nextSlots.back(), 4, U32(static_cast<uint32_t>(dirAt)));
      out += U16(static_cast<uint32_t>(d.Fields.size()));
      for (const auto& [tag, field] : d.Fields) {
        out += U16(tag) + U16(field.Type) + U32(field.Count);
        if (field.Bytes.size() <= 4) {
          std::string inline4 = field.Bytes;
          inline4.resize(4, '\0');
          out += inline4;
        } else {
          out += U32(at[tag]);
        }
      }
      nextSlots.push_back(out.size());
      out += U32(0);
    }
    if (nextOverride >= 0 && !nextSlots.empty())
      out.replace(nextSlots.back(), 4, U32(static_cast<uint32_t>(nextOverride)));
    return out;
  }

  // Offset of directory N of the chain in built bytes.
  static uint32_t DirectoryOffset(const std::string& bytes, bool little, int n) {
    const auto u = [&](size_t i, int width) {
      uint32_t v = 0;
      for (int k = 0; k < width; ++k) {
        const uint32_t byte = static_cast<uint8_t>(bytes[i + k]);
        v |= little ? byte << (8 * k) : byte << (8 * (width - 1 - k));
      }
      return v;
    };
    uint32_t at = u(4, 4);
    for (int i = 0; i < n; ++i) at = u(at + 2 + 12 * u(at, 2), 4);
    return at;
  }
  // Directory 0's LONG tag pointing at directory N (an EXIF or GPS directory built after it).
  std::string BuildLinked(uint16_t tag, int n) {
    Longs(dirs_[0], tag, {0});
    const std::string first = Build();
    Longs(dirs_[0], tag, {DirectoryOffset(first, little_, n)});
    return Build();
  }

 private:
  std::string Put(uint32_t v, int width) const {
    std::string bytes;
    for (int i = 0; i < width; ++i) {
      const int shift = little_ ? 8 * i : 8 * (width - 1 - i);
      bytes += static_cast<char>(v >> shift & 0xFF);
    }
    return bytes;
  }

  bool little_;
  std::vector<TIFFDirectory> dirs_;
};

// The bytes as one zlib stream (Deflate strip data).
inline std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
  packed.resize(size);
  return packed;
}

// The bytes as one TIFF LZW stream (LZW strip data).
inline std::string LZWCoded(const std::string& bytes) {
  TMemoryStream stream;
  void* state = nullptr;
  CompressTIFFLZW(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                  &stream, state);
  CompressTIFFLZW(nullptr, 0, &stream, state);
  return std::string(static_cast<const char*>(stream.GetMemory()),
                     static_cast<size_t>(stream.GetSize()));
}

struct TIFFReadResult {
  bool Aborting = false;
  int32_t Pages = 0;
  std::unique_ptr<TPVMask> Mask;
};

struct TIFFReadOptions {
  bool ParamsOnly = false;
  bool IgnoreAlpha = false;
  bool IsThumbnail = false;
};

inline TIFFReadResult ReadTIFFFromStream(TStream& stream, TPVBitmap& bitmap, TIOParamsVals& params,
                                         const TIFFReadOptions& options = {}) {
  TIFFReadResult result;
  // The record takes the default coder when made; the tests install the library's.
  if (params.TIFF_LZWDecompress == nullptr) params.TIFF_LZWDecompress = DecompressTIFFLZW;
  // The library's static set-up builds the fax decode trees; these tests do it themselves,
  // again after a fax suite of the same executable has released them.
  if (CCITTDecodeTree(kCCITTWhite) == nullptr) BuildCCITTDecodeTrees();
  TPVProgressRecord progress;
  progress.Aborting = &result.Aborting;
  ReadTIFFStream(bitmap, &stream, result.Pages, params, progress, options.ParamsOnly, result.Mask,
                 true, options.IgnoreAlpha, options.IsThumbnail);
  return result;
}

inline TIFFReadResult ReadTIFFBytes(const std::string& bytes, TPVBitmap& bitmap,
                                    TIOParamsVals& params, const TIFFReadOptions& options = {}) {
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  return ReadTIFFFromStream(stream, bitmap, params, options);
}

// Width x Height pixels of 8-bit RGBA, top row first, as libtiff's tiff2rgba decodes the file
// (through ImageMagick to raw bytes); empty when a tool fails. tiff2rgba premultiplies alpha,
// so images with alpha are taken from ImageMagick's own reading of the file.
inline std::string ReferenceRGBA(const std::string& file, bool alpha = false) {
  const std::string rgba = file + ".rgba.tif", raw = file + ".raw";
  if (alpha)
    return RunTool("convert " + ShellQuoted(file) + " -depth 8 RGBA:" + ShellQuoted(raw)).Status == 0
               ? ReadFileBytes(raw)
               : std::string();
  if (RunTool("tiff2rgba -c none " + ShellQuoted(file) + " " + ShellQuoted(rgba)).Status != 0)
    return {};
  if (RunTool("convert " + ShellQuoted(rgba) + " -depth 8 RGBA:" + ShellQuoted(raw)).Status != 0)
    return {};
  return ReadFileBytes(raw);
}

// A portable pixmap of a pattern with every byte value in use, for the tools to convert.
inline std::string PatternPPM(int32_t width, int32_t height) {
  std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      out += static_cast<char>((x * 255) / std::max(1, width - 1));
      out += static_cast<char>((y * 255) / std::max(1, height - 1));
      out += static_cast<char>(((x + y) * 37) & 0xFF);
    }
  return out;
}

}  // namespace calmora::test
