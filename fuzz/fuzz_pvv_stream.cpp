// libFuzzer target of the vector-object (PVV) and combined layers-and-objects stream readers:
// the first byte picks the reader (even: PVV, odd: combined), the rest is the stream. A refused
// stream leaves the view's objects as they were; one that loads writes a stream that loads, and
// from the second writing on the bytes stay the same. What loads is drawn into a small bitmap,
// at the image's scale and zoomed, so that a stored size that makes drawing slow shows up.
// Fuzz budget in CI: 20 s
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/view/pictavo_vect.h"
#include "platform/device_bitmap.h"

namespace {

using namespace calmora;

QApplication* App() {
  static int argc = 1;
  static char name[] = "fuzz_pvv_stream";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    InitIOUnit();
    return new QApplication(argc, argv);
  }();
  return app;
}

std::vector<uint8_t> SavePVV(TPictavoVect& view) {
  TMemoryStream stream;
  view.SaveToStreamPVV(&stream);
  const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory());
  return std::vector<uint8_t>(bytes, bytes + stream.GetSize());
}

// The objects drawn into the image's own pixels, then onto a zoomed view's back buffer.
void DrawSmall(TPictavoVect& view) {
  constexpr int32_t size = 64;
  TPVBitmap image(size, size, pv24RGB);
  view.DrawObjectsToBitmap(image, false, -1);
  view.GetPVBitmap()->Allocate(size, size, pv24RGB);
  view.SetZoom(250);
  view.ComputeImageExtent();
  view.ComputeVisibleRect();
  view.UpdateZoomTables();
  platform::TBitmap dest;
  dest.SetPixelFormat(platform::pf24bit);
  dest.SetSize(size, size);
  view.DrawObjectsEx(nullptr, false, dest, true, -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  App();
  if (size < 1) return 0;
  const bool combined = data[0] % 2 == 1;
  auto view = std::make_unique<TPictavoVect>(nullptr);
  TPVVObject box;
  box.Kind = pvvkBox;
  view->AddObject(box);
  const std::vector<uint8_t> before = SavePVV(*view);
  TPVMemStream stream(data + 1, static_cast<int64_t>(size - 1));
  const bool loaded = combined ? view->LoadAllFromStream(&stream) : view->LoadFromStreamPVV(&stream);
  const std::vector<uint8_t> first = SavePVV(*view);
  if (!loaded) {
    if (first != before) std::abort();  // a refused stream changes nothing
    return 0;
  }
  DrawSmall(*view);
  // A ruler read without a font gets the template's when its stream is read again, so the
  // bytes settle from the second writing on.
  std::vector<uint8_t> previous = first;
  for (int generation = 0; generation < 2; ++generation) {
    auto copy = std::make_unique<TPictavoVect>(nullptr);
    TPVMemStream again(previous.data(), static_cast<int64_t>(previous.size()));
    if (!copy->LoadFromStreamPVV(&again)) std::abort();
    std::vector<uint8_t> next = SavePVV(*copy);
    if (generation == 1 && next != previous) std::abort();
    previous = std::move(next);
  }
  return 0;
}
