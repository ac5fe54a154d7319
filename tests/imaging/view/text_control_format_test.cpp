// The memo's format record (its byte form and the same-format rule), the default face, the
// characters typed into it in code page 1252, and the special keys it wants.
#include <gtest/gtest.h>

#include <QTest>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/font_names.h"
#include "platform/font_dialog.h"
#include "tests/imaging/view/text_control_support.h"

namespace calmora {
namespace {

using test::MakeFormat;
using test::ShownTextControl;

// Reads four bytes as a little-endian 32-bit value; the top byte is widened first so shifting it
// by 24 stays in unsigned range.
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The record in memory has the byte form's layout, as the format list holds it.
static_assert(sizeof(TPVTextFormat) == TextFormatRecordSize);
static_assert(offsetof(TPVTextFormat, UseCount) == kTextFormatUseCountAt);
static_assert(offsetof(TPVTextFormat, FontName) == kTextFormatFontNameAt);
static_assert(offsetof(TPVTextFormat, FontHeight) == kTextFormatFontHeightAt);
static_assert(offsetof(TPVTextFormat, FontStyle) == kTextFormatFontStyleAt);
static_assert(offsetof(TPVTextFormat, FontColor) == kTextFormatFontColorAt);
static_assert(offsetof(TPVTextFormat, BackColor) == kTextFormatBackColorAt);
static_assert(offsetof(TPVTextFormat, BackStyle) == kTextFormatBackStyleAt);
static_assert(offsetof(TPVTextFormat, Alignment) == kTextFormatAlignmentAt);

TEST(TextControlFormatTest, ByteFormPutsEveryFieldAtItsOffset) {
  TPVTextFormat record = MakeFormat("Arial", -13, 0x0B, 0x00332211, 0x00665544, 6, 3);
  // A count made of four different bytes shows their order in the byte form.
  record.UseCount = 0x01020304;
  uint8_t bytes[TextFormatRecordSize];
  // Filling with 0xEE exposes any byte WriteTextFormat leaves unwritten.
  std::memset(bytes, 0xEE, sizeof bytes);
  WriteTextFormat(record, bytes);
  struct Field {
    int offset;
    int size;
    uint32_t value;
  };
  // Byte 4 is the name's length, 5 for "Arial"; the height -13 appears as its two's complement
  // 0xFFFFFFF3; one-byte fields are read alone.
  const Field fields[] = {{0, 4, 0x01020304},   {4, 1, 5},          {260, 4, 0xFFFFFFF3u},
                          {264, 1, 0x0B},       {268, 4, 0x00332211}, {272, 4, 0x00665544},
                          {276, 1, 6},          {277, 1, 3}};
  for (const Field& f : fields) {
    const uint32_t got = f.size == 4 ? Le32(bytes + f.offset) : bytes[f.offset];
    EXPECT_EQ(got, f.value) << "offset " << f.offset;
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 5), 5), "Arial");
  // The name area after the five name bytes, up to the height at 260, is zero.
  for (int i = 10; i < 260; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // The bytes between the style and the font colour and those after the alignment are padding,
  // written as zero.
  for (int i : {265, 266, 267, 278, 279}) EXPECT_EQ(bytes[i], 0) << "padding " << i;

  // Read back field by field; padding read as anything is ignored.
  bytes[265] = bytes[278] = 0x5A;
  const TPVTextFormat back = ReadTextFormat(bytes);
  EXPECT_TRUE(SameTextFormat(back, record));
  // ReadTextFormat also brings the count back, though SameTextFormat ignores it.
  EXPECT_EQ(back.UseCount, 0x01020304);
}

TEST(TextControlFormatTest, SameFormatIgnoresCountPaddingAndBytesAfterTheName) {
  const TPVTextFormat base = MakeFormat("Arial", -12, 1, 0x10, 0x20, 0, 2);
  struct Case {
    const char* what;
    void (*change)(TPVTextFormat&);
    bool same;
  };
  // The name is length-prefixed, "Arial" filling FontName[1..5], so FontName[10] lies past it,
  // while a length of 4 cuts it to four letters.
  const Case cases[] = {
      {"use count", [](TPVTextFormat& r) { r.UseCount = 99; }, true},
      {"byte after the name", [](TPVTextFormat& r) { r.FontName[10] = 'x'; }, true},
      {"name", [](TPVTextFormat& r) { r.FontName[1] = 'B'; }, false},
      {"name length", [](TPVTextFormat& r) { r.FontName[0] = 4; }, false},
      {"height", [](TPVTextFormat& r) { r.FontHeight = -13; }, false},
      {"style", [](TPVTextFormat& r) { r.FontStyle = 2; }, false},
      {"colour", [](TPVTextFormat& r) { r.FontColor = 0x11; }, false},
      {"back colour", [](TPVTextFormat& r) { r.BackColor = 0x21; }, false},
      {"back style", [](TPVTextFormat& r) { r.BackStyle = 1; }, false},
      {"alignment", [](TPVTextFormat& r) { r.Alignment = 3; }, false},
  };
  for (const Case& c : cases) {
    TPVTextFormat changed = base;
    c.change(changed);
    // Both orders are checked, so the rule must be symmetric.
    EXPECT_EQ(SameTextFormat(base, changed), c.same) << c.what;
    EXPECT_EQ(SameTextFormat(changed, base), c.same) << c.what;
  }
}

TEST(TextControlFormatTest, DefaultFaceIsLiberationSans) {
  // No parent and no lent text are needed: only DefaultFont's name is resolved to an installed
  // family.
  TPVTextControl control(nullptr);
  EXPECT_EQ(platform::InstalledFamilyFor(control.DefaultFont.Name).toStdString(),
            "Liberation Sans");
}

TEST(TextControlFormatTest, TypedCharactersAreStoredAsCodePage1252Bytes) {
  ShownTextControl shown;
  TPVTextControl& c = *shown.control;
  c.SetFocus();
  // The first two characters have code page 1252 bytes and the third has none, so it is dropped
  // and TextLength is 2.
  test::TypeText(&c, QString::fromUtf8("\u00e9\u20ac\u03b1"));
  ASSERT_NE(c.TextBuffer->get(), nullptr);
  EXPECT_EQ(*c.TextBuffer->get(), std::string("\xE9\x80", 2));
  EXPECT_EQ(c.TextLength, 2);
}

TEST(TextControlFormatTest, TabAndTheCaretKeysReachTheControl) {
  ShownTextControl shown;
  TPVTextControl& c = *shown.control;
  std::vector<uint16_t> ups;
  // Records every key that reaches KeyUp.
  c.OnKeyUp = [&](platform::TObject*, uint16_t& key, platform::TShiftState) {
    ups.push_back(key);
  };
  c.SetFocus();
  QTest::keyClicks(&c, "ab");
  c.Paint();
  // Left from the end of "ab" moves the caret from 2 to 1.
  QTest::keyClick(&c, Qt::Key_Left);
  EXPECT_EQ(c.CaretIndex, 1);
  QTest::keyClick(&c, Qt::Key_Tab);
  EXPECT_TRUE(c.hasFocus()) << "Tab must not move the focus away";
  EXPECT_EQ(*c.TextBuffer->get(), "ab") << "Tab types nothing";
  // The special-key query runs KeyUp for the keys it wants.
  EXPECT_NE(std::find(ups.begin(), ups.end(), platform::VK_TAB), ups.end());
  EXPECT_NE(std::find(ups.begin(), ups.end(), platform::VK_LEFT), ups.end());
}

// The font dialog starts at a positive size whichever convention the record's height uses,
// and with the record's face name as the toolkit spells it; the chosen face is stored as code
// page 1252 bytes and read back as the same name.
TEST(TextControlFormatTest, FontDialogPresetAndChosenFaceName) {
  const struct {
    int32_t height;
    int32_t size;  // at 96 pixels to the inch
  } cases[] = {{-16, 12}, {16, 12}, {-32, 24}, {40, 30}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.height);
    ShownTextControl shown;
    TPVTextControl& c = *shown.control;
    // The face name is stored as code page 1252 bytes; the dialog must see it converted to UTF-8.
    c.CurrentFormat = MakeFormat("Caf\xE9 Sans", test.height, 0, 0, 0xFFFFFF, 0, 0);
    c.DefaultFont.PixelsPerInch = 96;
    platform::TFont preset;
    const std::string chosenFace = "D\xC3\xA9j\xC3\xA0 Vu";  // UTF-8, as the toolkit names it
    // The previous hook is kept and put back after Ctrl+F, so each case starts as the one before
    // did.
    const platform::FontHook previous =
        platform::SetFontHook([&](const platform::FontRequest& request, platform::TFont& font) {
          preset = request.Initial;
          font = request.Initial;
          font.Name = chosenFace;
          return true;
        });
    test::CtrlKey(&c, 'F');
    platform::SetFontHook(previous);
    EXPECT_EQ(preset.Size, test.size);
    EXPECT_EQ(preset.Name, "Caf\xC3\xA9 Sans");
    // The UTF-8 name picked in the dialog is stored back as its code page 1252 bytes.
    EXPECT_EQ(TextFormatFontName(c.CurrentFormat), "D\xE9j\xE0 Vu");
  }
}

TEST(TextControlFormatTest, DefaultFaceIsStoredAsCodePage1252Bytes) {
  ShownTextControl shown;
  TPVTextControl& c = *shown.control;
  c.DefaultFont.Name = "Caf\xC3\xA9";
  // PrepareText fills CurrentFormat from DefaultFont, turning the UTF-8 name into code page 1252
  // bytes; TextFormatFaceName turns them back.
  c.PrepareText();
  EXPECT_EQ(TextFormatFontName(c.CurrentFormat), "Caf\xE9");
  EXPECT_EQ(TextFormatFaceName(c.CurrentFormat), "Caf\xC3\xA9");
}

}  // namespace
}  // namespace calmora
