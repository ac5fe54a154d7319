// The tags ReadTIFFStream takes into the parameter record: set by exiftool and tiffset and
// compared with exiftool's own reading, in both byte orders; and the edge cases of hand-made
// directories (resolution units, inline texts, SubIFDs, page counts, the maker note).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "imaging/codecs/tiff/tiff_directory.h"
#include "imaging/core/dpi_globals.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"

namespace calmora::test {
namespace {

using namespace tiff;

// Pairs the name exiftool prints for a tag with a reader for the matching parameter field. Each
// entry in kToolTags sets exactly one of Number and Text, and the comparison loop picks a numeric
// or a text check by whether Number is null.
struct ToolTag {
  const char* ExifTool;  // the tag as exiftool names it
  // Set for numeric tags; compared within 1e-6 against exiftool's -n value parsed with std::stod.
  std::function<double(const TIOParamsVals&)> Number;
  // Used only when Number is null; must equal the text after "Name: " exactly.
  std::function<std::string(const TIOParamsVals&)> Text;
};

// Every name here is also passed to the single listing run, so each must be present in the written
// file: DocumentName comes from tiffset and the rest from the exiftool command.
const ToolTag kToolTags[] = {
    {"ExposureTime", [](const TIOParamsVals& p) { return p.EXIF_ExposureTime; }, nullptr},
    {"FNumber", [](const TIOParamsVals& p) { return p.EXIF_FNumber; }, nullptr},
    {"ISO", [](const TIOParamsVals& p) { return double(p.EXIF_ISOSpeedRatings[0]); }, nullptr},
    {"FocalLength", [](const TIOParamsVals& p) { return p.EXIF_FocalLength; }, nullptr},
    {"Flash", [](const TIOParamsVals& p) { return double(p.EXIF_Flash); }, nullptr},
    {"ExposureProgram", [](const TIOParamsVals& p) { return double(p.EXIF_ExposureProgram); }, nullptr},
    {"WhiteBalance", [](const TIOParamsVals& p) { return double(p.EXIF_WhiteBalance); }, nullptr},
    {"Orientation", [](const TIOParamsVals& p) { return double(p.TIFF_Orientation); }, nullptr},
    {"XResolution", [](const TIOParamsVals& p) { return p.EXIF_XResolution; }, nullptr},
    {"GPSLatitude", [](const TIOParamsVals& p) {
       // Degrees, minutes and seconds are folded into decimal degrees to match -n output; for
       // example 48, 30, 45 gives 48 + 0.5 + 0.0125 = 48.5125.
       return p.EXIF_GPSLatitude[0] + p.EXIF_GPSLatitude[1] / 60 + p.EXIF_GPSLatitude[2] / 3600;
     }, nullptr},
    {"GPSAltitude", [](const TIOParamsVals& p) { return p.EXIF_GPSAltitude; }, nullptr},
    {"Make", nullptr, [](const TIOParamsVals& p) { return p.EXIF_Make; }},
    {"Model", nullptr, [](const TIOParamsVals& p) { return p.EXIF_Model; }},
    {"Artist", nullptr, [](const TIOParamsVals& p) { return p.EXIF_Artist; }},
    {"Copyright", nullptr, [](const TIOParamsVals& p) { return p.EXIF_Copyright; }},
    {"ImageDescription", nullptr, [](const TIOParamsVals& p) { return p.TIFF_ImageDescription; }},
    {"DocumentName", nullptr, [](const TIOParamsVals& p) { return p.TIFF_DocumentName; }},
    {"DateTimeOriginal", nullptr, [](const TIOParamsVals& p) { return p.EXIF_DateTimeOriginal; }},
    {"GPSLatitudeRef", nullptr, [](const TIOParamsVals& p) { return p.EXIF_GPSLatitudeRef.substr(0, 1); }},
    {"ExifVersion", nullptr, [](const TIOParamsVals& p) { return p.EXIF_ExifVersion; }},
};

// Writes an uncompressed file in each byte order, sets the tags with tiffset and exiftool, reads
// only the parameters, then checks every field against exiftool's reading of the same file.
TEST(TIFFTags, EqualExiftoolsReadingInBothByteOrders) {
  CALMORA_REQUIRE_TOOL("convert");
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("tiffset");
  for (const char* endian : {"lsb", "msb"}) {
    ScratchFolder folder("tiff-tags");
    const std::string in = folder.File("in.ppm"), file = folder.File("tags.tif");
    ASSERT_TRUE(WriteFileBytes(in, PatternPPM(9, 7)));
    // The endian define chooses the byte order; lsb should come back as TIFF_LittleEndian true at
    // the check below.
    ASSERT_EQ(RunTool("convert " + in + " -define tiff:endian=" + endian + " -compress None " + file).Status, 0);
    // Tag 269 is DocumentName, set here because the exiftool command does not write it.
    ASSERT_EQ(RunTool("tiffset -s 269 'A document' " + file).Status, 0);
    // A trailing # makes exiftool write the numeric value rather than a printed name; Flash is
    // aimed at the Exif directory.
    const ToolResult set = RunTool(
        "exiftool -q -q -overwrite_original -ExposureTime=0.008 -FNumber=2.8 -ISO=400 "
        "-FocalLength=35 -ExifIFD:Flash#=16 -ExposureProgram#=2 -WhiteBalance#=1 -Orientation#=6 "
        "-XResolution=300 -GPSLatitude=48.5125 -GPSLatitudeRef=N -GPSAltitude=120.5 "
        "-Make=Maker -Model='Model X' -Artist=Someone -Copyright='(c) Us' "
        "-ImageDescription='A picture' '-DateTimeOriginal=2021:02:03 04:05:06' "
        "-ExifVersion=0231 " + file);
    ASSERT_EQ(set.Status, 0) << set.Output;

    TFileStream stream(file, fmOpenRead);
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    ASSERT_FALSE(ReadTIFFFromStream(stream, bitmap, params, {.ParamsOnly = true}).Aborting);
    EXPECT_EQ(params.TIFF_LittleEndian, std::string(endian) == "lsb");
    EXPECT_TRUE(params.EXIF_HasEXIFData);
    // One exiftool run for every tag: lines of "Name: value".
    std::string names;
    for (const ToolTag& tag : kToolTags) names += std::string(" -") + tag.ExifTool;
    const std::string listing = RunTool("exiftool -n -S" + names + " " + file, false).Output;
    for (const ToolTag& tag : kToolTags) {
      const std::string key = std::string("\n") + tag.ExifTool + ": ";
      // A newline is put in front so the first line matches the same "\nName: " key as later
      // lines. The found index then counts that extra character, which start removes: for "ISO:
      // 400" at the top, at is 0, the key has 6 characters, and start is 5, the '4'.
      const size_t at = ("\n" + listing).find(key);
      ASSERT_NE(at, std::string::npos) << tag.ExifTool;
      const size_t start = at + key.size() - 1;
      // On the last line find returns npos, so the length is huge and substr takes the rest of the
      // listing.
      const std::string expected = listing.substr(start, listing.find('\n', start) - start);
      if (tag.Number)
        EXPECT_NEAR(tag.Number(params), std::stod(expected), 1e-6) << tag.ExifTool << " " << endian;
      else
        EXPECT_EQ(tag.Text(params), expected) << tag.ExifTool << " " << endian;
    }
  }
}

// A 2 x 1 grey image to hang tags on.
TIFFDirectory& Small(TIFFBuilder& b) { return b.Image(2, 1, 8, 1, 1, {std::string("\x10\x20", 2)}, 1); }

// The bitmap is local and discarded; only params, filled in place, and the optional result matter.
// Reusing one params across calls keeps fields like TIFF_SubIndex set between reads.
TIOParamsVals* ReadParams(const std::string& bytes, TIOParamsVals& params,
                          TIFFReadResult* out = nullptr) {
  TPVBitmap bitmap;
  TIFFReadResult result = ReadTIFFBytes(bytes, bitmap, params);
  if (out) *out = std::move(result);
  return &params;
}

// Unit 3 is centimetres, so values are scaled by 2.54: 118 per cm gives both DpiX and
// EXIF_XResolution 300.
TEST(TIFFTags, CentimetreResolutionAndPosition) {
  for (const bool little : {true, false}) {
    TIFFBuilder b(little);
    TIFFDirectory& d = Small(b);
    b.Shorts(d, kTagResolutionUnit, {3});
    b.Rationals(d, kTagXResolution, {{118, 1}});
    // A 0/0 rational is not used: DpiY keeps its default and EXIF_YResolution stays 0.
    b.Rationals(d, kTagYResolution, {{0, 0}});
    b.Rationals(d, kTagXPosition, {{254, 100}});  // 2.54 cm
    TIOParamsVals params(nullptr);
    ReadParams(b.Build(), params);
    // 299.72 dots per inch, to the nearest whole dot.
    EXPECT_EQ(params.DpiX, 300);
    EXPECT_EQ(params.EXIF_XResolution, 300.0);
    EXPECT_EQ(params.DpiY, DefaultDpiY);
    EXPECT_EQ(params.EXIF_YResolution, 0.0);
    EXPECT_EQ(params.TIFF_XPos, 1);  // one inch from the left
  }
}

// A resolution stored as a whole number (SHORT or LONG) is that number, not an offset to read a
// rational from; a white point of the wrong type or count is no white point.
TEST(TIFFTags, RationalsInOtherTypesAreTheirNumbersOrNothing) {
  // Both orders, because a SHORT stored in the entry sits at different bytes in II and MM files.
  for (const bool little : {true, false}) {
    TIFFBuilder b(little);
    TIFFDirectory& d = Small(b);
    b.Shorts(d, kTagXResolution, {300});
    b.Longs(d, kTagYResolution, {150});
    // Two SHORTs where two rationals are expected are rejected as a whole.
    b.Shorts(d, kTagWhitePoint, {1, 2});
    b.Rationals(d, kTagPrimaryChromaticities, {{64, 100}, {33, 100}});  // six are due
    // Three rationals of the right type are read and marked.
    b.Rationals(d, kTagYCbCrCoefficients, {{299, 1000}, {587, 1000}, {114, 1000}});
    TIOParamsVals params(nullptr);
    ReadParams(b.Build(), params);
    EXPECT_EQ(params.DpiX, 300);
    EXPECT_EQ(params.DpiY, 150);
    EXPECT_EQ(params.EXIF_WhitePoint, (TDoubleArray<2>{}));
    // WasFieldRead tells a field left at its default apart from one read as zeros.
    EXPECT_FALSE(params.WasFieldRead(TParamsFieldId::kEXIF_WhitePoint));
    EXPECT_EQ(params.EXIF_PrimaryChromaticities, (TDoubleArray<6>{}));
    EXPECT_FALSE(params.WasFieldRead(TParamsFieldId::kEXIF_PrimaryChromaticities));
    EXPECT_EQ(params.EXIF_YCbCrCoefficients, (TDoubleArray<3>{0.299, 0.587, 0.114}));
    EXPECT_TRUE(params.WasFieldRead(TParamsFieldId::kEXIF_YCbCrCoefficients));
  }
}

TEST(TIFFTags, InlineTextsWideTextsAndVersionBytes) {
  for (const bool little : {true, false}) {
    TIFFBuilder b(little);
    Small(b);
    // Directory 1, reached through the kTagGPSIFD entry given to BuildLinked below.
    TIFFDirectory& gps = b.Add();
    b.Raw(gps, kTagGPSVersionID, kTypeByte, 4, std::string("\x02\x02\x00\x00", 4));
    // Count 2 includes the terminator, and the expected value keeps that NUL, unlike Artist below.
    b.Raw(gps, kTagGPSLatitudeRef, kTypeASCII, 2, std::string("N\0", 2));
    // Count 1 with no terminator still reads as "E".
    b.Raw(gps, kTagGPSLongitudeRef, kTypeASCII, 1, "E");
    // Given as a SHORT, the altitude reference is expected back as the text "1".
    b.Shorts(gps, kTagGPSAltitudeRef, {1});
    // The third rational, 15/2, is 7.5 seconds.
    b.Rationals(gps, kTagGPSLongitude, {{10, 1}, {30, 1}, {15, 2}});
    TIFFDirectory& d = b.Dir(0);
    // BYTE data are never swapped, so these UTF-16LE bytes give u"Hello" in both byte orders.
    b.Raw(d, kTagXPTitle, kTypeByte, 10, std::string("H\0e\0l\0l\0o\0", 10));
    // Twelve bytes do not fit in the entry, so they lie at an offset; the trailing NUL is not
    // kept.
    b.Raw(d, kTagArtist, kTypeASCII, 12, std::string("Long artist\0", 12));
    const std::string bytes = b.BuildLinked(kTagGPSIFD, 1);
    TIOParamsVals params(nullptr);
    ReadParams(bytes, params);
    EXPECT_EQ(params.EXIF_GPSVersionID, "2.2.0.0");
    EXPECT_EQ(params.EXIF_GPSLatitudeRef, std::string("N\0", 2));
    EXPECT_EQ(params.EXIF_GPSLongitudeRef, "E");
    EXPECT_EQ(params.EXIF_GPSAltitudeRef, "1");
    EXPECT_EQ(params.EXIF_GPSLongitude[2], 7.5);
    EXPECT_EQ(params.EXIF_XPTitle, u"Hello");
    EXPECT_EQ(params.EXIF_Artist, "Long artist");
  }
}

// Big-endian only: two SHORTs share the 4-byte value field, the first in its upper bytes, so the
// page number must come from there and not from the low half.
TEST(TIFFTags, ShortsOfBigEndianFilesSitInTheUpperBytes) {
  TIFFBuilder b(false);
  TIFFDirectory& d = Small(b);
  b.Shorts(d, kTagPageNumber, {3, 9});
  // FillOrder given as a single BYTE instead of a SHORT is still read as 2.
  b.Raw(d, kTagFillOrder, kTypeByte, 1, std::string("\x02", 1));
  TIOParamsVals params(nullptr);
  ReadParams(b.Build(), params);
  EXPECT_EQ(params.TIFF_PageNumber, 3);
  EXPECT_EQ(params.TIFF_PageCount, 9);
  EXPECT_EQ(params.TIFF_FillOrder, 2);
}

// Three top-level directories; the first also points at the third as its SubIFD.
TEST(TIFFTags, PagesSubIFDsAndStripRows) {
  TIFFBuilder b;
  TIFFDirectory& first = Small(b);
  b.Longs(first, kTagRowsPerStrip, {0xFFFFFFFFu});
  b.Image(3, 1, 8, 1, 1, {std::string("\x01\x02\x03", 3)}, 1);
  TIFFDirectory& sub = b.Image(4, 1, 8, 1, 1, {std::string("\x05\x06\x07\x08", 4)}, 1);
  (void)sub;
  // The third directory is both page 3 and the first's SubIFD, kept in the entry.
  const std::string bytes = b.BuildLinked(kTagSubIFDs, 2);
  TIOParamsVals params(nullptr);
  TIFFReadResult result;
  ReadParams(bytes, params, &result);
  EXPECT_FALSE(result.Aborting);
  // Pages counts only the top-level chain, so the SubIFD adds no fourth page.
  EXPECT_EQ(result.Pages, 3);
  EXPECT_EQ(params.ImageCount, 3);
  // SubIndex 0 picks the first SubIFD of the page, the 4-wide third directory.
  params.TIFF_SubIndex = 0;
  ReadParams(bytes, params, &result);
  EXPECT_EQ(params.Width, 4);
  EXPECT_EQ(result.Pages, 3);
  // SubIndex -1 turns SubIFD selection off; ImageIndex 3 is past the last of pages 0 to 2, so the
  // read aborts yet still reports the page count.
  params.TIFF_SubIndex = -1;
  params.TIFF_ImageIndex = 3;
  ReadParams(bytes, params, &result);
  EXPECT_TRUE(result.Aborting);
  EXPECT_EQ(result.Pages, 3);
}

// With no Photometric tag, a 1-bit image is taken as WhiteIsZero (value 0).
TEST(TIFFTags, BilevelWithoutPhotometricIsWhiteIsZero) {
  TIFFBuilder b;
  TIFFDirectory& d = b.Image(8, 1, 1, 1, 2, {std::string("\x0F", 1)}, 1);
  d.Fields.erase(kTagPhotometric);
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  ASSERT_FALSE(ReadTIFFBytes(b.Build(), bitmap, params).Aborting);
  EXPECT_EQ(params.TIFF_Photometric, 0);
  // Zero bits are white.
  EXPECT_EQ(bitmap.GetPixelAsRGB(0, 0).g, 255);
  // 0x0F read from the highest bit first is 00001111, so pixel 0 is white and pixel 7 black.
  EXPECT_EQ(bitmap.GetPixelAsRGB(7, 0).g, 0);
}

// Pairs of compression tag value and the code expected in TIFF_Compression; an unknown value such
// as 99 maps to 11.
TEST(TIFFTags, CompressionCodes) {
  const std::pair<uint32_t, int> codes[] = {{1, 0}, {2, 1}, {3, 2}, {4, 4}, {5, 5}, {6, 6},
                                            {7, 7}, {8, 10}, {32773, 8}, {32946, 9}, {99, 11}};
  for (const auto& [tag, code] : codes) {
    TIFFBuilder b;
    TIFFDirectory& d = Small(b);
    b.Shorts(d, kTagCompression, {tag});
    TIOParamsVals params(nullptr);
    TPVBitmap bitmap;
    // The result is ignored: the code must be recorded whatever the read returns.
    ReadTIFFBytes(b.Build(), bitmap, params, {.ParamsOnly = true});
    EXPECT_EQ(params.TIFF_Compression, code) << tag;
  }
}

// Maker notes: a directory of their own, rebuilt little-endian with long values after it.
TEST(TIFFTags, MakerNoteRebuiltAsLittleEndianDirectory) {
  for (const bool little : {true, false}) {
    TIFFBuilder b(little);
    Small(b);
    TIFFDirectory& exif = b.Add();
    // Entries: a SHORT in the entry, a text at an offset, one with value 0 (dropped), one whose
    // data lie past the file (dropped).
    const std::string text = "Lens name";
    // The note holds a 2-byte count, four 12-byte entries (48 bytes), then the text at note offset
    // 50. U16 and U32 write in the file's byte order.
    std::string note = b.U16(4);
    note += b.U16(1) + b.U16(kTypeShort) + b.U32(1) + b.U16(77) + b.U16(0);
    note += b.U16(2) + b.U16(kTypeASCII) + b.U32(9) + b.U32(0);  // offset patched below
    // Two LONGs need 8 bytes, more than the entry holds, so the 0 here is an offset.
    note += b.U16(3) + b.U16(kTypeLong) + b.U32(2) + b.U32(0);
    note += b.U16(4) + b.U16(kTypeLong) + b.U32(100) + b.U32(0xFFFF0000u);
    note += text;
    b.Raw(exif, kTagMakerNote, kTypeUndefined, static_cast<uint32_t>(note.size()), note);
    std::string bytes = b.BuildLinked(kTagExifIFD, 1);
    // Point the text entry at the text inside the note, as cameras do.
    const size_t noteAt = bytes.find(note);
    ASSERT_NE(noteAt, std::string::npos);
    // noteAt + 2 + 12 + 8 skips the count, the first entry and the second entry's tag, type and
    // count, reaching its offset field, which gets the text's absolute file position noteAt + 50.
    bytes.replace(noteAt + 2 + 12 + 8, 4, b.U32(static_cast<uint32_t>(noteAt + 2 + 48)));
    TIOParamsVals params(nullptr);
    ReadParams(bytes, params);
    const TIFFReadContext& context = params.EXIF_MakerNote.ReadContext;
    // Only tags 1 and 2 survive.
    ASSERT_EQ(context.TagCount, 2);
    // Read from the rebuilt little-endian context, so 77 comes out the same for II and MM files.
    EXPECT_EQ(GetTIFFInt(context, 1, 0), 77);
    EXPECT_EQ(GetTIFFText(context, 2), "Lens name");
  }
}

// One entry of type 13 with count 1 and value 5.
TEST(TIFFTags, MakerNoteWithAnUnknownTypeIsDropped) {
  TIFFBuilder b;
  Small(b);
  TIFFDirectory& exif = b.Add();
  std::string note = b.U16(1) + b.U16(1) + b.U16(13) + b.U32(1) + b.U32(5);
  b.Raw(exif, kTagMakerNote, kTypeUndefined, static_cast<uint32_t>(note.size()), note);
  TIOParamsVals params(nullptr);
  ReadParams(b.BuildLinked(kTagExifIFD, 1), params);
  // Here the whole note is dropped, not only the entry, leaving its data empty.
  EXPECT_EQ(params.EXIF_MakerNote.Data.GetSize(), 0);
}

}  // namespace
}  // namespace calmora::test
