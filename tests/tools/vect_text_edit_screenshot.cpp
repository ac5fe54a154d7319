// Shows two vector views, one with a memo and one with a text object open in their in-place
// editors over a few drawn objects, and saves a PNG of the window. For looking at the editors
// by eye under a real display:
//   vect_text_edit_screenshot OUT.png
#include <QApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/text/text_control.h"
#include "platform/application.h"

namespace calmora {
namespace {

// Red runs from 180 to at most 239 across the width, and green from 200 to at most 239 down the
// height. Blue alternates 200 and 230 in 40-pixel squares, so every value fits a byte.
void PaintPicture(TPVBitmap& bitmap) {
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      bitmap.SetPixel24(x, y, TPVRGB{static_cast<uint8_t>(180 + x * 60 / bitmap.GetWidth()),
                                     static_cast<uint8_t>(200 + y * 40 / bitmap.GetHeight()),
                                     static_cast<uint8_t>(((x / 40 + y / 40) % 2) * 30 + 200)});
}

// Every object gets the same pen, solid brush and Arial font. Callers override the fields that
// differ, and lines and ellipses get an empty text.
TPVVObject Object(TPVVObjKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  int32_t height, const char* text) {
  TPVVObject obj;
  obj.Kind = kind;
  obj.X1 = x1;
  obj.Y1 = y1;
  obj.X2 = x2;
  obj.Y2 = y2;
  obj.PenColor = 0x402000;
  obj.BrushColor = 0xE0F0FF;
  obj.BrushStyle = platform::bsSolid;
  obj.Text.emplace(text);
  LOGFONTA font;
  font.lfHeight = height;
  std::strcpy(font.lfFaceName, "Arial");
  obj.Font.emplace(font);
  return obj;
}

// The view is parented after construction, so its parent's destruction would also take it. The
// bitmap is allocated at the view's fixed 360 by 260 size.
TPictavoVect* MakeView(QWidget& parent, TPVVObjKind edited) {
  auto* view = new TPictavoVect(nullptr);
  view->setParent(&parent);
  view->setFixedSize(360, 260);
  view->GetPVBitmap()->Allocate(360, 260, pv24RGB);
  PaintPicture(*view->GetPVBitmap());
  TPVVObject line = Object(pvvkLine, 20, 230, 330, 200, 0, "");
  line.PenWidth = 3;
  view->AddObject(line);
  TPVVObject box = Object(pvvkEllipse, 250, 20, 340, 90, 0, "");
  box.BrushColor = 0x80C0FF;
  view->AddObject(box);
  // Holds AddObject's answer for the object to edit. Only that object's answer is kept.
  int32_t h = -1;
  if (edited == pvvkMemo) {
    TPVVObject memo = Object(pvvkMemo, 20, 20, 230, 170, -16,
                             "A memo edited in place: it wraps its words at the box and keeps "
                             "a format for every character.\nA second paragraph.");
    // Margins of 4 on all four sides, and a non-fixed format, so the memo editor keeps a format
    // for every character.
    memo.MemoMargins[0] = memo.MemoMargins[1] = memo.MemoMargins[2] = memo.MemoMargins[3] = 4;
    memo.MemoFixedFormat = false;
    h = view->AddObject(memo);
    view->AddObject(Object(pvvkText, 20, 180, 230, 205, -18, "A text object, drawn"));
  } else {
    view->AddObject(Object(pvvkMemo, 20, 100, 230, 170, -14,
                           "A memo drawn by the view, not edited."));
    h = view->AddObject(Object(pvvkText, 20, 30, 230, 60, -20, "A text in its editor"));
  }
  // The view is updated with every object added, then EditedObject is set before StartTextEdit
  // opens the editor on it.
  view->Update();
  view->EditedObject = h;
  view->StartTextEdit();
  return view;
}

}  // namespace
}  // namespace calmora

int main(int argc, char** argv) {
  using namespace calmora;
  // Exit code 2 for a missing argument, 1 for a failed save, 0 otherwise.
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  const char* output = argv[1];
  // Created before any widget, as Qt requires of its application object.
  platform::Application application(argc, argv);
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  // The layout makes left and right children of window. Being declared later, they are destroyed
  // first and leave window before it deletes its children.
  QWidget left, right;
  left.setFixedSize(360, 260);
  right.setFixedSize(360, 260);
  layout->addWidget(&left);
  layout->addWidget(&right);
  window.show();
  TPictavoVect* memoView = MakeView(left, pvvkMemo);
  TPictavoVect* textView = MakeView(right, pvvkText);
  memoView->show();
  textView->show();
  bool saved = false;
  // The first Update runs 700 ms into the event loop, after the window is shown. The grab follows
  // 300 ms after the repeated Update.
  QTimer::singleShot(700, [&] {
    memoView->Update();
    textView->Update();
    QTimer::singleShot(300, [&] {
      // grab paints the window and its children into a pixmap. A failed save leaves saved false.
      saved = window.grab().save(QString::fromLocal8Bit(output), "PNG");
      QApplication::quit();
    });
  });
  QApplication::exec();
  if (!saved) std::fprintf(stderr, "could not save %s\n", output);
  // The views are deleted while left and right still exist, which removes them from their parents
  // first.
  delete memoView;
  delete textView;
  return saved ? 0 : 1;
}
