#pragma once
// Code page 932 text: strings inside the program are narrow CP932 bytes (std::string).
// Conversion to UTF-8 happens only at the edges (GUI, OS file names, smb URLs, terminal).
#include <optional>
#include <string>
#include <string_view>

namespace plat::cp932 {
// True when c starts a double-byte character (0x81-0x9F, 0xE0-0xFC).
bool IsLeadByte(unsigned char c);

// Conversions; nullopt when a character cannot be represented (never replaced by '?').
std::optional<std::string> ToUtf8(std::string_view cp932);
std::optional<std::string> FromUtf8(std::string_view utf8);
// For display and logs only: invalid bytes become U+FFFD.
std::string ToUtf8Lossy(std::string_view cp932);
// What stands in data for a character with no code page 932 form, or for a damaged byte
// sequence: one each, whatever the text's encoding.
inline constexpr char kReplacement = '?';
// Code page 932 data as UTF-8, each byte sequence that is no code page 932 character kReplacement.
std::string ToUtf8Replacing(std::string_view cp932);
// Text that starts with a UTF-8, UTF-16LE or UTF-16BE byte-order mark, as code page 932 (the mark
// dropped); nullopt without a mark. A character with no code page 932 form, or a broken
// sequence (a lead byte with the continuation bytes that follow it, an unpaired surrogate),
// becomes one kReplacement and sets *replaced.
std::optional<std::string> FromMarkedUnicode(std::string_view bytes, bool* replaced = nullptr);
// Unicode text without a mark, in the form given, as code page 932, with the same replacement.
enum class UnicodeForm { Utf8, Utf16LE, Utf16BE };
std::string FromUnicode(std::string_view bytes, UnicodeForm form, bool* replaced = nullptr);
// Appends the code point c (below U+110000) to out as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Length in bytes of the character starting at i: 2 for a complete double-byte character,
// otherwise 1 (a lead byte as the last byte of s stands alone).
std::size_t CharLen(std::string_view s, std::size_t i);
// Byte offset of the last character (a double-byte character counts whole); npos when empty.
std::size_t LastCharPos(std::string_view s);
// Byte offset of the last occurrence of the single-byte character c that is a whole
// character (a trail byte 0x5C is no backslash); npos when absent.
std::size_t ReverseFind(std::string_view s, char c);
// Byte offset of the first whole-character occurrence of c at or after from; npos when absent.
std::size_t Find(std::string_view s, char c, std::size_t from = 0);
// Case-insensitive compare: ASCII letters folded, double-byte characters compared whole.
// Result <0, 0, >0 like strcmp.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }
// ASCII letters upper-cased; double-byte characters untouched.
std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);
// Length of the longest prefix of s no longer than maxBytes that does not cut a double-byte character.
std::size_t CutPoint(std::string_view s, std::size_t maxBytes);
}  // namespace plat::cp932
