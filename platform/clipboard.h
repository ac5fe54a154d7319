// The system clipboard as the toolkit's clipboard object: formats are set while it is open and
// land together in one QMimeData when it closes; registered formats travel under their MIME
// types, the bitmap format as Qt image data (and as its BMP bytes for our own reading).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/graphic.h"

namespace calmora::platform {

class TClipboard {
 public:
  // Opening nests; the outermost Close puts what was set on the clipboard.
  void Open();
  void Close();
  // Empties the clipboard (or, while open, what is pending).
  void Clear();
  // Data of a format: a registered format or CF_BITMAP (a BMP file's bytes).
  void SetAsHandle(uint32_t format, const std::string& data);
  bool HasFormat(uint32_t format) const;
  // Empty when the clipboard does not hold the format.
  std::string GetAsHandle(uint32_t format) const;
  // Puts the picture on the clipboard in the formats it stores itself in.
  void Assign(TGraphic& graphic);

 private:
  int32_t OpenCount_ = 0;
  std::map<uint32_t, std::string> Pending_;
};

// The process's clipboard object (needs the Qt application).
TClipboard& Clipboard();

}  // namespace calmora::platform
