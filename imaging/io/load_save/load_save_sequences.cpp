// The one load sequence and the one save sequence behind every per-format method of the I/O
// component; the format's row says where a method differs.
#include <limits>

#include "imaging/core/mask/mask.h"
#include "imaging/io/io_thread.h"
#include "imaging/io/load_save/finish_work_guard.h"
#include "imaging/io/load_save/load_save_alpha_record.h"
#include "imaging/io/load_save/load_save_jpeg_markers.h"
#include "imaging/io/load_save/load_save_replacing_file.h"
#include "imaging/io/load_save/load_save_stream_header.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/io/load_save/pictavo_io_codecs.h"

namespace calmora {

namespace {

// Opened for reading while other openers may still read the file but not write it.
constexpr uint16_t kOpenForLoad = fmOpenRead | fmShareDenyWrite;

// Another registry entry may claim the camera-raw extension: raw content then goes to it.
TPVFileFormatId CameraRawClaimant(TPVFileFormatId Id) {
  // Only the camera-raw id can be redirected; any other id comes back unchanged, so a caller tells
  // a claim by a result that differs from its argument.
  if (Id != kFormatCameraRaw) return Id;
  const TPVFileFormatId claimant = ExtensionToFileType("RAW");
  // An unknown type for the "RAW" extension means no claimant, and the camera-raw id stands.
  return claimant == kFormatUnknown ? Id : claimant;
}

}  // namespace

// ---- Loads ----

int32_t TPictavoIO::LoadFormatFromStream(TPVFileFormatId Id, TStream* Stream) {
  // When the worker takes the load, the caller gets -1 rather than an image count, because the
  // read has not run yet; otherwise the load runs here and its count is returned.
  if (HandedToWorker(FormatLoadKind(Id, false),
                     [Id, Stream](TPictavoIO& IO) { IO.RunFormatLoadFromStream(Id, Stream); }))
    return -1;
  return RunFormatLoadFromStream(Id, Stream);
}

int32_t TPictavoIO::LoadFormatFromFile(TPVFileFormatId Id, const std::u16string& FileName) {
  if (HandedToWorker(FormatLoadKind(Id, true),
                     [Id, FileName](TPictavoIO& IO) { IO.RunFormatLoadFromFile(Id, FileName); }))
    return -1;
  return RunFormatLoadFromFile(Id, FileName);
}

int32_t TPictavoIO::RunFormatLoadFromStream(TPVFileFormatId Id, TStream* Stream) {
  // The claimant's path reports success only through Aborting, so the answer here is 0 images.
  if (const TPVFileFormatId claimant = CameraRawClaimant(Id); claimant != Id) {
    LoadClaimedCameraRaw(claimant, Stream);
    return 0;
  }
  const TPVFinishWorkGuard finish(*this);
  // A null stream is a failed load of 0 images; the guard still ends the work.
  Aborting = Stream == nullptr;
  return Stream == nullptr ? 0 : RunLoad(FormatMethodOf(Id), *Stream, nullptr);
}

int32_t TPictavoIO::RunFormatLoadFromFile(TPVFileFormatId Id, const std::u16string& FileName) {
  // Declared first, so that the file is closed before the finish event.
  TPVFinishWorkGuard finish(*this);
  // Until the file is open the load counts as failed.
  Aborting = true;
  // An open that throws unwinds with Aborting still set, so the guard ends the work as a failure.
  TPVWideFileStream file(FileName, kOpenForLoad);
  Aborting = false;
  if (const TPVFileFormatId claimant = CameraRawClaimant(Id); claimant != Id) {
    // Both claimant paths below build their own finish guard, so this one is dismissed to keep the
    // work from finishing twice.
    finish.Dismiss();
    LoadClaimedCameraRaw(claimant, &file);
    return 0;
  }
  return RunLoad(FormatMethodOf(Id), file, &FileName);
}

void TPictavoIO::LoadClaimedCameraRaw(TPVFileFormatId Claimant, TStream* Stream) {
  const TPVFileFormatInfo* entry = FindFileFormatInfo(Claimant);
  // A claimant with no registry entry, or a null stream, fails the load.
  if (entry == nullptr || Stream == nullptr) return FailLoad();
  // An internal claimant is loaded by id through the described-format sequence; any other through
  // the entry's own read callback.
  if (entry->Internal) {
    RunFormatLoadFromStream(Claimant, Stream);
    return;
  }
  RunRegistryStreamLoad(*entry, Stream);
}

int32_t TPictavoIO::RunLoad(const TPVFormatMethod& Method, TStream& Stream,
                            const std::u16string* FileName) {
  TPVProgressRecord progress;
  progress.Aborting = &Aborting;
  // The bitmap is checked before BeginLoad, so a load that cannot get one fails without the load
  // being started.
  if (!PrepareBitmap({})) {
    Aborting = true;
    return 0;
  }
  BeginLoad();
  progress.OnProgress = ProgressMethod;
  progress.Sender = this;
  // The previous image's alpha is dropped first, so the result has transparency only when this
  // read supplies it.
  WorkBitmap->RemoveAlphaChannel(false, 0);

  // Data marked by a stream header is read from a copy of exactly its bytes, so the reader
  // cannot run past them; the stream is then left just after them.
  TStream* source = &Stream;
  TMemoryStream window;
  int64_t dataEnd = -1;
  // Headers are looked for only on streams, never on named files, and only for methods with a
  // magic: always, or when StreamHeaders is on.
  const bool looksForHeader = FileName == nullptr && Method.HeaderMagic != nullptr &&
                              (Method.AlwaysLooksForHeader || StreamHeaders);
  if (looksForHeader) {
    const TPVStreamHeader header =
        ReadStreamHeader(Stream, Method.HeaderMagic, Method.AcceptsOldHeader);
    // A method that always looks accepts raw data without a header; one that looks only because
    // StreamHeaders is on fails on it.
    const bool missing = header.Kind == TPVStreamHeader::kNone && !Method.AlwaysLooksForHeader;
    if (header.Kind == TPVStreamHeader::kBad || missing) {
      Aborting = true;
      return 0;
    }
    if (header.Kind == TPVStreamHeader::kFound) {
      // A header of length 0 leaves the window empty, so the reader sees no bytes at all.
      if (header.DataLength > 0) window.CopyFrom(&Stream, header.DataLength);
      window.SetPosition(0);
      source = &window;
      // With DataStart 16 and DataLength 1000, the source stream is left at 1016 whatever the
      // reader consumed.
      dataEnd = header.DataStart + header.DataLength;
    }
  }

  int32_t count = 0;
  std::unique_ptr<TPVMask> mask;
  // A method that cannot load, or whose codec entry is empty, gets no reader, and then
  // ReadWithComponent is not used either.
  const TPVCodecReader reader = Method.CanLoad ? CodecOf(Method.Id).Read : nullptr;
  // BeforeRead and AfterRead learn whether the source is a named file; AfterRead runs even after a
  // failed read.
  if (Method.BeforeRead != nullptr) Method.BeforeRead(*this, FileName != nullptr);
  if (reader == nullptr)
    Aborting = true;  // no reader built: fails as a failing reader does
  else if (Method.ReadWithComponent != nullptr)
    count = Method.ReadWithComponent(*this, *source, progress);
  else
    count = reader(*source, *WorkBitmap, *Params, false, progress, mask);
  if (dataEnd >= 0) Stream.SetPosition(dataEnd);
  if (Method.AfterRead != nullptr) Method.AfterRead(*this, FileName != nullptr);

  if (Method.ApplyDefaultDPI) ApplyDefaultDPI();
  // The reader's mask is used only by methods that load one, and only into an alpha channel the
  // bitmap already has.
  if (mask != nullptr && Method.LoadsMask) {
    TPVBitmap* alpha = WorkBitmap->GetAlphaChannel();
    if (alpha != nullptr) alpha->CopyFromMask(mask.get());
  }
  RecordLoadedAlpha(*WorkBitmap, *Params);
  if (Method.AdjustDPI && AutoAdjustDPI) AdjustDPI();
  if (FileName != nullptr ? Method.UpdateViewDPIFromFile : Method.UpdateViewDPIFromStream)
    UpdateViewDPI();
  // The name and type are recorded even when the read failed; stream loads clear the name.
  Params->FileName = FileName != nullptr ? *FileName : std::u16string();
  Params->FileType = Method.Id;
  Update();
  // The count is returned as the reader gave it, even when Aborting is set.
  return count;
}

// ---- Saves ----

void TPictavoIO::SaveFormatToStream(TPVFileFormatId Id, TStream* Stream) {
  if (HandedToWorker(TPVIOWorkKind::kStreamProc,
                     [Id, Stream](TPictavoIO& IO) { IO.RunFormatSaveToStream(Id, Stream); }))
    return;
  RunFormatSaveToStream(Id, Stream);
}

void TPictavoIO::SaveFormatToFile(TPVFileFormatId Id, const std::u16string& FileName) {
  if (HandedToWorker(TPVIOWorkKind::kFileProc,
                     [Id, FileName](TPictavoIO& IO) { IO.RunFormatSaveToFile(Id, FileName); }))
    return;
  RunFormatSaveToFile(Id, FileName);
}

void TPictavoIO::RunFormatSaveToStream(TPVFileFormatId Id, TStream* Stream) {
  const TPVFinishWorkGuard finish(*this);
  BeginSave();
  // Reset on every save, so a save that prepares no JPEG markers reports no outcome.
  ExifBlockOutcome = TPVExifBlockOutcome::kNone;
  Aborting = false;
  const TPVFormatMethod& method = FormatMethodOf(Id);
  if (Stream == nullptr)
    Aborting = true;
  else if (PrepareForSave(method, false))
    WriteFormat(method, *Stream, false);
}

void TPictavoIO::RunFormatSaveToFile(TPVFileFormatId Id, const std::u16string& FileName) {
  const TPVFinishWorkGuard finish(*this);
  BeginSave();
  ExifBlockOutcome = TPVExifBlockOutcome::kNone;
  const TPVFormatMethod& method = FormatMethodOf(Id);
  Aborting = true;
  // Aborting stays set until the writer actually starts, so every early return counts as a failed
  // save.
  const bool hasWriter = method.CanSave && CodecOf(Id).Write != nullptr;
  // Without a writer, and for most formats without a usable bitmap, not even the new file is
  // made; the others find out after it has been (a create error comes first).
  const bool ready = hasWriter && (method.CreatesFileFirst || PrepareForSave(method, true));
  if (!ready) return;
  SaveToReplacingFile(FileName, Aborting, [&](TStream& file) {
    Aborting = false;
    // A preparation failure here leaves Aborting set, so the replacing file is not committed and
    // the old file stays.
    if (!method.CreatesFileFirst || PrepareForSave(method, true)) WriteFormat(method, file, true);
  });
  // Recorded after any attempt that reached the file, failed or not; an early return above records
  // nothing.
  Params->FileName = FileName;
  Params->FileType = Id;
}

bool TPictavoIO::PrepareForSave(const TPVFormatMethod& Method, bool ToFile) {
  const bool ready = Method.CanSave && CodecOf(Method.Id).Write != nullptr && PrepareBitmap({});
  if (!ready) {
    Aborting = true;
    return false;
  }
  if (!Method.ConvertOnSave) return true;
  const TPVPixelFormat format = WorkBitmap->GetPixelFormat();
  // pv24RGB and pv1g are written as they are; pvRGB48 is kept only for file saves of methods that
  // allow it, so stream saves convert it to pv24RGB.
  const bool kept =
      format == pv24RGB || format == pv1g || (ToFile && Method.FileKeepsRGB48 && format == pvRGB48);
  if (!kept && !WorkBitmap->SetPixelFormat(pv24RGB)) {
    Aborting = true;
    return false;
  }
  return true;
}

void TPictavoIO::WriteFormat(const TPVFormatMethod& Method, TStream& Stream, bool ToFile) {
  TPVProgressRecord progress;
  progress.Aborting = &Aborting;
  progress.OnProgress = ProgressMethod;
  progress.Sender = this;
  std::unique_ptr<TPVMask> mask;
  if (Method.SavesMask && WorkBitmap->HasAlphaChannel()) {
    mask = std::make_unique<TPVMask>();
    // The mask is made from the alpha channel, not from the picture's colours.
    const TPVBitmap* alpha = WorkBitmap->GetAlphaChannel();
    // A mask that cannot be made is dropped, and the picture is written without transparency
    // instead of failing.
    if (alpha == nullptr || !alpha->CopyToMask(*mask)) mask.reset();
  }
  const TPVCodecWriter writer = CodecOf(Method.Id).Write;
  // The markers are prepared from the bitmap's size, and a failure stops the save before any byte
  // is written.
  if (Method.PreparesJPEGMarkers &&
      !PrepareJPEGMarkers(*Params, &ExifBlockOutcome, WorkBitmap->GetWidth(),
                          WorkBitmap->GetHeight())) {
    Aborting = true;
    return;
  }
  std::unique_ptr<TPVBitmap> replacement;
  if (Method.SavePicture != nullptr && !Method.SavePicture(*this, replacement)) {
    Aborting = true;
    return;
  }
  // A replacement from SavePicture is owned here for the write; without one the working bitmap is
  // written.
  TPVBitmap* picture = replacement != nullptr ? replacement.get() : WorkBitmap;
  // Truncation happens before encoding, so a later failure still leaves the stream emptied.
  if (!ToFile && Method.TruncatesStream) Stream.SetSize(0);
  const bool withHeader = !ToFile && StreamHeaders && Method.HeaderMagic != nullptr;
  // Data whose offsets count from its start, and data that gets a header (which needs its
  // length), are encoded into memory first.
  const bool throughMemory = !ToFile && (withHeader || Method.WritesFromOffsetZero);
  TMemoryStream encoded;
  TStream& target = throughMemory ? static_cast<TStream&>(encoded) : Stream;
  const auto write = [&] {
    if (Method.WriteWithComponent != nullptr)
      Method.WriteWithComponent(*this, target, *picture, progress);
    else
      writer(target, *picture, *Params, progress, mask.get());
  };
  if (Method.AroundWrite != nullptr)
    Method.AroundWrite(*Params, write);
  else
    write();
  // A failed encoding adds nothing to the stream.
  if (!throughMemory || Aborting) return;
  const int64_t size = encoded.GetSize();
  // The header length and WriteBuffer take 32-bit counts, so an encoding of 3 GiB fails the save
  // instead of being cut short.
  if (size > std::numeric_limits<int32_t>::max()) {
    Aborting = true;
    return;
  }
  if (withHeader) WriteStreamHeader(Stream, Method.HeaderMagic, static_cast<int32_t>(size));
  // A header with length 0 is still written when the encoding produced no bytes.
  if (size > 0) Stream.WriteBuffer(encoded.GetMemory(), static_cast<int32_t>(size));
}

}  // namespace calmora
