// The toolkit's graphic base in place of its TPersistent and TGraphic: assignment by double
// dispatch, the abstract picture operations a picture holder calls (draw, size, streams, the
// clipboard), change and progress events, and the reference-counted shared image data.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/exception.h"
#include "platform/object.h"

namespace calmora {
class TStream;
}

namespace calmora::platform {

class TCanvas;

// The toolkit's colour values for "no colour" and "the default colour".
inline constexpr uint32_t clNone = 0x1FFFFFFF;
inline constexpr uint32_t clDefault = 0x20000000;

class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};
class EInvalidGraphicOperation : public Exception {
 public:
  using Exception::Exception;
};
// The silent abort: ends the current operation; whoever catches it shows nothing.
class EAbort : public Exception {
 public:
  using Exception::Exception;
};
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Objects that copy themselves from one another. Assign asks the source to AssignTo this
// object when it does not know the source's class; AssignTo of a class that knows no such
// destination fails with the conversion error "Cannot assign a <source> to a <dest>".
class TPersistent : public TObject {
 public:
  virtual void Assign(TPersistent* source);
  virtual void AssignTo(TPersistent* dest);
  virtual std::string ClassName() const { return "TPersistent"; }
};

enum TProgressStage : uint8_t { psStarting, psRunning, psEnding };

using TProgressEvent =
    std::function<void(TObject* sender, TProgressStage stage, uint8_t percentDone,
                       bool redrawNow, const TRect& rect, const std::string& message)>;

// The clipboard's own bitmap format id (a device bitmap as its BMP file bytes).
inline constexpr uint32_t CF_BITMAP = 2;

class TGraphic : public TPersistent {
 public:
  std::string ClassName() const override { return "TGraphic"; }

  // Draws the picture stretched into the rectangle.
  virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
  virtual bool GetEmpty() const = 0;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  // True when the size changed; a class whose size is fixed by its data raises instead.
  virtual bool SetWidth(int32_t width) = 0;
  virtual bool SetHeight(int32_t height) = 0;
  // A palette handle; 0 (none) unless a class keeps one.
  virtual uint32_t GetPalette() { return 0; }
  virtual bool GetTransparent() const { return Transparent_; }
  virtual void SetTransparent(bool transparent);
  // True when both save to the same bytes (a class may know better).
  virtual bool Equals(TGraphic* graphic);

  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;
  // The picture's data in form files: by default the stream content itself.
  virtual void ReadData(TStream& stream);
  virtual void WriteData(TStream& stream);
  // The clipboard's (format, handle, palette) become (format id, bytes, palette 0).
  virtual void LoadFromClipboardFormat(uint32_t format, const std::string& data,
                                       uint32_t palette) = 0;
  virtual void SaveToClipboardFormat(uint32_t& format, std::string& data, uint32_t& palette) = 0;

  std::function<void(TObject* sender)> OnChange;
  TProgressEvent OnProgress;

  bool GetPaletteModified() const { return PaletteModified_; }
  void SetPaletteModified(bool modified) { PaletteModified_ = modified; }
  bool GetModified() const { return Modified_; }

  // Marks the picture modified and fires OnChange.
  virtual void Changed(TObject* sender);
  // Fires OnProgress when assigned.
  void Progress(TObject* sender, TProgressStage stage, uint8_t percentDone, bool redrawNow,
                const TRect& rect, const std::string& message);

 protected:
  bool Transparent_ = false;
  bool PaletteModified_ = false;
  bool Modified_ = false;
};

// Picture data shared by copies of one picture, freed with its last user.
class TSharedImage {
 public:
  virtual ~TSharedImage() = default;
  void Reference() { ++RefCount_; }
  // Counts one user less; the last one frees the handle and the object.
  void Release();
  int32_t GetRefCount() const { return RefCount_; }

 protected:
  virtual void FreeHandle() = 0;

 private:
  int32_t RefCount_ = 0;
};

}  // namespace calmora::platform
