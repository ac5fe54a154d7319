// What the GIF codec tests share: the library's LZW coders installed as the process-wide
// defaults (as the I/O unit's set-up does), reads and writes on memory streams, and PNM output
// of giftopnm, and GIF files put together by hand. The GIF family does not link the LZW family;
// its tests link the coders besides.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/gif/gif_codec.h"
#include "imaging/codecs/lzw/lzw_codec.h"
#include "imaging/params/lzw_defaults.h"
#include "tests/imaging/codecs/png/png_test_support.h"
#include "tests/support/scoped_override.h"

namespace calmora::test {

struct GifCoders {
  ScopedOverride<TGIFLZWDecompressProc> Decompress{DefaultGIFLZWDecompress, DecompressGIFLZW};
  ScopedOverride<TGIFLZWCompressProc> Compress{DefaultGIFLZWCompress, CompressGIFLZW};
};

struct GifRead {
  bool Aborting = false;
  int32_t Frames = 0;
  std::unique_ptr<TPVMask> Mask;
};

inline GifRead ReadGif(const std::string& bytes, TPVBitmap& bitmap, TIOParamsVals& params,
                       bool paramsOnly = false, bool ignoreAlpha = false) {
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  GifRead read;
  TPVProgressRecord progress;
  progress.Aborting = &read.Aborting;
  ReadGIFStream(&stream, bitmap, read.Frames, params, progress, paramsOnly, read.Mask,
                ignoreAlpha);
  return read;
}

inline std::string WriteGif(TPVBitmap& bitmap, TIOParamsVals& params,
                            std::vector<int32_t>* percents = nullptr) {
  TMemoryStream stream;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  if (percents) progress.OnProgress = [percents](TObject*, int p) { percents->push_back(p); };
  WriteGIFStream(&stream, bitmap, params, progress);
  if (aborting) return {};
  return std::string(static_cast<const char*>(stream.GetMemory()),
                     static_cast<size_t>(stream.GetSize()));
}

// giftopnm's picture of frame N (or its alpha with -alphaout); empty when it fails.
inline PnmPixels GifToPnm(const ScratchFolder& folder, const std::string& gif, int32_t frame,
                          bool alpha = false) {
  const std::string input = folder.File("giftopnm-in.gif");
  const std::string output = folder.File("giftopnm-out.pnm");
  WriteFileBytes(input, gif);
  const std::string command =
      alpha ? "giftopnm -image=" + std::to_string(frame + 1) + " -alphaout=" +
                  ShellQuoted(output) + " " + ShellQuoted(input) + " > /dev/null"
            : "giftopnm -image=" + std::to_string(frame + 1) + " " + ShellQuoted(input) + " > " +
                  ShellQuoted(output);
  if (RunTool(command, false).Status != 0) return {};
  return ParsePnm(ReadFileBytes(output));
}

// A GIF put together field by field around image data from the library's coder: a global table
// of 2^bits entries (those not given black), the extensions, one frame at 0, 0.
inline std::string HandGif(int32_t width, int32_t height, const std::vector<TPVRGB>& table,
                    const std::vector<uint8_t>& indices, const std::string& extensions,
                    int32_t bits, int32_t codeBits = 0) {
  std::string gif = "GIF89a";
  auto put16 = [&](int32_t v) {
    gif += static_cast<char>(v & 0xFF);
    gif += static_cast<char>(v >> 8);
  };
  put16(width);
  put16(height);
  gif += static_cast<char>(0x80 | (bits - 1));
  gif += '\0';
  gif += '\0';
  for (int32_t i = 0; i < (1 << bits); ++i) {
    const TPVRGB c = i < static_cast<int32_t>(table.size()) ? table[i] : TPVRGB{0, 0, 0};
    gif += static_cast<char>(c.r);
    gif += static_cast<char>(c.g);
    gif += static_cast<char>(c.b);
  }
  gif += extensions;
  gif += ',';
  put16(0);
  put16(0);
  put16(width);
  put16(height);
  gif += '\0';
  TMemoryStream data;
  CompressGIFLZW(&data, height, width, false, indices.data(),
                 codeBits ? codeBits : std::max(bits, 2));
  gif.append(static_cast<const char*>(data.GetMemory()), static_cast<size_t>(data.GetSize()));
  gif += ';';
  return gif;
}

// A graphic control extension that makes the index transparent.
inline std::string TransparentIndexBlock(uint8_t index) {
  return std::string("\x21\xF9\x04\x01\x00\x00", 6) + static_cast<char>(index) + '\0';
}

}  // namespace calmora::test
