// A vector view in a shown parent over a large image, and the 24-bit destinations and pixel
// checks the compositing, grip and export tests share.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/device_bitmap.h"
#include "tests/imaging/view/vect_object_builders.h"

namespace calmora::test {

// Pixels as 0x00BBGGRR.
inline uint32_t PixelAt(platform::TBitmap& Bitmap, int32_t X, int32_t Y) {
  const uint8_t* p = Bitmap.GetScanLine(Y) + static_cast<size_t>(X) * 3;
  return static_cast<uint32_t>(p[2]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[0]) << 16);
}

// A background that differs from pixel to pixel, so that an AND or a copy shows everywhere.
inline uint32_t Pattern(int32_t X, int32_t Y) {
  return static_cast<uint32_t>((X * 7 + Y * 3) & 0xFF) |
         (static_cast<uint32_t>((X * 5 + Y * 11) & 0xFF) << 8) |
         (static_cast<uint32_t>((X + Y * 13) & 0xFF) << 16);
}

inline std::unique_ptr<platform::TBitmap> Destination(
    int32_t Width, int32_t Height, const std::function<uint32_t(int, int)>& Fill) {
  auto bitmap = std::make_unique<platform::TBitmap>();
  bitmap->SetPixelFormat(platform::pf24bit);
  bitmap->SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y) {
    uint8_t* row = bitmap->GetScanLine(y);
    for (int32_t x = 0; x < Width; ++x) {
      const uint32_t c = Fill(x, y);
      row[x * 3] = static_cast<uint8_t>(c >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(c >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(c);
    }
  }
  return bitmap;
}

// Every pixel of the destination against the model; reports the first few differences.
inline void ExpectPixels(platform::TBitmap& Bitmap, const std::function<uint32_t(int, int)>& Model,
                         const std::string& What) {
  int32_t wrong = 0;
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
    for (int32_t x = 0; x < Bitmap.GetWidth(); ++x) {
      const uint32_t want = Model(x, y);
      const uint32_t got = PixelAt(Bitmap, x, y);
      if (want != got && ++wrong <= 5)
        ADD_FAILURE() << What << " at (" << x << ", " << y << "): " << std::hex << got
                      << " instead of " << want;
    }
  EXPECT_EQ(wrong, 0) << What;
}

inline bool Within(int32_t V, int32_t A, int32_t B) {
  return V >= std::min(A, B) && V <= std::max(A, B);
}

// The view over an image larger than its client area, so that the image is not centred and
// bitmap (0, 0) is client (0, 0) at every zoom.
struct VectInParentView {
  VectInParentView() {
    parent = std::make_unique<QWidget>();
    parent->resize(340, 240);
    view = new TPictavoVect(nullptr);
    view->setParent(parent.get());
    view->SetBorderStyle(platform::bsNone);
    view->SetBounds(0, 0, 300, 200);
    parent->show();
    view->GetPVBitmap()->Allocate(2000, 2000, pv24RGB);
    view->Update();
  }
  void Zoom(double Percent) {
    view->SetZoom(Percent);
    view->SetViewXY(0, 0);  // a zoom keeps the centre; the models want the origin
    view->Update();
    view->ComputeImageExtent();
    view->ComputeVisibleRect();
    view->UpdateZoomTables();
  }
  int32_t MapX(int32_t X) { return view->XBmp2Scr(X); }
  int32_t MapY(int32_t Y) { return view->YBmp2Scr(Y); }

  std::unique_ptr<QWidget> parent;
  TPictavoVect* view;
};

inline TPVVObject MakeObject(TPVVObjKind Kind, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                             uint32_t Pen, uint32_t Brush) {
  TPVVObject obj = MakeObject(Kind, X1, Y1, X2, Y2);
  obj.PenColor = static_cast<int32_t>(Pen);
  obj.BrushColor = static_cast<int32_t>(Brush);
  return obj;
}

}  // namespace calmora::test
