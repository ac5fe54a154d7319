// The unit's set-up and the clipboard pair of the picture class.
#include <algorithm>

#include "gif/dib_reduce.h"
#include "gif/gif_image.h"
#include "platform/clipboard.h"
#include "platform/clipboard_formats.h"
#include "platform/picture.h"

namespace calmora::gif {

namespace {

uint32_t GifFormat = 0;

std::unique_ptr<TGraphic> MakeGifImage() { return std::make_unique<TGIFImage>(); }

}  // namespace

uint32_t GifClipboardFormat() { return GifFormat; }

void InitGifUnit() {
  BuildLevelTables();
  GifFormat = platform::RegisterClipboardFormat("GIF Image");
  // TGIFFrame and TGIFImage are not registered as persistent classes: the platform streams no
  // forms and has no registry of persistent classes to hold them. The picture registry below
  // (TGIFImage by extension and by clipboard format) is the class's only registration.
  platform::RegisterFileFormat("gif", "CompuServe GIF Image", "TGIFImage", MakeGifImage);
  platform::RegisterClipboardFormat(GifFormat, "TGIFImage", MakeGifImage);
}

void FinalizeGifUnit() { platform::UnregisterGraphicClass("TGIFImage"); }

void TGIFImage::SaveToClipboardFormat(uint32_t& format, std::string& data, uint32_t& palette) {
  if (FrameList.empty()) return;
  Frame(0)->FrameBitmapOf()->SaveToClipboardFormat(format, data, palette);
  bool allCoded = std::all_of(FrameList.begin(), FrameList.end(), [](const auto& frame) {
    return frame->FrameData->CodeStream && frame->FrameData->CodeStream->GetSize() > 0;
  });
  if (!allCoded || GifFormat == 0) return;
  TMemoryStream gif;
  WriteGif(gif, true);
  platform::Clipboard().SetAsHandle(
      GifFormat, std::string(static_cast<const char*>(gif.GetMemory()),
                             static_cast<size_t>(gif.GetSize())));
}

void TGIFImage::LoadFromClipboardFormat(uint32_t format, const std::string& data,
                                        uint32_t palette) {
  platform::TClipboard& clipboard = platform::Clipboard();
  if (GifFormat != 0 && clipboard.HasFormat(GifFormat)) {
    std::string block = clipboard.GetAsHandle(GifFormat);
    TMemoryStream stream;
    stream.WriteBuffer(block.data(), static_cast<int32_t>(block.size()));
    stream.SetPosition(0);
    uint8_t bytes[4];
    stream.ReadBuffer(bytes, 4);
    auto size = static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                                     uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
    if (size < 0 || size > stream.GetSize() - 4) throw EReadError("Stream read error");
    ReadGif(size, stream, false);
    if (!FrameList.empty()) {
      CurrentFrame = 0;
      if (clipboard.HasFormat(platform::CF_BITMAP)) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromClipboardFormat(platform::CF_BITMAP,
                                        clipboard.GetAsHandle(platform::CF_BITMAP), palette);
        Frame(0)->FrameBitmap = std::move(bitmap);
      }
    }
    return;
  }
  TBitmap bitmap;
  bitmap.LoadFromClipboardFormat(format, data, palette);
  Assign(&bitmap);
}

}  // namespace calmora::gif
