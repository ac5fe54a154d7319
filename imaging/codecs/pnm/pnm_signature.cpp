// The any-map content test: the header's tokens (magic, width, height and, except for the bit
// maps, the largest sample value), with comments passed over. It looks at a bounded window of
// the stream, so a file of endless digits or comments cannot keep it reading.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/stream_peek.h"
#include "imaging/codecs/pnm/pnm_codec.h"

namespace calmora {

namespace {

constexpr int32_t kMostTokens = 501;
// Far more than any real header with its comments takes; detection reads this much of every
// file it cannot name by the first bytes.
constexpr int32_t kLookedAtBytes = 16 * 1024;

// The next token that is not a comment; false past the token budget or the window's end.
bool NextValue(TPVByteReader& in, std::string& token, int32_t& tokensRead) {
  while (tokensRead < kMostTokens && ReadPXMToken(in, token)) {
    ++tokensRead;
    if (token[0] != '#') return true;
  }
  return false;
}

}  // namespace

bool IsPXMStream(TStream* Stream) {
  std::vector<uint8_t> head(kLookedAtBytes);
  const int32_t got = PeekStreamBytes(Stream, head.data(), kLookedAtBytes);
  TPVByteReader in(head.data(), got);
  int32_t tokensRead = 0;
  std::string token;
  if (!NextValue(in, token, tokensRead)) return false;
  if (token.size() != 2 || token[0] != 'P' || token[1] < '1' || token[1] > '6') return false;
  // A width of 0 is passed over: the next number is taken as the width again.
  int64_t width = 0;
  while (width == 0) {
    if (!NextValue(in, token, tokensRead)) return false;
    width = PXMTokenNumber(token);
  }
  if (!NextValue(in, token, tokensRead)) return false;
  // The largest sample value that would follow does not change the answer.
  return width > 0 && PXMTokenNumber(token) > 0;
}

}  // namespace calmora
