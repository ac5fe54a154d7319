// TPVByteReader: every width and byte order against values composed another way, over memory
// and streams alike; sticky failures that read zeros; counted reads, skips, moves and count
// checks at their exact limits; streams that deliver short, lie about their size or start
// part-way; reads from streams in pieces of at most 1 GiB.
#include "imaging/base/streams/byte_reader.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "imaging/base/streams/streams.h"

namespace calmora {
namespace {

// Tests TPVByteReader over a memory block and over a TStream, checking each read against a model
// that copies bytes rather than shifting them. Two stand-alone test streams fake awkward sources:
// ShortStream hands over at most a few bytes per Read and can claim a larger size than it holds,
// and CountingStream records every Read size without writing. A failure sticks to a reader, so
// most tests build a fresh reader for each operation and then compare Failed, Left and Position.
// The static_assert is there because ModelValue treats host byte order as little-endian.
static_assert(std::endian::native == std::endian::little, "the models below copy host words");

// The generator is seeded by each caller, so every run sees the same bytes and a failure can be
// reproduced. Each byte is the low eight bits of one output.
std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// The model: the value whose host (little-endian) bytes are the stored ones, in reverse for
// big-endian, taken by copying instead of shifting.
template <class T>
T ModelValue(const uint8_t* bytes, bool bigEndian) {
  uint8_t word[sizeof(T)];
  std::memcpy(word, bytes, sizeof(T));
  // For the stored bytes {0x01, 0x02} read as uint16_t, little-endian gives 0x0201 and big-endian,
  // once reversed, gives 0x0102.
  if (bigEndian) std::reverse(word, word + sizeof(T));
  T value;
  std::memcpy(&value, word, sizeof(T));
  return value;
}

// Values compare by their bits, so NaNs with any payload compare as they should.
template <class T>
bool SameBits(T a, T b) {
  // Comparing bits rather than using == is needed for two reasons: a NaN never equals itself under
  // ==, and 0.0 and -0.0 compare equal under == although their bits differ.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A read-only stream over a block that delivers at most Limit bytes per Read and can claim
// a size larger than the block it holds.
class ShortStream : public TStream {
 public:
  // A negative claimedSize means the real block size. Otherwise size_ is only what Seek reports
  // from soEnd, so the stream can claim bytes it cannot deliver.
  ShortStream(const std::vector<uint8_t>& bytes, int32_t limit, int64_t claimedSize = -1)
      : bytes_(bytes),
        limit_(limit),
        size_(claimedSize < 0 ? int64_t(bytes.size()) : claimedSize) {}
  int32_t Read(void* buffer, int32_t count) override {
    // The count of available bytes is clamped at zero for when position_ has gone past the block.
    // That happens after a seek beyond it or under a claimed size, and Read then returns 0 without
    // copying.
    const int64_t available = std::max<int64_t>(0, int64_t(bytes_.size()) - position_);
    // The smallest of the request, the limit and what remains. For example, a request of 4 with a
    // limit of 3 and 8 bytes left gives n = 3.
    const auto n = static_cast<int32_t>(std::min<int64_t>({count, limit_, available}));
    if (n <= 0) return 0;
    std::memcpy(buffer, bytes_.data() + position_, size_t(n));
    position_ += n;
    return n;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (origin == soBeginning) position_ = offset;
    if (origin == soCurrent) position_ += offset;
    if (origin == soEnd) position_ = size_ + offset;
    return position_;
  }

 private:
  // The stream holds only a reference, so the vector must outlive it. Every test keeps the vector
  // in scope for that reason.
  const std::vector<uint8_t>& bytes_;
  int64_t limit_;
  int64_t size_;
  int64_t position_ = 0;
};

// ---- Widths and byte orders ----

template <class T>
class ByteReaderValues : public ::testing::Test {};
using ValueTypes = ::testing::Types<uint8_t, int8_t, uint16_t, int16_t, uint32_t, int32_t,
                                    uint64_t, int64_t, float, double>;
// Each typed test runs once per listed type, covering every integer width in both signednesses
// plus float and double.
TYPED_TEST_SUITE(ByteReaderValues, ValueTypes);

TYPED_TEST(ByteReaderValues, EveryOrderMatchesTheModelOverMemoryAndStreams) {
  using T = TypeParam;
  // The seed depends on the size and signedness, so types of the same width get different bytes:
  // uint8_t gets 101 and int8_t gets 102.
  std::mt19937 random(sizeof(T) * 101 + std::is_signed_v<T>);
  for (int round = 0; round < 200; ++round) {
    // Each round reads between 1 and 16 values.
    const size_t count = 1 + random() % 16;
    const auto bytes = RandomBytes(random, count * sizeof(T));
    for (const bool bigEndian : {false, true}) {
      // Each byte order gets fresh readers, because the previous order has consumed the whole
      // block.
      TPVMemStream stream(bytes.data(), int64_t(bytes.size()));
      TPVByteReader fromStream(&stream);
      TPVByteReader fromMemory(bytes.data(), int64_t(bytes.size()));
      for (size_t i = 0; i < count; ++i) {
        const T expected = ModelValue<T>(&bytes[i * sizeof(T)], bigEndian);
        const T memoryValue = bigEndian ? fromMemory.ReadBE<T>() : fromMemory.ReadLE<T>();
        const T streamValue = bigEndian ? fromStream.ReadBE<T>() : fromStream.ReadLE<T>();
        const char* order = bigEndian ? " big-endian" : " little-endian";
        ASSERT_TRUE(SameBits(memoryValue, expected)) << "value " << i << order;
        ASSERT_TRUE(SameBits(streamValue, expected)) << "value " << i << order;
      }
      EXPECT_FALSE(fromMemory.Failed());
      EXPECT_FALSE(fromStream.Failed());
      // After exactly count * sizeof(T) bytes have been read, nothing is left and nothing has
      // failed.
      EXPECT_EQ(fromMemory.Left(), 0);
      EXPECT_EQ(fromStream.Left(), 0);
    }
  }
}

TYPED_TEST(ByteReaderValues, OneByteShortFailsWithZero) {
  using T = TypeParam;
  const std::vector<uint8_t> bytes(sizeof(T), 0xFF);
  // The block is one byte shorter than a value; for the one-byte types it is empty.
  TPVByteReader reader(bytes.data(), int64_t(sizeof(T)) - 1);
  EXPECT_TRUE(SameBits(reader.ReadBE<T>(), T{0}));
  EXPECT_TRUE(reader.Failed());
  TPVByteReader exact(bytes.data(), int64_t(sizeof(T)));
  // The bytes are all 0xFF, so a successful read can never be zero. For float and double they form
  // a NaN, and SameBits still tells it apart from zero.
  EXPECT_FALSE(SameBits(exact.ReadLE<T>(), T{0}));
  EXPECT_FALSE(exact.Failed());
}

// Reads from a block in memory take a shorter path when they fit; at every offset near the
// end of the block each width must still read exactly the bytes there, or fail with zeros and
// stay where it was.
TYPED_TEST(ByteReaderValues, ReadsFromMemoryStopAtTheEndOfTheBlockWherever) {
  using T = TypeParam;
  // Using uint32_t as an example, the block has 13 bytes, so offsets 0 to 9 fit and offsets 10 to
  // 13 must fail.
  constexpr int64_t kSize = 3 * sizeof(T) + 1;
  std::mt19937 random(sizeof(T) * 7 + 3);
  const auto bytes = RandomBytes(random, size_t(kSize));
  for (int64_t offset = 0; offset <= kSize; ++offset) {
    const bool fits = offset + int64_t(sizeof(T)) <= kSize;
    TPVByteReader reader(bytes.data(), kSize);
    ASSERT_TRUE(reader.Skip(offset));
    const T value = reader.ReadLE<T>();
    const T expected = fits ? ModelValue<T>(&bytes[size_t(offset)], false) : T{0};
    EXPECT_TRUE(SameBits(value, expected)) << "offset " << offset;
    EXPECT_EQ(reader.Failed(), !fits) << "offset " << offset;
    // A failed read leaves Position where it was, yet Left reports 0 once the reader has failed.
    EXPECT_EQ(reader.Position(), fits ? offset + int64_t(sizeof(T)) : offset);
    EXPECT_EQ(reader.Left(), fits ? kSize - offset - int64_t(sizeof(T)) : 0);

    // The same reach as a counted read into a buffer.
    TPVByteReader counted(bytes.data(), kSize);
    ASSERT_TRUE(counted.Skip(offset));
    uint8_t buffer[sizeof(T)];
    // Filling with 0xAA shows that a failed counted read zeroes the whole buffer instead of
    // leaving it untouched.
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(counted.Read(buffer, sizeof(T)), fits) << "offset " << offset;
    for (size_t i = 0; i < sizeof(T); ++i)
      EXPECT_EQ(buffer[i], fits ? bytes[size_t(offset) + i] : 0) << "offset " << offset;
  }
}

TEST(ByteReader, ACountedReadFromMemoryIntoNoBufferFails) {
  const uint8_t bytes[] = {1, 2, 3, 4};
  TPVByteReader reader(bytes, 4);
  // A null buffer with a positive count fails and does not advance the reader.
  EXPECT_FALSE(reader.Read(nullptr, 2));
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(reader.Position(), 0);
}

TEST(ByteReader, KnownValues) {
  // Traced through: little-endian uint64_t of bytes 01 to 80 is 0x8007060504030201. Big-endian
  // reads take 0x0102, then 0x03040506, and the last two bytes {07, 80} read as little-endian
  // int16_t give 0x8007, a negative value.
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x80};
  TPVByteReader le(bytes, 8);
  EXPECT_EQ(le.ReadLE<uint64_t>(), 0x8007060504030201u);
  TPVByteReader be(bytes, 8);
  EXPECT_EQ(be.ReadBE<uint16_t>(), 0x0102u);
  EXPECT_EQ(be.ReadBE<int32_t>(), 0x03040506);
  EXPECT_EQ(be.ReadLE<int16_t>(), int16_t(0x8007));
  // In IEEE 754, 0x3FF0000000000000 is the double 1.0 and 0x3F000000 is the float 0.5; the float's
  // bytes are stored little-endian.
  const uint8_t one[] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  TPVByteReader real(one, 8);
  EXPECT_EQ(real.ReadBE<double>(), 1.0);
  const uint8_t half[] = {0, 0, 0, 0x3F};
  TPVByteReader single(half, 4);
  EXPECT_EQ(single.ReadLE<float>(), 0.5f);
}

// ---- Sticky failure ----

TEST(ByteReader, AFailureSticksAndEveryLaterReadGivesZeros) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
  TPVMemStream stream(bytes.data(), int64_t(bytes.size()));
  TPVByteReader fromStream(&stream);
  TPVByteReader fromMemory(bytes.data(), int64_t(bytes.size()));
  for (TPVByteReader* reader : {&fromMemory, &fromStream}) {
    EXPECT_EQ(reader->ReadLE<uint32_t>(), 0x04030201u);
    // Seven bytes minus four leaves three, too few for a second uint32_t.
    EXPECT_EQ(reader->ReadLE<uint32_t>(), 0u);  // three bytes left: fails
    EXPECT_TRUE(reader->Failed());
    EXPECT_EQ(reader->Left(), 0);
    // Bytes that are there are no longer read.
    EXPECT_EQ(reader->ReadByte(), 0);
    uint8_t buffer[2] = {9, 9};
    EXPECT_FALSE(reader->Read(buffer, 2));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);
    // Once the reader has failed, even operations with a zero count return false.
    EXPECT_FALSE(reader->Read(buffer, 0));
    EXPECT_FALSE(reader->Skip(0));
    EXPECT_FALSE(reader->SeekTo(0));
    EXPECT_FALSE(reader->CheckCount(0, 1));
    std::string text = "x";
    EXPECT_FALSE(reader->ReadZeroTerminated(text, 10));
    // The text is cleared on failure, not left holding its previous contents.
    EXPECT_EQ(text, "");
    EXPECT_TRUE(reader->Failed());
  }
}

TEST(ByteReader, FailFromOutsideSticksToo) {
  const uint8_t bytes[] = {1, 2, 3, 4};
  TPVByteReader reader(bytes, 4);
  EXPECT_EQ(reader.ReadByte(), 1);
  // Fail called from outside has the same sticky effect as a failed read.
  reader.Fail();
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(reader.ReadByte(), 0);
  EXPECT_EQ(reader.Left(), 0);
}

TEST(ByteReader, EmptyAndNullSourcesHaveNothingToRead) {
  const uint8_t bytes[] = {1};
  // A null block, a negative size and a null stream all count as empty. A zero-byte Read succeeds
  // on them, while the first byte read fails.
  TPVByteReader none(nullptr, 10);
  TPVByteReader negative(bytes, -1);
  TPVByteReader noStream(static_cast<TStream*>(nullptr));
  for (TPVByteReader* reader : {&none, &negative, &noStream}) {
    EXPECT_EQ(reader->Left(), 0);
    EXPECT_TRUE(reader->Read(nullptr, 0));
    EXPECT_FALSE(reader->Failed());
    EXPECT_EQ(reader->ReadByte(), 0);
    EXPECT_TRUE(reader->Failed());
  }
}

// ---- Counted reads, skips, moves and counts at their limits ----

struct LimitCase {
  const char* what;
  int64_t size;    // bytes in the block
  int64_t before;  // bytes read first
  int64_t count;
  bool fits;
};
// PrintTo makes gtest print the case description instead of the struct's raw bytes.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.what; }

class ByteReaderLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ByteReaderLimits, ReadSkipAndCheckAgreeWithWhatIsLeft) {
  const LimitCase c = GetParam();
  std::mt19937 random(static_cast<uint32_t>(c.size * 31 + c.count));
  const auto bytes = RandomBytes(random, size_t(c.size));
  for (const bool overStream : {false, true}) {
    SCOPED_TRACE(overStream ? "stream" : "memory");
    TPVMemStream stream(bytes.data(), c.size);
    // The lambda rewinds the shared stream and builds a new reader for each operation, because a
    // failed operation would stick to the reader. Skip(before) must succeed for every case.
    auto fresh = [&] {
      stream.SetPosition(0);
      auto reader = overStream ? std::make_unique<TPVByteReader>(&stream)
                               : std::make_unique<TPVByteReader>(bytes.data(), c.size);
      EXPECT_TRUE(reader->Skip(c.before));
      return reader;
    };

    auto reader = fresh();
    // The huge case cannot have its buffer allocated, so for it only Skip, CheckCount and SeekTo
    // are tried. A negative count gets an empty buffer.
    if (c.count <= c.size + 1) {  // a buffer of the count can be had
      std::vector<uint8_t> buffer(size_t(std::max<int64_t>(c.count, 0)), 0xAA);
      EXPECT_EQ(reader->Read(buffer.data(), c.count), c.fits) << c.what;
      if (c.fits) {
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin() + c.before)) << c.what;
        EXPECT_EQ(reader->Left(), c.size - c.before - c.count);
        EXPECT_EQ(reader->Position(), c.before + c.count);
      } else {
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0; }))
            << c.what;
      }
      EXPECT_EQ(reader->Failed(), !c.fits);
    }

    reader = fresh();
    EXPECT_EQ(reader->Skip(c.count), c.fits) << c.what;
    // After a successful skip, the next byte is the one at before + count, unless the skip reached
    // the end of the block.
    if (c.fits && c.before + c.count < c.size) {
      EXPECT_EQ(reader->ReadByte(), bytes[size_t(c.before + c.count)]) << c.what;
    }

    reader = fresh();
    EXPECT_EQ(reader->CheckCount(c.count), c.fits) << c.what;
    EXPECT_EQ(reader->Position(), c.before) << "a check reads nothing";

    // A negative count is left out here because SeekTo(before - 1) would succeed by moving back,
    // whereas Skip(-1) fails.
    if (c.count >= 0) {  // a negative count is a move back, which SeekTo allows
      reader = fresh();
      EXPECT_EQ(reader->SeekTo(c.before + c.count), c.fits) << c.what;
    }
  }
}

// The last case uses a count near the int64_t limit.
const LimitCase kLimitCases[] = {
    {"all", 16, 0, 16, true},
    {"one past all", 16, 0, 17, false},
    {"rest", 16, 5, 11, true},
    {"one past the rest", 16, 5, 12, false},
    {"none at the end", 16, 16, 0, true},
    {"one at the end", 16, 16, 1, false},
    {"negative", 16, 3, -1, false},
    {"empty block", 0, 0, 0, true},
    {"huge", 16, 0, std::numeric_limits<int64_t>::max() - 8, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, ByteReaderLimits, ::testing::ValuesIn(kLimitCases),
                         [](const ::testing::TestParamInfo<LimitCase>& case_info) {
                           // Cases are named by their index, because the descriptions contain
                           // spaces, which gtest does not allow in test names.
                           return "case" + std::to_string(case_info.index);
                         });

TEST(ByteReader, CheckCountGuardsItemsOfAnySize) {
  const std::vector<uint8_t> bytes(100);
  struct Case {
    int64_t count, itemSize;
    bool fits;
  };
  // With a 100-byte block: 25 x 4 = 100 fits and 26 x 4 = 104 does not. 33 x 3 = 99 fits, and 1 x
  // 101 does not. A zero count or a zero item size fits, while any negative value fails.
  const Case cases[] = {
      {25, 4, true},  {26, 4, false}, {33, 3, true},  {34, 3, false}, {1, 100, true},
      {1, 101, false}, {0, 1000, true}, {1000, 0, true}, {-1, 4, false}, {4, -1, false},
      // A product that overflows 64 bits must not wrap into "fits".
      {int64_t{1} << 62, 8, false}, {std::numeric_limits<int64_t>::max(), 2, false},
  };
  for (const Case& c : cases) {
    TPVByteReader reader(bytes.data(), 100);
    EXPECT_EQ(reader.CheckCount(c.count, c.itemSize), c.fits) << c.count << " x " << c.itemSize;
    EXPECT_EQ(reader.Failed(), !c.fits);
  }
}

TEST(ByteReader, SeekToCountsFromWhereTheReaderStarted) {
  std::vector<uint8_t> bytes(40);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  TPVMemStream stream(bytes.data(), 40);
  stream.SetPosition(10);
  TPVByteReader fromStream(&stream);
  // The memory reader starts at byte 10, just as the stream reader does by starting at position
  // 10, so both see the same 30 bytes with positions counted from there.
  TPVByteReader fromMemory(bytes.data() + 10, 30);
  for (TPVByteReader* reader : {&fromStream, &fromMemory}) {
    EXPECT_EQ(reader->Left(), 30);
    EXPECT_TRUE(reader->SeekTo(25));
    // Position 25 is absolute byte 35.
    EXPECT_EQ(reader->ReadByte(), 35);
    EXPECT_TRUE(reader->SeekTo(2));
    EXPECT_EQ(reader->ReadByte(), 12);
    // After reading the byte at 2, the position is 3, which leaves 27 of the 30 bytes.
    EXPECT_EQ(reader->Left(), 27);
    EXPECT_TRUE(reader->SeekTo(30));
    EXPECT_EQ(reader->Left(), 0);
    EXPECT_FALSE(reader->SeekTo(31));
    EXPECT_TRUE(reader->Failed());
  }
  TPVByteReader before(bytes.data(), 40);
  EXPECT_FALSE(before.SeekTo(-1));
}

// ---- Zero-terminated texts ----

TEST(ByteReader, ZeroTerminatedTextsWithinTheirWindow) {
  struct Case {
    std::string data;
    int64_t maxBytes;
    bool found;
    std::string text;
  };
  using namespace std::string_literals;
  // maxBytes is the window that must include the terminating zero: "abc\0" is found with a window
  // of 4 but not with 3. A window of zero or less never finds it.
  const Case cases[] = {
      {"abc\0def"s, 10, true, "abc"},  {"abc\0"s, 4, true, "abc"},  {"abc\0"s, 3, false, ""},
      {"\0x"s, 1, true, ""},           {"abcdef"s, 10, false, ""},  {""s, 5, false, ""},
      {"ab\0"s, 0, false, ""},         {"ab\0"s, -1, false, ""},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes(c.data.begin(), c.data.end());
    TPVMemStream stream(bytes.data(), int64_t(bytes.size()));
    TPVByteReader fromStream(&stream);
    TPVByteReader fromMemory(bytes.data(), int64_t(bytes.size()));
    for (TPVByteReader* reader : {&fromMemory, &fromStream}) {
      std::string text = "old";
      EXPECT_EQ(reader->ReadZeroTerminated(text, c.maxBytes), c.found) << c.data;
      EXPECT_EQ(text, c.text);
      EXPECT_EQ(reader->Failed(), !c.found);
      // Read through the zero: the next byte follows it.
      if (c.found) {
        // The position is the text length plus one, because the zero byte is consumed as well.
        EXPECT_EQ(reader->Position(), int64_t(c.text.size()) + 1);
      }
    }
  }
}

// ---- Streams ----

TEST(ByteReader, AStreamThatDeliversShortFails) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
  // Each Read of this stream delivers at most 3 bytes.
  ShortStream trickle(bytes, 3);
  TPVByteReader reader(&trickle);
  EXPECT_EQ(reader.Left(), 8);
  // The first two-byte read fits under the limit of 3.
  EXPECT_EQ(reader.ReadLE<uint16_t>(), 0x0201);
  uint8_t buffer[4] = {9, 9, 9, 9};
  EXPECT_FALSE(reader.Read(buffer, 4));  // the stream hands over only 3 of the 4
  EXPECT_EQ(std::count(buffer, buffer + 4, 0), 4) << "what did arrive is zeroed too";
  EXPECT_TRUE(reader.Failed());
}

TEST(ByteReader, AStreamThatClaimsMoreThanItHoldsFails) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4};
  // The stream claims 100 bytes but holds only 4.
  ShortStream liar(bytes, 1000, 100);
  TPVByteReader reader(&liar);
  EXPECT_EQ(reader.Left(), 100);
  EXPECT_EQ(reader.ReadBE<uint16_t>(), 0x0102);
  // Only 2 real bytes remain, so the uint32_t fails even though Left had reported 98.
  EXPECT_EQ(reader.ReadBE<uint32_t>(), 0u);
  EXPECT_TRUE(reader.Failed());
}

TEST(ByteReader, AStreamIsReadFromItsPositionToItsEnd) {
  std::vector<uint8_t> bytes(20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(100 + i);
  TPVMemStream stream(bytes.data(), 20);
  stream.SetPosition(15);
  TPVByteReader reader(&stream);
  // Left counts from the stream's position to its end: 20 - 15 = 5.
  EXPECT_EQ(reader.Left(), 5);
  EXPECT_EQ(reader.ReadByte(), 115);
  EXPECT_TRUE(reader.Skip(3));
  // The read takes the stream to 16, and the skip of 3 moves it on to 19.
  EXPECT_EQ(stream.GetPosition(), 19) << "a skip moves the stream";
  EXPECT_EQ(reader.ReadByte(), 119);
  stream.SetPosition(25);  // beyond the end: nothing left, not a negative count
  TPVByteReader past(&stream);
  EXPECT_EQ(past.Left(), 0);
}

// A stream that hands over whatever is asked without touching the buffer, and notes the size
// of every Read.
class CountingStream : public TStream {
 public:
  explicit CountingStream(int64_t size) : size_(size) {}
  // Read reports success without writing to the buffer, so the mapped pages are never touched.
  int32_t Read(void*, int32_t count) override {
    counts.push_back(count);
    position_ += count;
    return count;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (origin == soBeginning) position_ = offset;
    if (origin == soCurrent) position_ += offset;
    if (origin == soEnd) position_ = size_ + offset;
    return position_;
  }
  std::vector<int32_t> counts;

 private:
  int64_t size_;
  int64_t position_ = 0;
};

TEST(ByteReader, LargeStreamReadsGoInPiecesOfAtMostOneGibibyte) {
  constexpr int64_t kGiB = int64_t{1} << 30;
  // The total is 2 GiB + 5 bytes, which must be split into pieces of 1 GiB, 1 GiB and 5 bytes.
  const int64_t total = 2 * kGiB + 5;
  // Address space only: the stream never writes into it, so no page is ever touched.
  void* block = mmap(nullptr, size_t(total), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  // The stream is one byte larger than the read, so exactly one byte is left afterwards.
  CountingStream stream(total + 1);
  TPVByteReader reader(&stream);
  // The count exceeds what one int32_t Read can take, so the reader must split it into pieces.
  EXPECT_TRUE(reader.Read(block, total));
  EXPECT_EQ(stream.counts, (std::vector<int32_t>{int32_t(kGiB), int32_t(kGiB), 5}));
  EXPECT_EQ(reader.Left(), 1);
  munmap(block, size_t(total));
}

// ---- Memory and streams agree ----

TEST(ByteReader, MemoryAndStreamGiveTheSameResultsForAnyOperations) {
  // A fixed seed keeps the random sequence of operations the same on every run.
  std::mt19937 random(2024);
  for (int round = 0; round < 300; ++round) {
    const auto bytes = RandomBytes(random, random() % 64);
    TPVMemStream stream(bytes.data(), int64_t(bytes.size()));
    TPVByteReader fromStream(&stream);
    TPVByteReader fromMemory(bytes.data(), int64_t(bytes.size()));
    for (int step = 0; step < 12; ++step) {
      const int operation = int(random() % 7);
      // Counts range from -2 to 17, so negative and zero counts are exercised too.
      const int64_t count = int64_t(random() % 20) - 2;
      // Each result, including any bytes read, is rendered as a string so that one comparison
      // covers both readers. The operation and count are drawn once per step, so both readers get
      // identical calls.
      auto apply = [&](TPVByteReader& reader) -> std::string {
        switch (operation) {
          case 0: return std::to_string(reader.ReadLE<uint32_t>());
          case 1: return std::to_string(reader.ReadBE<int16_t>());
          case 2: return std::to_string(reader.ReadBE<uint64_t>());
          case 3: {
            std::vector<uint8_t> buffer(size_t(std::max<int64_t>(count, 0)));
            const bool ok = reader.Read(buffer.data(), count);
            return std::to_string(ok) + std::string(buffer.begin(), buffer.end());
          }
          case 4: return std::to_string(reader.Skip(count));
          case 5: return std::to_string(reader.SeekTo(count));
          default: {
            std::string text;
            const bool ok = reader.ReadZeroTerminated(text, count);
            return std::to_string(ok) + text;
          }
        }
      };
      // After every step the two readers must also agree on Failed, Left and Position, not just on
      // the value returned.
      ASSERT_EQ(apply(fromStream), apply(fromMemory)) << "round " << round << " step " << step;
      ASSERT_EQ(fromStream.Failed(), fromMemory.Failed());
      ASSERT_EQ(fromStream.Left(), fromMemory.Left());
      ASSERT_EQ(fromStream.Position(), fromMemory.Position());
    }
  }
}

}  // namespace
}  // namespace calmora
