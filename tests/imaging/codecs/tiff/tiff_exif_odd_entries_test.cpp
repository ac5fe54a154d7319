// EXIF and GPS entries a hostile or careless writer leaves: a user comment stored as numbers, an
// ISO speed whose count runs far past the data, a signed rational where the field has no sign,
// and data lying partly or wholly past the end. Each is no value: not read, not marked in the
// record, not written back. The honest forms beside them still come back. Both as a TIFF with
// an EXIF directory and as an EXIF block, in both byte orders.
#include <gtest/gtest.h>

#include <cmath>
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
using Id = TParamsFieldId;

const std::string kASCIICode("ASCII\0\0\0", 8);

// Far past the end of any file these tests build.
constexpr uint32_t kFarOffset = 0x7FFFFFF0;

// Puts entries into the EXIF and GPS directories. Size is the length of the built file, so
// that an entry can point at its last bytes.
using AddEntries = void (*)(TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory& gps,
                            uint32_t size);

// A 2 x 1 grey image (directory 0) with an EXIF directory (1) and a GPS directory (2), each
// holding its version beside the entries added.
std::string ExifTIFF(bool little, AddEntries add) {
  const auto build = [&](uint32_t size) {
    TIFFBuilder b(little);
    b.Image(2, 1, 8, 1, 1, {std::string("\x10\x20", 2)}, 1);
    b.Add();
    b.Add();
    b.Raw(b.Dir(1), kTagExifVersion, kTypeUndefined, 4, "0231");
    b.Raw(b.Dir(2), kTagGPSVersionID, kTypeByte, 4, std::string("\2\2\0\0", 4));
    add(b, b.Dir(1), b.Dir(2), size);
    b.Longs(b.Dir(0), kTagGPSIFD, {0});
    b.BuildLinked(kTagExifIFD, 1);
    return b.BuildLinked(kTagGPSIFD, 2);
  };
  // The entries' own bytes do not depend on the size they point near: the length stays.
  return build(static_cast<uint32_t>(build(0x1000).size()));
}

enum class Source { kTIFF, kExifBlock };

const char* SourceName(Source source) {
  return source == Source::kTIFF ? "TIFF" : "EXIF block";
}

// Read as a TIFF file, or as the EXIF block of a JPEG ("Exif", two zeros, then the TIFF).
void ReadSource(Source source, const std::string& tiff, TIOParamsVals& params) {
  if (source == Source::kTIFF) {
    TPVBitmap bitmap;
    EXPECT_FALSE(ReadTIFFBytes(tiff, bitmap, params, {.ParamsOnly = true}).Aborting);
    return;
  }
  const std::string block = std::string("Exif\0\0", 6) + tiff;
  EXPECT_TRUE(ReadExifBlock(block.data(), static_cast<int64_t>(block.size()), params));
}

// What the record is written back as: a TIFF of a 4 x 4 image, or an EXIF block; the TIFF
// bytes (always little-endian) and their directories.
WrittenTIFF WriteSource(Source source, TIOParamsVals& params) {
  std::string bytes;
  if (source == Source::kTIFF) {
    TPVBitmap bitmap(4, 4, pv24RGB);
    bytes = WriteTIFFBytes(&bitmap, params);
  } else {
    UniqueMallocBlock<uint8_t> block;
    int64_t length = 0;
    EXPECT_TRUE(BuildExifBlock(params, block, length, false));
    if (length > 6) bytes.assign(reinterpret_cast<const char*>(block.get()) + 6, size_t(length) - 6);
  }
  EXPECT_FALSE(bytes.empty());
  return ParseWrittenTIFF(std::move(bytes));
}

// The first rational of a written RATIONAL or SRATIONAL entry.
double WrittenRational(const WrittenTIFF& file, const TTIFFEntry& entry) {
  const std::string data = WrittenEntryData(file.Bytes, entry);
  if (data.size() < 8) return std::nan("");
  const uint32_t numerator = LittleEndianAt(data, 0, 4), denominator = LittleEndianAt(data, 4, 4);
  if (entry.Type == kTypeSRational)
    return double(int32_t(numerator)) / double(int32_t(denominator));
  return double(numerator) / double(denominator);
}

const Source kSources[] = {Source::kTIFF, Source::kExifBlock};

// ---------------------------------------------------------------------------------------------
// Entries that hold no value.

struct OddCase {
  const char* Name;
  bool InGPS;  // the entry lies in the GPS directory, else in the EXIF one
  uint16_t Tag;
  bool (*Holds)(const TIOParamsVals&);  // whether the record took a value from the entry
  AddEntries Add;
};

// A field's mark.
template <Id Field>
bool Marked(const TIOParamsVals& p) {
  return p.WasFieldRead(Field);
}

bool HoldsUserComment(const TIOParamsVals& p) {
  return !p.EXIF_UserCommentCode.empty() || !p.EXIF_UserComment.empty();
}

const OddCase kOddCases[] = {
    {"UserComment as RATIONAL[2]: its value field is an offset, no text", false, kTagUserComment,
     HoldsUserComment,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t) {
       b.Raw(exif, kTagUserComment, kTypeRational, 2, kASCIICode + "Hello!!!");
     }},
    {"ISOSpeedRatings SHORT of count 0x40000000, its data far past the end", false,
     kTagISOSpeedRatings, Marked<Id::kEXIF_ISOSpeedRatings>,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t) {
       b.Raw(exif, kTagISOSpeedRatings, kTypeShort, 0x40000000, b.U32(8));  // 8: the strip
     }},
    {"ISOSpeedRatings SHORT[3] in the last 2 bytes: the first inside, the rest past the end",
     false, kTagISOSpeedRatings, Marked<Id::kEXIF_ISOSpeedRatings>,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t size) {
       b.Raw(exif, kTagISOSpeedRatings, kTypeShort, 3, b.U32(size - 2));
     }},
    {"ExposureTime as a negative SRATIONAL", false, kTagExposureTime,
     Marked<Id::kEXIF_ExposureTime>,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t) {
       b.Raw(exif, kTagExposureTime, kTypeSRational, 1,
             b.U32(static_cast<uint32_t>(-1)) + b.U32(60));
     }},
    {"ExposureTime as SRATIONAL over a negative denominator", false, kTagExposureTime,
     Marked<Id::kEXIF_ExposureTime>,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t) {
       b.Raw(exif, kTagExposureTime, kTypeSRational, 1,
             b.U32(1) + b.U32(static_cast<uint32_t>(-60)));
     }},
    {"GPSAltitude as a negative SRATIONAL", true, kTagGPSAltitude, Marked<Id::kEXIF_GPSAltitude>,
     [](TIFFBuilder& b, TIFFDirectory&, TIFFDirectory& gps, uint32_t) {
       b.Raw(gps, kTagGPSAltitude, kTypeSRational, 1,
             b.U32(static_cast<uint32_t>(-35)) + b.U32(1));
     }},
    {"FNumber RATIONAL in the last 4 bytes, half past the end", false, kTagFNumber,
     Marked<Id::kEXIF_FNumber>,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t size) {
       b.Raw(exif, kTagFNumber, kTypeRational, 1, b.U32(size - 4));
     }},
    {"ExposureTime RATIONAL far past the end", false, kTagExposureTime,
     Marked<Id::kEXIF_ExposureTime>,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t) {
       b.Raw(exif, kTagExposureTime, kTypeRational, 1, b.U32(kFarOffset));
     }},
    {"DateTimeOriginal ASCII[20] in the last 10 bytes", false, kTagDateTimeOriginal,
     Marked<Id::kEXIF_DateTimeOriginal>,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t size) {
       b.Raw(exif, kTagDateTimeOriginal, kTypeASCII, 20, b.U32(size - 10));
     }},
    {"UserComment UNDEFINED[20] in the last 8 bytes", false, kTagUserComment, HoldsUserComment,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t size) {
       b.Raw(exif, kTagUserComment, kTypeUndefined, 20, b.U32(size - 8));
     }},
    {"GPSLatitude RATIONAL[3] in the last 16 bytes", true, kTagGPSLatitude,
     Marked<Id::kEXIF_GPSLatitude>,
     [](TIFFBuilder& b, TIFFDirectory&, TIFFDirectory& gps, uint32_t size) {
       b.Raw(gps, kTagGPSLatitude, kTypeRational, 3, b.U32(size - 16));
     }},
};

TEST(ExifOddEntries, AreNoValueAndAreNotWrittenBack) {
  for (const OddCase& c : kOddCases)
    for (const bool little : {true, false})
      for (const Source source : kSources) {
        SCOPED_TRACE(std::string(c.Name) + (little ? ", II, " : ", MM, ") + SourceName(source));
        TIOParamsVals params(nullptr);
        ReadSource(source, ExifTIFF(little, c.Add), params);
        ASSERT_TRUE(params.EXIF_HasEXIFData);
        EXPECT_FALSE(c.Holds(params));
        const WrittenTIFF file = WriteSource(source, params);
        ASSERT_FALSE(file.Exif.empty());
        EXPECT_EQ((c.InGPS ? file.GPS : file.Exif).count(c.Tag), 0u);
      }
}

// ---------------------------------------------------------------------------------------------
// Their honest forms.

struct HonestCase {
  const char* Name;
  bool InGPS;
  uint16_t Tag;
  AddEntries Add;
  void (*CheckRead)(const TIOParamsVals&);
  uint16_t WrittenType;
  uint32_t WrittenCount;
  std::string WrittenBytes;  // the data written, little-endian; empty: compare WrittenValue
  double WrittenValue;       // the rational written, within a millionth
};

const HonestCase kHonestCases[] = {
    {"UserComment UNDEFINED with its ASCII code", false, kTagUserComment,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t) {
       b.Raw(exif, kTagUserComment, kTypeUndefined, 13, kASCIICode + "Hello");
     },
     [](const TIOParamsVals& p) {
       EXPECT_EQ(p.EXIF_UserCommentCode, kASCIICode);
       EXPECT_EQ(p.EXIF_UserComment, "Hello");
     },
     kTypeUndefined, 13, kASCIICode + "Hello", 0},
    {"ISOSpeedRatings SHORT 400", false, kTagISOSpeedRatings,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t) {
       b.Shorts(exif, kTagISOSpeedRatings, {400});
     },
     [](const TIOParamsVals& p) {
       EXPECT_TRUE(p.WasFieldRead(Id::kEXIF_ISOSpeedRatings));
       EXPECT_EQ(p.GetEXIF_ISOSpeedRatings(0), 400);
       EXPECT_EQ(p.GetEXIF_ISOSpeedRatings(1), 0);
     },
     kTypeShort, 1, std::string("\x90\x01", 2), 0},
    {"ISOSpeedRatings SHORT[2] 100 and 200", false, kTagISOSpeedRatings,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t) {
       b.Shorts(exif, kTagISOSpeedRatings, {100, 200});
     },
     [](const TIOParamsVals& p) {
       EXPECT_TRUE(p.WasFieldRead(Id::kEXIF_ISOSpeedRatings));
       EXPECT_EQ(p.GetEXIF_ISOSpeedRatings(0), 100);
       EXPECT_EQ(p.GetEXIF_ISOSpeedRatings(1), 200);
     },
     kTypeShort, 2, std::string("\x64\x00\xC8\x00", 4), 0},
    {"ExposureTime as a positive SRATIONAL 1/60", false, kTagExposureTime,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t) {
       b.Raw(exif, kTagExposureTime, kTypeSRational, 1, b.U32(1) + b.U32(60));
     },
     [](const TIOParamsVals& p) {
       EXPECT_TRUE(p.WasFieldRead(Id::kEXIF_ExposureTime));
       EXPECT_DOUBLE_EQ(p.EXIF_ExposureTime, 1.0 / 60);
     },
     kTypeRational, 1, "", 1.0 / 60},
    {"ExposureTime RATIONAL 1/60", false, kTagExposureTime,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t) {
       b.Rationals(exif, kTagExposureTime, {{1, 60}});
     },
     [](const TIOParamsVals& p) {
       EXPECT_TRUE(p.WasFieldRead(Id::kEXIF_ExposureTime));
       EXPECT_DOUBLE_EQ(p.EXIF_ExposureTime, 1.0 / 60);
     },
     kTypeRational, 1, "", 1.0 / 60},
    {"GPSAltitude as a positive SRATIONAL 35/2", true, kTagGPSAltitude,
     [](TIFFBuilder& b, TIFFDirectory&, TIFFDirectory& gps, uint32_t) {
       b.Raw(gps, kTagGPSAltitude, kTypeSRational, 1, b.U32(35) + b.U32(2));
     },
     [](const TIOParamsVals& p) {
       EXPECT_TRUE(p.WasFieldRead(Id::kEXIF_GPSAltitude));
       EXPECT_DOUBLE_EQ(p.EXIF_GPSAltitude, 17.5);
     },
     kTypeRational, 1, "", 17.5},
    {"ExposureBiasValue, a signed field, as a negative SRATIONAL", false, kTagExposureBiasValue,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t) {
       b.Raw(exif, kTagExposureBiasValue, kTypeSRational, 1,
             b.U32(static_cast<uint32_t>(-2)) + b.U32(3));
     },
     [](const TIOParamsVals& p) {
       EXPECT_TRUE(p.WasFieldRead(Id::kEXIF_ExposureBiasValue));
       EXPECT_DOUBLE_EQ(p.EXIF_ExposureBiasValue, -2.0 / 3);
     },
     kTypeSRational, 1, "", -2.0 / 3},
    {"FNumber RATIONAL 28/10", false, kTagFNumber,
     [](TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory&, uint32_t) {
       b.Rationals(exif, kTagFNumber, {{28, 10}});
     },
     [](const TIOParamsVals& p) {
       EXPECT_TRUE(p.WasFieldRead(Id::kEXIF_FNumber));
       EXPECT_DOUBLE_EQ(p.EXIF_FNumber, 2.8);
     },
     kTypeRational, 1, "", 2.8},
};

TEST(ExifOddEntries, HonestFormsComeBack) {
  for (const HonestCase& c : kHonestCases)
    for (const bool little : {true, false})
      for (const Source source : kSources) {
        SCOPED_TRACE(std::string(c.Name) + (little ? ", II, " : ", MM, ") + SourceName(source));
        TIOParamsVals params(nullptr);
        ReadSource(source, ExifTIFF(little, c.Add), params);
        c.CheckRead(params);
        const WrittenTIFF file = WriteSource(source, params);
        const auto& directory = c.InGPS ? file.GPS : file.Exif;
        ASSERT_EQ(directory.count(c.Tag), 1u);
        const TTIFFEntry& entry = directory.at(c.Tag);
        EXPECT_EQ(entry.Type, c.WrittenType);
        EXPECT_EQ(entry.Count, c.WrittenCount);
        if (!c.WrittenBytes.empty()) {
          EXPECT_EQ(WrittenEntryData(file.Bytes, entry), c.WrittenBytes);
        } else {
          EXPECT_NEAR(WrittenRational(file, entry), c.WrittenValue, 1e-6);
        }
      }
}

// ---------------------------------------------------------------------------------------------
// Seeds for the parameter and EXIF block fuzz targets: every odd entry above in one file (an
// entry of a tag met twice is the later one), in each byte order (CALMORA_WRITE_FUZZ_SEEDS=1
// writes them anew).

void AddAllOddEntries(TIFFBuilder& b, TIFFDirectory& exif, TIFFDirectory& gps, uint32_t size) {
  for (const OddCase& c : kOddCases) c.Add(b, exif, gps, size);
}

TEST(ExifOddEntries, CorporaHoldTheOddEntrySeeds) {
  SeedFiles files, blocks;
  for (const bool little : {true, false}) {
    const std::string order = little ? "ii" : "mm";
    const std::string tiff = ExifTIFF(little, AddAllOddEntries);
    files.push_back({"exif-odd-entries-" + order + ".tif",
                     std::vector<uint8_t>(tiff.begin(), tiff.end())});
    const std::string block = std::string("Exif\0\0", 6) + tiff;
    blocks.push_back({"exif-odd-entries-" + order + ".exif",
                      std::vector<uint8_t>(block.begin(), block.end())});
    for (const Source source : kSources) {
      TIOParamsVals params(nullptr);
      ReadSource(source, tiff, params);
      EXPECT_TRUE(params.EXIF_HasEXIFData) << order;
    }
  }
  ExpectSeedCorpus("tiff_params", files);
  ExpectSeedCorpus("exif_block", blocks);
}

}  // namespace
}  // namespace calmora::test
