// The list of the preset frame pictures.
#include "imaging/view/preset_images.h"

#include "imaging/io/formats/file_formats.h"

namespace calmora {

std::unique_ptr<std::vector<std::unique_ptr<TPVPresetImage>>> PresetImages;

void CreatePresetImages() {
  // Assigning a new list releases any earlier one with its entries, so calling this again rebuilds
  // the list rather than appending to it.
  PresetImages = std::make_unique<std::vector<std::unique_ptr<TPVPresetImage>>>();
  for (const TPVPresetImageData& data : kPresetImageData) {
    auto image = std::make_unique<TPVPresetImage>();
    image->Size = data.Size;
    image->Data = data.Data;
    // The format is set here rather than read from the table, whose entries carry only bytes, size
    // and the inner rectangle.
    image->FileType = kFormatPNG;
    image->InnerRect = data.InnerRect;
    PresetImages->push_back(std::move(image));
  }
}

void FreePresetImages() { PresetImages.reset(); }

void InitPresetImagesUnit() { CreatePresetImages(); }

void FinalizePresetImagesUnit() { FreePresetImages(); }

}  // namespace calmora
