// A vector view for the view's own tests: its protected operations callable, the text
// editor's operations counted, shown inside a parent so that it paints and draws its hint.
#pragma once

#include <QWidget>
#include <memory>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"

namespace calmora::test {

class OpenVect : public TPictavoVect {
 public:
  OpenVect() : TPictavoVect(nullptr) {}
  using TPictavoVect::DoActivateTextEdit;
  using TPictavoVect::DoDeactivateTextEdit;
  using TPictavoVect::DoDragLenEnd;
  using TPictavoVect::DoEnter;
  using TPictavoVect::DoMeasureHint;
  using TPictavoVect::DoTextKeyDown;
  using TPictavoVect::WantSpecialKey;

  void LayoutTextEditor() override { ++layouts; }
  void StartTextEdit() override { ++starts; }
  void EndTextEdit() override { ++ends; }

  int layouts = 0;  // every Update lays the editor out once
  int starts = 0;
  int ends = 0;
  int focuses = 0;

 protected:
  void FocusTextEditor() override { ++focuses; }
};

// The parent owns the view, which fills a 300 x 200 client area over a 300 x 200 image.
template <typename View = OpenVect>
struct VectShown {
  VectShown() {
    parent = std::make_unique<QWidget>();
    parent->resize(340, 240);
    view = new View();
    view->setParent(parent.get());
    view->SetBorderStyle(platform::bsNone);
    view->SetBounds(0, 0, 300, 200);
    parent->show();
    view->GetPVBitmap()->Allocate(300, 200, pv24RGB);
    view->Update();
  }
  std::unique_ptr<QWidget> parent;
  View* view;
};

}  // namespace calmora::test
