// Image files of the test-data packages the set-up installs (gdk-pixbuf-tests and
// libsdl2-image-tests): where they lie, the requirement that they be there (a failure under CI,
// a skip elsewhere), their reference pictures read through ImageMagick, and the check every
// damaged file gets.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/set_up_requirement.h"

namespace calmora::test {

// The folders the two packages install their images in.
inline std::string GdkPixbufTestImage(const std::string& name) {
  return "/usr/libexec/installed-tests/gdk-pixbuf/test-images/" + name;
}
inline std::string SDLImageTestFile(const std::string& name) {
  return "/usr/libexec/installed-tests/SDL2_image/" + name;
}

inline bool PackageFileThere(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// A picture file as ImageMagick decodes it, as 8-bit RGB with alpha (opaque where the file has
// none). The reference pictures of the packages are PNG files.
inline bool LoadThroughImageMagick(const std::string& path, TPVBitmap& bitmap,
                                   const std::string& options = "") {
  ScratchFolder folder("calmora-package-ref");
  const std::string out = folder.File("out.pam");
  if (RunTool("/usr/bin/convert " + ShellQuoted(path) + options +
                  " -alpha set -type TrueColorAlpha -depth 8 pam:" + ShellQuoted(out) +
                  " 2>/dev/null",
              false)
          .Status != 0)
    return false;
  return LoadPNM(out, bitmap);
}

// A file the package damages and whether its header is bad too.
struct DamagedPackageFile {
  const char* Name;  // under gdk-pixbuf's test images
  bool HeaderBad;
};

}  // namespace calmora::test

// Ends the test when a file of the test-data packages is missing: a failure under CI, where the
// set-up installs them, a skip elsewhere.
#define CALMORA_REQUIRE_PACKAGE_FILE(path)                                    \
  CALMORA_REQUIRE_SET_UP(::calmora::test::PackageFileThere(path),             \
                         "the test-data file " + std::string(path) +          \
                             " (gdk-pixbuf-tests, libsdl2-image-tests)")

namespace calmora::test {

// Every damaged file's load ends with Aborting; its parameter read does so only where the header
// is bad, and never fills the bitmap. Read(bytes, bitmap, params, paramsOnly) answers Aborting.
template <size_t Count, class Read>
void ExpectDamagedPackageFilesAbort(const DamagedPackageFile (&files)[Count], Read read) {
  for (const DamagedPackageFile& file : files) {
    const std::string path = GdkPixbufTestImage(file.Name);
    CALMORA_REQUIRE_PACKAGE_FILE(path);
    const std::string bytes = ReadFileBytes(path);
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    EXPECT_TRUE(read(bytes, bitmap, params, false)) << file.Name;
    TIOParamsVals header(nullptr);
    TPVBitmap none;
    EXPECT_EQ(read(bytes, none, header, true), file.HeaderBad) << file.Name << " (parameters)";
    EXPECT_TRUE(none.IsEmpty()) << file.Name;
  }
}

}  // namespace calmora::test

