// libFuzzer target of the DICOM reader's element walk: any input read for its parameters
// (ParamsOnly) gives a tag list whose every value is owned, as long as its length says and
// ended by a zero; copies of the list hold the same elements in blocks of
// their own; and a parameter query never touches the bitmap.
// Fuzz budget in CI: 15 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/dicom/dicom_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/metadata/dicom_tags.h"
#include "imaging/params/io_params.h"

namespace {

using namespace calmora;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckCopy(const TPVDICOMTag& copy, const TPVDICOMTag& source) {
  Check(copy.Group == source.Group && copy.Element == source.Element);
  Check(std::memcmp(copy.VR, source.VR, 2) == 0 && copy.Length == source.Length);
  if (source.Length > 0 && source.Data) {
    Check(copy.Data && copy.Data.get() != source.Data.get());
    Check(std::memcmp(copy.Data.get(), source.Data.get(), static_cast<size_t>(source.Length)) == 0);
    Check(copy.Data[static_cast<size_t>(source.Length)] == 0);
  } else {
    Check(!copy.Data);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TPVMemStream stream(data, static_cast<int64_t>(size));
  TIOParamsVals params(nullptr);
  TPVBitmap bitmap;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  ReadDICOMStream(&stream, params, bitmap, progress, true);
  Check(bitmap.IsEmpty());
  const TPVDICOMTags& tags = params.DICOM_Tags;
  for (const TPVDICOMTag& tag : tags.Tags) {
    Check(tag.Length >= 0 && static_cast<size_t>(tag.Length) <= size);
    Check((tag.Length > 0) == static_cast<bool>(tag.Data));
    if (tag.Data) Check(tag.Data[static_cast<size_t>(tag.Length)] == 0);
  }
  TPVDICOMTags copy;
  copy.AddTag(0x0008, 0x0016, "UI", nullptr, 0);
  {
    TPVDICOMTags source;
    source.Assign(&tags);
    copy.Assign(&source);
  }
  Check(copy.Tags.size() == tags.Tags.size());
  for (size_t i = 0; i < tags.Tags.size(); ++i) CheckCopy(copy.Tags[i], tags.Tags[i]);
  return 0;
}
