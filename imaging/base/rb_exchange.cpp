// The red-blue exchange of 24-bit rows (copied or in place), which every codec that meets RGB
// files pays once a pixel. Where the processor has byte shuffles (SSSE3) whole groups of pixels
// are exchanged at a time, in the same pass as the copy.
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define CALMORA_RB_SHUFFLES 1
#endif

#include "imaging/base/bit_helpers.h"

namespace calmora {

namespace {

// One pixel at a time: the row's last pixels, and the whole row without shuffles.
void CopySwapPixels(uint8_t* dest, const uint8_t* source, int32_t count) {
  for (int32_t x = 0; x < count; ++x, source += 3, dest += 3) {
    const uint8_t red = source[0];
    dest[0] = source[2];
    dest[1] = source[1];
    dest[2] = red;
  }
}

#ifdef CALMORA_RB_SHUFFLES
// Copying, five pixels a step through one 16-byte register and one shuffle. The sixteenth byte
// stored is the next pixel's first, as it was: the next step, or the pixels after the loop,
// write it again. Six pixels must be left for the load to stay in the row. In place this would
// load bytes just stored across a store's edge, which processors forward slowly.
__attribute__((target("ssse3"))) int32_t CopySwapSteps(uint8_t* dest, const uint8_t* source,
                                                       int32_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  int32_t x = 0;
  for (; x + 6 <= count; x += 5, source += 15, dest += 15) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), _mm_shuffle_epi8(pixels, order));
  }
  return x;
}

// Sixteen pixels are three 16-byte blocks. Each block's bytes are shuffled within it, except
// the three bytes whose partner lies across a block boundary (bytes 15, 17 and 30, 32 of the
// 48), which come from the neighbouring block by a second shuffle. All three blocks are loaded
// before any is stored, so the exchange can be made in place. -1 in a mask gives a zero byte.
__attribute__((target("ssse3"))) int32_t SwapBlocksInPlace(uint8_t* pixels, int32_t count) {
  const __m128i own0 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
  const __m128i own1 = _mm_setr_epi8(0, -1, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, -1, 15);
  const __m128i own2 = _mm_setr_epi8(-1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
  // Byte 15 of the first block from byte 1 of the second; byte 1 of the second from byte 15 of
  // the first; byte 14 of the second from byte 0 of the third; byte 0 of the third from byte
  // 14 of the second.
  const __m128i next0 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                      -1, 1);
  const __m128i last1 = _mm_setr_epi8(-1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                      -1, -1);
  const __m128i next1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0,
                                      -1);
  const __m128i last2 = _mm_setr_epi8(14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                      -1, -1);
  int32_t x = 0;
  for (; x + 16 <= count; x += 16, pixels += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 32));
    const __m128i first = _mm_or_si128(_mm_shuffle_epi8(a, own0), _mm_shuffle_epi8(b, next0));
    const __m128i second =
        _mm_or_si128(_mm_shuffle_epi8(b, own1),
                     _mm_or_si128(_mm_shuffle_epi8(a, last1), _mm_shuffle_epi8(c, next1)));
    const __m128i third = _mm_or_si128(_mm_shuffle_epi8(c, own2), _mm_shuffle_epi8(b, last2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 16), second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 32), third);
  }
  return x;
}

bool HasShuffles() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

// Exchanges Count pixels from Source into Dest, which is Source or does not overlap it.
void ExchangeRows(uint8_t* dest, const uint8_t* source, int32_t count) {
  int32_t done = 0;
#ifdef CALMORA_RB_SHUFFLES
  if (HasShuffles())
    done = dest == source ? SwapBlocksInPlace(dest, count) : CopySwapSteps(dest, source, count);
#endif
  CopySwapPixels(dest + 3 * static_cast<int64_t>(done), source + 3 * static_cast<int64_t>(done),
                 count - done);
}

}  // namespace

void CopySwapRB(void* Dest, const void* Source, int32_t Count) {
  if (Count <= 0) return;
  auto* dest = static_cast<uint8_t*>(Dest);
  const auto* source = static_cast<const uint8_t*>(Source);
  const size_t bytes = static_cast<size_t>(Count) * 3;
  // A partial overlap would read pixels already written: those rows are moved first.
  if (dest != source && dest < source + bytes && source < dest + bytes) {
    std::memmove(dest, source, bytes);
    source = dest;
  }
  ExchangeRows(dest, source, Count);
}

void SwapRBInPlace(void* Buffer, int32_t Count) {
  if (Count <= 0) return;
  auto* pixels = static_cast<uint8_t*>(Buffer);
  ExchangeRows(pixels, pixels, Count);
}

}  // namespace calmora
