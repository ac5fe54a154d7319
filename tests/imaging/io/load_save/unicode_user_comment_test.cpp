// A user comment in the UNICODE character code, from JPEG and TIFF sources of either byte order,
// saved as JPEG and as TIFF: it comes back whole (a last character whose UTF-16 ends in a zero
// byte included), as UTF-16 in the byte order of the file written, and exiftool reads the text.
#include <gtest/gtest.h>

#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/tagged_picture.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

struct CommentText {
  const char* Name;
  const char* UTF8;
  std::string UTF16LE;  // the same characters, as a file of ours stores them
};

// exiftool writes the UNICODE code only for a text beyond ASCII. Each text ends in a character
// whose UTF-16 has a zero byte last in one of the byte orders: "B" (42 00) little-endian, "Ā"
// (01 00) big-endian.
const CommentText kTexts[] = {
    {"ends in B", "Gr\xC3\xBC\xC3\x9F" "e AB", std::string("G\0r\0\xFC\0\xDF\0e\0 \0A\0B\0", 16)},
    {"ends in A macron", "Stra\xC3\x9F" "e \xC4\x80",
     std::string("S\0t\0r\0a\0\xDF\0e\0 \0\0\1", 16)},
};

struct Source {
  const char* Name;
  const char* File;
  const char* Making;    // ImageMagick's options
  const char* Ordering;  // exiftool's
};

const Source kSources[] = {
    {"JPEG, big-endian", "be.jpg", "", "-ExifByteOrder=MM"},
    {"JPEG, little-endian", "le.jpg", "", "-ExifByteOrder=II"},
    {"TIFF, little-endian", "le.tif", "-depth 8 -endian LSB", ""},
    {"TIFF, big-endian", "be.tif", "-depth 8 -endian MSB", ""},
};

class UnicodeUserComment : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  std::string MakeSource(const Source& source, const CommentText& text) {
    const std::string path = folder_.File(source.File);
    MakeTaggedPicture(path, source.Making,
                      std::string(source.Ordering) + " " +
                          ShellQuoted(std::string("-UserComment=") + text.UTF8));
    return path;
  }

  ScratchFolder folder_{"calmora-unicode-comment"};
};

TEST_F(UnicodeUserComment, ComesBackWholeInTheByteOrderOfTheFileWritten) {
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("convert");
  const std::string unicodeCode("UNICODE\0", 8);
  for (const CommentText& text : kTexts) {
    SCOPED_TRACE(text.Name);
    for (const Source& source : kSources) {
      SCOPED_TRACE(source.Name);
      const std::string path = MakeSource(source, text);
      // The source holds what the row says: the UNICODE code, in the file's byte order.
      const std::string bytes = ReadFileBytes(path);
      ASSERT_NE(bytes.find(unicodeCode), std::string::npos);
      ASSERT_EQ(RunTool("exiftool -s3 -UserComment " + ShellQuoted(path), false).Output,
                std::string(text.UTF8) + "\n");

      TPVBitmap bitmap;
      TPictavoIO io(nullptr);
      io.SetAttachedBitmap(&bitmap);
      io.LoadFromFile(Wide(path));
      ASSERT_FALSE(io.Aborting);
      EXPECT_EQ(std::string(io.Params->EXIF_UserCommentCode.c_str()), "UNICODE");
      EXPECT_EQ(io.Params->EXIF_UserComment, text.UTF16LE) << "the record keeps UTF-16LE";
      for (const char* extension : {".jpg", ".tif"}) {
        SCOPED_TRACE(extension);
        const std::string saved = folder_.File(std::string("saved") + extension);
        io.SaveToFile(Wide(saved));
        ASSERT_FALSE(io.Aborting);
        // Our files are little-endian: the comment is there in that order, whole.
        EXPECT_NE(ReadFileBytes(saved).find(unicodeCode + text.UTF16LE), std::string::npos);
        EXPECT_EQ(RunTool("exiftool -s3 -UserComment " + ShellQuoted(saved), false).Output,
                  std::string(text.UTF8) + "\n");
      }
    }
  }
}

}  // namespace
}  // namespace calmora::test
