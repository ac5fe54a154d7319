// The GIF picture class of the picture system: an image of any number of frames, each kept as
// its GIF data (colour table and LZW-coded bytes) and, made on demand from it, a bitmap; and
// the set-up that registers the class for the "gif" extension and its clipboard format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_bitmap.h"
#include "platform/graphic.h"
#include "platform/streams.h"

namespace calmora::gif {

using platform::clDefault;
using platform::clNone;
using platform::EInvalidGraphicOperation;
using platform::TBitmap;
using platform::TCanvas;
using platform::TGraphic;
using platform::TPersistent;
using platform::TRect;
using platform::TSharedImage;

// A colour table: count entries (0 to 256) of red, green, blue in file order.
struct GifColorMap {
  int32_t Count = 0;
  uint8_t Colors[256][3] = {};
  // The entry as a toolkit colour: red + green x 256 + blue x 65536.
  uint32_t ColorOf(int32_t index) const {
    return Colors[index][0] | uint32_t{Colors[index][1]} << 8 | uint32_t{Colors[index][2]} << 16;
  }
};

// The first entry of the map whose colour is the given one; -1 for none or clNone.
int32_t FindMapIndex(const GifColorMap& map, uint32_t color);

// Data shared by images assigned from one another.
class TGIFData : public TSharedImage {
 public:
  std::vector<std::string> TrailingComment;  // comment blocks after the last image
  uint8_t ScreenAspect = 0;
  uint8_t ScreenBits = 0;
  uint8_t ScreenColorRes = 0;
  GifColorMap ScreenColors;

 protected:
  void FreeHandle() override { TrailingComment.clear(); }
};

// The coded data of one frame, shared by frames assigned from one another.
class TGIFItem : public TSharedImage {
 public:
  // The LZW minimum code size byte, the data sub-blocks and the zero block, as in the file.
  std::unique_ptr<TMemoryStream> CodeStream;
  int32_t ItemWidth = 0;
  int32_t ItemHeight = 0;
  uint8_t ItemFlags = 0;
  uint8_t ItemBits = 0;
  GifColorMap ItemColors;

 protected:
  void FreeHandle() override { CodeStream.reset(); }
};

enum : uint8_t { kGraphicControl = 0, kPlainText = 1, kApplication = 2, kComment = 3 };

// A graphic control, plain-text, application or comment block.
class TExtension : public TPersistent {
 public:
  std::string ClassName() const override { return "TExtension"; }
  void Assign(TPersistent* source) override;
  // Bytes of the fixed part of a kind: 6, 13, 12, 0.
  static int32_t FixedSize(uint8_t kind);

  uint8_t BlockKind = kComment;
  std::vector<std::string> SubBlocks;
  // From the block-size byte on.
  uint8_t FixedPart[13] = {};
};

using TExtensionList = std::vector<std::unique_ptr<TExtension>>;

// The last block of that kind; null for none or a null list.
TExtension* FindExtensionOfKind(TExtensionList* list, uint8_t kind);

class TGIFImage;

// The pixels a frame's key index left out when it was decoded, kept for the bitmap made then:
// a stamp of that bitmap tells whether it has been edited since.
struct TKeyMask {
  std::unique_ptr<uint8_t[]> Pixels;  // Width x Height bytes, top-down
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Index = -1;
  uint64_t BitmapStamp = 0;
};

class TGIFFrame : public TPersistent {
 public:
  explicit TGIFFrame(TGIFImage* owner);
  ~TGIFFrame() override;
  TGIFFrame(const TGIFFrame&) = delete;
  TGIFFrame& operator=(const TGIFFrame&) = delete;

  std::string ClassName() const override { return "TGIFFrame"; }
  void Assign(TPersistent* source) override;
  void AssignTo(TPersistent* dest) override;

  // Releases the coded data for a new empty one and resets the frame's fields.
  void ResetFrameData();
  // The bitmap, decoded from the coded data on first use.
  TBitmap* FrameBitmapOf();
  int32_t FramePixelWidth();
  int32_t FramePixelHeight();
  // The lines of the frame's comment block, made when missing.
  std::vector<std::string>& FrameComment();
  void SetFrameComment(const std::vector<std::string>& lines);
  // Which pixels of the bitmap the transparent index leaves out (top-down, one byte per pixel,
  // 1 = left out); null unless the frame was decoded with a key index, KeyIndex and KeyColor
  // are still that index and its entry's colour, and the bitmap still holds the pixels
  // decoded. Without it the frame is keyed on KeyColor.
  const uint8_t* KeyMaskFor(TBitmap& bitmap) const;

  TGIFImage* OwnerImage;
  std::unique_ptr<TBitmap> FrameBitmap;
  TGIFItem* FrameData = nullptr;
  std::unique_ptr<TExtensionList> ExtensionList;
  int32_t FrameLeft = 0;
  int32_t FrameTop = 0;
  bool InterlacedRows = false;
  bool DataCorrupt = false;
  bool GrayOnly = false;
  uint32_t KeyColor = clNone;
  // Milliseconds; a file holds hundredths of a second up to 65,535, all of which fit.
  uint32_t DelayMs = 0;
  uint8_t DisposalCode = 0;
  bool OwnColors = false;
  // The transparent index the frame was read with (-1 none). It stays the frame's key as long
  // as KeyColor is still that entry's colour and the coded data is the one read.
  int32_t KeyIndex = -1;

 private:
  friend void DecodeToBitmap(TGIFFrame& frame, TBitmap& bitmap);
  // Shared, never changed once made: frames assigned from one another hold the same mask.
  std::shared_ptr<const TKeyMask> KeyMask_;
};

class TGIFImage : public TGraphic {
 public:
  TGIFImage();
  ~TGIFImage() override;
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;

  std::string ClassName() const override { return "TGIFImage"; }
  void AssignTo(TPersistent* dest) override;
  void Assign(TPersistent* source) override;
  void Draw(TCanvas& canvas, const TRect& rect) override;
  bool Equals(TGraphic* graphic) override;
  bool GetEmpty() const override;
  int32_t GetHeight() const override;
  uint32_t GetPalette() override;
  bool GetTransparent() const override;
  int32_t GetWidth() const override;
  void ReadData(TStream& stream) override;
  bool SetHeight(int32_t height) override;
  bool SetWidth(int32_t width) override;
  void WriteData(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  void LoadFromClipboardFormat(uint32_t format, const std::string& data,
                               uint32_t palette) override;
  void SaveToClipboardFormat(uint32_t& format, std::string& data, uint32_t& palette) override;
  virtual int32_t AddFrame(TGraphic* graphic);

  void ResetImage();
  TBitmap* CurrentBitmap();
  // Removes and frees frame index; the current frame becomes 0, or -1 without frames.
  void RemoveFrame(int32_t index);
  // The largest left + width and top + height over the frames.
  void RecalcLogicalSize();
  int32_t FrameCount() const { return static_cast<int32_t>(FrameList.size()); }
  TGIFFrame* Frame(int32_t index) const { return FrameList[static_cast<size_t>(index)].get(); }

  // Reads size bytes from the stream's position (gif_file.cpp).
  void ReadGif(int32_t size, TStream& stream, bool decodeFirst);
  void WriteGif(TStream& stream, bool withSize);
  // Frames without coded data are encoded; every frame's graphic control block is updated.
  void EncodeFrames();

  TGIFData* GlobalData = nullptr;
  uint8_t GifVersion = 0;  // 0 none yet, 1 "87a", 2 "89a"
  std::vector<std::unique_ptr<TGIFFrame>> FrameList;
  int32_t CurrentFrame = -1;
  uint16_t LogicalWidth = 0;
  uint16_t LogicalHeight = 0;
  uint32_t ScreenBackColor = clNone;
  bool LoopEnabled = false;
  uint16_t LoopCount = 1;

 private:
  bool CurrentInRange() const { return CurrentFrame >= 0 && CurrentFrame < FrameCount(); }
  void SyncControlBlock(TGIFFrame& frame);
};

// 2, 4, 8 ... 256 give 1 to 8; any other count fails with "Wrong number of colors; must be a
// power of 2".
int32_t ColorCountToBits(int32_t count);

// The "GIF Image" clipboard format's id (0 before InitGifUnit).
uint32_t GifClipboardFormat();
// Registers the class with the picture system and the clipboard format; FinalizeGifUnit
// unregisters it.
void InitGifUnit();
void FinalizeGifUnit();

}  // namespace calmora::gif
