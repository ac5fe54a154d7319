// Editing a text object in place: the single-line editor laid over the box at every zoom and
// scroll, F2 and TextEditable, auto-sized boxes growing while typing and fitting the text in
// its font's code page, Enter and Esc, the keys the editor keeps, code page 1252 bytes for
// typed characters, and the edit written back when the view ends it or goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/color_helpers.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/text/pv_edit.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/font_names.h"
#include "tests/imaging/view/vect_text_edit_support.h"
#include "tests/imaging/view/vect_view_pixels.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::MakeObject;
using test::VectInParentView;

LOGFONTA ArialRecord(int32_t Height) {
  LOGFONTA font;
  font.lfHeight = Height;
  std::strcpy(font.lfFaceName, "Arial");
  return font;
}

// A text object "abc" at (10, 20)-(110, 50) in 20-pixel Arial.
TPVVObject TextObject(int32_t Height = -20) {
  TPVVObject obj = MakeObject(pvvkText, 10, 20, 110, 50, 0x0000FF, 0x00FF00);
  obj.Text.emplace("abc");
  obj.Font.emplace(ArialRecord(Height));
  return obj;
}

// The width an independent canvas measures for the bytes in a font Pixels high.
int32_t MeasuredWidth(const std::string& Bytes, int32_t Pixels) {
  platform::TBitmap bitmap;
  bitmap.SetPixelFormat(platform::pf24bit);
  bitmap.SetSize(4, 4);
  platform::TCanvas& canvas = *bitmap.GetCanvas();
  canvas.SelectLogFont(ArialRecord(-Pixels));
  return canvas.TextWidth(Bytes, platform::tcCp1252);
}

struct Editing : ::testing::Test, test::TextEditingView {
  void SetUp() override {
    view->OnVectorialChanged = [this](TObject*) { ++changes; };
    view->OnActivateTextEdit = [this](TObject*) { ++activations; };
    view->OnDeactivateTextEdit = [this](TObject*) { ++deactivations; };
  }

  int changes = 0;
  int activations = 0;
  int deactivations = 0;
};

TEST_F(Editing, EditorLiesOverTheBoxAtEveryZoomAndScroll) {
  const int32_t h = Open(TextObject());
  TPVEdit& edit = *view->TextEdit;
  ASSERT_TRUE(edit.isVisible());
  EXPECT_EQ(edit.parentWidget(), view);
  EXPECT_EQ(edit.GetText(), "abc");
  EXPECT_FALSE(edit.hasFrame());
  EXPECT_EQ(activations, 1);
  struct Case {
    double Zoom;
    int32_t ViewX, ViewY;
  };
  for (const Case c : {Case{100, 0, 0}, Case{200, 0, 0}, Case{150, 0, 0}, Case{200, 7, 5}}) {
    shown.Zoom(c.Zoom);
    view->SetViewXY(c.ViewX, c.ViewY);
    view->Update();
    const int32_t x1 = view->XBmp2Scr(10), y1 = view->YBmp2Scr(20);
    const int32_t x2 = view->XBmp2Scr(110), y2 = view->YBmp2Scr(50);
    EXPECT_EQ(edit.geometry(), QRect(x1, y1, x2 - x1, y2 - y1)) << c.Zoom << " " << c.ViewX;
    // trunc(lfHeight x zoom): -20 at 150 % is -30, the characters 30 pixels high.
    EXPECT_EQ(edit.font().pixelSize(), static_cast<int>(std::trunc(20 * c.Zoom / 100)))
        << c.Zoom;
  }
  EXPECT_EQ(edit.font().family(), QString("Liberation Sans"));
  EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(255, 0, 0));
  // A clear brush shows the view's background behind the text.
  EXPECT_EQ(edit.GetColor(), ColorToRGB(view->GetBackground()));
  view->GetObject(h)->BrushStyle = platform::bsSolid;
  view->Update();
  EXPECT_EQ(edit.GetColor(), 0x00FF00u);
}

TEST_F(Editing, HeightZeroTakesTheBoxHeight) {
  Open(TextObject(0));
  shown.Zoom(200);
  view->Update();
  // The box is 30 bitmap pixels, 60 on the screen: the editor's font is 60 high as a cell.
  const QFontMetrics metrics(view->TextEdit->font());
  EXPECT_NEAR(metrics.height(), 60, 1);
  EXPECT_LT(view->TextEdit->font().pixelSize(), 60);
}

TEST_F(Editing, F2OpensOnlyAnEditableTextOrMemo) {
  struct Case {
    const char* Name;
    TPVVObjKind Kind;
    bool Editable;
    bool Opens;
  };
  const Case cases[] = {{"text", pvvkText, true, true},
                        {"text not editable", pvvkText, false, false},
                        {"box", pvvkBox, true, false}};
  for (const Case& c : cases) {
    view->RemoveAllObjects();
    TPVVObject obj = TextObject();
    obj.Kind = c.Kind;
    obj.TextEditable = c.Editable;
    const int32_t h = view->AddObject(obj);
    view->SelectObject(h);
    QTest::keyClick(view, Qt::Key_F2);
    EXPECT_EQ(view->EditedObject, c.Opens ? h : -1) << c.Name;
    EXPECT_EQ(view->TextEdit->isVisible(), c.Opens) << c.Name;
    view->ResetMouseState();
  }
}

TEST_F(Editing, StartingANotEditableTextOpensNothing) {
  TPVVObject obj = TextObject();
  obj.TextEditable = false;
  Open(obj);
  EXPECT_EQ(view->EditedObject, -1);
  EXPECT_FALSE(view->TextEdit->isVisible());
  EXPECT_EQ(activations, 0);
}

TEST_F(Editing, AutoSizedBoxStaysOneMWiderThanTheText) {
  for (const double zoom : {100.0, 200.0}) {
    view->RemoveAllObjects();
    shown.Zoom(zoom);
    TPVVObject obj = TextObject();
    obj.AutoSize = true;
    const int32_t h = Open(obj);
    const int32_t pixels = static_cast<int32_t>(20 * zoom / 100);
    view->TextEdit->end(false);
    std::string typed = "abc";
    for (const char c : std::string("dWi")) {
      QTest::keyClick(view->TextEdit, c);
      typed += c;
      ASSERT_EQ(view->TextEdit->GetText(), typed);
      const int32_t w = MeasuredWidth(typed, pixels);
      const int32_t m = MeasuredWidth("M", pixels);
      // At 200 % the box grows in the bitmap by half the pixels it grows on the screen.
      EXPECT_EQ(view->GetObject(h)->X2, 10 + static_cast<int32_t>((w + m) * 100 / zoom))
          << zoom << " " << typed;
      // The editor follows the box.
      EXPECT_EQ(view->TextEdit->width(),
                view->XBmp2Scr(view->GetObject(h)->X2) - view->XBmp2Scr(10));
    }
    // Ending the edit fits the box to the text alone.
    view->ResetMouseState();
    EXPECT_EQ(view->GetObject(h)->X2,
              10 + static_cast<int32_t>(MeasuredWidth(typed, pixels) * 100 / zoom));
  }
}

// A Cyrillic text in a Russian font is drawn as its Cyrillic letters: ending the edit fits the
// box to them, not to the code page 1252 reading of its bytes.
TEST_F(Editing, AutoSizedBoxFitsTheTextInItsFontsCodePage) {
  // "Привет, мир" in code page 1251.
  const std::string bytes = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";
  TPVVObject obj = TextObject();
  obj.AutoSize = true;
  obj.Text.emplace(bytes);
  obj.Font->lfCharSet = platform::RUSSIAN_CHARSET;
  const int32_t h = Open(obj);
  view->ResetMouseState();
  QFont font(platform::InstalledFamilyFor("Arial"));
  font.setPixelSize(20);
  const QFontMetrics metrics(font);
  const int32_t cyrillic = metrics.horizontalAdvance(QString::fromUtf8("Привет, мир"));
  // The code page 1252 reading of the bytes, which the box fitted before, is another width.
  ASSERT_NE(cyrillic, metrics.horizontalAdvance(QString::fromUtf8("Ïðèâåò, ìèð")));
  EXPECT_EQ(TextOf(h), bytes);
  EXPECT_EQ(view->GetObject(h)->X2, 10 + cyrillic);
}

TEST_F(Editing, EnterKeepsTheTextAndAnnouncesItOnce) {
  const int32_t h = Open(TextObject());
  view->TextEdit->end(false);
  QTest::keyClicks(view->TextEdit, "de");
  QTest::keyClick(view->TextEdit, Qt::Key_Return);
  EXPECT_EQ(TextOf(h), "abcde");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(view->EditedObject, -1);
  EXPECT_FALSE(view->TextEdit->isVisible());
  EXPECT_EQ(deactivations, 1);
  EXPECT_EQ(shown.parent->focusWidget(), view);
}

TEST_F(Editing, EscUndoesTheLastChangeBeforeWritingBack) {
  struct Case {
    const char* Typed;
    const char* Kept;
  };
  for (const Case c : {Case{"", "abc"}, Case{"x", "abc"}, Case{"xy", "abcx"}}) {
    view->RemoveAllObjects();
    const int32_t h = Open(TextObject());
    view->TextEdit->end(false);
    QTest::keyClicks(view->TextEdit, c.Typed);
    QTest::keyClick(view->TextEdit, Qt::Key_Escape);
    EXPECT_EQ(TextOf(h), c.Kept) << c.Typed;
    EXPECT_EQ(view->EditedObject, -1);
    EXPECT_FALSE(view->TextEdit->isVisible());
  }
}

TEST_F(Editing, TextKeyEventComesFirstWithTheEditor) {
  const int32_t h = Open(TextObject());
  std::vector<uint16_t> keys;
  view->OnTextKeyDown = [&](TObject* Sender, uint16_t& Key, platform::TShiftState) {
    EXPECT_EQ(Sender, view->TextEdit);
    keys.push_back(Key);
    if (Key == platform::VK_RETURN) Key = 0;  // the handler keeps the edit open
  };
  view->TextEdit->end(false);
  QTest::keyClick(view->TextEdit, Qt::Key_Tab);
  QTest::keyClick(view->TextEdit, Qt::Key_Left);
  QTest::keyClick(view->TextEdit, Qt::Key_X);
  QTest::keyClick(view->TextEdit, Qt::Key_Return);
  QTest::keyClick(view->TextEdit, Qt::Key_PageUp);
  EXPECT_EQ(keys, (std::vector<uint16_t>{platform::VK_TAB, platform::VK_LEFT, 'X',
                                         platform::VK_RETURN, platform::VK_PRIOR}));
  // Tab stayed in the editor and typed nothing; the x went before the c.
  EXPECT_EQ(view->TextEdit->GetText(), "abxc");
  EXPECT_EQ(shown.parent->focusWidget(), view->TextEdit);
  EXPECT_EQ(view->EditedObject, h);
}

TEST_F(Editing, TypedCharactersAreStoredAsCodePageBytes) {
  struct Case {
    const char* Name;
    char32_t Character;
    std::string Stored;
  };
  const Case cases[] = {{"e acute", U'\u00E9', "\xE9"},
                        {"euro sign", U'\u20AC', "\x80"},
                        {"Greek lambda", U'\u03BB', ""}};
  for (const Case& c : cases) {
    view->RemoveAllObjects();
    TPVVObject obj = TextObject();
    obj.Text.emplace("");
    const int32_t h = Open(obj);
    QTest::sendKeyEvent(QTest::Click, view->TextEdit, Qt::Key_unknown,
                        QString::fromUcs4(&c.Character, 1), Qt::NoModifier);
    QTest::keyClick(view->TextEdit, Qt::Key_Return);
    EXPECT_EQ(TextOf(h), c.Stored) << c.Name;
  }
}

TEST_F(Editing, TheViewEndingTheEditWritesItBack) {
  const int32_t h = Open(TextObject());
  view->TextEdit->end(false);
  QTest::keyClicks(view->TextEdit, "z");
  // A mouse press in the view, a new mouse mode, the view's Esc: all reset the mouse state.
  view->ResetMouseState();
  EXPECT_EQ(TextOf(h), "abcz");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(view->EditedObject, -1);
  // Closed: ending again does nothing.
  view->EditedObject = h;
  view->EndTextEdit();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(deactivations, 1);
}

TEST_F(Editing, TheFocusGoesOnToTheOpenEditor) {
  Open(TextObject());
  view->SetFocus();
  EXPECT_EQ(shown.parent->focusWidget(), view->TextEdit);
}

TEST_F(Editing, OpeningAnotherObjectClosesTheFirstForItself) {
  const int32_t first = Open(TextObject());
  view->TextEdit->end(false);
  QTest::keyClicks(view->TextEdit, "1");
  TPVVObject other = TextObject();
  other.Text.emplace("second");
  const int32_t second = Open(other);
  EXPECT_EQ(TextOf(first), "abc1");
  EXPECT_EQ(view->TextEdit->GetText(), "second");
  EXPECT_EQ(view->EditedObject, second);
}

// A view not laid out at its size yet (resized by the toolkit, not shown) lays out when the editor
// asks for its canvas; that new size must not close the edit it is opening and empty the
// object.
TEST(EditingUnshownView, OpeningKeepsTheText) {
  for (const TPVVObjKind kind : {pvvkText, pvvkMemo}) {
    SCOPED_TRACE(static_cast<int>(kind));
    QWidget parent;
    auto* view = new TPictavoVect(nullptr);
    view->setParent(&parent);
    view->GetPVBitmap()->Allocate(400, 300, pv24RGB);
    view->resize(300, 200);  // the toolkit's size, which the control has not laid out yet
    TPVVObject obj = TextObject();
    obj.Kind = kind;
    const int32_t h = view->AddObject(obj);
    view->EditedObject = h;
    view->StartTextEdit();
    EXPECT_EQ(view->EditedObject, h);
    EXPECT_EQ(*view->GetObject(h)->Text, "abc");
    if (kind == pvvkText) {
      EXPECT_EQ(view->TextEdit->GetText(), "abc");
    }
    view->ResetMouseState();
    EXPECT_EQ(*view->GetObject(h)->Text, "abc");
  }
}

TEST(EditingLifetime, AViewGoingWhileEditingWritesBackAndFreesTheEditors) {
  VectInParentView shown;
  TPictavoVect* view = shown.view;
  TPVVObject obj = TextObject();
  obj.AutoSize = true;
  const int32_t h = view->AddObject(obj);
  view->EditedObject = h;
  view->StartTextEdit();
  int deactivations = 0;
  view->OnDeactivateTextEdit = [&](TObject*) { ++deactivations; };
  shown.parent.reset();  // the view and its editors go; LeakSanitizer checks they are freed
  EXPECT_EQ(deactivations, 1);
}

}  // namespace
}  // namespace calmora
