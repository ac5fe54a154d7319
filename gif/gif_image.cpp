// The GIF picture class and its frames: creation, assignment between images, frames, bitmaps
// and other pictures, drawing the current frame, the clipboard, and the data the writer
// brings up to date before writing.
#include "gif/gif_image.h"

#include <algorithm>

#include "gif/gif_pixels.h"
#include "gif/gif_support.h"
#include "platform/canvas.h"

namespace calmora::gif {

// The first entry of the colour wins, so of two equal entries the lower index is returned. clNone,
// or a colour not in the table, gives -1.
int32_t FindMapIndex(const GifColorMap& map, uint32_t color) {
  if (color == clNone) return -1;
  for (int32_t i = 0; i < std::clamp(map.Count, 0, 256); ++i) {
    if (map.ColorOf(i) == color) return i;
  }
  return -1;
}

// ---- TExtension ----

int32_t TExtension::FixedSize(uint8_t kind) {
  // The fixed bytes per kind, block-size byte included; a kind of 4 or more has none.
  static constexpr int32_t kSizes[4] = {6, 13, 12, 0};
  return kind < 4 ? kSizes[kind] : 0;
}

// Copies the kind, fixed bytes and sub-block strings; any other source goes to the base class.
void TExtension::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TExtension*>(source)) {
    BlockKind = other->BlockKind;
    std::copy(std::begin(other->FixedPart), std::end(other->FixedPart), FixedPart);
    SubBlocks = other->SubBlocks;
    return;
  }
  TPersistent::Assign(source);
}

TExtension* FindExtensionOfKind(TExtensionList* list, uint8_t kind) {
  if (list == nullptr) return nullptr;
  // Searching from the back finds the last of several blocks of one kind; a null list gives null.
  for (auto it = list->rbegin(); it != list->rend(); ++it) {
    if ((*it)->BlockKind == kind) return it->get();
  }
  return nullptr;
}

// ---- TGIFFrame ----

TGIFFrame::TGIFFrame(TGIFImage* owner) : OwnerImage(owner) { ResetFrameData(); }

// FrameData may be shared with other frames through Assign; each frame takes a Reference on it and
// gives it back with Release.
TGIFFrame::~TGIFFrame() {
  if (FrameData != nullptr) FrameData->Release();
}

// The frame gets a new item of its own, and its placement, key, delay and flags are cleared; the
// bitmap and the extension blocks are left as they are.
void TGIFFrame::ResetFrameData() {
  if (FrameData != nullptr) FrameData->Release();
  FrameData = new TGIFItem;
  FrameData->Reference();
  GrayOnly = false;
  DataCorrupt = false;
  InterlacedRows = false;
  OwnColors = false;
  KeyColor = clNone;
  KeyIndex = -1;
  KeyMask_.reset();
  FrameLeft = 0;
  FrameTop = 0;
  DelayMs = 0;
  DisposalCode = 0;
}

TBitmap* TGIFFrame::FrameBitmapOf() {
  // A decoded bitmap that is not empty is reused. An empty one is replaced by a new bitmap on
  // every call, decoded only when there is code data.
  if (FrameBitmap && !FrameBitmap->GetEmpty()) return FrameBitmap.get();
  FrameBitmap = std::make_unique<TBitmap>();
  if (FrameData->CodeStream && FrameData->CodeStream->GetSize() > 0) {
    DecodeToBitmap(*this, *FrameBitmap);
  }
  return FrameBitmap.get();
}

const uint8_t* TGIFFrame::KeyMaskFor(TBitmap& bitmap) const {
  // The stored mask is used only while it was built for the current key index and that index still
  // holds the key colour in the table. The bitmap must also have the size and stamp it had when
  // the mask was built; otherwise the draw gets no mask.
  if (!KeyMask_ || KeyMask_->Index != KeyIndex) return nullptr;
  const GifColorMap& colors = FrameData->ItemColors;
  if (KeyIndex < 0 || KeyIndex >= colors.Count || colors.ColorOf(KeyIndex) != KeyColor) {
    return nullptr;
  }
  // Edited pixels no longer say which index they were: the mask would leave out the wrong ones.
  if (KeyMask_->Width != bitmap.GetWidth() || KeyMask_->Height != bitmap.GetHeight() ||
      KeyMask_->BitmapStamp != BitmapStampOf(bitmap)) {
    return nullptr;
  }
  return KeyMask_->Pixels.get();
}

int32_t TGIFFrame::FramePixelWidth() {
  bool hasData = FrameData->CodeStream && FrameData->CodeStream->GetSize() > 0;
  // A frame with neither a bitmap nor code data measures 0 without creating an empty bitmap;
  // otherwise the bitmap is decoded when needed.
  if (!FrameBitmap && !hasData) return 0;
  return FrameBitmapOf()->GetWidth();
}

int32_t TGIFFrame::FramePixelHeight() {
  bool hasData = FrameData->CodeStream && FrameData->CodeStream->GetSize() > 0;
  if (!FrameBitmap && !hasData) return 0;
  return FrameBitmapOf()->GetHeight();
}

std::vector<std::string>& TGIFFrame::FrameComment() {
  // Returns the lines of the last comment block, appending an empty block when there is none so
  // the caller can fill it. A block left empty is removed by SyncControlBlock before writing.
  TExtension* block = FindExtensionOfKind(ExtensionList.get(), kComment);
  if (block == nullptr) {
    if (!ExtensionList) ExtensionList = std::make_unique<TExtensionList>();
    ExtensionList->push_back(std::make_unique<TExtension>());
    block = ExtensionList->back().get();
    block->BlockKind = kComment;
  }
  return block->SubBlocks;
}

void TGIFFrame::SetFrameComment(const std::vector<std::string>& lines) { FrameComment() = lines; }

void TGIFFrame::Assign(TPersistent* source) {
  // A null source clears the frame, bitmap included.
  if (source == nullptr) {
    ResetFrameData();
    FrameBitmap.reset();
  } else if (auto* frame = dynamic_cast<TGIFFrame*>(source)) {
    if (frame == this) return;
    // The source's item is referenced before this frame's is released, so an item both frames
    // already share survives.
    frame->FrameData->Reference();
    FrameData->Release();
    FrameData = frame->FrameData;
    // A frame coming from another image counts as having its own colours, so the writer gives it a
    // local table. TGIFImage::Assign sets the flag back when it shares the global data.
    OwnColors = frame->OwnerImage == OwnerImage ? frame->OwnColors : true;
    FrameLeft = frame->FrameLeft;
    FrameTop = frame->FrameTop;
    InterlacedRows = frame->InterlacedRows;
    KeyColor = frame->KeyColor;
    KeyIndex = frame->KeyIndex;
    KeyMask_ = frame->KeyMask_;
    DelayMs = frame->DelayMs;
    DisposalCode = frame->DisposalCode;
    GrayOnly = frame->GrayOnly;
    DataCorrupt = frame->DataCorrupt;
    // A source not decoded yet leaves this frame to decode the new data itself: a bitmap kept
    // from before would show and measure the old pixels.
    if (frame->FrameBitmap) {
      auto copy = std::make_unique<TBitmap>();
      copy->Assign(frame->FrameBitmap.get());
      FrameBitmap = std::move(copy);
    } else {
      FrameBitmap.reset();
    }
    // Of the source's extension blocks, only the last comment with lines is copied.
    // SyncControlBlock rebuilds the graphic control block from the fields when writing.
    TExtension* comment = FindExtensionOfKind(frame->ExtensionList.get(), kComment);
    if (comment != nullptr && !comment->SubBlocks.empty()) SetFrameComment(comment->SubBlocks);
  } else if (auto* image = dynamic_cast<TGIFImage*>(source)) {
    if (image->FrameCount() == 0) {
      Assign(nullptr);
    } else {
      // An image hands over its current frame clamped into range, so -1 gives frame 0.
      Assign(image->Frame(std::clamp(image->CurrentFrame, 0, image->FrameCount() - 1)));
    }
    return;
  } else if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    if (graphic->GetEmpty()) {
      Assign(nullptr);
      return;
    }
    ResetFrameData();
    auto bitmap = std::make_unique<TBitmap>();
    try {
      bitmap->Assign(graphic);
    } catch (const Exception&) {
      // A picture that cannot copy itself is drawn over fuchsia instead.
      bitmap = std::make_unique<TBitmap>();
      TCanvas* canvas = bitmap->GetCanvas();
      canvas->Brush.Color = 0xFF00FF;
      bitmap->SetSize(graphic->GetWidth(), graphic->GetHeight());
      canvas->FillRect(0, 0, bitmap->GetWidth(), bitmap->GetHeight());
      graphic->Draw(*canvas, TRect{0, 0, graphic->GetWidth(), graphic->GetHeight()});
    }
    // The key colour is set with KeyIndex still -1, so writing looks the index up by colour. A
    // bitmap source gives its own transparent colour; any other picture gives the brush colour of
    // the new bitmap's canvas.
    if (graphic->GetTransparent()) {
      if (auto* sourceBitmap = dynamic_cast<TBitmap*>(graphic)) {
        KeyColor = sourceBitmap->GetTransparentColor();
      } else {
        KeyColor = bitmap->GetCanvas()->Brush.Color;
      }
    }
    FrameBitmap = std::move(bitmap);
  } else {
    TPersistent::Assign(source);
    return;
  }
  // The null, frame and picture branches end here, so the owner's logical screen follows the new
  // size.
  if (OwnerImage != nullptr) OwnerImage->RecalcLogicalSize();
}

void TGIFFrame::AssignTo(TPersistent* dest) {
  // Frames and images take this frame through their own Assign. Other pictures get the decoded
  // bitmap, and a bitmap also gets the key colour as its transparent colour.
  if (dynamic_cast<TGIFFrame*>(dest) != nullptr || dynamic_cast<TGIFImage*>(dest) != nullptr) {
    dest->Assign(this);
    return;
  }
  auto* graphic = dynamic_cast<TGraphic*>(dest);
  if (graphic == nullptr) {
    TPersistent::AssignTo(dest);
    return;
  }
  graphic->Assign(FrameBitmapOf());
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic); bitmap != nullptr && KeyColor != clNone) {
    bitmap->SetTransparentColor(KeyColor);
    bitmap->SetTransparent(true);
  }
}

// ---- TGIFImage ----

TGIFImage::TGIFImage() {
  ResetImage();
  // With transparency on, GetTransparent depends only on whether any frame has a key colour.
  Transparent_ = true;
}

TGIFImage::~TGIFImage() {
  OnChange = nullptr;
  if (GlobalData != nullptr) GlobalData->Release();
  FrameList.clear();
}

// The image gets new global data of its own, no frames, no current frame and version 0, which
// AddFrame raises to 1.
void TGIFImage::ResetImage() {
  if (GlobalData != nullptr) GlobalData->Release();
  GlobalData = new TGIFData;
  GlobalData->Reference();
  FrameList.clear();
  CurrentFrame = -1;
  ScreenBackColor = clNone;
  LoopCount = 1;
  LoopEnabled = false;
  GifVersion = 0;
}

void TGIFImage::RemoveFrame(int32_t index) {
  if (index < 0 || index >= FrameCount()) return;
  FrameList.erase(FrameList.begin() + index);
  // The current frame becomes the first, or -1 when none is left, whichever frame was current
  // before.
  CurrentFrame = FrameList.empty() ? -1 : 0;
}

void TGIFImage::Draw(TCanvas& canvas, const TRect& rect) {
  if (!CurrentInRange()) return;
  TGIFFrame& frame = *Frame(CurrentFrame);
  TBitmap* bitmap = frame.FrameBitmapOf();
  // Keyed drawing is used only when transparency is on and this frame has a key. Otherwise the
  // bitmap is copied into rect, and an empty bitmap draws nothing.
  if (GetTransparent() && frame.KeyColor != clNone) {
    const uint8_t* mask = frame.KeyMaskFor(*bitmap);
    DrawBitmapRectKeyed(canvas, rect.Left, rect.Top, rect.Width(), rect.Height(),
                        TRect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()}, *bitmap,
                        frame.KeyColor, mask);
  } else if (!bitmap->GetEmpty()) {
    canvas.CopyRect(rect.Left, rect.Top, rect.Right, rect.Bottom, *bitmap->GetCanvas(), 0, 0,
                    bitmap->GetWidth(), bitmap->GetHeight());
  }
}

bool TGIFImage::GetEmpty() const {
  if (FrameList.empty()) return true;
  if (CurrentFrame >= FrameCount()) return true;
  // A current frame of -1 is judged by frame 0. Any bitmap object counts as content; without one,
  // content means non-empty code data.
  const TGIFFrame& frame = *Frame(std::max(CurrentFrame, 0));
  if (frame.FrameBitmap) return false;
  return !frame.FrameData->CodeStream || frame.FrameData->CodeStream->GetSize() == 0;
}

int32_t TGIFImage::GetWidth() const {
  if (GetEmpty() || !CurrentInRange()) return 0;
  // The size comes from the current frame's bitmap, decoded on first use, not from the logical
  // screen.
  return Frame(CurrentFrame)->FrameBitmapOf()->GetWidth();
}

int32_t TGIFImage::GetHeight() const {
  if (GetEmpty() || !CurrentInRange()) return 0;
  return Frame(CurrentFrame)->FrameBitmapOf()->GetHeight();
}

bool TGIFImage::SetWidth(int32_t) {
  throw EInvalidGraphicOperation("Cannot change the Size of a GIF image");
}

bool TGIFImage::SetHeight(int32_t) {
  throw EInvalidGraphicOperation("Cannot change the Size of a GIF image");
}

uint32_t TGIFImage::GetPalette() {
  if (FrameList.empty()) return 0;
  return CurrentBitmap()->GetPalette();
}

bool TGIFImage::GetTransparent() const {
  if (!Transparent_) return false;
  return std::any_of(FrameList.begin(), FrameList.end(),
                     [](const auto& frame) { return frame->KeyColor != clNone; });
}

bool TGIFImage::Equals(TGraphic* graphic) {
  auto* other = dynamic_cast<TGIFImage*>(graphic);
  // Two images are equal only when they share one global data, as after Assign from one to the
  // other.
  return other != nullptr && other->GlobalData == GlobalData;
}

// With no frames, assigning an empty bitmap resets the image and adds one frame; the AddFrame
// after it runs only if no frame was added.
TBitmap* TGIFImage::CurrentBitmap() {
  if (!FrameList.empty()) {
    return Frame(CurrentInRange() ? CurrentFrame : 0)->FrameBitmapOf();
  }
  CurrentFrame = 0;
  TBitmap empty;
  Assign(&empty);
  if (FrameList.empty()) AddFrame(&empty);
  return Frame(0)->FrameBitmapOf();
}

int32_t TGIFImage::AddFrame(TGraphic* graphic) {
  FrameList.push_back(std::make_unique<TGIFFrame>(this));
  // The new frame becomes current before its content is assigned. A first frame means version 1
  // unless the version is already set; more than one frame means version 2.
  CurrentFrame = FrameCount() - 1;
  FrameList.back()->Assign(graphic);
  if (GifVersion == 0) GifVersion = 1;
  if (FrameCount() > 1) GifVersion = 2;
  return CurrentFrame;
}

void TGIFImage::Assign(TPersistent* source) {
  if (source == nullptr) {
    ResetImage();
    Changed(this);
  } else if (auto* image = dynamic_cast<TGIFImage*>(source)) {
    if (image == this) return;
    // As in the frame's Assign, the reference comes before the release so shared data stays alive.
    image->GlobalData->Reference();
    GlobalData->Release();
    GlobalData = image->GlobalData;
    GifVersion = image->GifVersion;
    ScreenBackColor = image->ScreenBackColor;
    LoopCount = image->LoopCount;
    LoopEnabled = image->LoopEnabled;
    // Each frame is copied and shares its item with the source's. OwnColors is set back after each
    // Assign because the source frames belong to another image.
    FrameList.clear();
    for (const auto& from : image->FrameList) {
      auto frame = std::make_unique<TGIFFrame>(this);
      frame->Assign(from.get());
      frame->OwnColors = from->OwnColors;
      FrameList.push_back(std::move(frame));
    }
    LogicalWidth = image->LogicalWidth;
    LogicalHeight = image->LogicalHeight;
    CurrentFrame = image->CurrentFrame;
    Changed(this);
  } else if (auto* frame = dynamic_cast<TGIFFrame*>(source)) {
    // Everything the new image needs is copied before ResetImage, which may free the source
    // when it is one of this image's own frames.
    auto copy = std::make_unique<TGIFFrame>(this);
    copy->Assign(frame);
    TGIFData* from = frame->OwnerImage != nullptr ? frame->OwnerImage->GlobalData : nullptr;
    // A source frame without an owner leaves the new global data with the values of a fresh
    // TGIFData.
    TGIFData screen;
    if (from != nullptr) {
      screen.ScreenAspect = from->ScreenAspect;
      screen.ScreenBits = from->ScreenBits;
      screen.ScreenColorRes = from->ScreenColorRes;
      screen.ScreenColors = from->ScreenColors;
    }
    ResetImage();
    GlobalData->ScreenAspect = screen.ScreenAspect;
    GlobalData->ScreenBits = screen.ScreenBits;
    GlobalData->ScreenColorRes = screen.ScreenColorRes;
    GlobalData->ScreenColors = screen.ScreenColors;
    FrameList.push_back(std::move(copy));
    CurrentFrame = 0;
    if (GifVersion == 0) GifVersion = 1;
    Changed(this);
  } else if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    ResetImage();
    AddFrame(bitmap);
    Changed(this);
  } else {
    TGraphic::Assign(source);
  }
}

void TGIFImage::AssignTo(TPersistent* dest) {
  if (auto* image = dynamic_cast<TGIFImage*>(dest)) {
    image->Assign(this);
    return;
  }
  auto* graphic = dynamic_cast<TGraphic*>(dest);
  if (graphic == nullptr) {
    TGraphic::AssignTo(dest);
  } else if (GetEmpty()) {
    graphic->Assign(nullptr);
  } else if (CurrentFrame < 0) {
    graphic->Assign(CurrentBitmap());
  } else {
    Frame(std::min(CurrentFrame, FrameCount() - 1))->AssignTo(graphic);
  }
}

void TGIFImage::LoadFromStream(TStream& stream) {
  // Everything from the position to the end is read, and it must fit in 32 bits; the first frame
  // is decoded at once.
  int64_t size = stream.GetSize() - stream.GetPosition();
  if (size < 0 || size > INT32_MAX) throw EReadError("Stream read error");
  ReadGif(static_cast<int32_t>(size), stream, true);
}

void TGIFImage::SaveToStream(TStream& stream) { WriteGif(stream, false); }

void TGIFImage::ReadData(TStream& stream) {
  uint8_t bytes[4];
  stream.ReadBuffer(bytes, 4);
  // Reads the four-byte little-endian length that WriteData puts in front. A length with the high
  // bit set turns negative and is refused, as is one past the stream's end.
  auto size = static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                                   uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
  if (size < 0 || size > stream.GetSize() - stream.GetPosition()) {
    throw EReadError("Stream read error");
  }
  ReadGif(size, stream, true);
}

void TGIFImage::WriteData(TStream& stream) { WriteGif(stream, true); }

void TGIFImage::RecalcLogicalSize() {
  int64_t width = 0;
  int64_t height = 0;
  for (const auto& frame : FrameList) {
    // A frame without bitmap or data is measured without making it an empty bitmap.
    width = std::max(width, int64_t{frame->FrameLeft} + frame->FramePixelWidth());
    height = std::max(height, int64_t{frame->FrameTop} + frame->FramePixelHeight());
  }
  LogicalWidth = static_cast<uint16_t>(std::clamp<int64_t>(width, 0, 65535));
  LogicalHeight = static_cast<uint16_t>(std::clamp<int64_t>(height, 0, 65535));
}

void TGIFImage::EncodeFrames() {
  for (const auto& frame : FrameList) {
    TGIFItem& item = *frame->FrameData;
    // Only frames without code data are encoded, so frames read from a file keep their data as
    // read. Control blocks are then brought up to date for every frame.
    if (!item.CodeStream || item.CodeStream->GetSize() == 0) {
      item.CodeStream.reset();
      EncodeFrame(*frame);
    }
  }
  for (const auto& frame : FrameList) SyncControlBlock(*frame);
}

void TGIFImage::SyncControlBlock(TGIFFrame& frame) {
  TExtension* control = FindExtensionOfKind(frame.ExtensionList.get(), kGraphicControl);
  // A control block is created only when the frame has a delay, a key or a disposal; an existing
  // one is updated even when all three are cleared.
  if (control == nullptr &&
      (frame.DelayMs != 0 || frame.KeyColor != clNone || frame.DisposalCode != 0)) {
    if (!frame.ExtensionList) frame.ExtensionList = std::make_unique<TExtensionList>();
    frame.ExtensionList->push_back(std::make_unique<TExtension>());
    control = frame.ExtensionList->back().get();
    control->BlockKind = kGraphicControl;
    std::fill(std::begin(control->FixedPart), std::end(control->FixedPart), 0);
    // The first fixed byte is the block size of 4 data bytes; the rest start as zero.
    control->FixedPart[0] = 4;
  }
  if (control != nullptr) {
    // A delay longer than the field holds is written as the longest it holds.
    const auto delay = static_cast<uint16_t>(std::min<uint32_t>(frame.DelayMs / 10, 65535));
    // Milliseconds become hundredths rounded down, so 250 gives 25 and 5 gives 0; the count is
    // stored low byte first.
    control->FixedPart[2] = static_cast<uint8_t>(delay);
    control->FixedPart[3] = static_cast<uint8_t>(delay >> 8);
    const GifColorMap& colors = frame.FrameData->ItemColors;
    // An unedited frame keeps the index it was read with, even when another entry of its
    // table has the same colour.
    int32_t index = frame.KeyIndex >= 0 && frame.KeyIndex < colors.Count &&
                            colors.ColorOf(frame.KeyIndex) == frame.KeyColor
                        ? frame.KeyIndex
                        : FindMapIndex(colors, frame.KeyColor);
    uint8_t packed = control->FixedPart[1];
    // Without a matching entry, the key bit is cleared and the stored index is left as it was.
    if (index >= 0) {
      control->FixedPart[4] = static_cast<uint8_t>(index);
      packed |= 1;
    } else {
      packed &= static_cast<uint8_t>(~1);
    }
    // The disposal goes into bits 2 to 4, so code 2 sets 0x08; the other flag bits are kept.
    packed = static_cast<uint8_t>((packed & ~0x1C) | ((frame.DisposalCode & 7) << 2));
    control->FixedPart[1] = packed;
  }
  if (frame.ExtensionList) {
    auto& list = *frame.ExtensionList;
    // Empty comment blocks, such as those FrameComment adds and nothing fills, are dropped; any
    // block left makes the file need version 89a.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const auto& block) {
                                return block->BlockKind == kComment && block->SubBlocks.empty();
                              }),
               list.end());
    if (!list.empty()) GifVersion = 2;
  }
}

}  // namespace calmora::gif
