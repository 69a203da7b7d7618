#include "database/inventory_encoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace inventory_encoding {
namespace {
constexpr std::size_t kUnreadableZeros = 16;

// What a UTF-8 reading of the bytes finds.
struct Utf8Reading {
  std::size_t damaged = 0;  // places where no valid sequence starts (a broken one counts once)
  std::size_t wide = 0;     // characters from U+0800 up
  // Characters below U+0800: letters inside words (Latin ones after an ASCII letter or such a
  // Latin one, or before a letter with a second byte that no half-width katakana is; Greek and
  // Cyrillic ones in runs of three), Latin letters only before an ASCII letter, and the others.
  std::size_t latinInWord = 0, latinBeforeWord = 0, other = 0;
  bool beyondAscii = false;
};

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Letters of the European languages written in Latin: Latin-1's (not the signs × and ÷), Latin
// Extended-A's but for the rare ĸ, ŉ, Ŋ, ŋ and ſ, and Romanian's ș and ț. A rare letter beside
// ASCII ones is more likely half-width katakana (ĸ is ﾄｸ).
bool IsLatinLetter(char32_t cp) {
  if (cp >= 0xC0 && cp <= 0xFF) return cp != 0xD7 && cp != 0xF7;
  if (cp >= 0x100 && cp <= 0x17F) return cp != 0x138 && cp != 0x149 && cp != 0x14A && cp != 0x14B && cp != 0x17F;
  return cp >= 0x218 && cp <= 0x21B;
}
// Greek and Cyrillic letters: UTF-8 text only in runs (words), as a katakana pair is one of them.
bool IsGreekOrCyrillicLetter(char32_t cp) { return (cp >= 0x386 && cp <= 0x3CE) || (cp >= 0x400 && cp <= 0x4FF); }
constexpr std::size_t kGreekOrCyrillicWord = 3;
// Latin-1 signs such as ° and ±.
bool IsLatinSign(char32_t cp) { return cp >= 0xA0 && cp <= 0xBF; }

// The length of the valid UTF-8 sequence at i (no overlong form, no surrogate, nothing above
// U+10FFFF), 0 when none starts there; cp its character.
std::size_t Utf8Sequence(std::string_view s, std::size_t i, char32_t& cp) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n;
  if (c < 0x80) return cp = c, 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (t & 0x3F);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return n;
}

Utf8Reading ReadAsUtf8(std::string_view s) {
  Utf8Reading r;
  bool afterLetter = false;  // the character before is an ASCII letter or a Latin one in a word
  std::size_t run = 0;       // Greek or Cyrillic letters in a row
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      run = 0;
      afterLetter = IsAsciiLetter(c);
      ++i;
      continue;
    }
    r.beyondAscii = true;
    char32_t cp = 0;
    const std::size_t n = Utf8Sequence(s, i, cp);
    if (n == 0) {
      // The start of a sequence and the continuation bytes that follow it are one damaged place.
      ++r.damaged;
      const std::size_t expected = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      for (std::size_t k = 1; k < expected && i + 1 < s.size() && (s[i + 1] & 0xC0) == 0x80; ++k) ++i;
      ++i;
      afterLetter = false;
      run = 0;
      continue;
    }
    if (cp >= 0x800) {
      ++r.wide;
      afterLetter = false;
      run = 0;
    } else if (IsGreekOrCyrillicLetter(cp)) {
      // Counted as others until the run is a word.
      ++run;
      if (run < kGreekOrCyrillicWord) ++r.other;
      else if (run == kGreekOrCyrillicWord) r.other -= run - 1, r.latinInWord += run;
      else ++r.latinInWord;
      afterLetter = false;
    } else {
      run = 0;
      const auto second = static_cast<unsigned char>(s[i + 1]);
      const auto before = i > 0 ? static_cast<unsigned char>(s[i - 1]) : 0;
      // An ASCII letter follows, or any letter.
      char32_t following = 0;
      const bool asciiNext = i + n < s.size() && IsAsciiLetter(static_cast<unsigned char>(s[i + n]));
      const bool letterNext = asciiNext || (i + n < s.size() && Utf8Sequence(s, i + n, following) == 2 && IsLatinLetter(following));
      // In code page 932 a lead byte with a second byte from 0xA1 up is two half-width katakana.
      const bool katakanaPair = n == 2 && second >= 0xA1;
      const bool inWord = (IsLatinLetter(cp) && (afterLetter || (!katakanaPair && letterNext))) ||
                          (IsLatinSign(cp) && (IsAsciiLetter(before) || IsAsciiDigit(before)));
      if (inWord) ++r.latinInWord;
      else if (IsLatinLetter(cp) && asciiNext) ++r.latinBeforeWord;
      else ++r.other;
      afterLetter = inWord && IsLatinLetter(cp);
    }
    i += n;
  }
  return r;
}

// Places that are no code page 932 character: a byte no character starts with (0x80, 0xA0,
// 0xFD-0xFF), a lead byte without a trail byte.
std::size_t DamagedAsCp932(std::string_view s) {
  std::size_t damaged = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
      ++i;
    } else if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      const auto t = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
      if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) {
        i += 2;
      } else {
        ++damaged;
        ++i;
      }
    } else {
      ++damaged;
      ++i;
    }
  }
  return damaged;
}

// The shape of the bytes read as UTF-16 in one byte order.
struct Utf16Shape {
  std::size_t lineBreaks = 0;  // U+000A and U+000D units
  std::size_t lines = 0;       // lines holding more than blanks
  std::size_t keyed = 0;       // of those, lines with "=", or starting with "[" or ";"
  std::size_t damaged = 0;     // unpaired surrogates and zero units before the end
};

Utf16Shape ReadAsUtf16(std::string_view s, bool bigEndian) {
  Utf16Shape shape;
  const auto unitAt = [&](std::size_t i) -> char16_t {
    const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
    return static_cast<char16_t>(bigEndian ? a << 8 | b : b << 8 | a);
  };
  std::size_t end = s.size() & ~std::size_t{1};
  while (end >= 2 && unitAt(end - 2) == 0) end -= 2;  // zero units that pad the end
  bool content = false, keyed = false, pendingHigh = false;
  const auto endLine = [&] {
    if (content) ++shape.lines;
    if (content && keyed) ++shape.keyed;
    content = keyed = false;
  };
  for (std::size_t i = 0; i < end; i += 2) {
    const char16_t u = unitAt(i);
    const bool high = u >= 0xD800 && u < 0xDC00, low = u >= 0xDC00 && u < 0xE000;
    if (pendingHigh && !low) ++shape.damaged;
    if (low && !pendingHigh) ++shape.damaged;
    pendingHigh = high;
    if (u == '\r' || u == '\n') {
      ++shape.lineBreaks;
      endLine();
      continue;
    }
    if (u == 0) ++shape.damaged;
    if (u == ' ' || u == '\t' || u == 0) continue;
    if (!content && (u == '[' || u == ';')) keyed = true;
    if (u == '=') keyed = true;
    content = true;
  }
  if (pendingHigh) ++shape.damaged;
  endLine();
  return shape;
}

// UTF-16 in that byte order: line breaks, most lines keyed, and damage at no more than one place
// in four keyed lines.
bool IsUtf16(const Utf16Shape& shape) {
  return shape.lineBreaks > 0 && shape.keyed > 0 && shape.keyed * 2 >= shape.lines && shape.damaged * 4 <= shape.keyed;
}
}  // namespace

Judgement Judge(std::string_view bytes) {
  Judgement judged;
  if (bytes.find('\0') != std::string_view::npos) {
    const auto zeros = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\0'));
    const Utf16Shape le = ReadAsUtf16(bytes, false), be = ReadAsUtf16(bytes, true);
    const bool isLe = IsUtf16(le), isBe = IsUtf16(be);
    if (isLe || isBe) {
      judged.encoding = isLe && (!isBe || le.keyed >= be.keyed) ? Encoding::Utf16LE : Encoding::Utf16BE;
      return judged;
    }
    // A few stray zero bytes are dropped from their lines; a quarter of the file is no text.
    judged.unreadableZeros = zeros >= kUnreadableZeros && zeros * 4 >= bytes.size();
  }
  const Utf8Reading utf8 = ReadAsUtf8(bytes);
  if (!utf8.beyondAscii) return judged;
  const std::size_t cp932Damaged = DamagedAsCp932(bytes);
  if (utf8.damaged == 0) {
    if (utf8.wide > 0 || cp932Damaged > 0 || (utf8.latinInWord > 0 && utf8.latinBeforeWord + utf8.other == 0)) {
      judged.encoding = Encoding::Utf8;
    } else {
      judged.ambiguous = utf8.latinInWord + utf8.latinBeforeWord > 0;
    }
    return judged;
  }
  // Damaged UTF-8: code page 932 text with kanji breaks UTF-8 at nearly every character, while
  // a UTF-8 file with a bad byte keeps its kana, kanji and Latin words whole.
  const bool utf8Meant = utf8.wide > utf8.damaged || (utf8.wide > 0 && utf8.damaged <= cp932Damaged) ||
                         (utf8.latinInWord > utf8.damaged && utf8.latinBeforeWord + utf8.other == 0);
  if (utf8Meant) judged.encoding = Encoding::Utf8;
  return judged;
}
}  // namespace inventory_encoding
