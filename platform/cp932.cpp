// Code page 932 helpers: iconv conversions and double-byte-aware scanning.
#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace plat::cp932 {

std::size_t CharLen(std::string_view s, std::size_t i) {
  return IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

namespace {

// One iconv descriptor per direction and thread, reset before each use.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of in as possible into out. Returns 0 when all of in was converted,
  // otherwise the errno that stopped it (EILSEQ, EINVAL); in is advanced past what was used.
  int Convert(std::string_view& in, std::string& out) {
    if (!Ok()) return EBADF;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[1024];
    while (true) {
      char* src = const_cast<char*>(in.data());
      std::size_t srcLeft = in.size();
      char* dst = buf;
      std::size_t dstLeft = sizeof buf;
      std::size_t r = iconv(cd_, in.empty() ? nullptr : &src, &srcLeft, &dst, &dstLeft);
      int err = r == static_cast<std::size_t>(-1) ? errno : 0;
      out.append(buf, dst - buf);
      in.remove_prefix(in.size() - srcLeft);
      if (err == E2BIG) continue;
      if (err != 0) return err;
      if (in.empty()) {
        // Flush any shift state (none for these encodings, but harmless).
        dst = buf;
        dstLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, dst - buf);
        return 0;
      }
    }
  }

 private:
  iconv_t cd_;
};

Converter& ToUtf8Converter() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}

Converter& FromUtf8Converter() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}

bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Number of ASCII characters; in CP932 text a trail byte in the ASCII range is not counted.
std::size_t CountAscii(std::string_view s, bool cp932) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = cp932 ? CharLen(s, i) : 1;
    if (len == 1 && static_cast<unsigned char>(s[i]) < 0x80) ++n;
    i += len;
  }
  return n;
}

unsigned char FoldLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
unsigned char FoldUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

template <typename Fold>
std::string MapSingleBytes(std::string_view s, Fold fold) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    std::size_t len = CharLen(s, i);
    if (len == 1) out[i] = static_cast<char>(fold(static_cast<unsigned char>(out[i])));
    i += len;
  }
  return out;
}

}  // namespace

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

std::optional<std::string> ToUtf8(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size() * 3 / 2);
  if (ToUtf8Converter().Convert(cp932, out) != 0) return std::nullopt;
  return out;
}

std::optional<std::string> FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t asciiIn = CountAscii(utf8, false);
  if (FromUtf8Converter().Convert(utf8, out) != 0) return std::nullopt;
  // iconv maps a few characters one way onto ASCII (U+00A5 onto 0x5C, a path separator);
  // such a character has no CP932 form of its own.
  if (CountAscii(out, true) != asciiIn) return std::nullopt;
  return out;
}

namespace {
// cp932 as UTF-8, each undecodable character as replacement.
std::string ToUtf8Replaced(std::string_view cp932, std::string_view replacement) {
  std::string out;
  out.reserve(cp932.size() * 3 / 2);
  Converter& conv = ToUtf8Converter();
  while (!cp932.empty()) {
    int err = conv.Convert(cp932, out);
    if (err == 0) break;
    if (cp932.empty()) break;
    out += replacement;
    if (err == EBADF) break;
    // Skip the whole undecodable character: a lead byte takes a valid trail byte with it.
    std::size_t skip = 1;
    if (cp932.size() >= 2 && IsLeadByte(static_cast<unsigned char>(cp932[0])) &&
        IsTrailByte(static_cast<unsigned char>(cp932[1])))
      skip = 2;
    cp932.remove_prefix(skip);
  }
  return out;
}
}  // namespace

std::string ToUtf8Lossy(std::string_view cp932) { return ToUtf8Replaced(cp932, "\xEF\xBF\xBD"); }

std::string ToUtf8Replacing(std::string_view cp932) { return ToUtf8Replaced(cp932, std::string_view(&kReplacement, 1)); }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {
// UTF-16 as UTF-8; an unpaired surrogate or an odd last byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  if (i < bytes.size()) AppendUtf8(out, 0xFFFD);
  return out;
}

// Length of the UTF-8 sequence starting at i; a broken one (a lead byte without all its
// continuation bytes) with the continuation bytes it has, a byte that starts none alone.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  const std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  for (std::size_t k = 1; k < n; ++k) {
    if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return k;
  }
  return n;
}
}  // namespace

std::optional<std::string> FromMarkedUnicode(std::string_view bytes, bool* replaced) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return FromUnicode(bytes.substr(3), UnicodeForm::Utf8, replaced);
  if (bytes.substr(0, 2) == "\xFF\xFE") return FromUnicode(bytes.substr(2), UnicodeForm::Utf16LE, replaced);
  if (bytes.substr(0, 2) == "\xFE\xFF") return FromUnicode(bytes.substr(2), UnicodeForm::Utf16BE, replaced);
  return std::nullopt;
}

std::string FromUnicode(std::string_view bytes, UnicodeForm form, bool* replaced) {
  const std::string utf8 =
      form == UnicodeForm::Utf8 ? std::string(bytes) : Utf16ToUtf8(bytes, form == UnicodeForm::Utf16BE);
  if (std::optional<std::string> whole = FromUtf8(utf8)) return *whole;
  // Character by character: what has no code page 932 form becomes kReplacement.
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = Utf8SequenceLength(utf8, i);
    std::optional<std::string> one = FromUtf8(std::string_view(utf8).substr(i, n));
    if (one) {
      out += *one;
    } else {
      out += kReplacement;
      if (replaced) *replaced = true;
    }
    i += n;
  }
  return out;
}

std::size_t LastCharPos(std::string_view s) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < s.size(); i += CharLen(s, i)) last = i;
  return last;
}

std::size_t ReverseFind(std::string_view s, char c) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = CharLen(s, i);
    if (len == 1 && s[i] == c) found = i;
    i += len;
  }
  return found;
}

std::size_t Find(std::string_view s, char c, std::size_t from) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = CharLen(s, i);
    if (i >= from && len == 1 && s[i] == c) return i;
    i += len;
  }
  return std::string_view::npos;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  // Each string tracks whether its current byte is the second byte of a double-byte character;
  // only bytes that are whole single-byte characters are folded.
  bool trailA = false, trailB = false;
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    bool leadA = !trailA && IsLeadByte(ca) && i + 1 < a.size();
    bool leadB = !trailB && IsLeadByte(cb) && i + 1 < b.size();
    unsigned char fa = (trailA || leadA) ? ca : FoldLower(ca);
    unsigned char fb = (trailB || leadB) ? cb : FoldLower(cb);
    if (fa != fb) return fa < fb ? -1 : 1;
    trailA = leadA;
    trailB = leadB;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string ToUpper(std::string_view s) { return MapSingleBytes(s, FoldUpper); }
std::string ToLower(std::string_view s) { return MapSingleBytes(s, FoldLower); }

std::size_t CutPoint(std::string_view s, std::size_t maxBytes) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = CharLen(s, i);
    if (i + len > maxBytes) break;
    i += len;
  }
  return i;
}

}  // namespace plat::cp932
