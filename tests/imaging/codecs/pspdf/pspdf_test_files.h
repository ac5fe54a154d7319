// Shared by the PostScript and PDF writer tests: page images, writing documents into memory
// and files, rendering them with Ghostscript and poppler, and reading back what a document
// holds (ASCII85 data, lines).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "imaging/codecs/lzw/lzw_codec.h"
#include "imaging/codecs/pspdf/pspdf_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/pnm.h"
#include "tests/imaging/support/short_stream.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {

// A pv24RGB page with long runs (for run-length coding), bands of colour and a field of
// distinct values, so that a swapped channel or a shifted row shows.
inline std::unique_ptr<TPVBitmap> MakeColorPage(int32_t width, int32_t height) {
  auto bitmap = std::make_unique<TPVBitmap>(width, height, pv24RGB);
  for (int32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<TPVRGB*>(bitmap->GetScanline(y));
    for (int32_t x = 0; x < width; ++x) {
      if (y < height / 3)
        row[x] = TPVRGB{static_cast<uint8_t>(x < width / 2 ? 200 : 20), 90,
                        static_cast<uint8_t>(y * 7)};
      else
        row[x] = TPVRGB{static_cast<uint8_t>(x * 5 + y), static_cast<uint8_t>(y * 11 ^ x),
                        static_cast<uint8_t>(x * 13 + y * 3)};
    }
  }
  return bitmap;
}

// A pv1g page (set bits white): a black frame, a disc, stripes and a noisy block, which give
// the fax coders every kind of run, pass and vertical code. Bits past the width stay 0.
inline std::unique_ptr<TPVBitmap> MakeBitPage(int32_t width, int32_t height) {
  auto bitmap = std::make_unique<TPVBitmap>(width, height, pv1g);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->GetScanline(y);
    std::fill(row, row + (width + 7) / 8, 0);
    for (int32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245 + 12345;
      const int32_t dx = x - width / 2;
      const int32_t dy = y - height / 2;
      bool white = true;
      if (x < 2 || y < 2 || x >= width - 2 || y >= height - 2) white = false;
      else if (dx * dx + dy * dy < (height / 4) * (height / 4)) white = false;
      else if (y > height * 3 / 4) white = (noise >> 16) % 3 != 0;
      else if (x % 9 < 3) white = false;
      if (white) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return bitmap;
}

// A record with the library's LZW coder installed, as the I/O unit's set-up does.
inline std::unique_ptr<TIOParamsVals> MakePageParams() {
  auto params = std::make_unique<TIOParamsVals>(nullptr);
  params->TIFF_LZWCompress = CompressTIFFLZW;
  return params;
}

inline std::string BytesOf(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.GetMemory()),
                     static_cast<size_t>(stream.GetSize()));
}

using PageWriter = void (*)(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                            TPVProgressRecord& Progress);

// The bytes a one-page writer gives in memory; the abort flag goes to *aborting, or must stay
// clear when aborting is null.
inline std::string WriteBytes(PageWriter writer, TPVBitmap& bitmap, TIOParamsVals& params,
                              bool* aborting = nullptr) {
  TMemoryStream stream;
  bool flag = false;
  TPVProgressRecord progress;
  progress.Aborting = &flag;
  writer(&stream, bitmap, params, progress);
  if (aborting != nullptr) *aborting = flag;
  EXPECT_TRUE(aborting != nullptr || !flag);
  return BytesOf(stream);
}

inline std::string WritePSBytes(TPVBitmap& bitmap, TIOParamsVals& params,
                                bool* aborting = nullptr) {
  return WriteBytes(WritePSStream, bitmap, params, aborting);
}

inline std::string WritePDFBytes(TPVBitmap& bitmap, TIOParamsVals& params,
                                 bool* aborting = nullptr) {
  return WriteBytes(WritePDFStream, bitmap, params, aborting);
}

// What a DCT page must embed: the JPEG writer's datastream of the page with the record the
// page used, which is the page's own record but for CMYK and YCbCrK, written as YCbCr.
inline std::string ExpectedPageJPEG(TPVBitmap& page, uint8_t colorSpace) {
  auto model = MakePageParams();
  model->JPEG_ColorSpace = colorSpace >= 3 ? 2 : colorSpace;
  TMemoryStream jpeg;
  TPVProgressRecord progress;
  WriteJPEGStream(&jpeg, page, *model, progress);
  return BytesOf(jpeg);
}

// The lines of a text, split at CR LF (a line ending otherwise stays inside the line).
inline std::vector<std::string> CRLFLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Decodes ASCII85 text up to and excluding "~>" (white space ignored); the position after the
// marker goes to *end.
inline std::string DecodeAscii85(const std::string& text, size_t start, size_t* end = nullptr) {
  std::string out;
  uint32_t group = 0;
  int count = 0;
  size_t i = start;
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '~') {
      i += 2;
      break;
    }
    if (ch == '\r' || ch == '\n' || ch == ' ') continue;
    if (ch == 'z' && count == 0) {
      out.append(4, '\0');
      continue;
    }
    group = group * 85 + static_cast<uint32_t>(ch - 33);
    if (++count == 5) {
      for (int b = 3; b >= 0; --b) out += static_cast<char>(group >> (b * 8));
      group = 0;
      count = 0;
    }
  }
  if (count > 0) {
    for (int pad = count; pad < 5; ++pad) group = group * 85 + 84;
    for (int b = 3; b > 4 - count; --b) out += static_cast<char>(group >> (b * 8));
  }
  if (end != nullptr) *end = i;
  return out;
}

// Renders every page of a PostScript or PDF file with Ghostscript at 72 dpi on paper of the
// given size in points; the pages as pv24RGB bitmaps (empty when gs failed, its output in
// *log).
inline std::vector<std::unique_ptr<TPVBitmap>> RenderWithGhostscript(
    const ScratchFolder& folder, const std::string& file, int32_t paperWidth,
    int32_t paperHeight, std::string* log = nullptr) {
  const std::string pattern = folder.File("page-%d.ppm");
  const ToolResult result = RunTool(
      "gs -dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=ppmraw -r72 -dFIXEDMEDIA -dDEVICEWIDTHPOINTS=" +
      std::to_string(paperWidth) + " -dDEVICEHEIGHTPOINTS=" + std::to_string(paperHeight) +
      " -sOutputFile=" + ShellQuoted(pattern) + " " + ShellQuoted(file));
  if (log != nullptr) *log = result.Output;
  std::vector<std::unique_ptr<TPVBitmap>> pages;
  if (result.Status != 0) return pages;
  for (int page = 1;; ++page) {
    auto bitmap = std::make_unique<TPVBitmap>();
    if (!LoadPNM(folder.File("page-" + std::to_string(page) + ".ppm"), *bitmap)) break;
    pages.push_back(std::move(bitmap));
  }
  return pages;
}

// The first differing pixel of a render (pv24RGB) against the page (pv1g: set bits white, or
// pv24RGB), as "x,y"; empty when they are equal.
inline std::string FirstDifference(const TPVBitmap& rendered, const TPVBitmap& page) {
  if (rendered.GetWidth() != page.GetWidth() || rendered.GetHeight() != page.GetHeight())
    return "size " + std::to_string(rendered.GetWidth()) + "x" +
           std::to_string(rendered.GetHeight());
  for (int32_t y = 0; y < page.GetHeight(); ++y) {
    const auto* got = reinterpret_cast<const TPVRGB*>(rendered.GetScanline(y));
    const uint8_t* want = page.GetScanline(y);
    for (int32_t x = 0; x < page.GetWidth(); ++x) {
      TPVRGB expected;
      if (page.GetPixelFormat() == pv1g) {
        const uint8_t v = (want[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
        expected = TPVRGB{v, v, v};
      } else {
        expected = reinterpret_cast<const TPVRGB*>(want)[x];
      }
      if (got[x].r != expected.r || got[x].g != expected.g || got[x].b != expected.b)
        return std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

// A stream that stops taking bytes anywhere in the document ends as a failed save.
inline void ExpectShortWritesFail(PageWriter writer, TPVBitmap& bitmap, TIOParamsVals& params) {
  const int64_t full = static_cast<int64_t>(WriteBytes(writer, bitmap, params).size());
  for (const int64_t limit : {int64_t{0}, int64_t{10}, int64_t{200}, full / 2, full - 3}) {
    ShortStream stream(limit);
    bool aborting = false;
    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    writer(&stream, bitmap, params, progress);
    EXPECT_TRUE(aborting) << limit;
  }
}

}  // namespace calmora::test
