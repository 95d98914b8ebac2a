#pragma once
// The UTF-16 side of text: 16-bit code units on every platform (wchar_t is
// 32 bits on Linux, so it is not used for this).

#include <string>

namespace wl {

using wide_char = char16_t;
using wide_string = std::u16string;

}  // namespace wl
