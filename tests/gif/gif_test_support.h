// What the GIF picture class's tests share: DIB rows from indices and back, a plain model of
// GIF LZW decoding written from the format's rules, files in scratch folders and PIL's view of
// a GIF file.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif/gif_lzw.h"
#include "platform/streams.h"
#include <fstream>
#include <map>
#include <sstream>

#include "gif/gif_pixels.h"
#include "tests/support/outside_tool.h"

namespace calmora::test {

// Indices (top-down, one per pixel) packed into bottom-up DIB rows of bits per pixel.
inline std::vector<uint8_t> PackDibRows(const std::vector<uint8_t>& indices, int32_t width,
                                 int32_t height, int32_t bits) {
  const int64_t stride = gif::DibStride(width, bits);
  std::vector<uint8_t> rows(static_cast<size_t>(stride * height), 0);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = rows.data() + (height - 1 - y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t v = indices[static_cast<size_t>(y * width + x)];
      if (bits == 8) {
        row[x] = v;
      } else if (bits == 4) {
        row[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? v << 4 : v);
      } else {
        row[x / 8] |= static_cast<uint8_t>(v << (7 - x % 8));
      }
    }
  }
  return rows;
}

inline std::vector<uint8_t> UnpackDibRows(const uint8_t* rows, int32_t width, int32_t height,
                                   int32_t bits) {
  const int64_t stride = gif::DibStride(width, bits);
  std::vector<uint8_t> indices;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = rows + (height - 1 - y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      indices.push_back(bits == 8   ? row[x]
                        : bits == 4 ? static_cast<uint8_t>(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15)
                                    : static_cast<uint8_t>((row[x / 8] >> (7 - x % 8)) & 1));
    }
  }
  return indices;
}

inline std::vector<uint8_t> RandomIndices(int32_t count, int32_t bits, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> indices(static_cast<size_t>(count));
  for (auto& v : indices) v = static_cast<uint8_t>(random() % (1u << bits));
  return indices;
}

// Decodes coded data (minimum code size byte, sub-blocks) as the format describes it, with a
// table of strings; gives at most limit indices.
inline std::vector<uint8_t> ModelLzwDecode(const std::string& coded, size_t limit) {
  std::vector<uint8_t> out;
  if (coded.empty()) return out;
  const int minimum = static_cast<uint8_t>(coded[0]);
  std::string data;  // the sub-blocks' bytes joined
  size_t at = 1;
  while (at < coded.size()) {
    size_t length = static_cast<uint8_t>(coded[at++]);
    if (length == 0) break;
    data += coded.substr(at, length);
    at += length;
  }
  const int clear = 1 << minimum;
  const int end = clear + 1;
  std::vector<std::vector<uint8_t>> table;
  auto reset = [&] {
    table.assign(static_cast<size_t>(clear + 2), {});
    for (int i = 0; i < clear; ++i) table[static_cast<size_t>(i)] = {static_cast<uint8_t>(i)};
  };
  reset();
  int size = minimum + 1;
  size_t bit = 0;
  std::vector<uint8_t> previous;
  bool havePrevious = false;
  while (bit + static_cast<size_t>(size) <= data.size() * 8 && out.size() < limit) {
    int code = 0;
    for (int i = 0; i < size; ++i, ++bit) {
      code |= ((static_cast<uint8_t>(data[bit / 8]) >> (bit % 8)) & 1) << i;
    }
    if (code == clear) {
      reset();
      size = minimum + 1;
      havePrevious = false;
      continue;
    }
    if (code == end) break;
    std::vector<uint8_t> entry;
    if (code < static_cast<int>(table.size())) {
      entry = table[static_cast<size_t>(code)];
    } else {
      entry = previous;
      entry.push_back(previous.front());
    }
    if (havePrevious && table.size() < 4096) {
      std::vector<uint8_t> added = previous;
      added.push_back(entry.front());
      table.push_back(added);
      if (table.size() == (1u << size) && size < 12) ++size;
    }
    out.insert(out.end(), entry.begin(), entry.end());
    previous = entry;
    havePrevious = true;
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

inline std::string StreamBytes(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.GetMemory()),
                     static_cast<size_t>(stream.GetSize()));
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The indices of frame 0 as PIL reads them ("P" data); empty when PIL fails.
inline std::string PilIndices(const std::string& path) {
  ToolResult result = RunTool(
      "/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
      "assert im.mode == \"P\"; sys.stdout.buffer.write(im.tobytes())' " + ShellQuoted(path),
      false);
  return result.Status == 0 ? result.Output : std::string();
}

// The frame's indices, decoded through a BMP in memory.
inline std::vector<uint8_t> FrameIndices(gif::TGIFFrame& frame) {
  TMemoryStream dib;
  gif::DecodeToDib(frame, dib);
  if (dib.GetSize() == 0) return {};
  const auto* bytes = static_cast<const uint8_t*>(dib.GetMemory());
  auto le32 = [&](int at) {
    return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                bytes[at + 3] << 24);
  };
  return UnpackDibRows(bytes + le32(10), le32(18), le32(22), bytes[28]);
}

}  // namespace calmora::test
