// The system clipboard as the toolkit's clipboard object: formats are set while it is open and
// land together in one QMimeData when it closes; registered formats travel under their MIME
// types, the bitmap format as Qt image data (and as its BMP bytes for our own reading), 8-bit
// text as the toolkit's plain text. An opening in which nothing was set or cleared leaves the
// clipboard alone.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/graphic.h"

namespace calmora::platform {

// 8-bit text: code page 1252 bytes ending in a zero byte, lines ended by CR LF. On the
// clipboard it is the toolkit's plain text; read back, characters the code page lacks are left
// out and a zero byte ends the block.
inline constexpr uint32_t CF_TEXT = 1;

class TClipboard {
 public:
  // Opening nests; the outermost Close puts what was set on the clipboard, when something was
  // set or the clipboard cleared while it was open.
  void Open();
  void Close();
  // Empties the clipboard (or, while open, what is pending).
  void Clear();
  // Data of a format: a registered format, CF_TEXT or CF_BITMAP (a BMP file's bytes).
  void SetAsHandle(uint32_t format, const std::string& data);
  bool HasFormat(uint32_t format) const;
  // Empty when the clipboard does not hold the format.
  std::string GetAsHandle(uint32_t format) const;
  // Puts the picture on the clipboard in the formats it stores itself in.
  void Assign(TGraphic& graphic);

 private:
  int32_t OpenCount_ = 0;
  bool Changed_ = false;  // set or cleared since the outermost Open
  std::map<uint32_t, std::string> Pending_;
};

// The process's clipboard object (needs the Qt application).
TClipboard& Clipboard();

}  // namespace calmora::platform
