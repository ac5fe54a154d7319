// A vector view shown in a parent, with its in-place editor opened on objects the test adds:
// what the tests of in-place text editing start from.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <cstdint>
#include <string>

#include "imaging/view/pictavo_vect.h"
#include "tests/imaging/view/vect_view_pixels.h"

namespace calmora::test {

struct TextEditingView {
  TextEditingView() { EXPECT_TRUE(QTest::qWaitForWindowExposed(shown.parent.get())); }
  // Adds the object and opens the editor on it; gives its handle.
  int32_t Open(const TPVVObject& Obj) {
    const int32_t h = view->AddObject(Obj);
    view->EditedObject = h;
    view->StartTextEdit();
    return h;
  }
  std::string TextOf(int32_t h) { return *view->GetObject(h)->Text; }

  VectInParentView shown;
  TPictavoVect* view = shown.view;
};

}  // namespace calmora::test
