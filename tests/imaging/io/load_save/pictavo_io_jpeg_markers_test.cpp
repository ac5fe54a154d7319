// The marker preparation of JPEG saves: the resolution written into the Photoshop resource,
// payloads cut short or lying left alone, and when IPTC, EXIF and XMP blocks replace markers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/core/dpi_globals.h"
#include "imaging/core/metadata/marker_list.h"
#include "imaging/io/load_save/load_save_jpeg_markers.h"
#include "imaging/params/io_params.h"
#include "tests/support/scoped_override.h"

namespace calmora::test {
namespace {

using Bytes = std::vector<uint8_t>;

// "Photoshop 3.0", 0, then the resolution resource with a name of NameLength bytes and the
// given size field, 16 bytes of 0xAA and a tail.
Bytes ResolutionPayload(uint16_t NameLength, uint32_t Size) {
  Bytes payload;
  const std::string lead("Photoshop 3.0\0", 14);
  payload.insert(payload.end(), lead.begin(), lead.end());
  // The "8BIM" signature and resource ID 0x03ED, the Photoshop resolution-info resource that the
  // update looks for.
  payload.insert(payload.end(), {'8', 'B', 'I', 'M', 0x03, 0xED});
  // The name length is big-endian with no padding byte after the name, so the size field follows
  // the name directly at 14 + 6 + 2 + NameLength.
  payload.push_back(static_cast<uint8_t>(NameLength >> 8));
  payload.push_back(static_cast<uint8_t>(NameLength));
  payload.insert(payload.end(), NameLength, 'n');
  // The size field is 32-bit big-endian; the 16 0xAA bytes after it are the ones an update
  // overwrites, and the tail must come through unchanged.
  for (int shift = 24; shift >= 0; shift -= 8)
    payload.push_back(static_cast<uint8_t>(Size >> shift));
  payload.insert(payload.end(), 16, 0xAA);
  payload.insert(payload.end(), {'t', 'a', 'i', 'l'});
  return payload;
}

// Copies marker i's payload; a null data pointer gives an empty vector, so a missing marker never
// equals a non-empty payload.
Bytes MarkerBytes(const TPVMarkerList& markers, int32_t i) {
  const uint8_t* data = markers.GetMarkerData(i);
  return data == nullptr ? Bytes() : Bytes(data, data + markers.GetMarkerLength(i));
}

TEST(JPEGMarkers, TheResolutionResourceGetsExactlyItsSixteenBytes) {
  // Name lengths 0, 2 and 5 put the 16 fields at offsets 26, 28 and 31, so the update has to find
  // them through the name length, not at a fixed place.
  for (uint16_t nameLength : {0, 2, 5}) {
    SCOPED_TRACE(nameLength);
    TPVMarkerList markers;
    const Bytes original = ResolutionPayload(nameLength, 16);
    // The EXIF APP1 sits first, which shows that the update picks the APP13 by its type, not by
    // its position.
    ASSERT_TRUE(markers.AddMarker(0xE1, "exif", 4));
    ASSERT_TRUE(markers.AddMarker(0xED, original.data(), static_cast<int64_t>(original.size())));
    ASSERT_TRUE(markers.AddMarker(0xED, original.data(), static_cast<int64_t>(original.size())));
    EXPECT_TRUE(UpdatePhotoshopResolution(markers, 300, 72));
    Bytes expected = original;
    const size_t info = 14 + 6 + 2 + nameLength + 4;
    // Two 16.16 fixed-point resolutions, each followed by unit 1 and unit 1: 300 is 0x012C in the
    // high half, 72 is 0x0048, and both fractions are zero.
    const uint8_t fields[16] = {0x01, 0x2C, 0, 0, 0, 1, 0, 1, 0x00, 0x48, 0, 0, 0, 1, 0, 1};
    std::memcpy(expected.data() + info, fields, 16);
    EXPECT_EQ(MarkerBytes(markers, 1), expected);
    EXPECT_EQ(MarkerBytes(markers, 2), original);  // only the first APP13
    EXPECT_EQ(MarkerBytes(markers, 0), Bytes({'e', 'x', 'i', 'f'}));
  }
}

TEST(JPEGMarkers, ShortOrLyingResourcesLeaveTheMarkerAsItWas) {
  const Bytes whole = ResolutionPayload(3, 16);
  // Every cut that loses part of the name, the size or the 16 bytes.
  const size_t needed = 14 + 6 + 2 + 3 + 4 + 16;
  for (size_t cut = 0; cut < needed; ++cut) {
    TPVMarkerList markers;
    ASSERT_TRUE(markers.AddMarker(0xED, whole.data(), static_cast<int64_t>(cut)));
    EXPECT_FALSE(UpdatePhotoshopResolution(markers, 300, 300)) << cut;
    EXPECT_EQ(MarkerBytes(markers, 0),
              Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
  }
  struct Case {
    const char* name;
    Bytes payload;
  };
  for (const Case& c :
       {Case{"size below 16", ResolutionPayload(0, 15)}, Case{"no resource", Bytes(40, '8')}}) {
    SCOPED_TRACE(c.name);
    TPVMarkerList markers;
    ASSERT_TRUE(markers.AddMarker(0xED, c.payload.data(), static_cast<int64_t>(c.payload.size())));
    EXPECT_FALSE(UpdatePhotoshopResolution(markers, 300, 300));
    EXPECT_EQ(MarkerBytes(markers, 0), c.payload);
  }
  // A name length that claims more than the payload holds.
  Bytes lying = ResolutionPayload(0, 16);
  // Byte 20 is the high byte of the name length: 0x7F makes it 0x7F00 (32512), far past the
  // 46-byte payload.
  lying[14 + 6] = 0x7F;
  TPVMarkerList markers;
  ASSERT_TRUE(markers.AddMarker(0xED, lying.data(), static_cast<int64_t>(lying.size())));
  EXPECT_FALSE(UpdatePhotoshopResolution(markers, 300, 300));
  EXPECT_EQ(MarkerBytes(markers, 0), lying);
  // An empty list has no APP13 to update, so the call reports false.
  TPVMarkerList none;
  EXPECT_FALSE(UpdatePhotoshopResolution(none, 300, 300));
}

// A save states one resolution wherever the JPEG holds one: the resource takes the JFIF
// header's (the default for none, at most 65535), not the record's wrapped into 16.16 bits.
TEST(JPEGMarkers, TheResolutionResourceStatesTheHeadersResolution) {
  struct Case {
    int32_t DpiX, DpiY;
    uint8_t Fields[16];
  };
  // 70000 is clamped to 0xFFFF, -5 falls back to the default 300 (0x012C), 0 also takes the
  // default, and 65536 is clamped to 0xFFFF.
  const Case cases[] = {
      {72, 96, {0x00, 0x48, 0, 0, 0, 1, 0, 1, 0x00, 0x60, 0, 0, 0, 1, 0, 1}},
      {70000, -5, {0xFF, 0xFF, 0, 0, 0, 1, 0, 1, 0x01, 0x2C, 0, 0, 0, 1, 0, 1}},
      {0, 65536, {0x01, 0x2C, 0, 0, 0, 1, 0, 1, 0xFF, 0xFF, 0, 0, 0, 1, 0, 1}},
  };
  // Both defaults are pinned at 300 so that the expected bytes for the fallback cases are known.
  const ScopedOverride<int32_t> dpiX(DefaultDpiX, 300);
  const ScopedOverride<int32_t> dpiY(DefaultDpiY, 300);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.DpiX) + " x " + std::to_string(c.DpiY));
    TIOParamsVals params(nullptr);
    params.SetDpiX(c.DpiX);
    params.SetDpiY(c.DpiY);
    const Bytes original = ResolutionPayload(0, 16);
    ASSERT_TRUE(params.JPEG_Markers.AddMarker(0xED, original.data(),
                                              static_cast<int64_t>(original.size())));
    params.IPTC_Info.UserChanged = false;  // as the load of a file with this block leaves it
    ASSERT_TRUE(PrepareJPEGMarkers(params));
    // No IPTC, EXIF or XMP is asked for, so the single APP13 is updated in place rather than
    // replaced or removed.
    ASSERT_EQ(params.JPEG_Markers.GetCount(), 1);
    Bytes expected = original;
    // A name length of 0 puts the fields at offset 26.
    std::memcpy(expected.data() + 14 + 6 + 2 + 4, c.Fields, 16);
    EXPECT_EQ(MarkerBytes(params.JPEG_Markers, 0), expected);
  }
}

// Returns a fixed 10-byte block ("Exif", two zero bytes, "NEW" and the literal's closing nul), so
// a check can spot the built block by its bytes 6 to 8.
bool FakeExifBuilder(TIOParamsVals&, UniqueMallocBlock<uint8_t>& Buffer, int64_t& Length, bool) {
  static const char kBlock[] = "Exif\0\0NEW";
  Buffer.reset(static_cast<uint8_t*>(std::malloc(sizeof kBlock)));
  std::memcpy(Buffer.get(), kBlock, sizeof kBlock);
  Length = sizeof kBlock;
  return true;
}

TEST(JPEGMarkers, IPTCExifAndXMPReplaceTheirMarkersWhenAskedFor) {
  // The override holds for the whole test and restores the previous builder when it leaves scope.
  ScopedOverride<TPVBuildExifBlockProc> builder(BuildExifBlockProc, FakeExifBuilder);
  struct Case {
    const char* name;
    bool startWithMarkers;  // an APP13 and an EXIF APP1 already there
    bool iptcDatasets;
    bool iptcChanged;
    bool exif;
    bool xmp;
    const char* expectedTypes;  // marker types after, as text: D = APP13, 1 = APP1
  };
  for (const Case& c : {
           Case{"nothing asked", true, false, false, false, false, "D1"},
           Case{"changed IPTC replaces APP13", true, true, true, false, false, "D1"},
           Case{"unchanged IPTC over markers stays", true, true, false, false, false, "D1"},
           Case{"IPTC into no markers is appended", false, true, false, false, false, "D"},
           Case{"emptied IPTC deletes APP13", true, false, true, false, false, "1"},
           Case{"EXIF replaces the EXIF APP1", true, false, false, true, false, "D1"},
           Case{"XMP is appended", true, false, false, false, true, "D11"},
           Case{"EXIF and XMP into nothing", false, false, false, true, true, "11"},
       }) {
    SCOPED_TRACE(c.name);
    TIOParamsVals params(nullptr);
    TPVMarkerList& markers = params.JPEG_Markers;
    // The old APP1 carries the Exif header, so the EXIF cases can replace it instead of adding
    // one.
    if (c.startWithMarkers) {
      ASSERT_TRUE(markers.AddMarker(0xED, "old13", 5));
      const char exif[] = "Exif\0\0OLD";
      ASSERT_TRUE(markers.AddMarker(0xE1, exif, sizeof exif));
    }
    if (c.iptcDatasets) params.IPTC_Info.AddItem(2, 5, 3, "abc");
    // This is set in every case, because whether IPTC datasets replace an existing APP13 depends
    // on it.
    params.IPTC_Info.UserChanged = c.iptcChanged;
    params.EXIF_HasEXIFData = c.exif;
    if (c.xmp) params.XMP_Info = "<x:xmpmeta/>";
    ASSERT_TRUE(PrepareJPEGMarkers(params));
    std::string types;
    for (int32_t i = 0; i < markers.GetCount(); ++i)
      types += markers.GetMarkerType(i) == 0xED ? 'D' : '1';
    EXPECT_EQ(types, c.expectedTypes);
    const int32_t app13 = markers.IndexOf(0xED);
    if (app13 >= 0) {
      // An APP13 is rebuilt only when there are datasets and either they were changed or no APP13
      // was there; "unchanged IPTC over markers stays" has datasets, no change and markers, so
      // "old13" remains.
      const bool rewritten = c.iptcDatasets && (c.iptcChanged || !c.startWithMarkers);
      EXPECT_EQ(MarkerBytes(markers, app13) == Bytes({'o', 'l', 'd', '1', '3'}), !rewritten);
    }
    if (c.exif) {
      // With XMP appended last, the EXIF block is second to last; in "EXIF replaces the EXIF APP1"
      // it is the last marker, in the old APP1's place.
      const Bytes last =
          MarkerBytes(markers, c.xmp ? markers.GetCount() - 2 : markers.GetCount() - 1);
      EXPECT_EQ(std::string(last.begin() + 6, last.begin() + 9), "NEW");
    }
  }
  // Without a builder, EXIF data cannot be written: the preparation fails.
  ScopedOverride<TPVBuildExifBlockProc> none(BuildExifBlockProc, nullptr);
  TIOParamsVals params(nullptr);
  params.EXIF_HasEXIFData = true;
  // EXIF data is flagged but no builder is set, so the preparation reports failure.
  EXPECT_FALSE(PrepareJPEGMarkers(params));
}

}  // namespace
}  // namespace calmora::test
