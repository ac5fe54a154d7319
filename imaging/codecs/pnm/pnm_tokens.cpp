// The any-map header tokens: words of letters and digits, and comments that run to the end of
// their line. The signature test and the reader (header and plain-text samples) share them.
#include <string>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/codecs/pnm/pnm_codec.h"

namespace calmora {

namespace {

bool IsTokenByte(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsCommentBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The next byte, or -1 at the end; a reader never reads past its end, so it never fails here.
int NextByte(TPVByteReader& in) { return in.Left() > 0 ? in.ReadByte() : -1; }

void ReadComment(TPVByteReader& in, std::string& token) {
  std::string text;
  for (int c = NextByte(in); c >= 0 && c != '\n' && c != '\r'; c = NextByte(in))
    text.push_back(static_cast<char>(c));
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsCommentBlank(text[first])) ++first;
  while (last > first && IsCommentBlank(text[last - 1])) --last;
  token = "#" + text.substr(first, last - first);
}

}  // namespace

bool ReadPXMToken(TPVByteReader& Stream, std::string& Token) {
  Token.clear();
  int c = NextByte(Stream);
  // A minus sign opens a token of its own, so "-1" is no number rather than 1 (a header of
  // "-1 -1" once loaded as a 1 x 1 picture).
  while (c >= 0 && c != '#' && c != '-' && !IsTokenByte(static_cast<uint8_t>(c)))
    c = NextByte(Stream);
  if (c < 0) return false;
  if (c == '#') {
    ReadComment(Stream, Token);
    return true;
  }
  Token.push_back(static_cast<char>(c));
  for (c = NextByte(Stream); c >= 0 && IsTokenByte(static_cast<uint8_t>(c)); c = NextByte(Stream))
    Token.push_back(static_cast<char>(c));
  // A comment may follow a token without a blank ("255#note"): its "#" is left for the next
  // call, or the comment's words would be read as tokens.
  if (c == '#') Stream.SeekTo(Stream.Position() - 1);
  return true;
}

int64_t PXMTokenNumber(const std::string& Token) {
  if (Token.empty()) return -1;
  int64_t value = 0;
  for (char c : Token) {
    if (c < '0' || c > '9') return -1;
    if (value < kPXMNumberLimit) value = value * 10 + (c - '0');
  }
  return value < kPXMNumberLimit ? value : kPXMNumberLimit;
}

}  // namespace calmora
