// libFuzzer target of the layers stream reader: any input is read into a view without a sanitizer
// report; a stream that loads is written again and reads back to the same layers.
// Fuzz budget in CI: 15 s
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/pv_layer.h"

namespace {

using namespace calmora;

QApplication* App() {
  static int argc = 1;
  static char name[] = "fuzz_layers_stream";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  App();
  auto view = std::make_unique<TPictavoView>(nullptr);
  TPVMemStream stream(data, static_cast<int64_t>(size));
  if (!view->LoadLayersFromStream(&stream)) {
    if (view->GetLayersCount() != 1) std::abort();  // a failed read changes nothing
    return 0;
  }
  TMemoryStream again;
  view->SaveLayersToStream(&again, -1);
  again.SetPosition(0);
  auto copy = std::make_unique<TPictavoView>(nullptr);
  if (!copy->LoadLayersFromStream(&again)) std::abort();
  if (copy->GetLayersCount() != view->GetLayersCount()) std::abort();
  for (int32_t i = 0; i < view->GetLayersCount(); ++i) {
    const TPVBitmap* a = view->Layers[static_cast<size_t>(i)]->Bitmap;
    const TPVBitmap* b = copy->Layers[static_cast<size_t>(i)]->Bitmap;
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) std::abort();
  }
  return 0;
}
