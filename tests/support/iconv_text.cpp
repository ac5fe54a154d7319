// Whole texts through glibc's iconv.
#include "tests/support/iconv_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace calmora::test {

std::string IconvEncoded(const char* CodePage, const std::string& Utf8) {
  const iconv_t converter = iconv_open(CodePage, "UTF-8");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << CodePage;
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string();
  // A one-byte code page writes at most a byte for each byte of UTF-8.
  std::string in = Utf8, out(Utf8.size(), '\0');
  char* inAt = in.data();
  char* outAt = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  EXPECT_NE(iconv(converter, &inAt, &inLeft, &outAt, &outLeft), static_cast<size_t>(-1))
      << CodePage << " cannot write " << Utf8;
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace calmora::test
