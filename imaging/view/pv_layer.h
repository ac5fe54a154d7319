// TPVLayer, one layer of an image view: a bitmap at a position with a locked flag and a unique
// id. The layers below the view use it through TPVLayerServices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/base/defs.h"
#include "imaging/core/view/view_services.h"

namespace calmora {

class TPictavoView;

class TPVLayer : public TObject, public TPVLayerServices {
 public:
  // With UseGivenBitmap the layer takes ABitmap itself; otherwise it makes an empty bitmap
  // shaped like it (or an empty one without it). Either way the layer owns its bitmap. The
  // layer gets a new id, then Reset's values.
  TPVLayer(TPictavoView* AOwner, TPVBitmap* ABitmap, bool UseGivenBitmap);
  ~TPVLayer() override;
  TPVLayer(const TPVLayer&) = delete;
  TPVLayer& operator=(const TPVLayer&) = delete;

  TPVBitmap* GetBitmap() override { return Bitmap; }
  int32_t GetPosX() const override { return PosX; }
  int32_t GetPosY() const override { return PosY; }
  bool GetLocked() const override { return Locked; }
  TGUID GetGUID() const override { return GUID; }
  // Default values of everything but the name, filter choice, id, bitmap and display cache; the
  // user data is freed.
  void Reset() override;
  void Assign(TPVLayerServices& Source) override;
  void SaveToStream(TStream* Stream, bool WithBitmap) override;
  void LoadFromStream(TStream* Stream) override;

  // ---- The properties the Photoshop document codec reads and sets ----
  std::string GetName() const override { return Name; }
  void SetName(const std::string& Value) override { Name = Value; }
  int32_t GetTransparency() const override { return Transparency; }
  void SetTransparency(int32_t Value) override { Transparency = Value; }
  bool GetVisible() const override { return Visible; }
  void SetVisible(bool Value) override { Visible = Value; }
  bool GetCropped() const override { return Cropped; }
  void SetCropped(bool Value) override { Cropped = Value; }
  bool GetIsMask() const override { return IsMask; }
  void SetIsMask(bool Value) override { IsMask = Value; }
  void SetLocked(bool Value) override { Locked = Value; }
  bool GetOwnsBitmap() const override { return OwnsBitmap; }
  void SetOwnsBitmap(bool Value) override { OwnsBitmap = Value; }
  TResampleFilter GetResampleFilter() const override { return ResampleFilter; }
  bool GetUseResampleFilter() const override { return UseResampleFilter; }
  void SetPosX(int32_t Value) override { PosX = Value; }
  void SetPosY(int32_t Value) override { PosY = Value; }

  // The display size: Width and Height, or the bitmap's where they are 0.
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  // Client x or y to the layer bitmap's column or row, and back (through the view's zoom).
  int32_t ConvXScr2Bmp(int32_t X) const;
  int32_t ConvYScr2Bmp(int32_t Y) const;
  int32_t ConvXBmp2Scr(int32_t X) const;
  int32_t ConvYBmp2Scr(int32_t Y) const;
  // Whole turns are stored as 0.
  void SetRotate(double Degrees);
  // Replaces the layer's user data by a copy of Length bytes (none for 0).
  void SetUserData(const void* Data, int32_t Length);
  // The bytes of a snapshot record without name and bitmap.
  static constexpr int32_t kSnapshotFixedBytes = 123;
  // The length field of the snapshot record at the stream's position (0 when cut); the
  // position is kept.
  static int32_t ReadSnapshotLength(TStream* Stream);
  // Frees the display cache (the view's Update drops it).
  void DropDisplayCache();

  int32_t Width = 0;
  int32_t Height = 0;
  double Rotate = 0;
  std::unique_ptr<TPVBitmap> DisplayCache;
  TPictavoView* Owner;
  TPVBitmap* Bitmap = nullptr;
  bool Visible = true;
  bool VisibleBox = true;
  int32_t Transparency = 255;
  int32_t PosX = 0;
  int32_t PosY = 0;
  TRect ClientRect{};
  bool Cropped = false;
  bool Locked = false;
  bool Selectable = true;
  bool Magnify = false;
  double MagnifyRate = 2.0;
  uint8_t MagnifyShape = 0;
  uint8_t MagnifySource = 1;
  int32_t Operation = 0;
  void* UserData = nullptr;
  int32_t UserDataLen = 0;
  bool OwnsBitmap = true;
  TResampleFilter ResampleFilter = rfNone;
  bool UseResampleFilter = false;
  std::string Name;
  bool IsMask = false;
  bool DimOutside = false;
  TGUID GUID{};
  // Where the last composition drew the layer: destination and source rectangles (x, y,
  // width, height) and, for a rotated layer, its four client corners clockwise from the
  // top-left.
  int32_t DrawnDestX = 0, DrawnDestY = 0, DrawnDestWidth = 0, DrawnDestHeight = 0;
  int32_t DrawnSrcX = 0, DrawnSrcY = 0, DrawnSrcWidth = 0, DrawnSrcHeight = 0;
  TPoint DrawnCorners[4]{};
  double RotateCenterX = 0.5;
  double RotateCenterY = 0.5;
};

}  // namespace calmora
