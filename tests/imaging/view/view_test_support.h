// A view inside a shown parent, with an image of a given size, for the view's tests.
#pragma once

#include <QWidget>
#include <memory>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_view.h"

namespace calmora::test {

// The parent owns the view; the view has no frame unless asked for.
struct ViewInParent {
  explicit ViewInParent(int width = 300, int height = 200, bool framed = false) {
    parent = std::make_unique<QWidget>();
    parent->resize(width + 40, height + 40);
    view = new TPictavoView(nullptr);
    view->setParent(parent.get());
    if (!framed) view->SetBorderStyle(platform::bsNone);
    view->SetBounds(0, 0, width, height);
    parent->show();
  }
  // Gives the view's image a size (24-bit) and lays the view out.
  void SetImage(int width, int height) {
    view->GetPVBitmap()->Allocate(width, height, pv24RGB);
    view->Update();
  }
  // What painting computes before it draws: placement, visible part, tables.
  void Lay() {
    view->ComputeImageExtent();
    view->ComputeVisibleRect();
    view->UpdateZoomTables();
  }

  std::unique_ptr<QWidget> parent;
  TPictavoView* view;
};

}  // namespace calmora::test
