// Reading a GIF 87a or 89a file into the picture class's model and writing it back: header,
// logical screen, colour tables, extension blocks, frames with their coded data as read, the
// loop block and the trailing comment.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gif/gif_image.h"

namespace calmora::gif {

namespace {

// The message each read past the end of the copied data throws with, and ReadGif's size check uses
// it too.
constexpr char kReadError[] = "Stream read error";

// Reads the copy of the file; every read is checked against its end.
class Cursor {
 public:
  // The cursor keeps a reference to the vector, not a copy, so the vector must outlive it; reading
  // starts at offset 0.
  explicit Cursor(const std::vector<uint8_t>& data) : data_(data) {}

  bool AtEnd() const { return position_ >= data_.size(); }
  size_t Left() const { return data_.size() - position_; }
  // Throws EReadError at the end instead of reading past it.
  uint8_t Byte() {
    if (AtEnd()) throw EReadError(kReadError);
    return data_[position_++];
  }
  // Words are little-endian, so the bytes 0x34 0x12 give 0x1234; the low byte goes into its own
  // variable first so the two reads happen in that order.
  uint16_t Word() {
    uint8_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }
  // Fails as a whole when fewer than count bytes are left, throwing before anything is copied.
  void Bytes(uint8_t* target, size_t count) {
    if (count > Left()) throw EReadError(kReadError);
    std::memcpy(target, data_.data() + position_, count);
    position_ += count;
  }
  // Points into the vector at the position; callers check Left themselves before reading through
  // it.
  const uint8_t* Here() const { return data_.data() + position_; }
  // Unlike Byte and Bytes, skipping past the end does not throw: the position stops at the end.
  void Skip(size_t count) { position_ += std::min(count, Left()); }

 private:
  const std::vector<uint8_t>& data_;
  size_t position_ = 0;
};

// Returns the first non-zero byte, so zero bytes between blocks are passed over; 0 means the data
// ran out.
uint8_t SkipToSeparator(Cursor& in) {
  while (!in.AtEnd()) {
    uint8_t b = in.Byte();
    if (b != 0) return b;
  }
  return 0;
}

// Sub-blocks as strings; one that runs past the end is cut there.
void ReadSubBlockStrings(Cursor& in, std::vector<std::string>& lines) {
  while (!in.AtEnd()) {
    size_t length = in.Byte();
    if (length == 0) return;
    // A length byte larger than what remains is cut to the rest: a claimed 10 with 4 left keeps
    // those 4 bytes, and the loop then ends at the end of the data.
    length = std::min(length, in.Left());
    lines.emplace_back(reinterpret_cast<const char*>(in.Here()), length);
    in.Skip(length);
  }
}

// The label that follows the 0x21 byte chooses the kind; an unknown label throws, and the error
// passes out of ReadGif.
std::unique_ptr<TExtension> ReadOneExtension(Cursor& in) {
  uint8_t label = in.Byte();
  auto block = std::make_unique<TExtension>();
  switch (label) {
    case 0xF9:
      block->BlockKind = kGraphicControl;
      break;
    case 0xFE:
      block->BlockKind = kComment;
      break;
    case 0x01:
      block->BlockKind = kPlainText;
      break;
    case 0xFF:
      block->BlockKind = kApplication;
      break;
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "Unrecognized extension block: %.2X", label);
      throw EInvalidGraphicOperation(text);
    }
  }
  // The fixed bytes begin with the block-size byte. A graphic control block's six bytes end with
  // the block's closing zero, so no sub-blocks are read after it.
  in.Bytes(block->FixedPart, static_cast<size_t>(TExtension::FixedSize(block->BlockKind)));
  if (block->BlockKind != kGraphicControl) ReadSubBlockStrings(in, block->SubBlocks);
  return block;
}

// A loop block is an application block named NETSCAPE2.0 or ANIMEXTS1.0 whose first sub-block has
// at least 3 bytes and starts with 1; its bytes 1 and 2 are then the little-endian repeat count.
bool IsRepeatBlock(const TExtension& block) {
  if (block.BlockKind != kApplication || block.SubBlocks.empty()) return false;
  // Only the usual 11-byte identifier and authentication code are compared.
  if (block.FixedPart[0] != 11) return false;
  const char* identifier = reinterpret_cast<const char*>(block.FixedPart + 1);
  if (std::memcmp(identifier, "NETSCAPE2.0", 11) != 0 &&
      std::memcmp(identifier, "ANIMEXTS1.0", 11) != 0) {
    return false;
  }
  const std::string& first = block.SubBlocks.front();
  return first.size() >= 3 && first[0] == 1;
}

// The map is cleared first so entries past count stay zero; count * 3 bytes follow, e.g. 48 for 16
// colours.
void ReadColors(Cursor& in, GifColorMap& map, int32_t count) {
  map = GifColorMap{};
  map.Count = count;
  in.Bytes(&map.Colors[0][0], static_cast<size_t>(count) * 3);
}

// Each string goes out as one sub-block. One longer than 255 bytes is cut to its first 255, and an
// empty one is skipped because a zero length would end the list early; a zero byte closes the
// list.
void PutSubBlockStrings(TStream& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    auto n = static_cast<uint8_t>(std::min<size_t>(line.size(), 255));
    if (n > 0) {
      out.WriteBuffer(&n, 1);
      out.WriteBuffer(line.data(), n);
    }
  }
  uint8_t zero = 0;
  out.WriteBuffer(&zero, 1);
}

void PutByte(TStream& out, uint8_t value) { out.WriteBuffer(&value, 1); }
// Low byte first, as Cursor::Word reads it; only the lower 16 bits of value are written.
void PutWord(TStream& out, uint32_t value) {
  uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  out.WriteBuffer(bytes, 2);
}

void ReadFrameFrom(TGIFImage& image, TGIFFrame& frame, Cursor& in);

}  // namespace

// Only exact powers of two from 2 to 256 pass: 16 gives 4, while 1, 3 or 300 throw.
int32_t ColorCountToBits(int32_t count) {
  for (int32_t bits = 1; bits <= 8; ++bits) {
    if (count == 1 << bits) return bits;
  }
  throw EInvalidGraphicOperation("Wrong number of colors; must be a power of 2");
}

// The image is cleared before anything is checked, so a failed read leaves it empty or with the
// frames read so far. The size bytes are copied out of the stream first and parsed from that copy.
void TGIFImage::ReadGif(int32_t size, TStream& stream, bool decodeFirst) {
  ResetImage();
  // A negative size, or one larger than the stream still holds, is refused before any byte is
  // read.
  if (size < 0 || size > stream.GetSize() - stream.GetPosition()) throw EReadError(kReadError);
  std::vector<uint8_t> data(static_cast<size_t>(size));
  if (size > 0) stream.ReadBuffer(data.data(), size);
  Cursor in(data);
  // An empty block leaves the image with no frames and version 0.
  if (size > 0) {
    uint8_t signature[6];
    in.Bytes(signature, 6);
    // The signature is compared case-insensitively, so "GIF89A" is read as version 2.
    auto lower = [](uint8_t c) { return static_cast<char>(std::tolower(c)); };
    std::string text;
    for (uint8_t c : signature) text += lower(c);
    if (text == "gif87a") {
      GifVersion = 1;
    } else if (text == "gif89a") {
      GifVersion = 2;
    } else {
      throw EInvalidGraphicOperation("Unknown GIF version");
    }
    LogicalWidth = in.Word();
    LogicalHeight = in.Word();
    uint8_t packed = in.Byte();
    uint8_t background = in.Byte();
    GlobalData->ScreenAspect = in.Byte();
    // The packed byte's low three bits hold the table bits minus one: 0x87, with bit 7 set, means
    // a global table of 1 << 8 = 256 colours. Bits 4 to 6 give the colour resolution the same way.
    GlobalData->ScreenBits = static_cast<uint8_t>((packed & 7) + 1);
    GlobalData->ScreenColorRes = static_cast<uint8_t>(((packed >> 4) & 7) + 1);
    if (packed & 0x80) {
      ReadColors(in, GlobalData->ScreenColors, 1 << GlobalData->ScreenBits);
      // A background index outside the table leaves ScreenBackColor at the clNone set by
      // ResetImage.
      if (background < GlobalData->ScreenColors.Count) {
        ScreenBackColor = GlobalData->ScreenColors.ColorOf(background);
      }
    }
    // 0x21 opens an extension, 0x2C an image and 0x3B ends the file.
    uint8_t separator = SkipToSeparator(in);
    while (separator != 0 && separator != 0x3B && !in.AtEnd()) {
      // The graphic control and comment blocks before the next image or the end.
      std::unique_ptr<TExtensionList> pending;
      while (separator == 0x21) {
        std::unique_ptr<TExtension> block = ReadOneExtension(in);
        // A plain text block discards the graphic control and comment blocks gathered before it,
        // so they do not attach to the next image.
        if (block->BlockKind == kPlainText) pending.reset();
        // Plain text and application blocks are never stored. Only a loop block leaves a trace, in
        // LoopEnabled and in LoopCount, which is capped at 30000.
        if (block->BlockKind == kPlainText || block->BlockKind == kApplication) {
          if (IsRepeatBlock(*block)) {
            const std::string& first = block->SubBlocks.front();
            LoopEnabled = true;
            LoopCount = static_cast<uint16_t>(
                std::min(30000, static_cast<uint8_t>(first[1]) | static_cast<uint8_t>(first[2]) << 8));
          }
        } else {
          if (!pending) pending = std::make_unique<TExtensionList>();
          pending->push_back(std::move(block));
        }
        // Data that ends right after an extension counts as the end of the file, so the blocks
        // gathered go to the trailing comment below.
        if (in.AtEnd()) {
          separator = 0x3B;
          break;
        }
        separator = SkipToSeparator(in);
      }
      if (pending && pending->empty()) pending.reset();
      if (separator == 0x2C) {
        auto frame = std::make_unique<TGIFFrame>(this);
        // The frame starts with the global table's bits; a local table read in ReadFrameFrom
        // replaces them.
        if (GlobalData->ScreenColors.Count > 0) {
          frame->FrameData->ItemBits =
              static_cast<uint8_t>(ColorCountToBits(GlobalData->ScreenColors.Count));
        }
        // The gathered blocks move to the frame, where ReadFrameFrom takes the key, delay and
        // disposal from its graphic control blocks.
        frame->ExtensionList = std::move(pending);
        ReadFrameFrom(*this, *frame, in);
        FrameList.push_back(std::move(frame));
        // After a frame, a byte that is no separator ends reading quietly instead of throwing.
        if (!in.AtEnd()) {
          separator = SkipToSeparator(in);
          if (separator != 0x21 && separator != 0x2C && separator != 0x3B) separator = 0;
        } else {
          separator = 0x3B;
        }
      } else {
        // At the end, comment blocks that no image followed become the trailing comment. Adjacent
        // comment blocks are joined by an "\r\n\r\n" line, and graphic control blocks there are
        // dropped.
        if (GlobalData->TrailingComment.empty() && pending) {
          bool previousComment = false;
          for (const auto& block : *pending) {
            if (block->BlockKind != kComment) {
              previousComment = false;
              continue;
            }
            if (previousComment) GlobalData->TrailingComment.emplace_back("\r\n\r\n");
            for (const std::string& line : block->SubBlocks) {
              GlobalData->TrailingComment.push_back(line);
            }
            previousComment = true;
          }
        } else if (separator != 0 && separator != 0x3B) {
          throw EReadError(kReadError);
        }
        break;
      }
    }
  }
  if (!FrameList.empty()) {
    CurrentFrame = 0;
    // The first frame is decoded at once when asked. If that fails, it is removed and the error
    // passed on.
    if (decodeFirst) {
      try {
        Frame(0)->FrameBitmapOf();
      } catch (...) {
        RemoveFrame(0);
        throw;
      }
    }
  }
  PaletteModified_ = true;
  Changed(this);
}

namespace {

// The coded data stays undecoded in CodeStream: the minimum code size byte, then the sub-blocks
// with their length bytes and closing zero, which WriteGif writes back unchanged.
void ReadFrameFrom(TGIFImage& image, TGIFFrame& frame, Cursor& in) {
  TGIFData* globalData = image.GlobalData;
  TGIFItem& item = *frame.FrameData;
  item.CodeStream = std::make_unique<TMemoryStream>();
  try {
    uint16_t left = in.Word();
    uint16_t top = in.Word();
    uint16_t width = in.Word();
    uint16_t height = in.Word();
    uint8_t packed = in.Byte();
    frame.InterlacedRows = (packed & 0x40) != 0;
    if (packed & 0x80) {
      item.ItemBits = static_cast<uint8_t>((packed & 7) + 1);
      frame.OwnColors = true;
      ReadColors(in, item.ItemColors, 1 << item.ItemBits);
    } else {
      frame.OwnColors = false;
      item.ItemColors = GifColorMap{};
    }
    uint8_t minimum = in.Byte();
    item.CodeStream->WriteBuffer(&minimum, 1);
    while (!in.AtEnd()) {
      uint8_t length = in.Byte();
      // A sub-block longer than the data left marks the frame corrupt and drops the rest, keeping
      // the sub-blocks before it.
      if (length > in.Left()) {
        frame.DataCorrupt = true;
        in.Skip(in.Left());
        break;
      }
      item.CodeStream->WriteBuffer(&length, 1);
      if (length == 0) break;
      item.CodeStream->WriteBuffer(in.Here(), length);
      in.Skip(length);
    }
    item.CodeStream->SetPosition(0);
    // A width or height of 0 in the descriptor takes the logical screen's.
    if (width == 0) width = image.LogicalWidth;
    if (height == 0) height = image.LogicalHeight;
    frame.FrameLeft = left;
    frame.FrameTop = top;
    item.ItemWidth = width;
    item.ItemHeight = height;
    item.ItemFlags = packed;
    // A frame without a table of its own gets a copy of the global one, so the key index below is
    // checked against the colours it decodes with.
    if (!frame.OwnColors) item.ItemColors = globalData->ScreenColors;
    frame.DelayMs = 0;
    if (frame.ExtensionList) {
      for (const auto& block : *frame.ExtensionList) {
        if (block->BlockKind != kGraphicControl) continue;
        uint8_t flags = block->FixedPart[1];
        int32_t index = block->FixedPart[4];
        // Bit 0 of the control flags marks a key index; an index past the table's end is ignored,
        // leaving any earlier key.
        if (flags & 1) {
          if (index < item.ItemColors.Count) {
            frame.KeyColor = item.ItemColors.ColorOf(index);
            frame.KeyIndex = index;
          }
        } else {
          frame.KeyColor = clNone;
          frame.KeyIndex = -1;
        }
        // The delay counts hundredths of a second, so 25 gives 250 ms. With several control blocks
        // the longest delay is kept, while the disposal comes from the last.
        uint32_t delay = block->FixedPart[2] | block->FixedPart[3] << 8;
        frame.DelayMs = std::max(frame.DelayMs, delay * 10);
        frame.DisposalCode = (flags >> 2) & 7;
      }
    }
  } catch (...) {
    // The frame loses its partial code data, and ReadGif never adds it because the error leaves
    // before push_back.
    item.CodeStream.reset();
    throw;
  }
}

}  // namespace

// The whole file is built in memory first, so stream receives nothing when a step fails part way.
void TGIFImage::WriteGif(TStream& stream, bool withSize) {
  if (FrameList.empty()) throw EInvalidGraphicOperation("No GIF Data to write");
  // Encoding comes first because it fills in missing code data and control blocks and may raise
  // GifVersion to 2 before the header is written.
  EncodeFrames();
  TMemoryStream out;
  // A trailing comment is an extension block, which only the 89a header allows.
  if (!GlobalData->TrailingComment.empty()) GifVersion = 2;
  out.WriteBuffer(GifVersion == 2 ? "GIF89a" : "GIF87a", 6);
  // Recomputing the screen from the frames may decode frames that have code data but no bitmap
  // yet.
  RecalcLogicalSize();
  PutWord(out, LogicalWidth);
  PutWord(out, LogicalHeight);
  const GifColorMap& global = GlobalData->ScreenColors;
  uint8_t packed = 0;
  if (global.Count > 0) {
    packed = static_cast<uint8_t>(0x80 + (ColorCountToBits(global.Count) - 1) * 16 +
                                  ((GlobalData->ScreenBits - 1) & 7));
  }
  PutByte(out, packed);
  // A background colour not in the global table is written as index 0.
  PutByte(out, static_cast<uint8_t>(std::max(FindMapIndex(global, ScreenBackColor), 0)));
  PutByte(out, GlobalData->ScreenAspect);
  if (global.Count > 0) out.WriteBuffer(&global.Colors[0][0], global.Count * 3);
  // The loop block is written only for more than one frame, with LoopCount as its count and a
  // closing zero.
  if (LoopEnabled && FrameCount() > 1) {
    out.WriteBuffer("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    PutWord(out, LoopCount);
    PutByte(out, 0);
  }
  // Indexed by the kind's low two bits. For a block to be written with the label it was read with,
  // the kinds must run in the order graphic control, plain text, application, comment, the same
  // order FixedSize's table uses.
  static constexpr uint8_t kLabels[4] = {0xF9, 0x01, 0xFF, 0xFE};
  for (const auto& frame : FrameList) {
    if (frame->ExtensionList) {
      for (const auto& block : *frame->ExtensionList) {
        PutByte(out, 0x21);
        PutByte(out, kLabels[block->BlockKind & 3]);
        out.WriteBuffer(block->FixedPart, TExtension::FixedSize(block->BlockKind));
        if (block->BlockKind != kGraphicControl) PutSubBlockStrings(out, block->SubBlocks);
      }
    }
    PutByte(out, 0x2C);
    TGIFItem& item = *frame->FrameData;
    PutWord(out, static_cast<uint32_t>(frame->FrameLeft));
    PutWord(out, static_cast<uint32_t>(frame->FrameTop));
    PutWord(out, static_cast<uint32_t>(item.ItemWidth));
    PutWord(out, static_cast<uint32_t>(item.ItemHeight));
    // The descriptor declares a local table of 2^bits entries only when one is written, and
    // then all of them, so a reader never takes coded data for colours. A frame of its own
    // without colours (one from a file with no tables) is written with none.
    const int32_t entries = std::clamp(item.ItemColors.Count, 0, 256);
    const bool localTable = frame->OwnColors && entries > 0;
    uint8_t flags = 0;
    uint8_t bits = 1;
    if (localTable) {
      while (bits < 8 && (1 << bits) < entries) ++bits;
      item.ItemBits = bits;
      flags = static_cast<uint8_t>(0x80 + bits - 1);
    }
    if (frame->InterlacedRows) flags |= 0x40;
    PutByte(out, flags);
    if (localTable) {
      uint8_t table[256][3] = {};
      std::memcpy(table, item.ItemColors.Colors, static_cast<size_t>(entries) * 3);
      out.WriteBuffer(&table[0][0], (1 << bits) * 3);
    }
    // The code data is written as stored; a frame without any gets nothing after its descriptor.
    if (item.CodeStream) {
      out.WriteBuffer(item.CodeStream->GetMemory(), static_cast<int32_t>(item.CodeStream->GetSize()));
    }
  }
  if (!GlobalData->TrailingComment.empty()) {
    PutByte(out, 0x21);
    PutByte(out, 0xFE);
    PutSubBlockStrings(out, GlobalData->TrailingComment);
  }
  PutByte(out, 0x3B);
  // With withSize the file is preceded by its length in four little-endian bytes, the form
  // ReadData reads back.
  if (withSize) {
    auto size = static_cast<uint32_t>(out.GetSize());
    uint8_t bytes[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                        static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
    stream.WriteBuffer(bytes, 4);
  }
  stream.WriteBuffer(out.GetMemory(), static_cast<int32_t>(out.GetSize()));
}

}  // namespace calmora::gif
