// The memo's editing: the edge cases of its keys and operations as one table, and random edit
// sequences checked after every step against a model kept here as plain arrays.
#include <gtest/gtest.h>

#include <QTest>
#include <random>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/font_dialog.h"
#include "tests/imaging/view/text_control_support.h"

namespace calmora {
namespace {

using test::MakeFormat;
using test::ShownTextControl;

// Types ASCII text through the toolkit.
void Type(TPVTextControl& c, const char* text) { QTest::keyClicks(&c, text); }

// The control's text, or an empty string while no buffer exists.
std::string TextOf(const TPVTextControl& c) {
  return c.TextBuffer->get() ? *c.TextBuffer->get() : std::string();
}

// Character i's record, through FormatIndex into the shared Formats list; i must be a valid index.
const TPVTextFormat& RecordOf(const TPVTextControl& c, int32_t i) {
  return *(*c.Formats->get())[static_cast<size_t>((*c.FormatIndex->get())[static_cast<size_t>(i)])];
}

// One named case; run gets its own fresh, shown and focused control from the EdgeCases test.
struct EdgeCase {
  const char* name;
  void (*run)(TPVTextControl& c);
};

const EdgeCase kEdgeCases[] = {
    {"typing into an empty control creates the buffer and one record",
     [](TPVTextControl& c) {
       // Nothing has been typed, so the text slot holds no buffer yet.
       ASSERT_EQ(c.TextBuffer->get(), nullptr);
       c.CurrentFormat = MakeFormat("Arial", -20, 1, 0x123456, 0xFFFFFF, 1, 2);
       Type(c, "x");
       EXPECT_EQ(TextOf(c), "x");
       // The list holds just the record the typed character points at, counted once.
       ASSERT_EQ(c.Formats->get()->size(), 1u);
       EXPECT_TRUE(SameTextFormat(RecordOf(c, 0), c.CurrentFormat));
       EXPECT_EQ(RecordOf(c, 0).UseCount, 1);
     }},
    {"overwrite mode replaces the character under the caret, appends at the end",
     [](TPVTextControl& c) {
       Type(c, "abc");
       // Insert switches InsertMode off, so typing now overwrites.
       QTest::keyClick(&c, Qt::Key_Insert);
       EXPECT_FALSE(c.InsertMode);
       c.CaretIndex = 1;
       // At caret 1 the X replaces 'b'; at caret 3, which is TextLength, there is nothing to
       // replace and Y is appended.
       Type(c, "X");
       EXPECT_EQ(TextOf(c), "aXc");
       c.CaretIndex = 3;
       Type(c, "Y");
       EXPECT_EQ(TextOf(c), "aXcY");
     }},
    {"backspace at 0 without a selection changes nothing",
     [](TPVTextControl& c) {
       Type(c, "ab");
       c.CaretIndex = 0;
       // At caret 0 nothing lies before the caret; at caret 2 'b' goes and the caret follows to 1.
       QTest::keyClick(&c, Qt::Key_Backspace);
       EXPECT_EQ(TextOf(c), "ab");
       EXPECT_EQ(c.CaretIndex, 0);
       c.CaretIndex = 2;
       QTest::keyClick(&c, Qt::Key_Backspace);
       EXPECT_EQ(TextOf(c), "a");
       EXPECT_EQ(c.CaretIndex, 1);
     }},
    {"Ctrl+Right and Ctrl+Left stop at TextLength - 1",
     [](TPVTextControl& c) {
       Type(c, "one two");
       c.CaretIndex = 4;
       // In "one two" the last index is 6; Ctrl+Right from 4, the start of "two", stops there
       // rather than at 7, and Ctrl+Left from 7 goes back to 4, then to 0.
       QTest::keyClick(&c, Qt::Key_Right, Qt::ControlModifier);
       EXPECT_EQ(c.CaretIndex, 6);
       c.CaretIndex = 7;
       QTest::keyClick(&c, Qt::Key_Left, Qt::ControlModifier);
       EXPECT_EQ(c.CaretIndex, 4);
       QTest::keyClick(&c, Qt::Key_Left, Qt::ControlModifier);
       EXPECT_EQ(c.CaretIndex, 0);
     }},
    {"Shift+arrow selects from the old caret; back across the anchor swaps the ends",
     [](TPVTextControl& c) {
       Type(c, "abcdef");
       c.CaretIndex = 2;
       // The anchor is the caret's old place, 2, so two steps right select [2, 4).
       QTest::keyClick(&c, Qt::Key_Right, Qt::ShiftModifier);
       QTest::keyClick(&c, Qt::Key_Right, Qt::ShiftModifier);
       EXPECT_EQ(c.SelStart, 2);
       EXPECT_EQ(c.SelEnd, 4);
       // Three steps left move the caret 4, 3, 2, 1; once past the anchor 2 the selection becomes
       // [1, 2).
       for (int i = 0; i < 3; ++i) QTest::keyClick(&c, Qt::Key_Left, Qt::ShiftModifier);
       EXPECT_EQ(c.CaretIndex, 1);
       EXPECT_EQ(c.SelStart, 1);
       EXPECT_EQ(c.SelEnd, 2);
       // An arrow without Shift clears the selection to 0, 0.
       QTest::keyClick(&c, Qt::Key_Right);
       EXPECT_EQ(c.SelStart, 0);
       EXPECT_EQ(c.SelEnd, 0);
     }},
    {"Ctrl+B on a selection starting bold makes it all plain; CurrentFormat unchanged",
     [](TPVTextControl& c) {
       // "ab" is typed bold and "cd" plain, so the selection [1, 4) starts on bold 'b'; the toggle
       // follows that first character and makes all three plain, while character 0, outside, stays
       // bold.
       c.CurrentFormat.FontStyle = kTextStyleBold;
       Type(c, "ab");
       c.CurrentFormat.FontStyle = 0;
       Type(c, "cd");
       const TPVTextFormat before = c.CurrentFormat;
       c.SelStart = 1;
       c.SelEnd = 4;
       test::CtrlKey(&c, 'B');
       EXPECT_EQ(RecordOf(c, 0).FontStyle, kTextStyleBold);
       for (int i = 1; i < 4; ++i) EXPECT_EQ(RecordOf(c, i).FontStyle, 0) << i;
       EXPECT_TRUE(SameTextFormat(c.CurrentFormat, before));
     }},
    {"with UniformFormat Ctrl+F and Ctrl+G ask no dialog",
     [](TPVTextControl& c) {
       int asked = 0;
       // Both hooks count every dialog the control opens and accept it.
       platform::SetFontHook([&](const platform::FontRequest&, platform::TFont&) {
         ++asked;
         return true;
       });
       platform::SetColorHook([&](const platform::ColorRequest&, uint32_t&) {
         ++asked;
         return true;
       });
       c.SetUniformFormat(true);
       test::CtrlKey(&c, 'F');
       test::CtrlKey(&c, 'G');
       EXPECT_EQ(asked, 0);
       // Without UniformFormat, Ctrl+G opens the colour dialog once.
       c.SetUniformFormat(false);
       test::CtrlKey(&c, 'G');
       EXPECT_EQ(asked, 1);
       // The hooks capture asked by reference, so they are cleared before it goes out of scope.
       platform::SetFontHook(nullptr);
       platform::SetColorHook(nullptr);
     }},
    {"the colour and font dialogs apply to the selection and to CurrentFormat",
     [](TPVTextControl& c) {
       Type(c, "abc");
       c.SelStart = 0;
       c.SelEnd = 2;
       platform::SetColorHook([](const platform::ColorRequest&, uint32_t& color) {
         color = 0x0000FF;
         return true;
       });
       // The font dialog keeps the initial settings but picks Courier New at size 20, which as a
       // height is 20 × 96 / 72 ≈ 26.7, stored as -27.
       platform::SetFontHook([](const platform::FontRequest& request, platform::TFont& font) {
         font = request.Initial;
         font.Name = "Courier New";
         font.Size = 20;
         return true;
       });
       test::CtrlKey(&c, 'G');
       test::CtrlKey(&c, 'F');
       platform::SetFontHook(nullptr);
       platform::SetColorHook(nullptr);
       // The selection is [0, 2), so the colour lands on characters 0 and 1 and on CurrentFormat.
       EXPECT_EQ(RecordOf(c, 0).BackColor, 0xFF);
       EXPECT_EQ(TextFormatFontName(RecordOf(c, 1)), "Courier New");
       EXPECT_EQ(RecordOf(c, 1).FontHeight, -27);  // 20 pt at 96 pixels per inch
       // Character 2, outside the selection, keeps its face.
       EXPECT_NE(TextFormatFontName(RecordOf(c, 2)), "Courier New");
       EXPECT_EQ(c.CurrentFormat.BackColor, 0xFF);
     }},
    {"PurgeFormats keeps only records in use and every index valid",
     [](TPVTextControl& c) {
       Type(c, "abcd");
       c.SelStart = 1;
       c.SelEnd = 3;
       c.ApplyBackColor(0x11);
       c.SelStart = 0;
       c.SelEnd = 4;
       // After the second colour every character points at the 0x22 record, while the default and
       // 0x11 records stay in the list with count 0.
       c.ApplyBackColor(0x22);
       EXPECT_GE(c.Formats->get()->size(), 3u);
       // Purging drops the zero-count records and renumbers the indexes, so the one record left
       // sits at 0 with all four characters counted.
       c.PurgeFormats();
       ASSERT_EQ(c.Formats->get()->size(), 1u);
       for (int i = 0; i < 4; ++i) EXPECT_EQ((*c.FormatIndex->get())[i], 0);
       EXPECT_EQ((*c.Formats->get())[0]->UseCount, 4);
     }},
    {"Shift+F1 on height -1 gives 1; Shift+F2 grows away from zero",
     [](TPVTextControl& c) {
       c.CurrentFormat.FontHeight = -1;
       QTest::keyClick(&c, Qt::Key_F1, Qt::ShiftModifier);
       EXPECT_EQ(c.CurrentFormat.FontHeight, 1);
       // Shift+F2 grows the height's magnitude in the sign it has: 1 becomes 2 and -5 becomes -6.
       QTest::keyClick(&c, Qt::Key_F2, Qt::ShiftModifier);
       EXPECT_EQ(c.CurrentFormat.FontHeight, 2);
       c.CurrentFormat.FontHeight = -5;
       QTest::keyClick(&c, Qt::Key_F2, Qt::ShiftModifier);
       EXPECT_EQ(c.CurrentFormat.FontHeight, -6);
     }},
    {"Enter inserts a line feed; Ctrl+E centres the caret's paragraph only",
     [](TPVTextControl& c) {
       Type(c, "ab");
       QTest::keyClick(&c, Qt::Key_Return);
       Type(c, "cd");
       // The caret stands at 5 in the second paragraph "cd"; the LF at 2 belongs to the first, so
       // only 3, 4 and CurrentFormat take alignment 2.
       test::CtrlKey(&c, 'E');
       EXPECT_EQ(TextOf(c), "ab\ncd");
       EXPECT_EQ(RecordOf(c, 0).Alignment, 0);
       EXPECT_EQ(RecordOf(c, 2).Alignment, 0) << "the line feed ends the paragraph before";
       EXPECT_EQ(RecordOf(c, 3).Alignment, 2);
       EXPECT_EQ(RecordOf(c, 4).Alignment, 2);
       EXPECT_EQ(c.CurrentFormat.Alignment, 2);
     }},
    {"Delete removes the character after the caret, or the selection",
     [](TPVTextControl& c) {
       Type(c, "abcd");
       c.CaretIndex = 1;
       // At caret 1 Delete removes 'b'; then the selection [1, 3) of "acd" goes, leaving "a" with
       // the caret at 1, where Delete at the end changes nothing.
       QTest::keyClick(&c, Qt::Key_Delete);
       EXPECT_EQ(TextOf(c), "acd");
       c.SelStart = 1;
       c.SelEnd = 3;
       QTest::keyClick(&c, Qt::Key_Delete);
       EXPECT_EQ(TextOf(c), "a");
       EXPECT_EQ(c.CaretIndex, 1);
       QTest::keyClick(&c, Qt::Key_Delete);
       EXPECT_EQ(TextOf(c), "a");
     }},
};

TEST(TextControlEditingTest, EdgeCases) {
  for (const EdgeCase& edge : kEdgeCases) {
    SCOPED_TRACE(edge.name);
    ShownTextControl shown;
    // Focus lets the QTest key clicks reach the control.
    shown.control->SetFocus();
    edge.run(*shown.control);
  }
}

// The model: the text, each character's format, and the shared list with its counts, kept as
// the control's rules say, in plain arrays.
struct Model {
  std::string text;
  // index[i] is the record number of text[i], as FormatIndex holds it.
  std::vector<int32_t> index;
  // Each distinct format appears once, its UseCount being the number of characters pointing at it.
  std::vector<TPVTextFormat> records;

  // Returns the first record equal by SameTextFormat, else appends a copy with count 0 for the
  // caller to raise; ExpectMatches compares list positions, so the control must also add new
  // records at the end.
  int32_t Give(const TPVTextFormat& record) {
    for (size_t r = 0; r < records.size(); ++r)
      if (SameTextFormat(records[r], record)) return static_cast<int32_t>(r);
    records.push_back(record);
    records.back().UseCount = 0;
    return static_cast<int32_t>(records.size()) - 1;
  }
  // The record's count rises before the character and its index go in at the same position.
  void Insert(int32_t at, char ch, const TPVTextFormat& record) {
    const int32_t r = Give(record);
    ++records[static_cast<size_t>(r)].UseCount;
    text.insert(text.begin() + at, ch);
    index.insert(index.begin() + at, r);
  }
  // Counts stop at 0; records left unused stay in the list until Purge.
  void Erase(int32_t at) {
    int32_t& count = records[static_cast<size_t>(index[static_cast<size_t>(at)])].UseCount;
    count = std::max(0, count - 1);
    text.erase(text.begin() + at);
    index.erase(index.begin() + at);
  }
  // Give runs before the reference to the old count is taken, since appending can move the
  // records; when the new format equals the old one the count goes down and up again, unchanged.
  void Reformat(int32_t at, const TPVTextFormat& record) {
    const int32_t r = Give(record);
    int32_t& old = records[static_cast<size_t>(index[static_cast<size_t>(at)])].UseCount;
    old = std::max(0, old - 1);
    ++records[static_cast<size_t>(r)].UseCount;
    index[static_cast<size_t>(at)] = r;
  }
  // Walks from the back so erasing record r moves no record still to be visited; indexes above r
  // drop by one. Example: counts [2, 0, 1] with index [0, 2, 0] become two records with index [0,
  // 1, 0].
  void Purge() {
    for (int32_t r = static_cast<int32_t>(records.size()) - 1; r >= 0; --r) {
      if (records[static_cast<size_t>(r)].UseCount != 0) continue;
      records.erase(records.begin() + r);
      for (int32_t& e : index)
        if (e > r) --e;
    }
  }
};

// The text is asserted first so the per-index loops never read past either side; the final recount
// checks the model's counts against its own index, so model and control cannot agree on wrong
// counts.
void ExpectMatches(const TPVTextControl& c, const Model& m, int step) {
  SCOPED_TRACE(step);
  ASSERT_EQ(TextOf(c), m.text);
  ASSERT_EQ(c.TextLength, static_cast<int32_t>(m.text.size()));
  const auto& list = *c.Formats->get();
  ASSERT_EQ(list.size(), m.records.size());
  for (size_t r = 0; r < list.size(); ++r) {
    EXPECT_TRUE(SameTextFormat(*list[r], m.records[r])) << r;
    EXPECT_EQ(list[r]->UseCount, m.records[r].UseCount) << r;
  }
  for (size_t i = 0; i < m.text.size(); ++i)
    ASSERT_EQ((*c.FormatIndex->get())[i], m.index[i]) << i;
  // The counts are the numbers of characters pointing at each record.
  std::vector<int32_t> counts(list.size(), 0);
  for (size_t i = 0; i < m.text.size(); ++i) ++counts[static_cast<size_t>(m.index[i])];
  for (size_t r = 0; r < list.size(); ++r) EXPECT_EQ(list[r]->UseCount, counts[r]) << r;
}

TEST(TextControlEditingTest, RandomEditsFollowTheModel) {
  ShownTextControl shown;
  TPVTextControl& c = *shown.control;
  // A fixed seed makes the 400 steps the same on every run.
  std::mt19937 random(1234);
  Model m;
  // Gives 0 to n - 1; n must be positive, which is why callers pass n + 1.
  const auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
  // Two picks in 0..n, ordered, so SelStart ≤ SelEnd and the selection may be empty.
  const auto select = [&] {
    const int32_t n = static_cast<int32_t>(m.text.size());
    int32_t a = pick(n + 1), b = pick(n + 1);
    if (a > b) std::swap(a, b);
    c.SelStart = a;
    c.SelEnd = b;
  };
  // Each selected character's model record is copied, changed and reassigned one by one, so
  // characters with different formats stay different.
  const auto formatSelection = [&](auto change) {
    for (int32_t i = c.SelStart; i < c.SelEnd; ++i) {
      TPVTextFormat record = m.records[static_cast<size_t>(m.index[static_cast<size_t>(i)])];
      change(record);
      m.Reformat(i, record);
    }
  };
  for (int step = 0; step < 400; ++step) {
    const int32_t n = static_cast<int32_t>(m.text.size());
    // Each step starts from a random caret with no selection.
    c.CaretIndex = pick(n + 1);
    c.ClearSelection();
    // Cases 0 and 1 both type, so typing is twice as likely as any other step.
    switch (pick(9)) {
      case 0:
      case 1: {  // typing, with a selection replaced
        select();
        // Half the time the selection is cleared and the character goes in at the caret.
        if (pick(2)) c.ClearSelection();
        // Erasing from the top down keeps the lower indexes valid; typing over a selection is
        // expected to remove it first.
        for (int32_t i = c.SelEnd - 1; i >= c.SelStart; --i) m.Erase(i);
        const int32_t at = c.SelStart < c.SelEnd ? c.SelStart : c.CaretIndex;
        const char ch = static_cast<char>('a' + pick(26));
        // One time in four the height changes to -10..-13, so typing adds new records.
        if (pick(4) == 0) c.CurrentFormat.FontHeight = -10 - pick(4);
        m.Insert(at, ch, c.CurrentFormat);
        // KeyPress takes its key by reference, so a local copy is passed.
        char key = ch;
        c.KeyPress(key);
        break;
      }
      case 2:  // delete
        // The model erases only when a character follows the caret; DeleteChar returns the caret
        // it leaves.
        if (c.CaretIndex < n) m.Erase(c.CaretIndex);
        c.CaretIndex = c.DeleteChar(c.CaretIndex);
        break;
      case 3:  // backspace
        // Backspace removes the character before the caret, and nothing at 0.
        if (c.CaretIndex > 0) m.Erase(c.CaretIndex - 1);
        QTest::keyClick(&c, Qt::Key_Backspace);
        break;
      case 4:  // delete a selection
        select();
        for (int32_t i = c.SelEnd - 1; i >= c.SelStart; --i) m.Erase(i);
        c.DeleteSelection();
        break;
      case 5: {  // a colour for the selection
        select();
        const auto color = static_cast<int32_t>(pick(3));
        formatSelection([&](TPVTextFormat& r) { r.BackColor = color; });
        // Later typing in the model copies c.CurrentFormat, so the colour is set there as well as
        // on the selected records.
        c.CurrentFormat.BackColor = color;
        c.ApplyBackColor(static_cast<uint32_t>(color));
        break;
      }
      case 6: {  // bold toggled on the selection
        select();
        if (c.SelStart < c.SelEnd) {
          // The new style is the first selected character's style with the bold bit flipped, set
          // whole on every selected character, as in the Ctrl+B edge case.
          const uint8_t style =
              m.records[static_cast<size_t>(m.index[static_cast<size_t>(c.SelStart)])].FontStyle ^
              kTextStyleBold;
          formatSelection([&](TPVTextFormat& r) { r.FontStyle = style; });
        } else {
          c.CurrentFormat.FontStyle ^= kTextStyleBold;
          c.CurrentFormat.FontStyle ^= kTextStyleBold;  // the model keeps its own copy below
        }
        c.ToggleStyle(0);
        break;
      }
      case 7: {  // copy and paste the selection at its start
        select();
        // An empty selection copies nothing, and the step only compares.
        if (c.SelStart >= c.SelEnd) break;
        const int32_t start = c.SelStart, end = c.SelEnd;
        std::vector<std::pair<char, TPVTextFormat>> copied;
        for (int32_t i = start; i < end; ++i)
          copied.emplace_back(m.text[static_cast<size_t>(i)],
                              m.records[static_cast<size_t>(m.index[static_cast<size_t>(i)])]);
        // Pasting with the selection still in place replaces it with the copied characters and
        // their own records; the model erases the range and reinserts each character with its
        // record, so text and counts end as before.
        test::CtrlKey(&c, 'C');
        test::CtrlKey(&c, 'V');
        for (int32_t i = end - 1; i >= start; --i) m.Erase(i);
        int32_t at = start;
        for (const auto& [ch, record] : copied) m.Insert(at++, ch, record);
        break;
      }
      case 8:  // purge
        m.Purge();
        // Both sides drop their zero-count records at the same step.
        c.PurgeFormats();
        break;
    }
    ExpectMatches(c, m, step);
    // A fatal failure ends the run, since later steps would start from states that already differ.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace calmora
