// ReadDICOMFrame: where one frame of encapsulated pixel data lies, and its bytes. An offset
// table with entries says where each frame's fragments start; without one, frame n is fragment
// n when there are as many fragments as frames, and a single frame is all the fragments. A
// frame split over several fragments is joined, as its decoder needs one datastream.
#include <algorithm>
#include <limits>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/codecs/dicom/dicom_codec.h"

namespace calmora {

namespace {

constexpr uint16_t kItemGroup = 0xFFFE;
constexpr uint16_t kItemElement = 0xE000;
constexpr uint32_t kUndefinedLength = 0xFFFFFFFF;

uint16_t Read16(TPVByteReader& in, bool little) {
  return little ? in.ReadLE<uint16_t>() : in.ReadBE<uint16_t>();
}
uint32_t Read32(TPVByteReader& in, bool little) {
  return little ? in.ReadLE<uint32_t>() : in.ReadBE<uint32_t>();
}

// Reads an item's tag and length, leaving the reader at its value. False for anything else
// (the sequence delimiter ends the fragments) and at the end of the data. A fragment cut by
// the end of the data is what is there of it.
bool NextItem(TPVByteReader& in, bool little, int64_t& length) {
  if (in.Left() < 8) return false;
  const uint16_t group = Read16(in, little);
  const uint16_t element = Read16(in, little);
  const uint32_t stated = Read32(in, little);
  if (in.Failed() || group != kItemGroup || element != kItemElement ||
      stated == kUndefinedLength)
    return false;
  length = std::min<int64_t>(stated, in.Left());
  return true;
}

bool AppendFragment(TPVByteReader& in, int64_t length, std::vector<uint8_t>& frame) {
  const size_t at = frame.size();
  frame.resize(at + static_cast<size_t>(length));
  return in.Read(frame.data() + at, length);
}

// Every fragment from the position on while fewer than End bytes past First are behind, joined.
// False when there is none.
bool JoinFragments(TPVByteReader& in, bool little, int64_t first, int64_t end,
                   std::vector<uint8_t>& frame) {
  int64_t length = 0;
  bool found = false;
  while (in.Position() - first < end && NextItem(in, little, length)) {
    if (!AppendFragment(in, length, frame)) return false;
    found = true;
  }
  return found;
}

}  // namespace

bool ReadDICOMFrame(const TDICOMContext& Context, TPVByteReader& In, int32_t Index,
                    std::vector<uint8_t>& Frame) {
  Frame.clear();
  const bool little = Context.LittleEndian;
  // The offset table's item comes first; compressed frames without one are not encapsulated.
  int64_t tableLength = 0;
  if (!NextItem(In, little, tableLength)) return false;
  const int64_t first = In.Position() + tableLength;  // offsets count from here
  constexpr int64_t kToTheEnd = std::numeric_limits<int64_t>::max();
  const int64_t entries = tableLength / 4;
  if (entries > 0) {
    // A table shorter than the frames has no offset for this one.
    if (Index >= entries || !In.Skip(int64_t{Index} * 4)) return false;
    const int64_t start = Read32(In, little);
    const int64_t end = Index + 1 < entries ? Read32(In, little) : kToTheEnd;
    // Offsets must grow and stay inside the data.
    if (In.Failed() || end <= start || !In.SeekTo(first) || start > In.Left() ||
        !In.SeekTo(first + start))
      return false;
    return JoinFragments(In, little, first, end, Frame);
  }
  if (Context.NumberOfFrames <= 1) return JoinFragments(In, little, first, kToTheEnd, Frame);
  // Without a table only one fragment per frame tells where each frame is.
  int64_t fragments = 0;
  int64_t length = 0;
  while (NextItem(In, little, length) && In.Skip(length)) ++fragments;
  if (fragments != Context.NumberOfFrames || !In.SeekTo(first)) return false;
  for (int32_t i = 0; i < Index; ++i)
    if (!NextItem(In, little, length) || !In.Skip(length)) return false;
  return NextItem(In, little, length) && AppendFragment(In, length, Frame);
}

}  // namespace calmora
