// What the vector-object stream's writer and reader share: the versions and their field gates,
// the scratch form a stream is read into before the view takes it, and the steps the stream
// files call of one another. Not for use outside the view.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/vect_objects.h"

namespace calmora {

class TPictavoIO;
class TPVByteReader;
class TLEBytes;

// Version characters: every one from '1' to 'Q' is read, 'Q' is written.
inline constexpr uint8_t kPVVFirstVersion = '1';
inline constexpr uint8_t kPVVVersion = 'Q';
inline constexpr char kPVVSignature[3] = {'P', 'V', 'V'};
// Containers may hold containers; deeper nesting than this is taken for damage, so a hostile
// stream cannot run the reader's recursion down the machine stack.
inline constexpr int32_t kPVVMaxNesting = 16;
// The most objects one stream may hold, nested ones included. Drawings made by hand, and even
// generated overlays (a marker per detected feature), stay in the thousands; every object is
// drawn on every paint, so a view with more than this is no longer usable anyway. The cap bounds
// what a few packed bytes can make the reader build: each object is a full record with blocks
// of its own, some ten times its bytes in the stream, and ten times this many already take
// gigabytes and minutes to load.
inline constexpr int64_t kPVVMaxObjects = 100'000;

// The first version whose records carry a field or group.
namespace pvv_since {
inline constexpr uint8_t kTextAlign = '4';
inline constexpr uint8_t kRulerUnitStyle = '5';
inline constexpr uint8_t kAlphaRows = '7';  // alpha rows after each image, up to kAlphaRowsLast
inline constexpr uint8_t kPolyPoints = '8';
inline constexpr uint8_t kAutoSize = '9';
inline constexpr uint8_t kAnglePoints = ':';
inline constexpr uint8_t kPolyClosed = ';';
inline constexpr uint8_t kHandle = '<';
inline constexpr uint8_t kAlphaRowsLast = '<';
inline constexpr uint8_t kShadow = '=';  // Enabled, Radius, offsets; Transparency
inline constexpr uint8_t kCurve = '?';
inline constexpr uint8_t kHighlight = '@';
inline constexpr uint8_t kRulerFont = 'A';
inline constexpr uint8_t kBitmapBorder = 'B';
inline constexpr uint8_t kMemoFormatsFlag = 'C';
inline constexpr uint8_t kBitmapText = 'F';
inline constexpr uint8_t kMemoMargins = 'H';
inline constexpr uint8_t kUserData = 'I';  // and the memo's bitmap
inline constexpr uint8_t kTextEditable = 'J';
inline constexpr uint8_t kAngleFont = 'K';
inline constexpr uint8_t kMemoTextBrush = 'L';
inline constexpr uint8_t kKeepAspect = 'M';
inline constexpr uint8_t kUserObject = 'N';
inline constexpr uint8_t kShadowColor = 'O';  // Intensity and Color
inline constexpr uint8_t kLabelBorder = 'P';
inline constexpr uint8_t kTextQuality = 'Q';
inline constexpr uint8_t kPNGImages = '3';  // BMP images before
}  // namespace pvv_since

// The fewest bytes a record of the version takes (a box with an empty name and no user data):
// the bound between a count read from the data and what is left.
constexpr int64_t PVVMinRecordBytes(uint8_t v) {
  int64_t bytes = 16 + 1 + 4 + 4 + 15;  // corners, kind, name length, tag, pen, brush, style
  if (v >= pvv_since::kHandle) bytes += 4;
  if (v >= pvv_since::kKeepAspect) bytes += 1;
  if (v >= pvv_since::kShadow) bytes += 17 + 4;  // the shadow, the transparency
  if (v >= pvv_since::kShadowColor) bytes += 7;
  if (v >= pvv_since::kHighlight) bytes += 1;
  if (v >= pvv_since::kTextQuality) bytes += 1;
  if (v >= pvv_since::kUserData) bytes += 4;
  if (v >= pvv_since::kTextEditable) bytes += 1;
  return bytes;
}

// Where a record's kind byte lies from the record's start.
constexpr int64_t PVVKindOffset(uint8_t v) { return (v >= pvv_since::kHandle ? 4 : 0) + 16; }

struct TPVFreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// One record read but not yet added. The record is made where the store will keep it and
// handed over whole. Its user data stays out of Obj (which would free it as its own) until the
// object it belongs to takes it over.
struct TPVVScratchRecord {
  // Starts from the template's plain fields (its owned blocks are not copied).
  explicit TPVVScratchRecord(const TPVVObject& Template)
      : Obj(std::make_unique<TPVVObject>(Template)) {}
  std::unique_ptr<TPVVObject> Obj;
  std::unique_ptr<void, TPVFreeDeleter> UserData;
  int32_t UserDataLen = 0;
};

// A whole PVV stream read aside.
struct TPVVScratchStream {
  double MeasureScale = 1.0;
  // One per entry; null where the stream stores no image.
  std::vector<std::unique_ptr<TPVBitmap>> Bitmaps;
  std::vector<TPVVScratchRecord> Records;
};

// What reading records needs besides the bytes: the version, the template whose values fill
// the fields older records lack, the number of bitmap entries an index may name (-1: indexes
// are not checked, and are dropped) and the owner given to user objects.
struct TPVVRecordContext {
  uint8_t Version = kPVVVersion;
  const TPVVObject* Template = nullptr;
  int32_t EntryCount = 0;
  TPVVObjectList* Owner = nullptr;
  // The stream the reader runs over when the record is not read from a block in memory: a user
  // object reads its own data from it.
  TStream* Source = nullptr;
};

// Reads one record (a container's nested records in its place) from the block the reader
// runs over, which starts at Block (null when the reader runs over Context.Source); false,
// with the reader failed, for damaged data or when Out would pass kPVVMaxObjects.
bool ReadPVVRecord(TPVByteReader& In, const uint8_t* Block, const TPVVRecordContext& Context,
                   int32_t Depth, std::vector<TPVVScratchRecord>& Out);

// The fields of one object record, version 'Q', into Out; a user object's own data goes
// straight to Stream after what Out holds was flushed to it.
void WritePVVRecord(TLEBytes& Out, TStream* Stream, const TPVVObject& Obj, int32_t Handle);

// The bitmap entries at the stream's position: images through the component, alpha rows for
// the versions that have them. False for damage.
bool ReadPVVBitmapEntries(TStream* Stream, uint8_t Version, TPictavoIO& IO,
                          std::vector<std::unique_ptr<TPVBitmap>>& Bitmaps);
// One entry's image as PNG through the component.
void WritePVVBitmap(TStream* Stream, TPVBitmap& Bitmap, TPictavoIO& IO);

}  // namespace calmora
