// The encoding judged for an inventory file without a byte-order mark, on a table of files as
// Windows tools and editors write them: code page 932 whose bytes happen to form UTF-8, UTF-8
// with and without damage, UTF-16 whose first line is Japanese.
#include "database/inventory_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_env.h"

namespace {
using inventory_encoding::Encoding;
using namespace std::string_literals;

std::string Inventory(const std::string& location) {
  return "[Catalog]\r\nName=PC01\r\nLocation=" + location + "\r\nMemory=512\r\n";
}

// UTF-16 of UTF-8 text in the Basic Multilingual Plane, in the byte order given.
std::string Utf16(const std::string& utf8, bool bigEndian) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : c & 0x0F;
    for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(InventoryEncodingTest, EachFileIsReadAsItsWriterMeantIt) {
  const auto cp932 = [](const std::string& utf8) { return testenv::Cp932(utf8); };
  const struct {
    const char* what;
    std::string bytes;
    Encoding expected;
  } cases[] = {
      // Half-width katakana in code page 932 that is also valid UTF-8 (below U+0800).
      {"cp932 ﾃｽﾄ機", cp932(Inventory("ﾃｽﾄ機")), Encoding::Cp932},
      {"cp932 ﾅｶ", cp932(Inventory("ﾅｶ")), Encoding::Cp932},
      {"cp932 ﾃｰ", cp932(Inventory("ﾃｰ")), Encoding::Cp932},
      {"cp932 ﾏｷ", cp932(Inventory("ﾏｷ")), Encoding::Cp932},
      {"cp932 ﾃﾞｰﾀ室", cp932(Inventory("ﾃﾞｰﾀ室")), Encoding::Cp932},
      {"cp932 東京", cp932(Inventory("東京")), Encoding::Cp932},
      {"cp932 damaged", cp932(Inventory("東京")) + "Site=\xFF\r\n", Encoding::Cp932},
      {"ascii", Inventory("Room 1"), Encoding::Cp932},
      {"utf8 東京", Inventory("東京"), Encoding::Utf8},
      {"utf8 ﾃｽﾄ機", Inventory("ﾃｽﾄ機"), Encoding::Utf8},
      // Valid UTF-8 below U+0800 that is no code page 932 text (0x80 after a katakana byte).
      {"utf8 Ā", Inventory("Ā"), Encoding::Utf8},
      {"utf8 damaged 大阪PC", Inventory("大阪PC") + "Site=\xFF\r\n", Encoding::Utf8},
      {"utf8 cut off 大阪", Inventory("大阪") + "Site=\xE5\xA4", Encoding::Utf8},
      {"utf16le [資産台帳]", Utf16("[資産台帳]\r\n" + Inventory("東京"), false), Encoding::Utf16LE},
      {"utf16be ;資産", Utf16(";資産\r\n" + Inventory("東京"), true), Encoding::Utf16BE},
      {"utf16le kanji only", Utf16("[資産]\r\n名前=東京都千代田区丸の内一丁目\r\n", false), Encoding::Utf16LE},
      {"utf16le lone surrogate", Utf16(Inventory("x"), false) + "\x00\xD8"s + Utf16("=1\r\n", false), Encoding::Cp932},
      {"cp932 with zero bytes", "[C]\r\nName=ze\0ro\r\nMemory=21\r\n"s, Encoding::Cp932},
      {"cp932 with a zero line", "[C]\r\nName=z\r\n\0\0\r\nMemory=22\r\n"s, Encoding::Cp932},
      {"text, a zero byte, a short file", "ab\0[A]\nk=\x93\x8C\x8B\x9E\n"s, Encoding::Cp932},
  };
  for (const auto& c : cases) EXPECT_EQ(inventory_encoding::Guess(c.bytes), c.expected) << c.what;
}
}  // namespace
