// Text and memo objects' fonts: the quality table, the zoomed record and its code page, canvas
// fonts in pixels and the memo control's settings from a memo object.
#include "imaging/view/vect_draw_text_font.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "imaging/view/text/text_control.h"
#include "imaging/view/view_math.h"
#include "platform/code_page_1252.h"
#include "platform/font_names.h"

namespace calmora {

namespace {

// The font quality of each TextQuality value: antialiased first, as new objects draw.
constexpr uint8_t kTextQualities[] = {
    platform::ANTIALIASED_QUALITY, platform::CLEARTYPE_QUALITY,
    platform::CLEARTYPE_NATURAL_QUALITY, platform::DEFAULT_QUALITY,
    platform::DRAFT_QUALITY, platform::NONANTIALIASED_QUALITY,
    platform::PROOF_QUALITY};

// A text without a font of its own is written in the view's font, to which the editors give
// the user's character set: the text keeps the code page it was always read in.
uint8_t TextObjectCharset(const TPVVObject& Obj) {
  return Obj.Font ? Obj.Font->lfCharSet : platform::DEFAULT_CHARSET;
}

}  // namespace

uint8_t FontQualityOfTextQuality(uint8_t TextQuality) {
  return TextQuality < std::size(kTextQualities) ? kTextQualities[TextQuality]
                                                 : platform::DEFAULT_QUALITY;
}

LOGFONTA TextObjectLogFont(const TPVVObject& Obj, const LOGFONTA& Fallback, double zy,
                           int32_t BoxHeight) {
  LOGFONTA record = Obj.Font ? *Obj.Font : Fallback;
  record.lfCharSet = TextObjectCharset(Obj);
  record.lfQuality = FontQualityOfTextQuality(Obj.TextQuality);
  record.lfHeight =
      record.lfHeight == 0 ? BoxHeight : view_math::Trunc(zy * record.lfHeight);
  return record;
}

platform::TTextCoding TextObjectCoding(const TPVVObject& Obj) {
  return platform::TextCodingOfCharset(TextObjectCharset(Obj));
}

platform::TFont FontOfLogFont(const LOGFONTA& Record, int32_t Height, uint32_t Color) {
  platform::TFont font;
  const size_t nameLength = strnlen(Record.lfFaceName, sizeof(Record.lfFaceName));
  font.Name = platform::Cp1252ToUtf8(std::string_view(Record.lfFaceName, nameLength));
  const TFontStyles styles = LogFontToFontStyles(&Record);
  font.Bold = styles.Contains(fsBold);
  font.Italic = styles.Contains(fsItalic);
  font.Underline = styles.Contains(fsUnderline);
  font.StrikeOut = styles.Contains(fsStrikeOut);
  font.Charset = Record.lfCharSet;
  font.Color = Color;
  if (Height != 0) {
    // At 72 pixels to the inch a point is a pixel; the toolkit turns a cell height into the
    // characters' height as the platform's font mapper does.
    LOGFONTA sized = Record;
    sized.lfHeight = Height;
    font.PixelsPerInch = 72;
    font.Size = platform::ToolkitFont(sized).pixelSize();
  }
  return font;
}

void ApplyMemoLook(TPVTextControl& Control, const TPVVObject& Obj, const LOGFONTA& Fallback) {
  Control.MarginLeft = Obj.MemoMargins[0];
  Control.MarginTop = Obj.MemoMargins[1];
  Control.MarginRight = Obj.MemoMargins[2];
  Control.MarginBottom = Obj.MemoMargins[3];
  const LOGFONTA& record = Obj.Font ? *Obj.Font : Fallback;
  Control.DefaultFont =
      FontOfLogFont(record, record.lfHeight, static_cast<uint32_t>(Obj.PenColor));
  Control.DefaultBackBrush.Color = static_cast<uint32_t>(Obj.BrushColor);
  Control.DefaultBackBrush.Style = Obj.MemoTextBrushStyle;
  Control.DefaultAlignment = Obj.TextAlign;
  Control.BoxBrush.Color = static_cast<uint32_t>(Obj.BrushColor);
  Control.BoxBrush.Style = Obj.BrushStyle;
  Control.SetUniformFormat(Obj.MemoFixedFormat);
  Control.AutoGrow = Obj.AutoSize;
  Control.LineSpacing = Obj.MemoLineSpacing;
  Control.FramePen.Color = static_cast<uint32_t>(Obj.MemoBorderColor);
  Control.FramePen.Style = Obj.MemoBorderStyle;
  Control.FixedCharHeight = Obj.MemoFixedCharHeight;
}

}  // namespace calmora
