// The memo's clipboard: the selection as 8-bit text (CR LF between lines) and, for pasting
// back with every character's format, as the private "PICTAVO TEXTMEMO" block.
#include <cstring>

#include "imaging/base/platform_queries.h"
#include "imaging/view/text/text_control.h"
#include "imaging/view/text/text_control_unit.h"
#include "imaging/view/vect_unit.h"
#include "platform/clipboard.h"

namespace calmora {

namespace {

// Keeps the clipboard open for a scope: what was set lands when it closes.
class TOpenClipboard {
 public:
  TOpenClipboard() { platform::Clipboard().Open(); }
  ~TOpenClipboard() { platform::Clipboard().Close(); }
  TOpenClipboard(const TOpenClipboard&) = delete;
  TOpenClipboard& operator=(const TOpenClipboard&) = delete;
};

}  // namespace

void TPVTextControl::CopyToClipboard() {
  const int32_t start = SelStart;
  const int32_t end = std::min(SelEnd, TextLength);
  const int32_t n = end - start;
  if (n <= 0 || !OpenClipboardRetry()) return;
  TOpenClipboard open;
  platform::Clipboard().Clear();

  std::string text;
  text.reserve(2 * static_cast<size_t>(n) + 1);
  for (int32_t i = start; i < end; ++i) {
    const char c = static_cast<char>(CharAt(i));
    if (c == '\n') text.push_back('\r');
    text.push_back(c);
  }
  text.push_back('\0');
  platform::Clipboard().SetAsHandle(platform::CF_TEXT, text);

  // n characters, a zero byte, then character k's record at n + 1 + 280 * k.
  const auto count = static_cast<size_t>(n);
  std::string block(count + 1 + TextFormatRecordSize * count, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(block.data());
  for (size_t k = 0; k < count; ++k) {
    const auto i = static_cast<int32_t>(k) + start;
    bytes[k] = CharAt(i);
    TPVTextFormat record;
    GetCharFormat(i, record);
    WriteTextFormat(record, bytes + count + 1 + TextFormatRecordSize * k);
  }
  platform::Clipboard().SetAsHandle(TextMemoClipboardFormat, block);
}

void TPVTextControl::PasteFromClipboard() {
  if (!OpenClipboardRetry()) return;
  TOpenClipboard open;
  platform::TClipboard& clipboard = platform::Clipboard();
  if (TextMemoClipboardFormat != 0 && clipboard.HasFormat(TextMemoClipboardFormat)) {
    const std::string block = clipboard.GetAsHandle(TextMemoClipboardFormat);
    // Another program may put a block of this name that is not ours: it is used only when it
    // holds a terminated text and a record for every character of it, else the plain text is.
    const size_t n = std::strlen(block.c_str());
    if (n < block.size() && block.size() >= n + 1 + TextFormatRecordSize * n) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
      for (size_t k = 0; k < n; ++k) {
        CurrentFormat = ReadTextFormat(bytes + n + 1 + TextFormatRecordSize * k);
        CurrentFormat.UseCount = 0;
        InsertChar(block[k]);
      }
      return;
    }
  }
  if (!clipboard.HasFormat(platform::CF_TEXT)) return;
  const std::string text = clipboard.GetAsHandle(platform::CF_TEXT);
  for (const char c : std::string(text.c_str()))
    if (c != '\r') InsertChar(c);
}

namespace {

// The key and shift state of a shortcut value.
void SplitShortCut(platform::TShortCut ShortCut, uint16_t& Key, platform::TShiftState& Shift) {
  Key = static_cast<uint16_t>(ShortCut & 0xFF);
  Shift = {};
  if (ShortCut & platform::scShift) Shift.Include(platform::ssShift);
  if (ShortCut & platform::scCtrl) Shift.Include(platform::ssCtrl);
  if (ShortCut & platform::scAlt) Shift.Include(platform::ssAlt);
}

}  // namespace

void TPVTextControl::WMCut() { ShortCutKeyDown(TextEditorShortcuts[5]); }
void TPVTextControl::WMCopy() { ShortCutKeyDown(TextEditorShortcuts[4]); }
void TPVTextControl::WMPaste() { ShortCutKeyDown(TextEditorShortcuts[6]); }

void TPVTextControl::ShortCutKeyDown(platform::TShortCut ShortCut) {
  uint16_t key = 0;
  platform::TShiftState shift;
  SplitShortCut(ShortCut, key, shift);
  KeyDown(key, shift);
}

}  // namespace calmora
