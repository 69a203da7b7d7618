#pragma once
// The encoding of an inventory file without a byte-order mark, judged from its bytes. Inventory
// files hold ASCII keys and values that may be long Japanese or Latin text; those written by
// Windows tools are code page 932, where a few half-width katakana can form valid UTF-8 by
// chance. So a file is UTF-16 when its shape shows it, however little ASCII it holds, and UTF-8
// when its UTF-8 reading is what a writer meant; a file that both readings fit is told.
#include <string_view>

namespace inventory_encoding {
enum class Encoding { Cp932, Utf8, Utf16LE, Utf16BE };

struct Judgement {
  Encoding encoding = Encoding::Cp932;
  // Code page 932 chosen for bytes that are also valid UTF-8 holding Latin letters beside ASCII
  // ones: the writer may have meant either.
  bool ambiguous = false;
  // Zero bytes in a file that is no UTF-16 in either byte order, a quarter of its bytes or more
  // (and more than a few): no reading of it is the writer's text.
  bool unreadableZeros = false;
};

// UTF-16 in the byte order whose units show an inventory's shape: line breaks (U+000A, U+000D)
// as whole units, most lines holding an ASCII "=", or starting with "[" or ";", as whole units;
// its surrogates paired and no zero units (both bytes zero) before its end, but for a few damaged
// places. The high byte of an ASCII unit is zero, and so, in a Japanese text, is the low byte of
// a character such as U+4E00: zero bytes may stand on either parity.
// Otherwise UTF-8 when the bytes are valid UTF-8 that hold a character from U+0800 up, or that
// are no code page 932 text, or whose characters beyond ASCII are all Latin letters inside ASCII
// words ("Café", "Müller", "Ñandú") or Greek and Cyrillic words ("Москва"); also when they are not valid UTF-8 (a UTF-8 file with a
// damaged byte) but hold more characters from U+0800 up than damaged places, or only such Latin
// letters and more of them than damaged places, or some characters from U+0800 up and no more
// damaged places as UTF-8 than as code page 932. Anything else is code page 932; ambiguous when
// some of its UTF-8 characters are Latin letters beside ASCII ones.
Judgement Judge(std::string_view bytes);
}  // namespace inventory_encoding
