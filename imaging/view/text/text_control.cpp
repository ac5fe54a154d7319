// The memo editor's life: creation, lending of a memo's containers, PrepareText and
// PurgeFormats, and the window's own messages.
#include "imaging/view/text/text_control.h"

#include <algorithm>
#include <cstring>

#include "platform/caret.h"
#include "platform/cursor_table.h"

namespace calmora {

TPVTextControl::TPVTextControl(platform::TComponent* AOwner)
    : platform::TCustomControl(AOwner),
      TextBuffer(&ownText_),
      Formats(&ownFormats_),
      FormatIndex(&ownIndex_) {
  // Marked opaque, so the control's own painting covers the whole client area; BackBuffer is the
  // 24-bit bitmap the painting code draws into.
  ControlStyle.Include(platform::csOpaque);
  BackBuffer = std::make_unique<platform::TBitmap>();
  BackBuffer->SetPixelFormat(platform::pf24bit);
  // The memo's default face: Arial, which the installed fonts stand in for with the same
  // widths.
  DefaultFont.Name = "Arial";
  setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::ClickFocus);
}

TPVTextControl::~TPVTextControl() {
  platform::DestroyCaretOf(this);
}

// Only repoints the three fields: TextLength, caret, selection and the caches still describe the
// previous text, so PrepareText must run before any edit or layout.
void TPVTextControl::Lend(TPVTextSlot& Text, TPVFormatListSlot& FormatList,
                          TPVFormatIndexSlot& Index) {
  TextBuffer = &Text;
  Formats = &FormatList;
  FormatIndex = &Index;
}

void TPVTextControl::TakeBack() {
  // The own slots are emptied first, so text edited while nothing was lent does not come back;
  // length, caret and selection are zeroed to match the empty text.
  ownText_.reset();
  ownFormats_.reset();
  ownIndex_.reset();
  TextBuffer = &ownText_;
  Formats = &ownFormats_;
  FormatIndex = &ownIndex_;
  TextLength = 0;
  CaretIndex = SelStart = SelEnd = 0;
}

uint8_t TPVTextControl::CharAt(int32_t p) const {
  const std::string* text = Text();
  // Bounded by the string's real size rather than TextLength, so a stale TextLength reads 0
  // instead of past the end.
  if (text == nullptr || p < 0 || p >= static_cast<int32_t>(text->size())) return 0;
  return static_cast<uint8_t>((*text)[static_cast<size_t>(p)]);
}

TPVTextFormat TPVTextControl::DefaultFormat() const {
  TPVTextFormat record;
  SetTextFormatFaceName(record, DefaultFont.Name);
  record.FontHeight = FontHeightOf(DefaultFont);
  record.FontStyle = TextStyleOf(DefaultFont);
  record.FontColor = static_cast<int32_t>(DefaultFont.Color);
  record.BackColor = static_cast<int32_t>(DefaultBackBrush.Color);
  record.BackStyle = DefaultBackBrush.Style;
  record.Alignment = DefaultAlignment;
  return record;
}

void TPVTextControl::EnsureCapacity(int32_t count) {
  // Arrays only grow, and a count below 1 still asks for one entry. Measurements are padded with 0
  // (not measured), positions with -1 (not laid out), the index with 0 (the first record); e.g.
  // count 5 on 3-entry arrays adds two such entries to each.
  const auto need = static_cast<size_t>(std::max(count, 1));
  for (std::vector<int32_t>* cache : {&HeightCache, &WidthCache, &LeadingCache, &DescentCache})
    if (cache->size() < need) cache->resize(need, 0);
  for (std::vector<int32_t>* positions : {&CharX, &CharY})
    if (positions->size() < need) positions->resize(need, -1);
  if (Index() != nullptr && Index()->size() < need) Index()->resize(need, 0);
}

void TPVTextControl::PrepareText() {
  SelStart = SelEnd = CaretIndex = 0;
  std::string* text = Text();
  if (text != nullptr) {
    // The text ends at its first zero byte: what follows is not part of it.
    text->resize(std::strlen(text->c_str()));
    TextLength = static_cast<int32_t>(text->size());
  } else {
    TextLength = 0;
  }
  // An empty index slot gets TextLength + 1 zeros, every character pointing at record 0.
  if (Index() == nullptr) FormatIndex->emplace(static_cast<size_t>(TextLength) + 1, 0);
  if (FormatList() == nullptr) {
    auto& list = Formats->emplace();
    // With an empty text the new list stays empty; otherwise its single default record is used by
    // every character.
    if (TextLength > 0) {
      list.push_back(std::make_unique<TPVTextFormat>(DefaultFormat()));
      list.back()->UseCount = TextLength;
    }
  }
  // Lent data comes from files and streams: an index array shorter than the text, an index
  // outside the list or counts that do not match would break every later step. Entries are
  // made valid (pointing at a default record when needed) and the counts are recounted.
  std::vector<int32_t>& index = *Index();
  TPVTextFormatList& list = *FormatList();
  if (index.size() < static_cast<size_t>(TextLength) + 1)
    index.resize(static_cast<size_t>(TextLength) + 1, 0);
  for (auto& record : list)
    if (!record) record = std::make_unique<TPVTextFormat>();
  int32_t fallback = -1;
  for (int32_t i = 0; i < TextLength; ++i) {
    int32_t& entry = index[static_cast<size_t>(i)];
    if (entry >= 0 && entry < static_cast<int32_t>(list.size())) continue;
    // One default record is appended at most once and shared by every bad entry: with 2 records
    // and entries 0, 5, -1, record 2 is added and the entries become 0, 2, 2.
    if (fallback < 0) {
      list.push_back(std::make_unique<TPVTextFormat>(DefaultFormat()));
      fallback = static_cast<int32_t>(list.size()) - 1;
    }
    entry = fallback;
  }
  // Counts are rebuilt from the characters alone; the terminator's entry at TextLength is not
  // counted.
  for (auto& record : list) record->UseCount = 0;
  for (int32_t i = 0; i < TextLength; ++i) ++list[static_cast<size_t>(index[static_cast<size_t>(i)])]->UseCount;

  const auto entries = static_cast<size_t>(TextLength) + 1;
  // Everything measured or laid out before refers to another text: all of it is marked unmeasured
  // and not laid out.
  HeightCache.assign(entries, 0);
  WidthCache.assign(entries, 0);
  LeadingCache.assign(entries, 0);
  DescentCache.assign(entries, 0);
  CharX.assign(entries, -1);
  CharY.assign(entries, -1);
  CurrentFormat = DefaultFormat();
  PaintBackground();
}

void TPVTextControl::PurgeFormats() {
  TPVTextFormatList* list = FormatList();
  if (list == nullptr) return;
  std::vector<int32_t>* index = Index();
  // Walks from the end so erasing record r shifts only records already checked; entries above r
  // are lowered so they keep naming the same record, e.g. with record 1 unused, entries 2 become
  // 1.
  for (int32_t r = static_cast<int32_t>(list->size()) - 1; r >= 0; --r) {
    if ((*list)[static_cast<size_t>(r)]->UseCount != 0) continue;
    list->erase(list->begin() + r);
    if (index == nullptr) continue;
    for (int32_t& entry : *index)
      if (entry > r) --entry;
  }
}

void TPVTextControl::SetUniformFormat(bool Value) {
  // The defaults now decide how every character looks, so the whole layout is redone.
  UniformFormat = Value;
  Update();
}

void TPVTextControl::Update() {
  InvalidateLayout(0, TextLength);
  Invalidate();
}

void TPVTextControl::DoCursorMoved() {
  if (OnCursorMoved) OnCursorMoved(this);
}

void TPVTextControl::CreateParams(platform::TCreateParams& Params) {
  platform::TCustomControl::CreateParams(Params);
  // Resizing does not repaint the whole window by itself; Resize calls Update instead.
  Params.WindowClassStyle &= ~(platform::CS_HREDRAW | platform::CS_VREDRAW);
}

void TPVTextControl::Resize() {
  platform::TCustomControl::Resize();
  Update();
}

void TPVTextControl::DoExit() {
  platform::TCustomControl::DoExit();
  // Leaving focus hides and destroys the caret; the destructor destroys it too.
  platform::HideCaret(this);
  platform::DestroyCaretOf(this);
}

}  // namespace calmora
