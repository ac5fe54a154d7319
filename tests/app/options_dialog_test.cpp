// Toptions driven headless: layout, key filters, range checks on leaving an edit, "Default",
// "OK" and the tab order.
#include "app/options_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "platform/application.h"
#include "platform/message_box.h"
#include "tests/support/outside_tool.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/own_process.h"

namespace calmora {
namespace {

// The ways other than single keys in which text enters an edit at once.
enum class Entry { kCtrlV, kShiftInsert, kDrop, kInputMethod };

// Turns an Entry into a readable name for failure messages, so a failed case says which way of
// entry it used. The empty string after the switch is reached only by a value outside the four
// enumerators.
const char* EntryName(Entry entry) {
  switch (entry) {
    case Entry::kCtrlV:
      return "Ctrl+V";
    case Entry::kShiftInsert:
      return "Shift+Insert";
    case Entry::kDrop:
      return "drop";
    case Entry::kInputMethod:
      return "input method";
  }
  return "";
}

// Each test gets a new Toptions and a new MessageBoxLog. Tests read the message-box requests
// recorded in log_ through Requests() or Texts(), and empty it with Clear() between cases.
class OptionsDialogTest : public ::testing::Test {
 protected:
  // Types one key into an edit as the keyboard would deliver it.
  static void Type(QLineEdit* edit, int key, const QString& text,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // sendEvent delivers the press and the release straight to the edit and at once. The edit's
    // own key handling, and any filter on it, see the key even when the edit has no real focus.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(edit, &release);
  }
  static void TypeText(QLineEdit* edit, const QString& text) {
    for (QChar c : text) {
      // A letter is sent with the key code of its upper-case form, as Qt::Key values use it, while
      // the text keeps the typed case: 'a' gives Qt::Key_A with text "a". A digit or '.' uses its
      // own code, which equals Qt::Key_7 or Qt::Key_Period.
      const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
      Type(edit, key, QString(c));
    }
  }
  // The key carries "\b" as its text, as a keyboard delivers it, so a filter that looks at the
  // text rather than the key also sees a control character.
  static void Backspace(QLineEdit* edit) { Type(edit, Qt::Key_Backspace, QStringLiteral("\b")); }
  // Puts `text` into the edit at its cursor the way `entry` does.
  static void Enter(QLineEdit* edit, Entry entry, const QString& text) {
    switch (entry) {
      case Entry::kCtrlV:
        // Ctrl+V and Shift+Insert both paste from the system clipboard, so the text goes there
        // before the shortcut is typed.
        QGuiApplication::clipboard()->setText(text);
        Type(edit, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
        return;
      case Entry::kShiftInsert:
        QGuiApplication::clipboard()->setText(text);
        Type(edit, Qt::Key_Insert, QString(), Qt::ShiftModifier);
        return;
      case Entry::kDrop: {
        QMimeData data;
        data.setText(text);
        // The drop point is just inside the right edge, halfway down. For a 41 by 21 edit that is
        // (39, 10), after any text already there.
        const QPoint end(edit->width() - 2, edit->height() / 2);
        // A drag-enter goes first, as in a real drag, and the drop follows with the same mime
        // data.
        QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &enter);
        QDropEvent drop(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &drop);
        return;
      }
      case Entry::kInputMethod: {
        QInputMethodEvent compose;
        // The whole string is committed in one event with no preedit, as a finished composition
        // arrives.
        compose.setCommitString(text);
        QCoreApplication::sendEvent(edit, &compose);
        return;
      }
    }
  }
  // Sends only a FocusOut to the edit, which is where the dialog runs its range check; the real
  // keyboard focus does not move.
  void Leave(QLineEdit* edit) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
  }
  // Shows the dialog and makes it the active window, then pumps events until it is. An ASSERT
  // failing here returns only from this helper, so the calling test goes on.
  void ShowActive() {
    options_.show();
    QApplication::setActiveWindow(&options_);
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return options_.isActiveWindow(); }));
  }

  // Built new for each test, so texts and focus left by one test never reach the next.
  Toptions options_;
  platform::MessageBoxLog log_;
};

TEST_F(OptionsDialogTest, LayoutFollowsTheDesign) {
  EXPECT_EQ(options_.windowTitle(), "Options");
  EXPECT_EQ(options_.size(), QSize(440, 488));
  EXPECT_EQ(options_.PageControl1->geometry(), QRect(8, 7, 425, 440));
  ASSERT_EQ(options_.PageControl1->count(), 1);
  EXPECT_EQ(options_.PageControl1->tabText(0), "General");
  EXPECT_EQ(options_.Button1->text(), "OK");
  EXPECT_EQ(options_.Button1->geometry(), QRect(338, 454, 92, 28));
  EXPECT_EQ(options_.Button2->text(), "Default");
  EXPECT_EQ(options_.Button2->geometry(), QRect(7, 453, 92, 28));
  struct Expected {
    QLineEdit* Edit;
    QRect Place;
    int MaxLength;
    const char* Text;
  };
  // Each row gives an edit, its place, its typing limit and its default text. The limits fit the
  // largest typed values the checks take, e.g. 2 for shakiness "10" and 4 for mincontrast "0.25".
  const Expected edits[] = {{options_.ed_shakiness, {77, 17, 41, 21}, 2, "5"},
                            {options_.ed_accuracy, {73, 99, 41, 21}, 2, "15"},
                            {options_.ed_stepsize, {69, 174, 41, 21}, 3, "6"},
                            {options_.ed_mincontrast, {84, 237, 41, 21}, 4, "0.3"},
                            {options_.ed_smoothing, {79, 300, 41, 21}, 3, "10"}};
  for (const Expected& e : edits) {
    // The default text names the row in failure messages; it differs from row to row.
    EXPECT_EQ(e.Edit->geometry(), e.Place) << e.Text;
    // QLineEdit::setText cuts text to the edit's maxLength. The typing limit is therefore asked of
    // the dialog, whose edits keep program-set values whole.
    EXPECT_EQ(options_.MaxLength(e.Edit), e.MaxLength) << e.Text;
    EXPECT_EQ(e.Edit->text(), e.Text);
  }
}

TEST_F(OptionsDialogTest, CaptionsAndHelpTextsStandInPlace) {
  struct Expected {
    const char* Caption;
    QPoint CaptionPlace;
    const char* Help;
    QRect HelpPlace;
  };
  const Expected rows[] = {
      {"Shakiness ", {13, 20},
       "Set the shakiness of input video. It accepts an integer in the range 1-10, a value of 1 "
       "means little shakiness, a value of 10 means strong shakiness.",
       {13, 40, 386, 39}},
      {"Accuracy", {13, 102},
       "Set the accuracy of the analyzing process. It must be a value in the range 1-15. A value "
       "of 1 means low accuracy, a value of 15 means high accuracy.",
       {13, 120, 388, 39}},
      {"Stepsize", {13, 178},
       "Set stepsize of the search process. The region around minimum is scanned with 1 pixel "
       "resolution.",
       {13, 197, 383, 26}},
      {"Mincontrast", {13, 241},
       "Set minimum contrast. Below this value a local measurement field is discarded. Must be a "
       "floating point value in the range 0-1. ",
       {13, 258, 383, 26}},
      {"Smoothing", {13, 304},
       "Set the number of frames used for filtering the camera movements. For example a number "
       "of 10 means that 21 frames are used (10 in the past and 10 in the future) to smoothen "
       "the motion in the video. A larger value leads to a smoother video, but limits the "
       "acceleration of the camera. 0 is a special case where a static camera is simulated.",
       {13, 324, 382, 78}},
  };
  // Only direct children of TabSheet1 are taken, in the order they were made. The loop relies on
  // each caption being made just before its help text.
  const QList<QLabel*> labels =
      options_.TabSheet1->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(labels.size(), 10);
  // Row i has its caption at index 2*i and its help at 2*i+1, e.g. row 2 (Stepsize) at indices 4
  // and 5.
  for (int i = 0; i < 5; ++i) {
    const QLabel* caption = labels[2 * i];
    const QLabel* help = labels[2 * i + 1];
    EXPECT_EQ(caption->text(), rows[i].Caption);
    EXPECT_EQ(caption->pos(), rows[i].CaptionPlace) << rows[i].Caption;
    EXPECT_EQ(help->text(), rows[i].Help);
    EXPECT_EQ(help->geometry(), rows[i].HelpPlace) << rows[i].Caption;
    EXPECT_TRUE(help->wordWrap());
  }
}

TEST_F(OptionsDialogTest, VerdanaElevenPixelsCentredOnTheScreen) {
  EXPECT_EQ(options_.font().pixelSize(), 11);
  options_.show();
  const QRect screen = options_.screen()->availableGeometry();
  // frameGeometry includes the window frame, so the outer rectangle is compared with the screen's
  // available area, which leaves out panels.
  EXPECT_EQ(options_.frameGeometry().center(), screen.center());
  options_.hide();
}

// The next widget that the Tab key reaches.
QWidget* NextTabStop(QWidget* widget) {
  // Walks the focus chain and skips widgets whose policy lacks TabFocus, such as labels. It stops
  // when it wraps back to the start, so a widget alone in the chain returns itself.
  QWidget* next = widget->nextInFocusChain();
  while (next != widget && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
  return next;
}

// The expected chain runs shakiness, accuracy, smoothing, stepsize, mincontrast, not the
// top-to-bottom order of the rows, in which smoothing is last.
TEST_F(OptionsDialogTest, TabOrderPutsSmoothingThird) {
  EXPECT_EQ(NextTabStop(options_.ed_shakiness), options_.ed_accuracy);
  EXPECT_EQ(NextTabStop(options_.ed_accuracy), options_.ed_smoothing);
  EXPECT_EQ(NextTabStop(options_.ed_smoothing), options_.ed_stepsize);
  EXPECT_EQ(NextTabStop(options_.ed_stepsize), options_.ed_mincontrast);
}

TEST_F(OptionsDialogTest, WholeNumberEditsTakeDigitsAndBackspaceOnly) {
  for (QLineEdit* edit : {options_.ed_shakiness, options_.ed_accuracy, options_.ed_stepsize,
                          options_.ed_smoothing}) {
    // Clearing first keeps the default text from counting against the 2- or 3-character limit.
    edit->clear();
    // Of "a -.,+e7" only '7' is a digit. The letters, blank, sign, point and comma are refused, so
    // each whole-number edit ends up holding "7".
    TypeText(edit, QStringLiteral("a -.,+e7"));
    EXPECT_EQ(edit->text(), "7");
    Backspace(edit);
    EXPECT_EQ(edit->text(), "");
  }
}

TEST_F(OptionsDialogTest, TypingStopsAtTheLengthLimit) {
  options_.ed_shakiness->clear();
  // ed_shakiness takes two characters, so the third digit of "123" is refused, leaving "12".
  TypeText(options_.ed_shakiness, QStringLiteral("123"));
  EXPECT_EQ(options_.ed_shakiness->text(), "12");
  // A typed digit may replace the selection.
  options_.ed_shakiness->selectAll();
  // With "12" selected, the typed '9' replaces both characters, giving one character, so the limit
  // counts the text as it would be after the replacement.
  TypeText(options_.ed_shakiness, QStringLiteral("9"));
  EXPECT_EQ(options_.ed_shakiness->text(), "9");
  options_.ed_stepsize->clear();
  // Stepsize takes three characters: "12345" stops at "123".
  TypeText(options_.ed_stepsize, QStringLiteral("12345"));
  EXPECT_EQ(options_.ed_stepsize->text(), "123");
}

TEST_F(OptionsDialogTest, MincontrastTakesOnePoint) {
  QLineEdit* edit = options_.ed_mincontrast;
  // The edit still holds its default "0.3".
  TypeText(edit, QStringLiteral("."));
  EXPECT_EQ(edit->text(), "0.3");  // it holds a point already
  edit->clear();
  // Traced: '0', '.' and '2' are taken, the second '.' is refused, '5' is taken, and '-' and 'x'
  // are refused. The result is "0.25", exactly the four-character limit.
  TypeText(edit, QStringLiteral("0.2.5-x"));
  EXPECT_EQ(edit->text(), "0.25");
}

TEST_F(OptionsDialogTest, ControlCharactersAreDropped) {
  options_.ed_shakiness->setText(QStringLiteral("5"));
  Type(options_.ed_shakiness, Qt::Key_Return, QStringLiteral("\r"));
  Type(options_.ed_shakiness, Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(options_.ed_shakiness->text(), "5");
  EXPECT_EQ(options_.ed_shakiness->contextMenuPolicy(), Qt::NoContextMenu);
  EXPECT_FALSE(options_.ed_shakiness->acceptDrops());
}

TEST_F(OptionsDialogTest, PastesDropsAndInputMethodsPassTheSameFilterAndLimit) {
  struct Offer {
    const char* Text;
    const char* WholeNumberResult;  // in an edit holding "1"
    const char* MincontrastResult;  // in ed_mincontrast holding "1"
  };
  // An offer is taken whole or not at all: "7 -an:zz" leaves "1", not "17". "12345" would make six
  // characters, beyond every limit. "0" makes "10", within every limit. ".5" fits only in
  // mincontrast, which holds no point yet.
  const Offer offers[] = {
      // An engine option would split the command line.
      {"7 -an:zz", "1", "1"},
      {"-an", "1", "1"},
      {"5\n", "1", "1"},
      // Longer than any edit takes.
      {"12345", "1", "1"},
      // A point only where the value takes one.
      {".5", "1", "1.5"},
      {"0", "10", "10"},
  };
  const Entry entries[] = {Entry::kCtrlV, Entry::kShiftInsert, Entry::kDrop, Entry::kInputMethod};
  // The edits get their focus as a user's would, in a shown and active window.
  ShowActive();
  for (QLineEdit* edit : {options_.ed_shakiness, options_.ed_accuracy, options_.ed_stepsize,
                          options_.ed_mincontrast, options_.ed_smoothing}) {
    for (const Entry entry : entries) {
      for (const Offer& offer : offers) {
        // setText puts the cursor at the end, so each offer is inserted after the "1".
        edit->setText(QStringLiteral("1"));
        edit->setFocus();
        Enter(edit, entry, QString::fromLatin1(offer.Text));
        // The edits take no drops at all; the other ways get what the filter lets through.
        const char* expected = entry == Entry::kDrop             ? "1"
                               : edit == options_.ed_mincontrast ? offer.MincontrastResult
                                                                 : offer.WholeNumberResult;
        // The edit's x position tells the five edits apart: 77, 73, 69, 84 and 79.
        EXPECT_EQ(edit->text(), expected)
            << EntryName(entry) << " of \"" << offer.Text << "\" at x " << edit->x();
      }
    }
  }
  // A second point is refused however it comes.
  for (const Entry entry : entries) {
    // Reset before each way, so every attempt starts from exactly one point.
    options_.ed_mincontrast->setText(QStringLiteral("0.3"));
    Enter(options_.ed_mincontrast, entry, QStringLiteral("."));
    EXPECT_EQ(options_.ed_mincontrast->text(), "0.3") << EntryName(entry);
  }
  options_.hide();
}

TEST_F(OptionsDialogTest, AValueLongerThanTheLimitCanBeShortenedButNotLengthened) {
  // The program sets values whole (from the settings file, say); the user may only cut
  // them down to what the edit takes.
  QLineEdit* edit = options_.ed_shakiness;
  // "1500" is four characters in an edit that takes two; setText keeps it whole.
  edit->setText(QStringLiteral("1500"));
  // A fifth character would only lengthen a text already over the limit, so the '7' is refused.
  TypeText(edit, QStringLiteral("7"));
  EXPECT_EQ(edit->text(), "1500");
  // Shortening is always let through, even to "150", which is still over the limit.
  Backspace(edit);
  EXPECT_EQ(edit->text(), "150");
  // "-an" is refused by the character filter, whatever the length.
  Enter(edit, Entry::kCtrlV, QStringLiteral("-an"));
  EXPECT_EQ(edit->text(), "150");
  Backspace(edit);
  TypeText(edit, QStringLiteral("x"));
  // Backspace gave "15", and the letter 'x' is refused, so "15" stays.
  EXPECT_EQ(edit->text(), "15");
}

// Middle-click paste takes the window system's selection, which only platforms such as
// X11 have. Without one here, the test runs itself again under a virtual X display.
TEST_F(OptionsDialogTest, MiddleClickPastePassesTheSameFilter) {
  if (!QGuiApplication::clipboard()->supportsSelection()) {
    // The rerun sets CALMORA_UNDER_XVFB. A display without a selection in the rerun fails at once
    // instead of starting yet another rerun.
    ASSERT_EQ(std::getenv("CALMORA_UNDER_XVFB"), nullptr) << "the X display has no selection";
    CALMORA_REQUIRE_TOOL("xvfb-run");
    // /proc/self/exe names this very test binary, which the child runs again.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The X11 keyboard library reads past the end of a string it copies with strndup, which
    // AddressSanitizer's strict string checks take for an overflow of ours.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // Keeps any options the caller set and appends only strict_string_checks=0.
    const std::string sanitizerOptions =
        std::string(sanitizer != nullptr ? sanitizer : "") + ":strict_string_checks=0";
    // xvfb-run -a picks a free display number, and QT_QPA_PLATFORM=xcb makes Qt use that X
    // display. The filter runs just this test in the child; ShellQuoted keeps paths and options
    // with blanks as one word each.
    const test::ToolResult underX =
        test::RunTool(std::string(test::WithoutSharding()) +
                      "xvfb-run -a env QT_QPA_PLATFORM=xcb CALMORA_UNDER_XVFB=1 ASAN_OPTIONS=" +
                      test::ShellQuoted(sanitizerOptions) + " " + test::ShellQuoted(self) +
                      " --gtest_filter=OptionsDialogTest.MiddleClickPastePassesTheSameFilter");
    EXPECT_EQ(underX.Status, 0) << underX.Output;
    // Exit status 0 alone would also come from a child that skipped the test or ran none, so the
    // pass line for exactly one test is required too.
    EXPECT_NE(underX.Output.find("[  PASSED  ] 1 test"), std::string::npos) << underX.Output;
    return;
  }
  ShowActive();
  for (QLineEdit* edit : {options_.ed_shakiness, options_.ed_accuracy, options_.ed_stepsize,
                          options_.ed_mincontrast, options_.ed_smoothing}) {
    for (const char* offer : {"7 -an:zz", "12345", "2"}) {
      edit->setText(QStringLiteral("1"));
      // QClipboard::Selection sets the X primary selection, which is what a middle click pastes.
      QGuiApplication::clipboard()->setText(QString::fromLatin1(offer), QClipboard::Selection);
      const QPointF end(edit->width() - 2, edit->height() / 2);
      // A middle press and release at the right end of the edit paste the selection there, after
      // the "1".
      QMouseEvent press(QEvent::MouseButtonPress, end, edit->mapToGlobal(end), Qt::MiddleButton,
                        Qt::MiddleButton, Qt::NoModifier);
      QCoreApplication::sendEvent(edit, &press);
      QMouseEvent release(QEvent::MouseButtonRelease, end, edit->mapToGlobal(end), Qt::MiddleButton,
                          Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(edit, &release);
      // Only "2" passes: it makes "12", two characters, within every limit. The other offers are
      // refused whole.
      EXPECT_EQ(edit->text(), std::string(offer) == "2" ? "12" : "1") << offer;
    }
  }
  options_.hide();
}

TEST_F(OptionsDialogTest, EmptyEditsGetTheirFillInWithoutAMessage) {
  struct Case {
    QLineEdit* Edit;
    const char* FillIn;
  };
  // The fill-in is the lowest value each check accepts: 1 for shakiness, accuracy and stepsize
  // (more than 0), and 0 for mincontrast and smoothing (more than -1).
  const Case cases[] = {{options_.ed_shakiness, "1"}, {options_.ed_accuracy, "1"},
                        {options_.ed_stepsize, "1"},  {options_.ed_mincontrast, "0"},
                        {options_.ed_smoothing, "0"}};
  for (const Case& c : cases) {
    // Two blanks count as empty, and CheckRange returns true after putting in the fill-in.
    c.Edit->setText(QStringLiteral("  "));
    EXPECT_TRUE(options_.CheckRange(c.Edit));
    EXPECT_EQ(c.Edit->text(), c.FillIn);
  }
  EXPECT_TRUE(log_.Requests().empty());
}

TEST_F(OptionsDialogTest, RangeChecksAcceptAndRefuseAsTheTableSays) {
  struct Case {
    QLineEdit* Edit;
    const char* Text;
    const char* Message;  // nullptr: accepted
  };
  const char* shakiness = "Shakiness accepts an integer in the range 1-10 !";
  const char* accuracy = "Accuracy accepts an integer in the range 1-15 !";
  const char* stepsize = "Stepsize accepts an integer more than 0 !";
  const char* mincontrast = "Mincontrast accepts a floating point value in the range 0-1 !";
  const char* smoothing = "Smoothing accepts an integer more than -1 !";
  // The cases sit on both sides of each bound: shakiness 1 and 10 pass while 0 and 11 fail.
  // Mincontrast takes ".5" and "1." as floats, but not "1.5" or "x".
  const Case cases[] = {
      {options_.ed_shakiness, "1", nullptr},     {options_.ed_shakiness, "10", nullptr},
      {options_.ed_shakiness, "0", shakiness},   {options_.ed_shakiness, "11", shakiness},
      {options_.ed_accuracy, "15", nullptr},     {options_.ed_accuracy, "16", accuracy},
      {options_.ed_accuracy, "0", accuracy},     {options_.ed_stepsize, "0", stepsize},
      {options_.ed_stepsize, "999", nullptr},    {options_.ed_mincontrast, "1", nullptr},
      {options_.ed_mincontrast, "0", nullptr},   {options_.ed_mincontrast, "1.5", mincontrast},
      {options_.ed_mincontrast, ".5", nullptr},  {options_.ed_mincontrast, "1.", nullptr},
      {options_.ed_smoothing, "0", nullptr},     {options_.ed_smoothing, "999", nullptr},
      {options_.ed_smoothing, "abc", smoothing}, {options_.ed_mincontrast, "x", mincontrast},
  };
  ShowActive();
  for (const Case& c : cases) {
    // Cleared per case, so each case's count of requests stands alone.
    log_.Clear();
    c.Edit->setText(QString::fromLatin1(c.Text));
    Leave(c.Edit);
    if (c.Message == nullptr) {
      EXPECT_TRUE(log_.Requests().empty()) << c.Text;
    } else {
      ASSERT_EQ(log_.Requests().size(), 1u) << c.Text;
      EXPECT_EQ(log_.Requests()[0].Text, c.Message);
      // A refusal is an error box with no title, owned by the dialog.
      EXPECT_EQ(log_.Requests()[0].Title, "");
      EXPECT_EQ(log_.Requests()[0].Icon, platform::MessageIcon::kError);
      EXPECT_EQ(log_.Requests()[0].Owner, &options_);
    }
    // The check never rewrites a text.
    EXPECT_EQ(c.Edit->text(), c.Text);
  }
}

TEST_F(OptionsDialogTest, ValidTextIsNotRewritten) {
  // A leading zero passes the check and stays as typed; it is not rewritten to "5".
  options_.ed_smoothing->setText(QStringLiteral("05"));
  EXPECT_TRUE(options_.CheckRange(options_.ed_smoothing));
  EXPECT_EQ(options_.ed_smoothing->text(), "05");
  EXPECT_EQ(options_.EditTexts().Smoothing, "05");
}

TEST_F(OptionsDialogTest, LeavingABadValueTakesTheFocusBack) {
  ShowActive();
  options_.ed_stepsize->setFocus(Qt::TabFocusReason);
  // Waiting until stepsize really has the focus makes the next setFocus produce a real FocusOut on
  // it.
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return options_.ed_stepsize->hasFocus(); }));
  options_.ed_stepsize->setText(QStringLiteral("0"));
  options_.ed_mincontrast->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  ASSERT_EQ(log_.Texts(), std::vector<std::string>{"Stepsize accepts an integer more than 0 !"});
  // After the message, the focus is back on the edit with the refused value.
  EXPECT_EQ(QApplication::focusWidget(), options_.ed_stepsize);
  // A good value lets the focus go.
  options_.ed_stepsize->setText(QStringLiteral("4"));
  options_.ed_mincontrast->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  // The good value "4" adds no request, so the count stays at the one from before.
  EXPECT_EQ(log_.Requests().size(), 1u);
  EXPECT_EQ(QApplication::focusWidget(), options_.ed_mincontrast);
  options_.hide();
}

TEST_F(OptionsDialogTest, TwoRefusedValuesGiveOneMessageAndKeepTheFirstEdit) {
  // The edit about to receive the focus loses it at once, unentered: it is not checked.
  ShowActive();
  options_.ed_shakiness->setText(QStringLiteral("0"));
  options_.ed_accuracy->setText(QStringLiteral("99"));
  options_.ed_shakiness->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return options_.ed_shakiness->hasFocus(); }));
  // Leaving shakiness with "0" is refused and the focus goes back, so accuracy's "99" is never
  // checked and only one message appears.
  options_.ed_accuracy->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(log_.Texts(),
            std::vector<std::string>{"Shakiness accepts an integer in the range 1-10 !"});
  EXPECT_EQ(QApplication::focusWidget(), options_.ed_shakiness);
  options_.hide();
}

TEST_F(OptionsDialogTest, DefaultRestoresTheFiveValuesWithoutChecks) {
  // The braced list gives Shakiness, Accuracy, Stepsize, Mincontrast and Smoothing in that order,
  // as the defaults below show.
  options_.SetEditTexts({"99", "0", "", "7", "x"});
  // click() moves no focus, so no range check runs and the refused texts raise no message.
  options_.Button2->click();
  const StabiliseSettings values = options_.EditTexts();
  EXPECT_EQ(values.Shakiness, "5");
  EXPECT_EQ(values.Accuracy, "15");
  EXPECT_EQ(values.Stepsize, "6");
  EXPECT_EQ(values.Mincontrast, "0.3");
  EXPECT_EQ(values.Smoothing, "10");
  EXPECT_TRUE(log_.Requests().empty());
}

TEST_F(OptionsDialogTest, ValuesSetByTheProgramAreTakenWhole) {
  // Each value is beyond its typing limit, and some beyond their range, e.g. accuracy "1500"; all
  // are kept as given.
  options_.SetEditTexts({"100", "1500", "1234", "0.125", "1000"});
  EXPECT_EQ(options_.EditTexts().Accuracy, "1500");
  EXPECT_EQ(options_.EditTexts().Mincontrast, "0.125");
}

TEST_F(OptionsDialogTest, OkClosesAndKeepsTheTexts) {
  ShowActive();
  options_.ed_accuracy->setText(QStringLiteral("12"));
  // click() moves no focus here either, so the dialog closes with "12" and no check.
  options_.Button1->click();
  EXPECT_FALSE(options_.isVisible());
  EXPECT_EQ(options_.EditTexts().Accuracy, "12");
}

// The ways the user closes the dialog.
enum class Exit { kOkClick, kEscape, kCloseBox };

// Turns an Exit into a readable name for failure messages, so a failed case says how the dialog
// was left. The empty string after the switch is reached only by a value outside the three
// enumerators.
const char* ExitName(Exit exit) {
  switch (exit) {
    case Exit::kOkClick:
      return "OK";
    case Exit::kEscape:
      return "Escape";
    case Exit::kCloseBox:
      return "close box";
  }
  return "";
}

TEST_F(OptionsDialogTest, ARefusedValueNeverLeavesWithTheDialog) {
  struct Case {
    // A pointer to member names the edit in the table; options_.*c.Edit picks it out each time
    // round.
    QLineEdit* Toptions::*Edit;
    const char* Typed;
    std::string StabiliseSettings::*Value;
    const char* Message;  // empty: the value is in range and the dialog closes
  };
  const Case cases[] = {
      {&Toptions::ed_shakiness, "11", &StabiliseSettings::Shakiness,
       "Shakiness accepts an integer in the range 1-10 !"},
      {&Toptions::ed_accuracy, "0", &StabiliseSettings::Accuracy,
       "Accuracy accepts an integer in the range 1-15 !"},
      {&Toptions::ed_mincontrast, "1.5", &StabiliseSettings::Mincontrast,
       "Mincontrast accepts a floating point value in the range 0-1 !"},
      {&Toptions::ed_shakiness, "7", &StabiliseSettings::Shakiness, ""},
      {&Toptions::ed_smoothing, "05", &StabiliseSettings::Smoothing, ""},
  };
  for (const Exit exit : {Exit::kOkClick, Exit::kEscape, Exit::kCloseBox}) {
    for (const Case& c : cases) {
      const std::string name = std::string(ExitName(exit)) + " after " + c.Typed;
      // The defaults make each case start from the same five values and drop any refused value
      // left by the case before.
      options_.Button2->click();  // the defaults
      ShowActive();
      QLineEdit* edit = options_.*c.Edit;
      edit->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(test::ProcessEventsUntil([&] { return edit->hasFocus(); })) << name;
      // With the whole text selected, the first typed character replaces it: shakiness "5" becomes
      // "11", mincontrast "0.3" becomes "1.5".
      edit->selectAll();
      TypeText(edit, QString::fromLatin1(c.Typed));
      // Asserting that the typed text arrived whole makes the outcome below depend on the way of
      // exit alone.
      ASSERT_EQ(edit->text(), QString::fromLatin1(c.Typed)) << name;
      log_.Clear();
      switch (exit) {
        case Exit::kOkClick:
          // Unlike click(), a mouse click can move the focus to the button, so the edit is left as
          // it is in use.
          QTest::mouseClick(options_.Button1, Qt::LeftButton);
          break;
        case Exit::kEscape:
          // An Escape the edit does not use passes up to the dialog, which reacts to it as a
          // close.
          Type(edit, Qt::Key_Escape, QString());
          break;
        case Exit::kCloseBox:
          options_.close();
          break;
      }
      // Lets queued focus changes and message requests run before the outcome is checked.
      QCoreApplication::processEvents();
      // An empty Message marks a value that is in range.
      if (*c.Message == '\0') {
        EXPECT_FALSE(options_.isVisible()) << name;
        EXPECT_TRUE(log_.Requests().empty()) << name;
        EXPECT_EQ(options_.EditTexts().*c.Value, c.Typed) << name;
      } else {
        EXPECT_TRUE(options_.isVisible()) << name;
        EXPECT_EQ(log_.Texts(), std::vector<std::string>{c.Message}) << name;
        EXPECT_EQ(QApplication::focusWidget(), edit) << name;
      }
      options_.hide();
    }
  }
}

TEST_F(OptionsDialogTest, AnEmptyEditLeftByEscapeGetsItsFillIn) {
  ShowActive();
  options_.ed_stepsize->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return options_.ed_stepsize->hasFocus(); }));
  options_.ed_stepsize->clear();
  // Escape closes the dialog, and the empty stepsize still gets its fill-in "1" with no message.
  Type(options_.ed_stepsize, Qt::Key_Escape, QString());
  QCoreApplication::processEvents();
  EXPECT_FALSE(options_.isVisible());
  EXPECT_TRUE(log_.Requests().empty());
  EXPECT_EQ(options_.EditTexts().Stepsize, "1");
}

TEST_F(OptionsDialogTest, EnterInAnEditPressesNoButton) {
  ShowActive();
  options_.ed_accuracy->setFocus();
  options_.ed_accuracy->setText(QStringLiteral("12"));
  // Return is sent to the edit itself; the dialog stays open, so it pressed no default button.
  Type(options_.ed_accuracy, Qt::Key_Return, QStringLiteral("\r"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(options_.isVisible());
  EXPECT_EQ(options_.EditTexts().Accuracy, "12");
  options_.hide();
}

}  // namespace
}  // namespace calmora
