// The preset frame pictures: four PNG files held in memory, each with the rectangle inside it
// where framed content shows, listed by the unit's set-up and freed by its clean-up.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/base/defs.h"
#include "imaging/base/geometry/geometry.h"

namespace calmora {

class TPVPresetImage : public TObject {
 public:
  int32_t Size = 0;               // the byte length of Data
  const uint8_t* Data = nullptr;  // a complete PNG file; static, not owned
  int32_t FileType = 0;           // a TPVFileFormatId: PNG for all four
  TRect InnerRect{};              // in the picture's pixels: the area inside the frame
};

// The embedded pictures, as the drawing script made them.
struct TPVPresetImageData {
  const unsigned char* Data;
  int32_t Size;
  TRect InnerRect;
};
extern const TPVPresetImageData kPresetImageData[4];

// The photo mount, the film strip, the notebook page and the metal frame, in that order;
// null outside the set-up's lifetime.
extern std::unique_ptr<std::vector<std::unique_ptr<TPVPresetImage>>> PresetImages;

void CreatePresetImages();
// Frees the entries and the list; the embedded data stays.
void FreePresetImages();

void InitPresetImagesUnit();
void FinalizePresetImagesUnit();

}  // namespace calmora
