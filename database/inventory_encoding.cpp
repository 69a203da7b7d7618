#include "database/inventory_encoding.h"

#include <cstddef>
#include <cstdint>

namespace inventory_encoding {
namespace {
// What a UTF-8 reading of the bytes finds.
struct Utf8Reading {
  std::size_t damaged = 0;  // places where no valid sequence starts (a broken one counts once)
  std::size_t wide = 0;     // characters from U+0800 up
  bool beyondAscii = false;
};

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
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    r.beyondAscii = true;
    char32_t cp = 0;
    const std::size_t n = Utf8Sequence(s, i, cp);
    if (n == 0) {
      // The start of a sequence and the continuation bytes that follow it are one damaged place.
      ++r.damaged;
      const auto c = static_cast<unsigned char>(s[i]);
      const std::size_t expected = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      for (std::size_t k = 1; k < expected && i + 1 < s.size() && (s[i + 1] & 0xC0) == 0x80; ++k) ++i;
      ++i;
      continue;
    }
    if (cp >= 0x800) ++r.wide;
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

// UTF-16 in the byte order given: it holds a line break, its high bytes are zero where its low
// bytes are not far more often than the other way round (ASCII: "[", "=", line breaks), at least
// once in eight units, and no surrogate stands alone.
bool IsUtf16(std::string_view s, bool bigEndian) {
  const std::size_t units = s.size() / 2;
  if (units == 0) return false;
  std::size_t zeroHigh = 0, zeroLow = 0;
  bool lineBreak = false;
  bool pendingHigh = false;  // a high surrogate waits for its low one
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
    const unsigned high = bigEndian ? a : b, low = bigEndian ? b : a;
    if (high == 0 && low != 0) ++zeroHigh;
    if (high == 0 && (low == '\r' || low == '\n')) lineBreak = true;
    if (low == 0 && high != 0) ++zeroLow;
    const bool isHighSurrogate = high >= 0xD8 && high <= 0xDB, isLowSurrogate = high >= 0xDC && high <= 0xDF;
    if (isLowSurrogate != pendingHigh) return false;
    pendingHigh = isHighSurrogate;
  }
  return lineBreak && !pendingHigh && zeroHigh > 2 * zeroLow && zeroHigh * 8 >= units;
}
}  // namespace

Encoding Guess(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) {
    for (const bool bigEndian : {false, true}) {
      if (IsUtf16(bytes, bigEndian)) return bigEndian ? Encoding::Utf16BE : Encoding::Utf16LE;
    }
  }
  const Utf8Reading utf8 = ReadAsUtf8(bytes);
  if (!utf8.beyondAscii) return Encoding::Cp932;
  const std::size_t cp932Damaged = DamagedAsCp932(bytes);
  if (utf8.damaged == 0) return utf8.wide > 0 || cp932Damaged > 0 ? Encoding::Utf8 : Encoding::Cp932;
  // Damaged UTF-8: code page 932 text with kanji breaks UTF-8 at nearly every character, while
  // a UTF-8 file with a bad byte keeps its kana and kanji whole.
  const bool utf8Meant = utf8.wide > utf8.damaged || (utf8.wide > 0 && utf8.damaged <= cp932Damaged);
  return utf8Meant ? Encoding::Utf8 : Encoding::Cp932;
}
}  // namespace inventory_encoding
