// The picture system: a registry of picture classes by file extension and by clipboard format,
// and TPicture, which holds any picture and picks its class by the extension of the file it
// loads or the format it pastes. The device bitmap is registered from the start ("bmp",
// CF_BITMAP).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphic.h"

namespace calmora::platform {

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

// extension without the dot, in any case; className names the class for unregistering.
void RegisterFileFormat(const std::string& extension, const std::string& description,
                        const std::string& className, TGraphicFactory factory);
void RegisterClipboardFormat(uint32_t format, const std::string& className,
                             TGraphicFactory factory);
// Removes every file and clipboard format of the class.
void UnregisterGraphicClass(const std::string& className);
// The description registered for the extension; empty when none is.
std::string FileFormatDescription(const std::string& extension);

class TBitmap;

// Also the picture of the image control, which shows its bitmap and repaints on OnChange.
class TPicture : public TPersistent {
 public:
  std::string ClassName() const override { return "TPicture"; }

  // The picture as a bitmap: a picture that holds none (or another class) gets an empty
  // bitmap in place of what it held. The bitmap stays the same until the picture changes.
  TBitmap* GetBitmap();
  // Tells whoever shows the picture that its pixels changed.
  void Modified() {
    if (OnChange) OnChange();
  }
  std::function<void()> OnChange;

  // Null while empty.
  TGraphic* GetGraphic() const { return Graphic_.get(); }
  // A copy of the graphic, of the same class (made through the registry), or nothing for null.
  void SetGraphic(TGraphic* graphic);
  int32_t GetWidth() const { return Graphic_ ? Graphic_->GetWidth() : 0; }
  int32_t GetHeight() const { return Graphic_ ? Graphic_->GetHeight() : 0; }

  // EInvalidGraphic "Unknown picture file extension (.ext)" for an extension nobody registered.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);
  // EInvalidGraphic "Unsupported clipboard format" for a format nobody registered.
  void LoadFromClipboardFormat(uint32_t format, const std::string& data, uint32_t palette);
  void SaveToClipboardFormat(uint32_t& format, std::string& data, uint32_t& palette);
  static bool SupportsClipboardFormat(uint32_t format);

  void Assign(TPersistent* source) override;

 private:
  std::unique_ptr<TGraphic> Graphic_;
};

}  // namespace calmora::platform
