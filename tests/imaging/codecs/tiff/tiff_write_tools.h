// Helpers of the TIFF writer tests: writing a bitmap to a file, and what libtiff's tools and
// python3-pil make of it (tags as tiffdump lists them, pixels as RGBA bytes), and its
// directories read back entry by entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/codecs/tiff/tiff_tags.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/color/color_rows.h"
#include "imaging/params/io_params.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {

// How libtiff shows the ink of the library's CMYK bytes (255 minus the ink): red =
// (255 - C) x (255 - K) / 255 and so on. Inverted ink would show the complementary colour.
inline TPVRGB InkAsShownFromStored(const uint8_t* stored) {
  const auto shown = [&](int i) { return static_cast<uint8_t>(stored[3] * stored[i] / 255); };
  return TPVRGB{shown(2), shown(1), shown(0)};
}

// The same for a colour, through the library's conversion to CMYK.
inline TPVRGB InkAsShown(TPVRGB colour) {
  uint8_t stored[4];
  ConvertColorRowProc(&colour, clBGR24, stored, clInvertedCMYK, 1, nullptr);
  return InkAsShownFromStored(stored);
}

// The stream's bytes as a string.
inline std::string StreamBytes(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.GetMemory()), size_t(stream.GetSize()));
}

// WriteTIFFStream into memory; the bytes, or empty when it aborted.
inline std::string WriteTIFFBytes(TPVBitmap* bitmap, TIOParamsVals& params,
                                  int32_t* pages = nullptr) {
  TMemoryStream stream;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  const int32_t count = WriteTIFFStream(&stream, false, bitmap, params, progress);
  if (pages != nullptr) *pages = count;
  return aborting ? std::string() : StreamBytes(stream);
}

// The unsigned value of Bytes bytes, little-endian, at At of a file our writer made.
inline uint32_t LittleEndianAt(const std::string& b, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint32_t(uint8_t(b.at(at + size_t(i)))) << (8 * i);
  return value;
}

// The entries of the little-endian directory at Offset, by tag.
inline std::map<uint16_t, TTIFFEntry> DirectoryEntries(const std::string& b, uint32_t offset) {
  std::map<uint16_t, TTIFFEntry> entries;
  const uint32_t count = LittleEndianAt(b, offset, 2);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = offset + 2 + i * 12;
    TTIFFEntry e{static_cast<uint16_t>(LittleEndianAt(b, at, 2)),
                 static_cast<uint16_t>(LittleEndianAt(b, at + 2, 2)), LittleEndianAt(b, at + 4, 4),
                 LittleEndianAt(b, at + 8, 4)};
    entries[e.Tag] = e;
  }
  return entries;
}

// A TIFF our writer made: its bytes and its first, EXIF and GPS directories by tag (a
// directory the file lacks is empty).
struct WrittenTIFF {
  std::string Bytes;
  std::map<uint16_t, TTIFFEntry> First, Exif, GPS;
};

inline WrittenTIFF ParseWrittenTIFF(std::string bytes) {
  WrittenTIFF file{std::move(bytes), {}, {}, {}};
  if (file.Bytes.size() < 8) return file;
  file.First = DirectoryEntries(file.Bytes, LittleEndianAt(file.Bytes, 4, 4));
  if (file.First.count(tiff::kTagExifIFD) != 0)
    file.Exif = DirectoryEntries(file.Bytes, file.First.at(tiff::kTagExifIFD).Value);
  if (file.First.count(tiff::kTagGPSIFD) != 0)
    file.GPS = DirectoryEntries(file.Bytes, file.First.at(tiff::kTagGPSIFD).Value);
  return file;
}

// The data bytes of an entry of a written file: in the value field when they fit, else at its
// offset; empty when they lie outside the file.
inline std::string WrittenEntryData(const std::string& bytes, const TTIFFEntry& entry) {
  const size_t size = size_t{entry.Count} * tiff::FieldTypeSize(entry.Type);
  if (size <= 4) {
    std::string data;
    for (size_t i = 0; i < size; ++i) data += static_cast<char>(entry.Value >> (8 * i));
    return data;
  }
  if (entry.Value > bytes.size() || size > bytes.size() - entry.Value) return {};
  return bytes.substr(entry.Value, size);
}

// One tag as tiffdump shows it: its type name, count and values (as printed).
struct DumpedTag {
  std::string Type;
  uint32_t Count = 0;
  std::string Values;
};
using DumpedDirectory = std::map<uint16_t, DumpedTag>;

// The directories of the file as tiffdump lists them, in file order.
inline std::vector<DumpedDirectory> TIFFDump(const std::string& path) {
  const ToolResult result = RunTool("tiffdump " + ShellQuoted(path), true);
  std::vector<DumpedDirectory> directories;
  std::istringstream lines(result.Output);
  std::string line;
  // "ImageWidth (256) LONG (4) 1<37>" or "34665 (0x8769) LONG (4) 1<120>"
  while (std::getline(lines, line)) {
    if (line.rfind("Directory ", 0) == 0) {
      directories.emplace_back();
      continue;
    }
    if (directories.empty()) continue;
    const size_t less = line.find('<');
    const size_t more = line.rfind('>');
    if (less == std::string::npos || more == std::string::npos || more < less) continue;
    std::istringstream head(line.substr(0, less));
    std::vector<std::string> words;
    for (std::string word; head >> word;) words.push_back(word);
    // name-or-number, (number or 0xhex), TYPE, (code), count
    if (words.size() < 5) continue;
    const std::string number = words[0][0] >= '0' && words[0][0] <= '9'
                                    ? words[0]
                                    : words[1].substr(1, words[1].size() - 2);
    DumpedTag tag{words[2], static_cast<uint32_t>(std::stoul(words[4])),
                  line.substr(less + 1, more - less - 1)};
    directories.back()[static_cast<uint16_t>(std::stoul(number))] = tag;
  }
  return directories;
}

// Pixels as 8-bit RGBA through python3-pil (Image.open, convert("RGBA")); empty on failure.
inline std::vector<uint8_t> PILRGBA(const std::string& path, int* width = nullptr,
                                    int* height = nullptr) {
  const std::string out = path + ".rgba";
  const std::string script =
      "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]); im.load()\n"
      "im=im.convert('RGBA')\nf=open(sys.argv[2],'wb'); f.write(b'%d %d\\n' % im.size);"
      " f.write(im.tobytes())\n";
  const std::string command = "/usr/bin/python3 -c " + ShellQuoted(script) + " " +
                              ShellQuoted(path) + " " + ShellQuoted(out);
  if (RunTool(command).Status != 0) return {};
  const std::string bytes = ReadFileBytes(out);
  const size_t newline = bytes.find('\n');
  if (newline == std::string::npos) return {};
  int w = 0, h = 0;
  if (std::sscanf(bytes.c_str(), "%d %d", &w, &h) != 2) return {};
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return std::vector<uint8_t>(bytes.begin() + static_cast<long>(newline) + 1, bytes.end());
}

// Pixels as libtiff's RGBA interface gives them (tiff2rgba), read back through PIL. tiffcp
// sets the fill order PIL wants: tiff2rgba keeps the source's.
inline std::vector<uint8_t> Tiff2RGBA(const std::string& path) {
  const std::string out = path + ".t2r.tif";
  const std::string plain = path + ".plain.tif";
  if (RunTool("tiff2rgba -c none " + ShellQuoted(path) + " " + ShellQuoted(out)).Status != 0 ||
      RunTool("tiffcp -f msb2lsb " + ShellQuoted(out) + " " + ShellQuoted(plain)).Status != 0)
    return {};
  return PILRGBA(plain);
}

// tiffinfo -D reads every strip; its complaints (warnings and errors) as text.
inline std::string TiffinfoComplaints(const std::string& path) {
  const ToolResult result =
      RunTool("tiffinfo -D " + ShellQuoted(path) + " 2>&1 >/dev/null", false);
  return result.Output;
}

}  // namespace calmora::test
