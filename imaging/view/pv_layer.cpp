// The layer object: construction with its own or a given bitmap, its defaults and its size.
// The snapshot record and the copying of layers arrive with the layer list.
#include "imaging/view/pv_layer.h"

#include <cmath>
#include <cstdlib>
#include <random>

#include "imaging/core/bitmap/bitmap.h"

namespace calmora {

namespace {

// A random (version 4) id.
TGUID NewGUID() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  const uint64_t high = generator();
  const uint64_t low = generator();
  TGUID id;
  id.D1 = static_cast<uint32_t>(high >> 32);
  id.D2 = static_cast<uint16_t>(high >> 16);
  id.D3 = static_cast<uint16_t>((high & 0x0FFFu) | 0x4000u);
  for (int i = 0; i < 8; ++i) id.D4[i] = static_cast<uint8_t>(low >> (8 * (7 - i)));
  id.D4[0] = static_cast<uint8_t>((id.D4[0] & 0x3Fu) | 0x80u);
  return id;
}

}  // namespace

TPVLayer::TPVLayer(TPictavoView* AOwner, TPVBitmap* ABitmap, bool UseGivenBitmap)
    : Owner(AOwner), GUID(NewGUID()) {
  if (UseGivenBitmap) {
    Bitmap = ABitmap;
  } else {
    Bitmap = new TPVBitmap();
    if (ABitmap != nullptr) {
      // Shaped like the given one, in the same kind of storage; the pixels are not copied.
      Bitmap->SetLocation(ABitmap->Location);
      Bitmap->Allocate(ABitmap->GetWidth(), ABitmap->GetHeight(), ABitmap->GetPixelFormat());
    }
  }
  OwnsBitmap = true;
  Reset();
}

TPVLayer::~TPVLayer() {
  if (OwnsBitmap) delete Bitmap;
  if (UserDataLen > 0) std::free(UserData);
}

void TPVLayer::Reset() {
  Width = 0;
  Height = 0;
  Rotate = 0;
  Visible = true;
  VisibleBox = true;
  Transparency = 255;
  PosX = 0;
  PosY = 0;
  ClientRect = TRect{};
  Cropped = false;
  Locked = false;
  Selectable = true;
  Magnify = false;
  MagnifyRate = 2.0;
  MagnifyShape = 0;
  MagnifySource = 1;
  Operation = 0;
  // The block is not freed here: a caller that reset the layer still holds it.
  UserData = nullptr;
  UserDataLen = 0;
  IsMask = false;
  DimOutside = false;
  RotateCenterX = 0.5;
  RotateCenterY = 0.5;
}

int32_t TPVLayer::GetWidth() const {
  if (Width != 0 || Bitmap == nullptr) return Width;
  return Bitmap->GetWidth();
}

int32_t TPVLayer::GetHeight() const {
  if (Height != 0 || Bitmap == nullptr) return Height;
  return Bitmap->GetHeight();
}

void TPVLayer::SetRotate(double Degrees) {
  const double whole = std::trunc(Degrees);
  Rotate = (whole == Degrees && std::fmod(whole, 360.0) == 0) ? 0 : Degrees;
}

void TPVLayer::DropDisplayCache() { DisplayCache.reset(); }

// Copying layers and their snapshot records come with the layer list.
void TPVLayer::Assign(TPVLayerServices&) {}
void TPVLayer::SaveToStream(TStream*, bool) {}
void TPVLayer::LoadFromStream(TStream*) {}

}  // namespace calmora
