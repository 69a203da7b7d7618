#pragma once
// The encoding of an inventory file without a byte-order mark, judged from its bytes. Inventory
// files are short and mostly ASCII; those written by Windows tools are code page 932, where a few
// half-width katakana can form valid UTF-8 by chance. So a file is UTF-8 only when its UTF-8
// reading is what a Japanese writer meant, and UTF-16 only when the whole file shows it.
#include <string_view>

namespace inventory_encoding {
enum class Encoding { Cp932, Utf8, Utf16LE, Utf16BE };

// UTF-16 when zero bytes stand on one parity throughout the file (the high bytes of its ASCII),
// one of them in a line break, and its surrogates pair up. UTF-8 when the bytes are valid UTF-8 that hold a character from
// U+0800 up, or valid UTF-8 that is no code page 932 text; also when they are not valid UTF-8 but
// hold more characters from U+0800 up than damaged places, or some and no more damaged places as
// UTF-8 than as code page 932 (a UTF-8 file with a damaged byte). Anything else is code page 932.
Encoding Guess(std::string_view bytes);
}  // namespace inventory_encoding
