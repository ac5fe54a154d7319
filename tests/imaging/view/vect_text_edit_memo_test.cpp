// Editing a memo object in place: the memo control works on the object's own containers (so the
// object holds the text at every keystroke), lies over the box at every zoom and scroll, keeps
// Enter for paragraphs, closes on Esc without reverting, gives an auto-sized memo the height it
// grew to, and hands the cursor event through.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/view/pictavo_vect.h"
#include "imaging/view/text/text_control.h"
#include "tests/imaging/view/vect_view_pixels.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::MakeObject;
using test::VectInParentView;

// A memo "hello world" at (10, 20)-(110, 80) in 16-pixel Arial.
TPVVObject MemoObject() {
  TPVVObject obj = MakeObject(pvvkMemo, 10, 20, 110, 80, 0x000080, 0xC0C0C0);
  obj.Text.emplace("hello world");
  LOGFONTA font;
  font.lfHeight = -16;
  std::strcpy(font.lfFaceName, "Arial");
  obj.Font.emplace(font);
  obj.MemoMargins[0] = 5;
  obj.MemoMargins[1] = 6;
  obj.MemoMargins[2] = 7;
  obj.MemoMargins[3] = 8;
  obj.TextAlign = 2;
  obj.MemoLineSpacing = 3;
  return obj;
}

struct MemoEditing : ::testing::Test {
  void SetUp() override {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(shown.parent.get()));
    view = shown.view;
    view->OnVectorialChanged = [this](TObject*) { ++changes; };
  }
  int32_t Open(const TPVVObject& Obj) {
    const int32_t h = view->AddObject(Obj);
    view->EditedObject = h;
    view->StartTextEdit();
    return h;
  }
  TPVVObject& Object(int32_t h) { return *view->GetObject(h); }

  VectInParentView shown;
  TPictavoVect* view = nullptr;
  int changes = 0;
};

TEST_F(MemoEditing, EditorWorksOnTheObjectsOwnContainers) {
  int activations = 0;
  view->OnActivateTextEdit = [&](TObject*) { ++activations; };
  const int32_t h = Open(MemoObject());
  TPVTextControl& memo = *view->MemoEdit;
  ASSERT_TRUE(memo.isVisible());
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(memo.TextBuffer, &Object(h).Text);
  EXPECT_EQ(memo.Formats, &Object(h).MemoFormats);
  EXPECT_EQ(memo.FormatIndex, &Object(h).MemoCharFormats);
  EXPECT_EQ(memo.Background, view->GetBackBufferTBitmap());
  EXPECT_EQ(shown.parent->focusWidget(), &memo);
  // Typing lands in the object at once.
  QTest::keyClicks(&memo, "ab");
  EXPECT_EQ(*Object(h).Text, "abhello world");
  ASSERT_TRUE(Object(h).MemoCharFormats);
  EXPECT_GE(Object(h).MemoCharFormats->size(), 14u);
  // Enter is a new paragraph and the edit stays open.
  QTest::keyClick(&memo, Qt::Key_Return);
  EXPECT_EQ(*Object(h).Text, "ab\nhello world");
  EXPECT_EQ(view->EditedObject, h);
}

TEST_F(MemoEditing, EditorTakesTheMemosLook) {
  Open(MemoObject());
  const TPVTextControl& memo = *view->MemoEdit;
  EXPECT_EQ(memo.MarginLeft, 5);
  EXPECT_EQ(memo.MarginTop, 6);
  EXPECT_EQ(memo.MarginRight, 7);
  EXPECT_EQ(memo.MarginBottom, 8);
  EXPECT_EQ(memo.DefaultFont.PixelHeight(), 16);
  EXPECT_EQ(memo.DefaultFont.Name, "Arial");
  EXPECT_EQ(memo.DefaultFont.Color, 0x000080u);
  EXPECT_EQ(memo.DefaultBackBrush.Color, 0xC0C0C0u);
  EXPECT_EQ(memo.DefaultBackBrush.Style, platform::bsSolid);
  EXPECT_EQ(memo.BoxBrush.Style, platform::bsClear);
  EXPECT_EQ(memo.DefaultAlignment, 2);
  EXPECT_TRUE(memo.UniformFormat);
  EXPECT_EQ(memo.LineSpacing, 3);
}

TEST_F(MemoEditing, EditorFollowsZoomAndScrolling) {
  Open(MemoObject());
  const TPVTextControl& memo = *view->MemoEdit;
  struct Case {
    double Zoom;
    int32_t ViewX, ViewY;
  };
  for (const Case c : {Case{100, 0, 0}, Case{200, 0, 0}, Case{50, 0, 0}, Case{200, 30, 12}}) {
    shown.Zoom(c.Zoom);
    view->SetViewXY(c.ViewX, c.ViewY);
    view->Update();
    const int32_t x1 = view->XBmp2Scr(10), y1 = view->YBmp2Scr(20);
    const int32_t x2 = view->XBmp2Scr(110), y2 = view->YBmp2Scr(80);
    EXPECT_EQ(memo.geometry(), QRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1)) << c.Zoom;
    EXPECT_EQ(memo.Zoom, c.Zoom / 100) << c.Zoom;
  }
}

TEST_F(MemoEditing, EscClosesAndKeepsWhatWasTyped) {
  const int32_t h = Open(MemoObject());
  TPVTextControl& memo = *view->MemoEdit;
  std::vector<uint16_t> keys;
  view->OnTextKeyDown = [&](TObject* Sender, uint16_t& Key, platform::TShiftState) {
    EXPECT_EQ(Sender, &memo);
    keys.push_back(Key);
  };
  QTest::keyClicks(&memo, "xy");
  QTest::keyClick(&memo, Qt::Key_Escape);
  EXPECT_EQ(*Object(h).Text, "xyhello world");
  EXPECT_EQ(view->EditedObject, -1);
  EXPECT_FALSE(memo.isVisible());
  EXPECT_EQ(changes, 1);
  // The control let go of the containers: they are the object's alone.
  EXPECT_NE(memo.TextBuffer, &Object(h).Text);
  EXPECT_EQ(keys.back(), platform::VK_ESCAPE);
}

TEST_F(MemoEditing, TabAndArrowsReachTheMemo) {
  const int32_t h = Open(MemoObject());
  TPVTextControl& memo = *view->MemoEdit;
  std::vector<uint16_t> keys;
  view->OnTextKeyDown = [&](TObject*, uint16_t& Key, platform::TShiftState) {
    keys.push_back(Key);
  };
  QTest::keyClick(&memo, Qt::Key_Right);
  QTest::keyClick(&memo, Qt::Key_Tab);
  QTest::keyClick(&memo, Qt::Key_Down);
  EXPECT_EQ(keys, (std::vector<uint16_t>{platform::VK_RIGHT, platform::VK_TAB,
                                         platform::VK_DOWN}));
  EXPECT_EQ(shown.parent->focusWidget(), &memo);
  EXPECT_EQ(view->EditedObject, h);
}

TEST_F(MemoEditing, AutoSizedMemoTakesTheHeightItGrewTo) {
  shown.Zoom(200);
  TPVVObject obj = MemoObject();
  obj.AutoSize = true;
  obj.Text.emplace("one\ntwo\nthree\nfour\nfive\nsix");
  const int32_t h = Open(obj);
  TPVTextControl& memo = *view->MemoEdit;
  memo.repaint();  // the layout grows the control to its text
  const int32_t clientHeight = memo.GetClientHeight();
  EXPECT_GT(clientHeight, (80 - 20 + 1) * 2);
  view->ResetMouseState();
  EXPECT_EQ(Object(h).Y2, 20 + clientHeight / 2);
}

TEST_F(MemoEditing, CursorEventIsTheMemosOwn) {
  int moves = 0;
  view->SetOnTextEditCursorMoved([&](TObject* Sender) {
    EXPECT_EQ(Sender, view->MemoEdit);
    ++moves;
  });
  EXPECT_TRUE(view->MemoEdit->OnCursorMoved);
  EXPECT_TRUE(view->GetOnTextEditCursorMoved());
  Open(MemoObject());
  QTest::mouseClick(view->MemoEdit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(moves, 1);
}

// The object holds the editor's containers, so a save in the middle of an edit carries every
// typed character and its format, and the edit goes on afterwards.
TEST_F(MemoEditing, SavingWhileEditingCarriesWhatWasTyped) {
  TPVVObject obj = MemoObject();
  obj.MemoFixedFormat = false;
  const int32_t h = Open(obj);
  TPVTextControl& memo = *view->MemoEdit;
  std::string typed;
  for (int i = 0; i < 1000; ++i) typed += static_cast<char>('a' + i % 26);
  QTest::keyClicks(&memo, QString::fromLatin1(typed.c_str()));
  const std::string expected = typed + "hello world";
  ASSERT_EQ(*Object(h).Text, expected);
  TMemoryStream saved;
  view->SaveToStreamPVV(&saved);
  saved.SetPosition(0);
  TPictavoVect copy(nullptr);
  ASSERT_TRUE(copy.LoadFromStreamPVV(&saved));
  ASSERT_EQ(copy.DrawCount(), 1);
  const TPVVObject& loaded = *copy.GetObject(copy.DrawOrder()[0]);
  ASSERT_TRUE(loaded.Text);
  EXPECT_EQ(*loaded.Text, expected);
  ASSERT_TRUE(loaded.MemoCharFormats);
  ASSERT_GE(loaded.MemoCharFormats->size(), expected.size());
  EXPECT_EQ(view->EditedObject, h);
  QTest::keyClicks(&memo, "!");
  EXPECT_EQ(Object(h).Text->substr(0, 1001), typed + "!");
}

TEST(MemoEditingLifetime, AViewGoingWhileEditingLeavesTheContainersToTheObject) {
  VectInParentView shown;
  TPictavoVect* view = shown.view;
  const int32_t h = view->AddObject(MemoObject());
  view->EditedObject = h;
  view->StartTextEdit();
  QTest::keyClicks(view->MemoEdit, "q");
  // The object frees its containers once, the control none: AddressSanitizer checks it.
  shown.parent.reset();
}

}  // namespace
}  // namespace calmora
