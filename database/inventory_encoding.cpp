#include "database/inventory_encoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace inventory_encoding {
namespace {
constexpr std::size_t kUnreadableZeros = 16;
// Greek and Cyrillic letters are UTF-8 text only in words this long: a katakana pair is one such
// letter, and names of four or more half-width katakana are common.
constexpr std::size_t kGreekOrCyrillicWord = 3;

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Kana, kanji, CJK symbols and full-width forms, in and beyond the Basic Multilingual Plane.
bool IsJapanese(char32_t cp) {
  return (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x31F0 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}
// Signs a writer uses: punctuation, currency, letter-like, arrows, mathematics, technical,
// enclosed numbers, box drawing, shapes, symbols and dingbats; emoji.
bool IsCommonSign(char32_t cp) { return (cp >= 0x2000 && cp <= 0x27BF) || (cp >= 0x1F300 && cp <= 0x1FAFF); }
// Letters of the European languages written in Latin: Latin-1's (not × and ÷); of Latin
// Extended-A those of Czech, Croatian, Hungarian, Latvian, Lithuanian, Maltese-free Polish,
// Romanian, Slovak, Slovene, Turkish and French (Œ, Ÿ); Romanian's ș and ț. The rest of
// Latin Extended-A (Ŷ, ĸ, ĉ, ...) is told as either reading.
bool IsLatinLetter(char32_t cp) {
  if (cp >= 0xC0 && cp <= 0xFF) return cp != 0xD7 && cp != 0xF7;
  if (cp >= 0x218 && cp <= 0x21B) return true;
  if (cp < 0x100 || cp > 0x17F) return false;
  static const char32_t kCommon[] = {0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0x10C, 0x10D, 0x10E, 0x10F, 0x110,
                                     0x111, 0x112, 0x113, 0x116, 0x117, 0x118, 0x119, 0x11A, 0x11B, 0x11E, 0x11F,
                                     0x122, 0x123, 0x12A, 0x12B, 0x12E, 0x12F, 0x130, 0x131, 0x136, 0x137, 0x139,
                                     0x13A, 0x13B, 0x13C, 0x13D, 0x13E, 0x141, 0x142, 0x143, 0x144, 0x145, 0x146,
                                     0x147, 0x148, 0x150, 0x151, 0x152, 0x153, 0x154, 0x155, 0x158, 0x159, 0x15A,
                                     0x15B, 0x15E, 0x15F, 0x160, 0x161, 0x162, 0x163, 0x164, 0x165, 0x16A, 0x16B,
                                     0x16E, 0x16F, 0x170, 0x171, 0x172, 0x173, 0x178, 0x179, 0x17A, 0x17B, 0x17C,
                                     0x17D, 0x17E};
  return std::find(std::begin(kCommon), std::end(kCommon), cp) != std::end(kCommon);
}
bool IsLowerLatin(char32_t cp) {
  if (cp >= 0xDF && cp <= 0xFF) return true;
  if (cp >= 0x100 && cp <= 0x137) return cp % 2 == 1 || cp == 0x131;
  if (cp >= 0x139 && cp <= 0x148) return cp % 2 == 0;
  if (cp >= 0x14A && cp <= 0x177) return cp % 2 == 1;
  if (cp >= 0x179 && cp <= 0x17E) return cp % 2 == 0;
  return cp == 0x219 || cp == 0x21B;
}
// Rare letters of Latin Extended-A: either reading.
bool IsRareLatinA(char32_t cp) { return cp >= 0x100 && cp <= 0x17F; }
bool IsGreekOrCyrillicLetter(char32_t cp) {
  return (cp >= 0x386 && cp <= 0x3CE) || (cp >= 0x400 && cp <= 0x45F) || cp == 0x490 || cp == 0x491;
}
// Latin-1 signs such as ©, °, £ and ½.
bool IsLatinSign(char32_t cp) { return (cp >= 0xA1 && cp <= 0xBF) || cp == 0xD7 || cp == 0xF7; }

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

// One character of the UTF-8 reading: a code point, or a damaged place (kDamaged), at a byte
// offset.
constexpr char32_t kDamaged = 0xFFFFFFFF;
struct Char {
  char32_t cp;
  std::size_t at, size;
};

Char Utf8CharAt(std::string_view s, std::size_t i) {
  char32_t cp = 0;
  if (const std::size_t n = Utf8Sequence(s, i, cp); n > 0) return {cp, i, n};
  // The start of a sequence and the continuation bytes that follow it are one damaged place.
  const auto c = static_cast<unsigned char>(s[i]);
  const std::size_t expected = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  std::size_t k = 1;
  while (k < expected && i + k < s.size() && (s[i + k] & 0xC0) == 0x80) ++k;
  return {kDamaged, i, k};
}

enum class Weight { ForUtf8, Either, ForCp932 };

// What the UTF-8 reading finds, character by character.
struct Utf8Reading {
  std::size_t damaged = 0;   // places where no valid sequence starts (a broken one counts once)
  std::size_t evidence = 0;  // characters a writer meant in UTF-8
  std::size_t either = 0;    // characters that both readings explain
  std::size_t foreign = 0;   // characters of scripts no inventory holds
  bool beyondAscii = false;
};

// Weighs a character of the UTF-8 reading against what its bytes are in code page 932 (but
// Greek and Cyrillic letters, which are weighed by the length of their run).
class Weigher {
 public:
  explicit Weigher(std::string_view s) : m_s(s), m_trail(s.size(), false) {
    // The trail bytes of the code page 932 reading: an ASCII letter among them is no letter there.
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      const auto c = Byte(i);
      if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) m_trail[++i] = true;
    }
  }

  Weight Of(const Char& c) const {
    const auto last = Byte(c.at + c.size - 1), next = After(c);
    // In code page 932 the last byte, a lead byte, takes an ASCII byte after it as its trail.
    const bool pairsWithAscii = last >= 0x81 && last <= 0x9F && next >= 0x40 && next <= 0x7E;
    // Beyond the Basic Multilingual Plane: in code page 932 a user-defined character and a kanji.
    if (c.size == 4) return Weight::Either;
    // Kanji of the CJK Extension A block are no JIS kanji a writer types; in code page 932 a
    // katakana, a kanji and another are.
    if (c.cp >= 0x3400 && c.cp <= 0x4DBF) return Weight::Either;
    if (IsJapanese(c.cp) || IsCommonSign(c.cp)) return pairsWithAscii ? Weight::Either : Weight::ForUtf8;
    if (c.size == 2) {
      // A lead byte from 0xC2 up is a half-width katakana in code page 932; with a second byte
      // from 0xA1 up, two of them.
      const bool katakanaPair = Byte(c.at + 1) >= 0xA1;
      if (IsLatinLetter(c.cp)) return LatinLetter(c, katakanaPair) ? Weight::ForUtf8 : Weight::Either;
      if (IsRareLatinA(c.cp)) return Weight::Either;
      if (IsLatinSign(c.cp)) return LatinSign(c) ? Weight::ForUtf8 : Weight::Either;
    }
    return Weight::ForCp932;
  }

 private:
  unsigned char Byte(std::size_t i) const { return i < m_s.size() ? static_cast<unsigned char>(m_s[i]) : 0; }
  // The byte before character c, and the byte skip bytes after it (0 beyond the ends).
  unsigned char Before(const Char& c) const { return c.at > 0 ? Byte(c.at - 1) : 0; }
  unsigned char After(const Char& c, std::size_t skip = 0) const { return Byte(c.at + c.size + skip); }
  // An ASCII letter just before character c in both readings (in code page 932 no trail byte).
  bool LetterBefore(const Char& c) const { return IsAsciiLetter(Before(c)) && !m_trail[c.at - 1]; }

  // A letter inside a word, in the letter case words have.
  bool LatinLetter(const Char& c, bool katakanaPair) const {
    const bool lower = IsLowerLatin(c.cp);
    const unsigned char before = Before(c), after = After(c);
    if (katakanaPair) return lower && ((LetterBefore(c) && IsAsciiLower(before)) || IsAsciiLower(after));
    // In code page 932 a katakana and a double-byte character whose trail byte is the ASCII
    // letter after: only more letters make a word of it.
    const bool word = IsAsciiLetter(after) && (IsAsciiLetter(After(c, 1)) || LetterBefore(c));
    if (!word) return false;
    return lower ? IsAsciiLower(after) : !IsAsciiLower(before);
  }

  // "°C" after a number; a sign whose second byte is a small kana or punctuation in code page
  // 932, at the start of a value or after a blank, before a blank or digit ("© 2024", "£100",
  // "« Bureau »").
  bool LatinSign(const Char& c) const {
    const unsigned char before = Before(c), after = After(c);
    if (c.cp == 0xB0) return (after == 'C' || after == 'F') && !IsAsciiLetter(After(c, 1)) && (IsAsciiDigit(before) || before == ' ');
    const unsigned char second = Byte(c.at + 1);
    const bool smallOrPunctuation = (second >= 0xA1 && second <= 0xA5) || (second >= 0xA7 && second <= 0xAF);
    const bool apartBefore = before == 0 || before == ' ' || before == '\t' || before == '=' || before == '(';
    return c.cp != 0xD7 && c.cp != 0xF7 && smallOrPunctuation && apartBefore && (after == ' ' || IsAsciiDigit(after));
  }

  std::string_view m_s;
  std::vector<bool> m_trail;
};

Utf8Reading ReadAsUtf8(std::string_view s) {
  Utf8Reading r;
  const Weigher weigher(s);
  for (std::size_t i = 0; i < s.size();) {
    const Char c = Utf8CharAt(s, i);
    i += c.size;
    if (c.cp < 0x80) continue;
    r.beyondAscii = true;
    if (c.cp == kDamaged) {
      ++r.damaged;
      continue;
    }
    if (IsGreekOrCyrillicLetter(c.cp)) {
      // The whole run of such letters: a word, or letters that katakana pairs are as likely.
      std::size_t run = 1;
      for (Char n; i < s.size() && IsGreekOrCyrillicLetter((n = Utf8CharAt(s, i)).cp); i += n.size) ++run;
      (run >= kGreekOrCyrillicWord ? r.evidence : r.either) += run;
      continue;
    }
    switch (weigher.Of(c)) {
      case Weight::ForUtf8: ++r.evidence; break;
      case Weight::Either: ++r.either; break;
      case Weight::ForCp932: ++r.foreign; break;
    }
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
  bool firstKeyed = false;     // the first line with more than blanks is keyed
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
    if (content && shape.lines == 0) shape.firstKeyed = keyed;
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

// UTF-16 in that byte order: line breaks, damage at no more than one place in four keyed lines,
// and most lines keyed, or lines of free text (a note's) between a keyed first line and others.
bool IsUtf16(const Utf16Shape& shape) {
  if (shape.lineBreaks == 0 || shape.keyed == 0 || shape.damaged * 4 > shape.keyed) return false;
  return shape.keyed * 2 >= shape.lines || (shape.firstKeyed && shape.keyed >= 2 && shape.damaged == 0);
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
    if (cp932Damaged > 0 || utf8.evidence > utf8.foreign) {
      judged.encoding = Encoding::Utf8;
    } else {
      // Code page 932, told unless its UTF-8 reading holds scripts no inventory holds and no
      // evidence.
      judged.ambiguous = utf8.evidence > 0 || utf8.foreign == 0;
    }
    return judged;
  }
  // Damaged UTF-8: code page 932 text with kanji breaks UTF-8 at nearly every character, while
  // a UTF-8 file with a bad byte keeps its kana, kanji and Latin words whole.
  if (utf8.evidence > utf8.damaged || (utf8.evidence > 0 && utf8.damaged <= cp932Damaged)) judged.encoding = Encoding::Utf8;
  return judged;
}
}  // namespace inventory_encoding
