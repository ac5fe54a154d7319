// Image resources against exiftool: it reads the resolution, IPTC, XMP, ICC profile and
// thumbnail we write, and we read what it writes.
#include <gtest/gtest.h>

#include "imaging/core/color/icc.h"
#include "imaging/core/metadata/iptc_info_list.h"
#include "tests/imaging/codecs/psd/psd_test_support.h"

namespace calmora {
namespace {

using namespace test;

// A profile header and one copyright tag: enough for readers of its header fields.
std::string ProfileBytes() {
  // Header of 128 bytes: size, CMM, version, class "mntr", space "RGB ", PCS "XYZ ", 12 zero date
  // bytes, "acsp". Then one tag entry at 128..143 pointing at offset 144 with length 12, so the
  // total is 144 + 12 = 156, the size written first.
  std::string bytes;
  AppendBE(bytes, 156, 4);
  bytes += "lcms";
  AppendBE(bytes, 0x02100000, 4);
  bytes += "mntrRGB XYZ ";
  bytes += std::string(12, '\0');
  bytes += "acsp";
  bytes.resize(128, '\0');
  AppendBE(bytes, 1, 4);
  bytes += "cprt";
  AppendBE(bytes, 144, 4);
  AppendBE(bytes, 12, 4);
  bytes += "text";
  bytes += std::string(4, '\0');
  bytes += std::string("ab\0\0", 4);
  return bytes;
}

std::string ExifTool(const std::string& arguments) {
  // -s -s -s prints bare values, one per line. With stderr merged, any warning breaks the exact
  // comparisons.
  return RunTool("exiftool -s -s -s " + arguments + " 2>&1").Output;
}

TEST(PSDImageResources, ExifToolReadsWhatWeWrite) {
  CALMORA_REQUIRE_TOOL("exiftool");
  TPVBitmap bitmap(20, 10, pv24RGB);
  bitmap.Fill(90);
  TIOParamsVals params(nullptr);
  params.SetDpiX(150);
  params.SetDpiY(72);
  params.XMP_Info =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
      "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
      "xmlns:dc='http://purl.org/dc/elements/1.1/' dc:format='image/x-psd'/></rdf:RDF>"
      "</x:xmpmeta>";
  // Expected back from exiftool as IPTC:ObjectName and, on reading, as the last IPTC buffer.
  params.IPTC_Info.AddItem(2, 5, 5, "Roses");
  const std::string profile = ProfileBytes();
  params.GetInputICCProfile()->LoadFromBuffer(profile.data(), static_cast<int32_t>(profile.size()));
  // Written as the thumbnail resource: exiftool must report PhotoshopThumbnail as binary data, and
  // the read-back EXIF_Bitmap must be 8x6.
  params.EXIF_Bitmap = std::make_unique<TPVBitmap>(8, 6, pv24RGB);
  params.EXIF_Bitmap->Fill(200);
  const std::string bytes = WritePSDBytes(bitmap, params);
  ScratchFolder folder("calmora-psd");
  ASSERT_TRUE(WriteFileBytes(folder.File("r.psd"), bytes));
  const std::string file = ShellQuoted(folder.File("r.psd"));
  EXPECT_EQ(ExifTool("-XResolution -YResolution " + file), "150\n72\n");
  EXPECT_EQ(ExifTool("-IPTC:ObjectName " + file), "Roses\n");
  EXPECT_EQ(ExifTool("-XMP:Format " + file), "image/x-psd\n");
  // The "mntr" class from ProfileBytes is what exiftool names as a display device.
  EXPECT_EQ(ExifTool("-ICC_Profile:ProfileClass " + file), "Display Device Profile\n");
  EXPECT_NE(ExifTool("-PhotoshopThumbnail " + file).find("Binary data"), std::string::npos);

  // And back: every resource as it went out.
  TIOParamsVals read(nullptr);
  TPVBitmap image;
  ASSERT_FALSE(ReadPSDBytes(bytes, &image, read).Aborting);
  EXPECT_EQ(read.DpiX, 150);
  EXPECT_EQ(read.DpiY, 72);
  EXPECT_EQ(read.XMP_Info, params.XMP_Info);
  // The block carries the record version before the object name.
  ASSERT_EQ(read.IPTC_Info.Buffers.size(), 2u);
  EXPECT_EQ(read.IPTC_Info.Buffers.back(), params.IPTC_Info.Buffers.front());
  // The profile must come back whole, 156 bytes.
  EXPECT_EQ(read.GetInputICCProfile()->RawSize, static_cast<int32_t>(profile.size()));
  ASSERT_NE(read.EXIF_Bitmap, nullptr);
  EXPECT_EQ(read.EXIF_Bitmap->GetWidth(), 8);
  EXPECT_EQ(read.EXIF_Bitmap->GetHeight(), 6);
}

TEST(PSDImageResources, WeReadWhatExifToolWrites) {
  CALMORA_REQUIRE_TOOL("exiftool");
  TPVBitmap bitmap(12, 9, pv24RGB);
  TIOParamsVals params(nullptr);
  ScratchFolder folder("calmora-psd");
  // A plain document with default parameters, which exiftool then edits in place; -q quiets it and
  // -overwrite_original leaves no backup file.
  ASSERT_TRUE(WriteFileBytes(folder.File("e.psd"), WritePSDBytes(bitmap, params)));
  const ToolResult result = RunTool(
      "exiftool -q -overwrite_original -XResolution=240 -YResolution=120 -IPTC:ObjectName=Tulips "
      "-XMP-dc:Title=Garden " +
      ShellQuoted(folder.File("e.psd")) + " 2>&1");
  ASSERT_EQ(result.Status, 0) << result.Output;
  TIOParamsVals read(nullptr);
  TPVBitmap image;
  ASSERT_FALSE(ReadPSDBytes(ReadFileBytes(folder.File("e.psd")), &image, read).Aborting);
  EXPECT_EQ(read.DpiX, 240);
  EXPECT_EQ(read.DpiY, 120);
  ASSERT_FALSE(read.IPTC_Info.Info.empty());
  bool tulips = false;
  // Any buffer may hold the name, since exiftool may write other datasets before it.
  for (const auto& buffer : read.IPTC_Info.Buffers)
    tulips = tulips || std::string(buffer.begin(), buffer.end()) == "Tulips";
  EXPECT_TRUE(tulips);
  EXPECT_NE(read.XMP_Info.find("Garden"), std::string::npos);
  // The picture still reads at its width after exiftool rewrote the resources.
  EXPECT_EQ(image.GetWidth(), 12);
}

}  // namespace
}  // namespace calmora
