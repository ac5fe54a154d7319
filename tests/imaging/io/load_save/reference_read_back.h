// Saved files read back by reference readers (Pillow, pcxtoppm for PCX, opj_decompress for JPEG
// 2000) and compared with the pixels they should hold; tiffinfo's account of a TIFF's layout.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/proc/colors/row_colors.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"

namespace calmora::test {

inline std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// own_colours_files.py, which makes the source pictures and reads files with Pillow.
inline std::string OwnColoursFilesScript() {
  return std::string(CALMORA_TEST_SOURCE_DIR) + "/imaging/io/load_save/own_colours_files.py";
}

// A line of tiffinfo's report, such as "RGB color" for "Photometric Interpretation"; "none"
// when the report has no such line.
inline std::string TiffinfoLine(const std::string& path, const std::string& field) {
  const std::string report = RunTool("tiffinfo " + ShellQuoted(path) + " 2>/dev/null").Output;
  const size_t at = report.find(field + ":");
  if (at == std::string::npos) return "none";
  size_t begin = at + field.size() + 1;
  while (begin < report.size() && report[begin] == ' ') ++begin;
  return report.substr(begin, report.find('\n', begin) - begin);
}

// The reference reader's pixels of a saved file (chosen by its extension), as a PNM file
// beside it to load; a failure of the reader is reported.
inline std::string ReadBack(const std::string& saved) {
  const std::string target = saved.substr(saved.rfind('.') + 1);
  const std::string out = saved + ".back" + (target == "jp2" ? ".pnm" : ".ppm");
  std::string command;
  if (target == "pcx")
    command = "pcxtoppm " + ShellQuoted(saved) + " > " + ShellQuoted(out);
  else if (target == "jp2")
    command =
        "opj_decompress -i " + ShellQuoted(saved) + " -o " + ShellQuoted(out) + " > /dev/null";
  else
    command = "/usr/bin/python3 " + ShellQuoted(OwnColoursFilesScript()) + " read " +
              ShellQuoted(saved) + " " + ShellQuoted(out);
  const ToolResult result = RunTool(command + " 2>/dev/null < /dev/null");
  EXPECT_EQ(result.Status, 0) << command;
  return out;
}

// Every pixel within two levels of the expected one in each channel; the first few that are
// not are named.
inline void ExpectSamePicture(TPVBitmap& actual, TPVBitmap& expected) {
  ASSERT_EQ(actual.GetWidth(), expected.GetWidth());
  ASSERT_EQ(actual.GetHeight(), expected.GetHeight());
  TRowColorReader got(actual), want(expected);
  int wrong = 0;
  for (int32_t y = 0; y < expected.GetHeight(); ++y) {
    const std::vector<TPVRGB> wanted(want.Row(y), want.Row(y) + expected.GetWidth());
    const TPVRGB* row = got.Row(y);
    ASSERT_NE(row, nullptr);
    for (int32_t x = 0; x < expected.GetWidth(); ++x) {
      const TPVRGB a = row[x], e = wanted[x];
      if (std::abs(a.r - e.r) <= 2 && std::abs(a.g - e.g) <= 2 && std::abs(a.b - e.b) <= 2)
        continue;
      if (++wrong <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(a.r) << "," << int(a.g) << ","
                      << int(a.b) << " for " << int(e.r) << "," << int(e.g) << "," << int(e.b);
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels off";
}

// ReadBack of the saved file, loaded and compared with the expected pixels.
inline void ExpectReadBackAs(const std::string& saved, TPVBitmap& expected) {
  TPVBitmap back;
  std::string error;
  ASSERT_TRUE(LoadPNM(ReadBack(saved), back, &error)) << error;
  ExpectSamePicture(back, expected);
}

}  // namespace calmora::test
