// The encoding judged for an inventory file without a byte-order mark, on a table of files as
// Windows tools and editors write them: code page 932 whose bytes happen to form UTF-8, UTF-8
// with and without damage, Latin UTF-8, UTF-16 that is mostly Japanese.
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

// UTF-16 of UTF-8 text, in the byte order given (surrogate pairs beyond the Basic Multilingual
// Plane).
std::string Utf16(const std::string& utf8, bool bigEndian) {
  std::string out;
  const auto unit = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// A long Japanese value, as software lists and notes hold them: 450 kanji and kana.
std::string LongJapanese() {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "一丁目資産台帳管理表";
  return text.substr(0, 450 * 3);
}

TEST(InventoryEncodingTest, EachFileIsReadAsItsWriterMeantIt) {
  const auto cp932 = [](const std::string& utf8) { return testenv::Cp932(utf8); };
  const struct {
    const char* what;
    std::string bytes;
    Encoding expected;
    bool ambiguous = false;  // code page 932 chosen for bytes that UTF-8 Latin could also be
  } cases[] = {
      // Half-width katakana in code page 932 that is also valid UTF-8 (below U+0800).
      // (ýċ@, Ŷ and ð in UTF-8: a writer may have meant either, told.)
      {"cp932 ﾃｽﾄ機", cp932(Inventory("ﾃｽﾄ機")), Encoding::Cp932, true},
      {"cp932 ﾅｶ", cp932(Inventory("ﾅｶ")), Encoding::Cp932, true},
      {"cp932 ﾃｰ", cp932(Inventory("ﾃｰ")), Encoding::Cp932, true},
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
      // UTF-16 whose one unpaired surrogate is a damaged place in a file shaped as UTF-16.
      {"utf16le lone surrogate", Utf16(Inventory("x"), false) + "\x00\xD8"s + Utf16("=1\r\n", false), Encoding::Utf16LE},
      // Mostly Japanese: a note of 450 kanji, kanji keys, a character beyond the plane, every line end.
      {"utf16le long note", Utf16("[C]\r\nName=" + LongJapanese() + "\r\nNote=" + LongJapanese() + "\r\n", false),
       Encoding::Utf16LE},
      {"utf16be long note", Utf16("[C]\nName=" + LongJapanese() + "\nNote=" + LongJapanese() + "\n", true), Encoding::Utf16BE},
      {"utf16le kanji keys", Utf16("[資産]\r名前=" + LongJapanese() + "\r備考=𠮷野家\r", false), Encoding::Utf16LE},
      {"utf16be kanji keys, no last line end", Utf16("[資産]\r\n名前=" + LongJapanese(), true), Encoding::Utf16BE},
      // Latin letters inside ASCII words are UTF-8.
      {"utf8 Café", Inventory("Café"), Encoding::Utf8},
      {"utf8 Müller", Inventory("Müller"), Encoding::Utf8},
      {"utf8 Zoë Ñandú", Inventory("Zoë Ñandú"), Encoding::Utf8},
      {"utf8 ÉCOLE", Inventory("ÉCOLE"), Encoding::Utf8},
      {"utf8 25°C", Inventory("25°C"), Encoding::Utf8},
      {"utf8 Café, damaged", Inventory("Café Müller") + "Site=\xFF\r\n", Encoding::Utf8},
      // Half-width katakana names whose bytes are valid UTF-8 stay code page 932; beside an ASCII
      // word (ﾅｶPC: "ŶPC" in UTF-8) the file is ambiguous and told.
      {"cp932 ﾅｶPC", cp932(Inventory("ﾅｶPC")), Encoding::Cp932, true},
      {"cp932 ﾃｰ ﾏｷ", cp932(Inventory("ﾃｰ ﾏｷ")), Encoding::Cp932},
      // After an ASCII letter, a pair that is a rare letter in UTF-8 (ﾄｸ: ĸ) stays katakana.
      {"cp932 PCﾄｸ", cp932(Inventory("PCﾄｸ")), Encoding::Cp932, true},
      {"utf8 Łódź Kraków", Inventory("Łódź Kraków"), Encoding::Utf8},
      {"utf8 Şişli", Inventory("Şişli"), Encoding::Utf8},
      // Greek and Cyrillic words; a katakana pair that is one such letter stays (ﾏｷ: Ϸ).
      {"utf8 Москва", Inventory("Москва"), Encoding::Utf8},
      {"utf8 Ελλάδα", Inventory("Ελλάδα"), Encoding::Utf8},
      {"cp932 ﾏｷ ﾏｷ", cp932(Inventory("ﾏｷ ﾏｷ")), Encoding::Cp932},
      // Kanji pairs whose bytes are UTF-8 of a script no inventory holds and an ASCII letter
      // (遙子: U+A84E "q"): code page 932, nothing to tell.
      {"cp932 遙子", cp932(Inventory("遙子")), Encoding::Cp932},
      {"cp932 熙子", cp932(Inventory("熙子")), Encoding::Cp932},
      {"cp932 瑤子", cp932(Inventory("瑤子")), Encoding::Cp932},
      {"cp932 凜々", cp932(Inventory("凜々")), Encoding::Cp932},
      {"cp932 鈴木遙子", cp932(Inventory("鈴木遙子")), Encoding::Cp932},
      // A kanji pair that is a kana and an ASCII letter in UTF-8 ("ぎq"): both readings, told.
      {"cp932 kanji pair as ぎq", "[C]\r\nName=\xE3\x81\x8E\x71\r\n", Encoding::Cp932, true},
      // Half-width katakana names after ASCII letters and digits: katakana, told where the UTF-8
      // reading is a letter or sign (PCŶ, WSò, PC1¶).
      {"cp932 PCﾅｶ", cp932(Inventory("PCﾅｶ")), Encoding::Cp932, true},
      {"cp932 SVﾅｶ", cp932(Inventory("SVﾅｶ")), Encoding::Cp932, true},
      {"cp932 WSﾃｲ", cp932(Inventory("WSﾃｲ")), Encoding::Cp932, true},
      {"cp932 PCﾃｽﾄ機", cp932(Inventory("PCﾃｽﾄ機")), Encoding::Cp932, true},
      {"cp932 PC1ﾂｶ", cp932(Inventory("PC1ﾂｶ")), Encoding::Cp932, true},
      // UTF-8 whose only non-ASCII text is a sign apart from words, or "°C": UTF-8.
      {"utf8 © 2024 Contoso", Inventory("© 2024 Contoso"), Encoding::Utf8},
      {"utf8 -5 °C", Inventory("-5 °C"), Encoding::Utf8},
      {"utf8 £100", Inventory("£100"), Encoding::Utf8},
      {"utf8 ¥1,000", Inventory("¥1,000"), Encoding::Utf8},
      {"utf8 « Bureau »", Inventory("« Bureau »"), Encoding::Utf8},
      // A sign or letter that a katakana pair is as likely to be: code page 932, told.
      {"utf8 µTorrent 3.5", Inventory("µTorrent 3.5"), Encoding::Cp932, true},
      {"utf8 é", Inventory("é"), Encoding::Cp932, true},
      {"utf8 Ω-Server", Inventory("Ω-Server"), Encoding::Cp932, true},
      {"utf8 ½ rack", Inventory("½ rack"), Encoding::Cp932, true},
      {"utf8 PC©", Inventory("PC©"), Encoding::Cp932, true},
      // Greek and Cyrillic words of three letters (ббб is ﾐｱﾐｱﾐｱ in code page 932), not two.
      {"utf8 ббб", Inventory("ббб"), Encoding::Utf8},
      {"utf8 бб", Inventory("бб"), Encoding::Cp932, true},
      // The katakana second byte: á (0xC3 0xA1) is ﾃ｡, a lowercase letter beside a lowercase one.
      {"utf8 Abá", Inventory("Abá"), Encoding::Utf8},
      {"utf8 ABá", Inventory("ABá"), Encoding::Cp932, true},
      // A kana whose last byte pairs with the ASCII letter after it: either reading alone,
      // UTF-8 among other kana.
      {"utf8 バA", Inventory("バA"), Encoding::Cp932, true},
      {"utf8 ぁA (last byte 0x81)", Inventory("ぁA"), Encoding::Cp932, true},
      {"utf8 たA (last byte 0x9F)", Inventory("たA"), Encoding::Cp932, true},
      {"utf8 た~ (trail 0x7E)", Inventory("た~"), Encoding::Cp932, true},
      {"utf8 サーバA", Inventory("サーバA"), Encoding::Utf8},
      // Damaged UTF-8: evidence against damaged places; a tie is UTF-8 only when code page 932
      // is no less damaged (0xB1 is a katakana in code page 932, 0xFF nothing).
      {"utf8 東, a bad byte", Inventory("東") + "Site=\xFF\r\n", Encoding::Utf8},
      {"utf8 東, a stray katakana", Inventory("東") + "Site=x\xB1y\r\n", Encoding::Cp932},
      {"utf8 東京, a stray katakana", Inventory("東京") + "Site=x\xB1y\r\n", Encoding::Utf8},
      // Unmarked UTF-16 with a note of free-text lines between keyed ones.
      {"utf16le note of free text", Utf16("[C]\r\nName=東京PC\r\nNote=first\r\nline two\r\nline three\r\nline four\r\n"
                                         "line five\r\nline six\r\nMemory=1\r\n", false), Encoding::Utf16LE},
      {"utf16be note of free text", Utf16("[C]\nNote=first\nline two\nline three\nline four\nline five\nline six\nM=1\n", true),
       Encoding::Utf16BE},
      // Zero bytes that neither byte order shapes as UTF-16.
      {"zeros, no shape", "[C]\r\nName=x\r\n" + std::string(40, '\0') + "Memory=1\r\n", Encoding::Cp932},
      {"cp932 with zero bytes", "[C]\r\nName=ze\0ro\r\nMemory=21\r\n"s, Encoding::Cp932},
      {"cp932 with a zero line", "[C]\r\nName=z\r\n\0\0\r\nMemory=22\r\n"s, Encoding::Cp932},
      {"text, a zero byte, a short file", "ab\0[A]\nk=\x93\x8C\x8B\x9E\n"s, Encoding::Cp932},
  };
  for (const auto& c : cases) {
    const inventory_encoding::Judgement judged = inventory_encoding::Judge(c.bytes);
    EXPECT_EQ(judged.encoding, c.expected) << c.what;
    EXPECT_EQ(judged.ambiguous, c.ambiguous) << c.what;
  }
}

// Zero bytes that no reading explains, a quarter of the file or more, make no text; a few make
// code page 932 with zero bytes dropped.
TEST(InventoryEncodingTest, ZeroBytesThatNoReadingExplains) {
  using namespace std::string_literals;
  EXPECT_TRUE(inventory_encoding::Judge("[C]\r\nName=x\r\n" + std::string(40, '\0') + "Memory=1\r\n").unreadableZeros);
  EXPECT_FALSE(inventory_encoding::Judge("[C]\r\nName=ze\0ro\r\nMemory=21\r\n"s).unreadableZeros);
  EXPECT_FALSE(inventory_encoding::Judge("[A]\nx=1\ny=a\0b\n\0\0\nz=3\n"s).unreadableZeros);
  EXPECT_FALSE(inventory_encoding::Judge(Utf16("[C]\r\nName=" + LongJapanese() + "\r\n", false)).unreadableZeros);
  // The bounds: 16 zero bytes or more, a quarter of the file or more.
  const auto zeros = [](std::size_t count, std::size_t size) {
    const std::string head = "[C]\r\nName=x\r\n";
    return head + std::string(count, '\0') + std::string(size - head.size() - count - 2, 'a') + "\r\n";
  };
  EXPECT_TRUE(inventory_encoding::Judge(zeros(16, 64)).unreadableZeros);
  EXPECT_FALSE(inventory_encoding::Judge(zeros(16, 65)).unreadableZeros);
  EXPECT_FALSE(inventory_encoding::Judge(zeros(15, 60)).unreadableZeros);
  // Free text without a keyed first line is no UTF-16 shape.
  EXPECT_TRUE(inventory_encoding::Judge(Utf16("one\r\ntwo\r\nthree\r\nfour\r\nk=1\r\n", false)).unreadableZeros);
  EXPECT_TRUE(inventory_encoding::Judge(Utf16("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nk=1\r\nj=2\r\n", false)).unreadableZeros);
}
}  // namespace
