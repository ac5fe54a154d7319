// The texts of the main directory (document and page names, description, camera make and
// model, software, artist, copyright, and the Windows XP wide texts): read only from entries
// of a type that holds text, inline or at their offset in either byte order, and written back
// as read; entries of other types and data outside the file are no text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"
#include "tests/imaging/codecs/tiff/tiff_write_tools.h"
#include "tests/support/fuzz_seed_corpus.h"

namespace calmora::test {
namespace {

using namespace tiff;

// Far past the end of any file these tests build.
constexpr uint32_t kFarOffset = 0x7FFFFFF0;

// The characters of Text as UTF-16LE bytes, without a terminating zero.
std::string WideBytes(const std::u16string& text) {
  std::string bytes;
  for (const char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// Puts one entry into the image's directory (the builder knows the byte order).
using AddEntry = void (*)(TIFFBuilder&, TIFFDirectory&);

// A 2 x 1 grey image whose directory holds one more entry.
std::string ImageWith(bool little, AddEntry add) {
  TIFFBuilder b(little);
  TIFFDirectory& image = b.Image(2, 1, 8, 1, 1, {std::string("\x10\x20", 2)}, 1);
  add(b, image);
  return b.Build();
}

TIOParamsVals& ReadParams(const std::string& bytes, TIOParamsVals& params) {
  TPVBitmap bitmap;
  EXPECT_FALSE(ReadTIFFBytes(bytes, bitmap, params, {.ParamsOnly = true}).Aborting);
  return params;
}

// The record written as a TIFF of a 4 x 4 image (always little-endian).
WrittenTIFF WriteBack(TIOParamsVals& params) {
  params.EXIF_HasEXIFData = true;  // the camera texts are written with the EXIF tags
  TPVBitmap bitmap(4, 4, pv24RGB);
  WrittenTIFF file = ParseWrittenTIFF(WriteTIFFBytes(&bitmap, params));
  EXPECT_FALSE(file.Bytes.empty());
  return file;
}

// One entry and the text it must give, or "" for no text (and no tag written back).
template <class Text>
struct TextCase {
  const char* Name;
  uint16_t Tag;
  Text TIOParamsVals::*Member;
  AddEntry Add;
  Text Expected;
};

// How a text is written back: ASCII with its zero byte, or UTF-16LE as BYTE with its zero
// character.
uint16_t StoredType(const std::string&) { return kTypeASCII; }
uint16_t StoredType(const std::u16string&) { return kTypeByte; }
std::string StoredBytes(const std::string& text) { return text + '\0'; }
std::string StoredBytes(const std::u16string& text) { return WideBytes(text + u'\0'); }

template <class Text, size_t N>
void ExpectEachReadInBothByteOrders(const TextCase<Text> (&cases)[N]) {
  for (const TextCase<Text>& c : cases)
    for (const bool little : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (little ? " II" : " MM"));
      TIOParamsVals params(nullptr);
      ReadParams(ImageWith(little, c.Add), params);
      EXPECT_EQ(params.*c.Member, c.Expected);
    }
}

template <class Text, size_t N>
void ExpectEachWrittenBackAsRead(const TextCase<Text> (&cases)[N]) {
  for (const TextCase<Text>& c : cases)
    for (const bool little : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (little ? " II" : " MM"));
      TIOParamsVals params(nullptr);
      ReadParams(ImageWith(little, c.Add), params);
      const WrittenTIFF file = WriteBack(params);
      if (c.Expected.empty()) {
        EXPECT_EQ(file.First.count(c.Tag), 0u);
        continue;
      }
      ASSERT_EQ(file.First.count(c.Tag), 1u);
      const TTIFFEntry& entry = file.First.at(c.Tag);
      EXPECT_EQ(entry.Type, StoredType(c.Expected));
      EXPECT_EQ(WrittenEntryData(file.Bytes, entry), StoredBytes(c.Expected));
    }
}

// ---------------------------------------------------------------------------------------------
// The ASCII texts.

const TextCase<std::string> kTextCases[] = {
    {"Make, 2 characters and the zero, inline", kTagMake, &TIOParamsVals::EXIF_Make,
     [](TIFFBuilder& b, TIFFDirectory& d) { b.Ascii(d, kTagMake, std::string("LG\0", 3)); }, "LG"},
    {"Make without its zero, inline", kTagMake, &TIOParamsVals::EXIF_Make,
     [](TIFFBuilder& b, TIFFDirectory& d) { b.Ascii(d, kTagMake, "LG"); }, "LG"},
    {"Model, 3 characters and the zero: exactly 4 bytes", kTagModel, &TIOParamsVals::EXIF_Model,
     [](TIFFBuilder& b, TIFFDirectory& d) { b.Ascii(d, kTagModel, std::string("Cam\0", 4)); },
     "Cam"},
    {"Model, 4 characters without a zero", kTagModel, &TIOParamsVals::EXIF_Model,
     [](TIFFBuilder& b, TIFFDirectory& d) { b.Ascii(d, kTagModel, "Cam1"); }, "Cam1"},
    {"Software, 4 characters and the zero, at an offset", kTagSoftware,
     &TIOParamsVals::EXIF_Software,
     [](TIFFBuilder& b, TIFFDirectory& d) { b.Ascii(d, kTagSoftware, std::string("Snap\0", 5)); },
     "Snap"},
    {"Artist, long", kTagArtist, &TIOParamsVals::EXIF_Artist,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Ascii(d, kTagArtist, std::string("A rather long artist name\0", 26));
     },
     "A rather long artist name"},
    {"Copyright, long without a zero", kTagCopyright, &TIOParamsVals::EXIF_Copyright,
     [](TIFFBuilder& b, TIFFDirectory& d) { b.Ascii(d, kTagCopyright, "(c) Somebody 2024"); },
     "(c) Somebody 2024"},
    {"DateTime, honest", kTagDateTime, &TIOParamsVals::EXIF_DateTime,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Ascii(d, kTagDateTime, std::string("2024:05:06 07:08:09\0", 20));
     },
     "2024:05:06 07:08:09"},
    {"DocumentName as BYTE, inline", kTagDocumentName, &TIOParamsVals::TIFF_DocumentName,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Raw(d, kTagDocumentName, kTypeByte, 4, std::string("Doc\0", 4));
     },
     "Doc"},
    {"PageName as BYTE, long", kTagPageName, &TIOParamsVals::TIFF_PageName,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Raw(d, kTagPageName, kTypeByte, 11, std::string("First page\0", 11));
     },
     "First page"},
    {"Model as UNDEFINED, long", kTagModel, &TIOParamsVals::EXIF_Model,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Raw(d, kTagModel, kTypeUndefined, 9, std::string("Camera 2\0", 9));
     },
     "Camera 2"},
    // Types that hold no text: their count is no length in bytes, nor their value field text.
    {"Make as RATIONAL[2]", kTagMake, &TIOParamsVals::EXIF_Make,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Rationals(d, kTagMake, {{0x41424344, 0x45464748}, {0x41424344, 1}});
     },
     ""},
    {"Make as SHORT", kTagMake, &TIOParamsVals::EXIF_Make,
     [](TIFFBuilder& b, TIFFDirectory& d) { b.Shorts(d, kTagMake, {0x4C47}); }, ""},
    {"Model as SHORT[2]", kTagModel, &TIOParamsVals::EXIF_Model,
     [](TIFFBuilder& b, TIFFDirectory& d) { b.Shorts(d, kTagModel, {0x4142, 0x4344}); }, ""},
    {"Software as LONG", kTagSoftware, &TIOParamsVals::EXIF_Software,
     [](TIFFBuilder& b, TIFFDirectory& d) { b.Longs(d, kTagSoftware, {0x41414141}); }, ""},
    {"Artist as SRATIONAL", kTagArtist, &TIOParamsVals::EXIF_Artist,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Raw(d, kTagArtist, kTypeSRational, 1, "ABCDEFGH");
     },
     ""},
    {"Copyright as SBYTE[6]", kTagCopyright, &TIOParamsVals::EXIF_Copyright,
     [](TIFFBuilder& b, TIFFDirectory& d) { b.Raw(d, kTagCopyright, kTypeSByte, 6, "(c) Me"); },
     ""},
    // Data outside the file.
    {"ImageDescription far outside the file", kTagImageDescription,
     &TIOParamsVals::TIFF_ImageDescription,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Raw(d, kTagImageDescription, kTypeASCII, 40, b.U32(kFarOffset));
     },
     ""},
    {"Artist running past the end of the file", kTagArtist, &TIOParamsVals::EXIF_Artist,
     [](TIFFBuilder& b, TIFFDirectory& d) { b.Raw(d, kTagArtist, kTypeASCII, 0x10000, "Artist"); },
     ""},
};

TEST(TIFFMainTexts, ReadOnlyFromTextEntriesInBothByteOrders) {
  ExpectEachReadInBothByteOrders(kTextCases);
}

// Written back: the text and its terminating zero as ASCII, or no tag for no text.
TEST(TIFFMainTexts, WrittenBackAsRead) {
  ExpectEachWrittenBackAsRead(kTextCases);
}

// ---------------------------------------------------------------------------------------------
// The Windows XP wide texts: UTF-16LE bytes whatever the file's byte order.

const TextCase<std::u16string> kWideCases[] = {
    {"XPTitle \"A\" and its zero, inline (as exiftool writes it)", kTagXPTitle,
     &TIOParamsVals::EXIF_XPTitle,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Raw(d, kTagXPTitle, kTypeByte, 4, std::string("A\0\0\0", 4));
     },
     u"A"},
    {"XPTitle \"A\" without a zero, inline", kTagXPTitle, &TIOParamsVals::EXIF_XPTitle,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Raw(d, kTagXPTitle, kTypeByte, 2, std::string("A\0", 2));
     },
     u"A"},
    {"XPSubject of 2 characters, exactly 4 bytes", kTagXPSubject, &TIOParamsVals::EXIF_XPSubject,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Raw(d, kTagXPSubject, kTypeByte, 4, WideBytes(u"Hi"));
     },
     u"Hi"},
    {"XPTitle, long, with its zero", kTagXPTitle, &TIOParamsVals::EXIF_XPTitle,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       const std::string bytes = WideBytes(std::u16string(u"A longer title") + u'\0');
       b.Raw(d, kTagXPTitle, kTypeByte, static_cast<uint32_t>(bytes.size()), bytes);
     },
     u"A longer title"},
    {"XPComment, long, without a zero", kTagXPComment, &TIOParamsVals::EXIF_XPComment,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       const std::string bytes = WideBytes(u"Comment");
       b.Raw(d, kTagXPComment, kTypeByte, static_cast<uint32_t>(bytes.size()), bytes);
     },
     u"Comment"},
    {"XPKeywords beyond Latin-1, as UNDEFINED", kTagXPKeywords, &TIOParamsVals::EXIF_XPKeywords,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       const std::string bytes = WideBytes(u"Gr\u00FC\u00DFe \u4E2D\u6587");
       b.Raw(d, kTagXPKeywords, kTypeUndefined, static_cast<uint32_t>(bytes.size()), bytes);
     },
     u"Gr\u00FC\u00DFe \u4E2D\u6587"},
    {"XPAuthor, an odd count: the last byte is no character", kTagXPAuthor,
     &TIOParamsVals::EXIF_XPAuthor,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Raw(d, kTagXPAuthor, kTypeByte, 7, WideBytes(u"Bob") + 'x');
     },
     u"Bob"},
    // Types that hold no text.
    {"XPTitle as SHORT[4]", kTagXPTitle, &TIOParamsVals::EXIF_XPTitle,
     [](TIFFBuilder& b, TIFFDirectory& d) { b.Shorts(d, kTagXPTitle, {'H', 'i', 'y', 'a'}); },
     u""},
    {"XPComment as LONG[2]", kTagXPComment, &TIOParamsVals::EXIF_XPComment,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Longs(d, kTagXPComment, {0x00410041, 0x00420042});
     },
     u""},
    {"XPAuthor as ASCII", kTagXPAuthor, &TIOParamsVals::EXIF_XPAuthor,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Raw(d, kTagXPAuthor, kTypeASCII, 8, WideBytes(u"Anna"));
     },
     u""},
    // Data outside the file.
    {"XPTitle far outside the file", kTagXPTitle, &TIOParamsVals::EXIF_XPTitle,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Raw(d, kTagXPTitle, kTypeByte, 20, b.U32(kFarOffset));
     },
     u""},
    {"XPSubject running past the end of the file", kTagXPSubject, &TIOParamsVals::EXIF_XPSubject,
     [](TIFFBuilder& b, TIFFDirectory& d) {
       b.Raw(d, kTagXPSubject, kTypeByte, 0x10000, WideBytes(u"Sub"));
     },
     u""},
};

TEST(TIFFMainTexts, WideTextsInlineOrAtTheirOffsetInBothByteOrders) {
  ExpectEachReadInBothByteOrders(kWideCases);
}

// Written back as BYTE: the characters and a zero one, or no tag for no text.
TEST(TIFFMainTexts, WideTextsWrittenBackAsRead) {
  ExpectEachWrittenBackAsRead(kWideCases);
}

// ---------------------------------------------------------------------------------------------
// A file exiftool wrote: its reading is the reference, for our reading of its file and of the
// file we write back.

struct ToolText {
  const char* Tag;  // as exiftool names it
  std::string Value;  // as set, in UTF-8
  std::string (*Ours)(const TIOParamsVals&);  // our reading, in UTF-8
};

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) {  // the characters used here lie in the basic plane
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

const ToolText kToolTexts[] = {
    {"XPTitle", "A", [](const TIOParamsVals& p) { return Utf8(p.EXIF_XPTitle); }},
    {"XPSubject", "Hi", [](const TIOParamsVals& p) { return Utf8(p.EXIF_XPSubject); }},
    {"XPComment", "A longer comment",
     [](const TIOParamsVals& p) { return Utf8(p.EXIF_XPComment); }},
    {"XPKeywords", "Gr\xC3\xBC\xC3\x9F" "e", [](const TIOParamsVals& p) {
       return Utf8(p.EXIF_XPKeywords);
     }},
    {"Make", "LG", [](const TIOParamsVals& p) { return p.EXIF_Make; }},
    {"Model", "Cam", [](const TIOParamsVals& p) { return p.EXIF_Model; }},
    {"Software", "Snap", [](const TIOParamsVals& p) { return p.EXIF_Software; }},
    {"Artist", "A rather long artist name", [](const TIOParamsVals& p) { return p.EXIF_Artist; }},
};

// exiftool's reading of one tag of the file, without the line's end.
std::string ExiftoolText(const std::string& path, const std::string& tag) {
  std::string value = RunTool("exiftool -s3 -" + tag + " " + ShellQuoted(path), false).Output;
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

TEST(TIFFMainTexts, EqualExiftoolsReadingOfItsOwnFileAndOfOurs) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("tiffdump");
  for (const char* endian : {"lsb", "msb"}) {
    SCOPED_TRACE(endian);
    ScratchFolder folder("tiff-main-texts");
    const std::string file = folder.File("texts.tif"), back = folder.File("back.tif");
    ASSERT_EQ(RunTool("convert -size 8x8 xc:gray -define tiff:endian=" + std::string(endian) +
                      " " + ShellQuoted(file))
                  .Status,
              0);
    std::string command = "exiftool -q -q -overwrite_original -charset UTF8";
    for (const ToolText& t : kToolTexts)
      command += " " + ShellQuoted("-" + std::string(t.Tag) + "=" + t.Value);
    ASSERT_EQ(RunTool(command + " " + ShellQuoted(file)).Status, 0);
    // The one-character title and the two-character subject sit inline.
    const DumpedDirectory dumped = TIFFDump(file).at(0);
    ASSERT_EQ(dumped.count(kTagXPTitle), 1u);
    EXPECT_EQ(dumped.at(kTagXPTitle).Count, 4u);

    TIOParamsVals params(nullptr);
    ReadParams(ReadFileBytes(file), params);
    ASSERT_TRUE(WriteFileBytes(back, WriteBack(params).Bytes));
    for (const ToolText& t : kToolTexts) {
      SCOPED_TRACE(t.Tag);
      EXPECT_EQ(ExiftoolText(file, t.Tag), t.Value);
      EXPECT_EQ(t.Ours(params), t.Value);
      EXPECT_EQ(ExiftoolText(back, t.Tag), t.Value);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Seeds for the parameter fuzz target: every kind of entry above in one directory, in each byte
// order (CALMORA_WRITE_FUZZ_SEEDS=1 writes them anew).

std::string AllTextsTIFF(bool little, bool honest) {
  TIFFBuilder b(little);
  TIFFDirectory& image = b.Image(2, 1, 8, 1, 1, {std::string("\x10\x20", 2)}, 1);
  for (const auto& c : kTextCases)
    if (c.Expected.empty() != honest) c.Add(b, image);
  for (const auto& c : kWideCases)
    if (c.Expected.empty() != honest) c.Add(b, image);
  return b.Build();
}

TEST(TIFFMainTexts, CorporaHoldTheTextSeeds) {
  SeedFiles files;
  for (const bool little : {true, false})
    for (const bool honest : {true, false}) {
      const std::string bytes = AllTextsTIFF(little, honest);
      const std::string name = std::string("main-texts-") + (honest ? "honest-" : "odd-") +
                               (little ? "ii" : "mm") + ".tif";
      files.push_back({name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    }
  // Each seed reads: the odd ones to no text at all.
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    TIOParamsVals params(nullptr);
    ReadParams(std::string(bytes.begin(), bytes.end()), params);
    if (name.find("-odd-") != std::string::npos) {
      EXPECT_EQ(params.EXIF_Make, "");
      EXPECT_EQ(params.EXIF_XPTitle, u"");
    } else {
      EXPECT_FALSE(params.EXIF_Make.empty());
      EXPECT_FALSE(params.EXIF_XPTitle.empty());
    }
  }
  ExpectSeedCorpus("tiff_params", files);
}

}  // namespace
}  // namespace calmora::test
