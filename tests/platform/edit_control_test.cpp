// The single-line edit control from real toolkit key events: code page 1252 bytes for what is
// typed (characters without a byte are not inserted), the key order and what handlers may
// change, special keys before the focus chain, change notices and the one level of undo.
#include "platform/edit_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/qt_test_app.h"

namespace calmora::platform {
namespace {

void TypeText(QWidget* widget, const QString& text) {
  QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text, Qt::NoModifier);
}

// An edit inside a shown parent, with a second control to take the focus from it.
struct EditShown {
  EditShown() {
    parent = std::make_unique<QWidget>();
    parent->resize(300, 100);
    edit = new TEdit(nullptr);
    edit->SetParentWidget(parent.get());
    edit->SetBounds(0, 0, 200, 24);
    other = new QLineEdit(parent.get());
    other->setGeometry(0, 40, 200, 24);
    parent->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    edit->SetFocus();
  }
  std::unique_ptr<QWidget> parent;
  TEdit* edit;
  QLineEdit* other;
};

struct TypedCase {
  const char* Name;
  char32_t Character;
  std::string Stored;
};

const TypedCase kTyped[] = {
    {"ASCII letter", U'a', "a"},
    {"e acute", U'\u00E9', "\xE9"},
    {"euro sign", U'\u20AC', "\x80"},
    {"left double quote", U'\u201C', "\x93"},
    {"Greek alpha", U'\u03B1', ""},
    {"Cyrillic ya", U'\u044F', ""},
};

TEST(EditControlTest, TypedCharactersAreStoredAsCodePageBytes) {
  for (const TypedCase& c : kTyped) {
    EditShown shown;
    std::vector<char> pressed;
    shown.edit->OnKeyPress = [&](TObject*, char& Key) { pressed.push_back(Key); };
    TypeText(shown.edit, QString::fromUcs4(&c.Character, 1));
    EXPECT_EQ(shown.edit->GetText(), c.Stored) << c.Name;
    // Only a character with a byte is reported.
    EXPECT_EQ(pressed, std::vector<char>(c.Stored.begin(), c.Stored.end())) << c.Name;
  }
}

TEST(EditControlTest, SetTextShowsEveryByteAndGivesItBack) {
  EditShown shown;
  std::string all;
  for (int b = 32; b < 256; ++b) all.push_back(static_cast<char>(b));
  shown.edit->SetText(all);
  EXPECT_EQ(shown.edit->GetText(), all);
  EXPECT_EQ(shown.edit->text().at(0x80 - 32), QChar(0x20AC));
}

TEST(EditControlTest, InsertedTextLosesCharactersWithoutAByte) {
  // Pasting goes the same way as this insertion.
  EditShown shown;
  shown.edit->SetText("ab");
  shown.edit->setCursorPosition(1);
  shown.edit->insert(QString::fromUtf8("x\xCE\xB1\xE2\x82\xACy"));  // x, alpha, euro, y
  EXPECT_EQ(shown.edit->GetText(), "ax\x80yb");
  EXPECT_EQ(shown.edit->cursorPosition(), 4);
}

TEST(EditControlTest, HandlersMayTakeOrChangeTheKey) {
  EditShown shown;
  std::vector<uint16_t> downs;
  shown.edit->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) {
    downs.push_back(Key);
    if (Key == 'B') Key = 0;  // takes the key: no character follows
  };
  shown.edit->OnKeyPress = [](TObject*, char& Key) {
    if (Key == 'c') Key = 'C';
    if (Key == 'd') Key = 0;
  };
  QTest::keyClicks(shown.edit, "abcde");
  EXPECT_EQ(shown.edit->GetText(), "aCe");
  EXPECT_EQ(downs, (std::vector<uint16_t>{'A', 'B', 'C', 'D', 'E'}));
}

TEST(EditControlTest, EditingKeysStillEdit) {
  EditShown shown;
  QTest::keyClicks(shown.edit, "abc");
  QTest::keyClick(shown.edit, Qt::Key_Left);
  QTest::keyClick(shown.edit, Qt::Key_Backspace);
  QTest::keyClick(shown.edit, Qt::Key_Home);
  QTest::keyClick(shown.edit, Qt::Key_Delete);
  EXPECT_EQ(shown.edit->GetText(), "c");
}

class TabWanting : public TEdit {
 public:
  TabWanting() : TEdit(nullptr) {}

 protected:
  bool WantSpecialKey(uint16_t Key, TShiftState) override { return Key == VK_TAB; }
};

TEST(EditControlTest, TabMovesTheFocusUnlessWanted) {
  EditShown shown;
  int downs = 0;
  shown.edit->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++downs; };
  ASSERT_EQ(shown.parent->focusWidget(), shown.edit);
  QTest::keyClick(shown.edit, Qt::Key_Tab);
  EXPECT_EQ(downs, 0);
  EXPECT_EQ(shown.parent->focusWidget(), shown.other);
  EXPECT_EQ(shown.edit->GetText(), "");

  auto* wanting = new TabWanting();
  wanting->SetParentWidget(shown.parent.get());
  wanting->show();
  wanting->SetFocus();
  uint16_t down = 0;
  wanting->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { down = Key; };
  QTest::keyClick(wanting, Qt::Key_Tab);
  EXPECT_EQ(down, VK_TAB);
  EXPECT_EQ(shown.parent->focusWidget(), wanting);
  EXPECT_EQ(wanting->GetText(), "\t");
}

TEST(EditControlTest, EveryChangeIsReportedAndTheLastOneUndone) {
  EditShown shown;
  std::vector<std::string> changes;
  shown.edit->OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, shown.edit);
    changes.push_back(shown.edit->GetText());
  };
  shown.edit->SetText("ab");
  // Nothing to undo right after the text was set.
  EXPECT_FALSE(shown.edit->CanUndo());
  shown.edit->setCursorPosition(2);
  QTest::keyClicks(shown.edit, "cd");
  EXPECT_EQ(changes, (std::vector<std::string>{"ab", "abc", "abcd"}));
  shown.edit->Undo();
  EXPECT_EQ(shown.edit->GetText(), "abc");
  // The undo was a change of its own: a second one redoes it.
  shown.edit->Undo();
  EXPECT_EQ(shown.edit->GetText(), "abcd");
  // Ctrl+Z is the same one level, not the toolkit's history.
  QTest::keyClick(shown.edit, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(shown.edit, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(shown.edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(shown.edit->GetText(), "abc");
  EXPECT_EQ(changes.back(), "abc");
}

TEST(EditControlTest, SettingTheTextLeavesNothingToUndo) {
  EditShown shown;
  QTest::keyClicks(shown.edit, "xy");
  shown.edit->SetText("new");
  shown.edit->Undo();
  EXPECT_EQ(shown.edit->GetText(), "new");
}

TEST(EditControlTest, KeysDoNotReachTheParent) {
  // The parent would end an in-place edit on an Esc the edit did not take.
  struct Parent : QWidget {
    int keys = 0;
    void keyPressEvent(QKeyEvent*) override { ++keys; }
  };
  Parent parent;
  auto* edit = new TEdit(nullptr);
  edit->SetParentWidget(&parent);
  parent.show();
  QTest::keyClick(edit, Qt::Key_Escape);
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_F5);
  EXPECT_EQ(parent.keys, 0);
}

TEST(EditControlTest, LookFollowsTheSettings) {
  EditShown shown;
  TFont font;
  font.Name = "Arial";
  font.Size = 20;
  font.Color = 0x0000FF;
  shown.edit->SetAutoSize(false);
  shown.edit->SetBounds(5, 6, 70, 30);
  shown.edit->SetFont(font);
  shown.edit->SetColor(0x00FF00);
  shown.edit->SetBorderStyle(bsNone);
  EXPECT_EQ(shown.edit->geometry(), QRect(5, 6, 70, 30));
  EXPECT_FALSE(shown.edit->hasFrame());
  EXPECT_EQ(shown.edit->font().pixelSize(), font.PixelHeight());
  EXPECT_EQ(shown.edit->font().family(), QString("Liberation Sans"));
  EXPECT_EQ(shown.edit->palette().color(QPalette::Base), QColor(0, 255, 0));
  EXPECT_EQ(shown.edit->palette().color(QPalette::Text), QColor(255, 0, 0));
}

TEST(EditControlTest, OwnerFreesTheEdit) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* edit = new TEdit(owner.get());
  EXPECT_EQ(owner->GetComponentCount(), 1);
  EXPECT_EQ(owner->GetComponent(0), edit);
  owner.reset();  // LeakSanitizer sees the edit go
}

}  // namespace
}  // namespace calmora::platform
