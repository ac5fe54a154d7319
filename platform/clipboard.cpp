// The clipboard object over QClipboard.
#include "platform/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <optional>
#include <utility>

#include "platform/clipboard_formats.h"
#include "platform/code_page_1252.h"

namespace calmora::platform {

namespace {

// BMP bytes travel under this private type as well as image data, so our own reading gets them
// back byte for byte.
constexpr char kBitmapMime[] = "application/x-calmora-bitmap";

QString MimeOf(uint32_t format) {
  if (format == CF_BITMAP) return QString::fromLatin1(kBitmapMime);
  // An empty type means the format has no MIME type; callers skip such formats.
  return QString::fromStdString(ClipboardFormatMimeType(format));
}

QClipboard* System() {
  // Without a Qt application there is no clipboard, and every method below does nothing or returns
  // empty.
  return QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

void TClipboard::Open() {
  // Only the outermost Open starts a fresh pending set.
  if (OpenCount_++ == 0) {
    Pending_.clear();
    Changed_ = false;
  }
}

void TClipboard::Close() {
  // An unbalanced Close is ignored, and an inner Close only counts down.
  if (OpenCount_ == 0 || --OpenCount_ > 0) return;
  // An opening that only read leaves the clipboard as it is: replacing its data with nothing
  // would empty it for every program.
  if (!std::exchange(Changed_, false)) return;
  QClipboard* clipboard = System();
  if (clipboard == nullptr) return;
  auto* mime = new QMimeData;
  for (const auto& [format, data] : Pending_) {
    if (format == CF_TEXT) {
      // The block's text ends at its first zero byte.
      const std::string text(data.c_str());
      mime->setText(QString::fromStdString(Cp1252ToUtf8(text)));
      continue;
    }
    QString type = MimeOf(format);
    if (type.isEmpty()) continue;
    QByteArray bytes(data.data(), static_cast<qsizetype>(data.size()));
    mime->setData(type, bytes);
    // Other programs read pictures as image data, so the bitmap also goes as a decoded image.
    if (format == CF_BITMAP) mime->setImageData(QImage::fromData(bytes, "BMP"));
  }
  Pending_.clear();
  // The clipboard takes ownership of the data and replaces all its formats at once.
  clipboard->setMimeData(mime);
}

void TClipboard::Clear() {
  Pending_.clear();
  if (OpenCount_ > 0) {
    // While open, clearing only marks a change, so the outermost Close writes an empty data set.
    Changed_ = true;
    return;
  }
  if (QClipboard* clipboard = System()) clipboard->clear();
}

void TClipboard::SetAsHandle(uint32_t format, const std::string& data) {
  // Outside any opening this publishes at once; inside one it waits for the outermost Close.
  Open();
  Pending_[format] = data;
  Changed_ = true;
  Close();
}

bool TClipboard::HasFormat(uint32_t format) const {
  QClipboard* clipboard = System();
  const QMimeData* mime = clipboard != nullptr ? clipboard->mimeData() : nullptr;
  if (mime == nullptr) return false;
  if (format == CF_TEXT) return mime->hasText();
  QString type = MimeOf(format);
  if (!type.isEmpty() && mime->hasFormat(type)) return true;
  // Pictures copied by other programs carry only image data, which counts as the bitmap format.
  return format == CF_BITMAP && mime->hasImage();
}

std::string TClipboard::GetAsHandle(uint32_t format) const {
  QClipboard* clipboard = System();
  const QMimeData* mime = clipboard != nullptr ? clipboard->mimeData() : nullptr;
  if (mime == nullptr) return {};
  if (format == CF_TEXT) {
    if (!mime->hasText()) return {};
    // A character the code page cannot write is left out: a stand-in such as '?' would be
    // pasted as if it were part of the text.
    std::string block;
    for (const char32_t character : mime->text().toUcs4())
      if (const std::optional<uint8_t> byte = UnicodeToCp1252(character))
        block.push_back(static_cast<char>(*byte));
    // The terminating zero byte makes the block end as CF_TEXT requires.
    block.push_back('\0');
    return block;
  }
  QString type = MimeOf(format);
  if (!type.isEmpty() && mime->hasFormat(type)) {
    QByteArray bytes = mime->data(type);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  if (format == CF_BITMAP && mime->hasImage()) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Foreign image data is encoded into BMP bytes, the same shape SetAsHandle takes.
    qvariant_cast<QImage>(mime->imageData()).save(&buffer, "BMP");
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  return {};
}

void TClipboard::Assign(TGraphic& graphic) {
  Open();
  // Clearing inside the opening drops any pending formats and marks a change, so the graphic's
  // formats replace everything.
  Clear();
  try {
    uint32_t format = 0;
    uint32_t palette = 0;
    std::string data;
    graphic.SaveToClipboardFormat(format, data, palette);
    // A format of 0 means the graphic offered none; the clipboard is then left empty.
    if (format != 0) SetAsHandle(format, data);
  } catch (...) {
    // The Close keeps the opening balanced before rethrowing. With pending emptied and the change
    // mark set, an outermost Close empties the clipboard.
    Pending_.clear();
    Close();
    throw;
  }
  Close();
}

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}

}  // namespace calmora::platform
