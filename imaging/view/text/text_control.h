// The memo editor: a multi-line rich-text control over code page 1252 bytes, each character
// with a shared format record, laid out with word wrap, alignment, margins and zoom. It edits
// a memo object's containers in place, and also lays out and draws memos that are not edited.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/view/text/text_format.h"
#include "imaging/view/vect_objects.h"
#include "platform/custom_control.h"
#include "platform/device_bitmap.h"
#include "platform/graphics_tools.h"
#include "platform/shortcuts.h"

namespace calmora {

class TPVCanvas;

// The three containers a memo keeps its text in. Each lives in a slot that may be empty (nil).
using TPVTextSlot = TPVOwned<std::string>;
using TPVFormatListSlot = TPVOwned<TPVTextFormatList>;
using TPVFormatIndexSlot = TPVOwned<std::vector<int32_t>>;

class TPVTextControl : public platform::TCustomControl {
 public:
  explicit TPVTextControl(platform::TComponent* AOwner);
  ~TPVTextControl() override;

  // ---- Lending a memo's data ----
  // The control edits the lent slots themselves: a text or list the editing creates or grows
  // lands in the owner's slot at once, so the owner always holds the current text and nothing
  // is copied back. Lend points TextBuffer, Formats and FormatIndex at the owner's slots (any
  // may be empty); then set the defaults, margins, flags, Zoom and pens, and run PrepareText.
  // TakeBack points the three fields at the control's own empty slots again; run it (after
  // PurgeFormats) before the owner's slots go away. The slots must outlive the lending.
  void Lend(TPVTextSlot& Text, TPVFormatListSlot& FormatList, TPVFormatIndexSlot& Index);
  void TakeBack();

  // ---- Fields, in the order the control declares them ----
  // Zero-terminated code page 1252 bytes (the string's own terminator ends the text); a line
  // feed (10) ends a paragraph. Borrowed: points at the lender's slot, or at the control's
  // own slot while nothing is lent.
  TPVTextSlot* TextBuffer;
  int32_t TextLength = 0;
  int32_t CaretIndex = 0;  // the caret stands before this character
  std::unique_ptr<platform::TBitmap> BackBuffer;
  // The caret's rectangle in client pixels: left, top of its line, height of its line.
  int32_t CaretX = 0, CaretY = 0, CaretHeight = 0;
  platform::TFont DefaultFont;
  platform::TBrush DefaultBackBrush;  // the characters' background
  platform::TPen FramePen;            // outline of the box
  platform::TBrush BoxBrush;          // fill of the box
  bool InsertMode = true;             // false: typing replaces the character under the caret
  uint8_t DefaultAlignment = 0;
  double Zoom = 1.0;  // layout units times Zoom give pixels
  // The selection is SelStart .. SelEnd - 1.
  int32_t SelStart = 0, SelEnd = 0;
  int32_t AnchorX = 0, AnchorY = 0;  // the last mouse-down point
  TPVTextFormat CurrentFormat;       // the format typed and pasted characters get
  bool KeepColors = false;    // layout leaves font, background and outline colours to the caller
  bool UniformFormat = false; // every character drawn with the defaults; no format dialogs
  bool AutoGrow = false;      // layout raises the control's height to fit the text
  int32_t LineSpacing = 0;    // extra pixels between lines
  int32_t FixedCharHeight = 0;  // not 0: every character measured this high, no leading/descent
  // Measurements of each character, TextLength + 1 entries; 0 means not measured. Whole
  // values: a glyph of 256 pixels or more keeps its size.
  std::vector<int32_t> HeightCache, WidthCache, LeadingCache, DescentCache;
  // Left of each character and top of its line after the last layout, client pixels; -1 not
  // laid out. TextLength + 1 entries.
  std::vector<int32_t> CharX, CharY;
  // Borrowed like TextBuffer: the shared format records, and one index into them per character
  // (TextLength + 1 entries, the terminator's included).
  TPVFormatListSlot* Formats;
  TPVFormatIndexSlot* FormatIndex;
  bool CollectText = false;
  std::string LaidOutText;  // the characters drawn, line by line, each line ended by a line feed
  platform::TNotifyEvent OnCursorMoved;
  platform::TBitmap* Background = nullptr;  // not owned: the picture behind the control
  // Percent of the box width (left, right) or height (top, bottom).
  double MarginLeft = 0.0, MarginTop = 0.0, MarginRight = 0.0, MarginBottom = 0.0;

  // ---- Operations the vector control uses ----
  void PrepareText();
  // Lays out and draws the text in the box (left, top) on the canvas, W x H layout units
  // (text_layout.cpp).
  void LayoutText(TPVCanvas& Canvas, int32_t Left, int32_t Top, int32_t Width, int32_t Height);
  void PurgeFormats();
  void SetUniformFormat(bool Value);
  // Clears every measurement and asks for a paint.
  void Update() override;

  // ---- Formats (text_formats.cpp) ----
  int32_t FindFormat(const TPVTextFormat& Record) const;
  void SetCharFormat(int32_t I, const TPVTextFormat& Record, bool Inserting = false);
  void GetCharFormat(int32_t I, TPVTextFormat& Record) const;
  void InvalidateLayout(int32_t I, int32_t Count);
  // Puts the format of character I on the canvas (text_layout.cpp).
  void SelectCharFormat(int32_t I, TPVCanvas& Canvas);

  // ---- Text (text_editing.cpp) ----
  void InsertChar(char C);
  int32_t DeleteChar(int32_t I);
  void DeleteSelection();
  void ClearSelection() { SelStart = SelEnd = 0; }
  void ExtendSelection(int32_t Old, platform::TShiftState Shift);

  // ---- Caret moves (text_caret_moves.cpp); each answers whether the caret moved ----
  bool CaretLeft();
  bool CaretRight();
  bool WordLeft();
  bool WordRight();
  bool LineHome();
  bool LineEnd();
  bool LineUp();
  bool LineDown();
  void CaretFromPoint(int32_t X, int32_t Y);

  // ---- Formatting (text_formatting.cpp) ----
  void ApplyFont(const platform::TFont& Font);
  void ApplyBackColor(uint32_t Color);
  void GrowFont();
  void ShrinkFont();
  void ToggleStyle(int32_t Bit);
  void SetParagraphAlignment(uint8_t A);

  // ---- Clipboard (text_clipboard.cpp) ----
  void CopyToClipboard();
  void PasteFromClipboard();
  // The cut, copy and paste messages: KeyDown with the editor's Ctrl+X, Ctrl+C, Ctrl+V.
  void WMCut();
  void WMCopy();
  void WMPaste();

  // ---- Painting (text_paint.cpp) ----
  void Paint() override;
  void PaintBackground();

  // ---- Input (text_keys.cpp, text_mouse.cpp) ----
  void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;
  void KeyUp(uint16_t& Key, platform::TShiftState Shift) override;
  void KeyPress(char& Key) override;
  bool WantSpecialKey(uint16_t Key, platform::TShiftState Shift) override;
  void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X,
                 int32_t Y) override;
  void MouseMove(platform::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X,
               int32_t Y) override;
  void WMLButtonDblClk(platform::TShiftState Shift, int32_t X, int32_t Y) override;
  void DoCursorMoved();

 protected:
  void CreateParams(platform::TCreateParams& Params) override;
  void Resize() override;
  void DoExit() override;

 private:
  // The text, the records and the index as they stand; null while a slot is empty.
  std::string* Text() const { return TextBuffer->get(); }
  TPVTextFormatList* FormatList() const { return Formats->get(); }
  std::vector<int32_t>* Index() const { return FormatIndex->get(); }
  // The byte at p, 0 at and past the end of the text.
  uint8_t CharAt(int32_t p) const;
  // Grows every per-character array to hold at least count entries.
  void EnsureCapacity(int32_t count);
  // Builds a record from the defaults (DefaultFont, DefaultBackBrush, DefaultAlignment).
  TPVTextFormat DefaultFormat() const;
  // Runs a change of one field on the selection and on CurrentFormat.
  template <typename Change>
  void ChangeSelection(Change change);
  bool MoveKey(uint16_t Key, platform::TShiftState Shift);
  void ShortCutKeyDown(platform::TShortCut ShortCut);

  TPVTextSlot ownText_;
  TPVFormatListSlot ownFormats_;
  TPVFormatIndexSlot ownIndex_;
};

}  // namespace calmora
