// LibRaw reads its input through a data-stream object; this one reads one of our streams in
// place, through a read-ahead buffer, with positions counted from the stream's position at
// creation, and notes when the decoder looks for pixel data that the stream does not hold.
#pragma once

#include <libraw/libraw_datastream.h>

#include "imaging/base/streams/streams.h"

namespace calmora {

class TPVRawDataStream : public LibRaw_abstract_datastream {
 public:
  explicit TPVRawDataStream(TStream* source);

  int valid() override { return 1; }
  int read(void* buffer, size_t itemSize, size_t itemCount) override;
  int seek(INT64 offset, int whence) override;
  INT64 tell() override;
  INT64 size() override { return size_; }
  int get_char() override;
  char* gets(char* text, int capacity) override;
  int scanf_one(const char* format, void* value) override;
  int eof() override;
  void* make_jas_stream() override { return nullptr; }

  // From here on (the unpacking), a read where the decoder sought to the end or beyond is
  // missing data: LibRaw's loaders seek to each strip or tile and, finding nothing there, keep
  // the zeros or the stale buffer they had without an error. Reading on past the end from data
  // that was there is not: decoders look a few bytes ahead at the end of their data.
  void WatchForMissingData() { watching_ = true; }
  bool DataWasMissing() const { return missing_; }

 private:
  TPVBufferedReadStream buffered_;
  INT64 size_;
  bool watching_ = false;
  bool soughtPastData_ = false;  // the last seek asked for the end or beyond
  bool missing_ = false;
};

}  // namespace calmora
