// Texts converted by glibc's iconv, a codec independent of ours: the bytes a code page writes
// for a text, made without our tables, to check what our code reads and writes.
#pragma once

#include <string>

namespace calmora::test {

// The UTF-8 text's bytes in the code page (iconv's name, "CP1251"); records a failure when
// iconv cannot write every character.
std::string IconvEncoded(const char* CodePage, const std::string& Utf8);

}  // namespace calmora::test
