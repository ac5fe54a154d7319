// The picture registry and TPicture.
#include "platform/picture.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/device_bitmap.h"
#include "platform/streams.h"

namespace calmora::platform {

namespace {

struct FileFormat {
  std::string Extension;  // lower case
  std::string Description;
  std::string ClassName;
  TGraphicFactory Factory;
};

struct ClipboardGraphic {
  uint32_t Format;
  std::string ClassName;
  TGraphicFactory Factory;
};

// Bytes are passed to tolower as unsigned char, since a negative char value (bytes above 127) is
// outside what tolower accepts.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::unique_ptr<TGraphic> MakeBitmap() { return std::make_unique<TBitmap>(); }

// Later registrations come first, so that a class registered again wins.
std::vector<FileFormat>& FileFormats() {
  // A function-local static is built on its first call, so a registration made from another file's
  // static initializer still finds the seeded bmp entry in place; new entries go in front of it.
  static std::vector<FileFormat> formats{{"bmp", "Bitmaps", "TBitmap", MakeBitmap}};
  return formats;
}

std::vector<ClipboardGraphic>& ClipboardGraphics() {
  static std::vector<ClipboardGraphic> formats{{CF_BITMAP, "TBitmap", MakeBitmap}};
  return formats;
}

// Returns the first match, which is the newest registration for that extension: registering "BMP"
// for another class shadows the seeded TBitmap entry without removing it. The pointer aims into
// the vector, so a registration made while it is held may move the entry.
const FileFormat* FindExtension(const std::string& extension) {
  std::string key = Lower(extension);
  for (const FileFormat& format : FileFormats()) {
    if (format.Extension == key) return &format;
  }
  return nullptr;
}

const ClipboardGraphic* FindClipboard(uint32_t format) {
  for (const ClipboardGraphic& entry : ClipboardGraphics()) {
    if (entry.Format == format) return &entry;
  }
  return nullptr;
}

// File formats are searched before clipboard formats, first match wins; null when neither registry
// knows the class, which SetGraphic turns into EInvalidGraphic.
std::unique_ptr<TGraphic> MakeOfClass(const std::string& className) {
  for (const FileFormat& format : FileFormats()) {
    if (format.ClassName == className) return format.Factory();
  }
  for (const ClipboardGraphic& entry : ClipboardGraphics()) {
    if (entry.ClassName == className) return entry.Factory();
  }
  return nullptr;
}

// The text after the last dot, unless that dot lies in a folder name: "a/b.c/pic" gives "" (dot at
// 3, slash at 5), "pic.BMP" gives "BMP", "name." gives "".
std::string ExtensionOf(const std::string& fileName) {
  size_t dot = fileName.find_last_of('.');
  size_t slash = fileName.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot + 1);
}

}  // namespace

// An older entry for the same extension stays behind the new one, so unregistering the newer class
// uncovers it again.
void RegisterFileFormat(const std::string& extension, const std::string& description,
                        const std::string& className, TGraphicFactory factory) {
  FileFormats().insert(FileFormats().begin(),
                       FileFormat{Lower(extension), description, className, std::move(factory)});
}

void RegisterClipboardFormat(uint32_t format, const std::string& className,
                             TGraphicFactory factory) {
  ClipboardGraphics().insert(ClipboardGraphics().begin(),
                             ClipboardGraphic{format, className, std::move(factory)});
}

// Every entry of the class leaves both registries, the seeded bmp ones as well when className is
// "TBitmap".
void UnregisterGraphicClass(const std::string& className) {
  auto& files = FileFormats();
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](const FileFormat& f) { return f.ClassName == className; }),
              files.end());
  auto& clips = ClipboardGraphics();
  clips.erase(std::remove_if(clips.begin(), clips.end(),
                             [&](const ClipboardGraphic& c) { return c.ClassName == className; }),
              clips.end());
}

std::string FileFormatDescription(const std::string& extension) {
  const FileFormat* format = FindExtension(extension);
  return format != nullptr ? format->Description : std::string();
}

// Whatever was held before, of another class, is discarded here; OnChange is not called.
TBitmap* TPicture::GetBitmap() {
  auto* bitmap = dynamic_cast<TBitmap*>(Graphic_.get());
  if (bitmap == nullptr) {
    auto fresh = std::make_unique<TBitmap>();
    bitmap = fresh.get();
    Graphic_ = std::move(fresh);
  }
  return bitmap;
}

void TPicture::SetGraphic(TGraphic* graphic) {
  if (graphic == nullptr) {
    Graphic_.reset();
    return;
  }
  // The copy is made before Graphic_ is replaced, so assigning a picture its own graphic still
  // reads a live object, and an unknown class or a throwing Assign leaves the old graphic in
  // place.
  std::unique_ptr<TGraphic> copy = MakeOfClass(graphic->ClassName());
  if (!copy) throw EInvalidGraphic("Unknown picture class " + graphic->ClassName());
  copy->Assign(graphic);
  Graphic_ = std::move(copy);
}

// The class is chosen by extension only, not by the file's contents; Graphic_ is replaced only
// after LoadFromStream returns, so a failed load keeps the old picture.
void TPicture::LoadFromFile(const std::string& fileName) {
  std::string extension = ExtensionOf(fileName);
  const FileFormat* format = FindExtension(extension);
  if (format == nullptr) {
    throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
  }
  std::unique_ptr<TGraphic> graphic = format->Factory();
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  graphic->LoadFromStream(stream);
  Graphic_ = std::move(graphic);
}

// An empty picture creates no file; the format written is the held class's own, whatever the file
// name's extension says.
void TPicture::SaveToFile(const std::string& fileName) {
  if (!Graphic_) return;
  TFileStream stream(fileName, fmCreate);
  Graphic_->SaveToStream(stream);
}

// As with files, the old graphic survives a load that throws.
void TPicture::LoadFromClipboardFormat(uint32_t format, const std::string& data,
                                       uint32_t palette) {
  const ClipboardGraphic* entry = FindClipboard(format);
  if (entry == nullptr) throw EInvalidGraphic("Unsupported clipboard format");
  std::unique_ptr<TGraphic> graphic = entry->Factory();
  graphic->LoadFromClipboardFormat(format, data, palette);
  Graphic_ = std::move(graphic);
}

// An empty picture leaves all three out parameters untouched.
void TPicture::SaveToClipboardFormat(uint32_t& format, std::string& data, uint32_t& palette) {
  if (Graphic_) Graphic_->SaveToClipboardFormat(format, data, palette);
}

bool TPicture::SupportsClipboardFormat(uint32_t format) { return FindClipboard(format) != nullptr; }

// An empty source picture empties this one too, through SetGraphic's null case.
void TPicture::Assign(TPersistent* source) {
  if (source == nullptr) {
    Graphic_.reset();
  } else if (auto* picture = dynamic_cast<TPicture*>(source)) {
    SetGraphic(picture->GetGraphic());
  } else if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    SetGraphic(graphic);
  } else {
    TPersistent::Assign(source);
  }
}

}  // namespace calmora::platform
