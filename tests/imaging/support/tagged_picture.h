// A small picture for metadata tests: ImageMagick's gradient in the format the path's extension
// names, made with the options given, then tagged by exiftool's assignments.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/outside_tool.h"

namespace calmora::test {

// Making: ImageMagick's options (a depth, a byte order, a density); Tagging: exiftool's
// arguments, quoted as the shell needs them (none: the picture is left untagged). A failing
// tool fails the test.
inline void MakeTaggedPicture(const std::string& path, const std::string& making,
                              const std::string& tagging) {
  EXPECT_EQ(RunTool("convert -size 24x16 gradient:red-blue " + making + " " + ShellQuoted(path))
                .Status,
            0);
  if (tagging.empty()) return;
  EXPECT_EQ(RunTool("exiftool -q -overwrite_original " + tagging + " " + ShellQuoted(path)).Status,
            0)
      << tagging;
}

}  // namespace calmora::test
