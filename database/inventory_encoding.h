#pragma once
// The encoding of an inventory file without a byte-order mark, judged from its bytes. Inventory
// files hold ASCII keys and values that may be long Japanese or Latin text; those written by
// Windows tools are code page 932, whose half-width katakana and rarer kanji can form valid UTF-8
// by chance. So a file is UTF-16 when its shape shows it, however little ASCII it holds; UTF-8
// only on evidence that a writer meant UTF-8; and code page 932 otherwise, told when its UTF-8
// reading is plausible too.
#include <string_view>

namespace inventory_encoding {
enum class Encoding { Cp932, Utf8, Utf16LE, Utf16BE };

struct Judgement {
  Encoding encoding = Encoding::Cp932;
  // Code page 932 chosen for bytes that are also valid UTF-8 whose reading a writer may have
  // meant (a sign, a lone letter, a katakana pair that is a Latin letter beside ASCII ones).
  bool ambiguous = false;
  // Zero bytes in a file that is no UTF-16 in either byte order, a quarter of its bytes or more
  // (and more than a few): no reading of it is the writer's text.
  bool unreadableZeros = false;
};

// UTF-16 in the byte order whose units show an inventory's shape: line breaks (U+000A, U+000D)
// as whole units, most lines holding an ASCII "=", or starting with "[" or ";", as whole units
// (or a keyed first line and keyed lines around lines of free text, such as a note's); its
// surrogates paired and no zero units (both bytes zero) before its end, but for a few damaged
// places. The high byte of an ASCII unit is zero, and so, in a Japanese text, is the low byte of
// a character such as U+4E00: zero bytes may stand on either parity.
//
// Otherwise each character of the UTF-8 reading is weighed against what its bytes are in code
// page 932:
// - evidence for UTF-8: kana, kanji, full-width forms and common signs (U+2000-U+27BF) whose last
//   byte does not pair with an ASCII byte after it into a code page 932 character; Latin letters
//   of the European languages inside words (a lowercase one that is a katakana pair in code page
//   932 beside a lowercase ASCII letter: "Café"; another before two ASCII letters or between
//   two: "ÉCOLE"), in letter case as words have it; Greek and Cyrillic words of three letters or
//   more; a Latin-1 sign that is a katakana and a small kana or punctuation in code page 932,
//   standing apart from ASCII letters and digits ("© 2024", "£100"), and "°C";
// - for code page 932: characters of scripts no inventory holds (the U+0800-U+0FFF blocks and
//   the others that kanji pairs decode to, rare Latin Extended-B letters, controls);
// - both: everything else (a katakana pair after or before ASCII letters, a lone sign or letter).
// Valid UTF-8 that is no code page 932 text is UTF-8. Valid UTF-8 with more evidence than
// characters for code page 932 is UTF-8; otherwise code page 932, ambiguous unless characters
// for code page 932 and no evidence were found. Damaged UTF-8 is UTF-8 when its evidence
// outnumbers its damaged places, or is there and damage is no rarer in code page 932.
Judgement Judge(std::string_view bytes);
}  // namespace inventory_encoding
