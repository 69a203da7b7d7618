#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace cp = plat::cp932;
constexpr auto npos = std::string_view::npos;

namespace {
// "表" and "ソ" end in 0x5C; "能" too.
const std::string kHyou = "\x95\x5C";
const std::string kSo = "\x83\x5C";
const std::string kA = "\x82\xA0";  // あ

TEST(Cp932Test, LeadBytes) {
  struct Case {
    unsigned char c;
    bool lead;
  } cases[] = {{0x00, false}, {0x41, false}, {0x5C, false}, {0x7F, false}, {0x80, false},
               {0x81, true},  {0x9F, true},  {0xA0, false}, {0xA1, false}, {0xDF, false},
               {0xE0, true},  {0xFC, true},  {0xFD, false}, {0xFF, false}};
  for (const Case& c : cases) EXPECT_EQ(cp::IsLeadByte(c.c), c.lead) << int(c.c);
}

TEST(Cp932Test, RoundTripsJapaneseText) {
  const char* texts[] = {"",
                         "plain ASCII \\ ~",
                         "ファイル自動転送",
                         "表示\\ソフト\\能力.txt",
                         "ｶﾀｶﾅ半角",
                         "①～∥￢髙",
                         "サーバーコンソールウィザード"};
  for (const char* utf8 : texts) {
    auto cp932 = cp::FromUtf8(utf8);
    ASSERT_TRUE(cp932) << utf8;
    auto back = cp::ToUtf8(*cp932);
    ASSERT_TRUE(back) << utf8;
    EXPECT_EQ(*back, utf8);
  }
  EXPECT_EQ(*cp::FromUtf8("表"), kHyou);
  EXPECT_EQ(*cp::FromUtf8("ソ"), kSo);
  EXPECT_EQ(*cp::FromUtf8("ｱ"), "\xB1");
}

TEST(Cp932Test, UnrepresentableCharactersAreRefused) {
  const char* texts[] = {
      "caf\xC3\xA9",         // é has no CP932 form
      "smile \xF0\x9F\x98\x80",  // emoji
      "\xC2\xA5" "100",          // yen sign would otherwise become a backslash
      "bad \xFF utf-8",          // not UTF-8
      "cut \xE3\x81",            // truncated UTF-8 sequence
  };
  for (const char* utf8 : texts) EXPECT_FALSE(cp::FromUtf8(utf8)) << utf8;

  const std::string bad[] = {"\x80", "\xA0", "a\xFD", "\x85\x40", std::string("x") + "\x82"};
  for (const std::string& s : bad) EXPECT_FALSE(cp::ToUtf8(s)) << s;
}

TEST(Cp932Test, LossyConversionReplacesBadBytes) {
  EXPECT_EQ(cp::ToUtf8Lossy("a\x80" "b"), "a\xEF\xBF\xBD" "b");
  // An unassigned double-byte character is one replacement; its trail byte is no 'A'.
  EXPECT_EQ(cp::ToUtf8Lossy("\x85" "A" + kA), "\xEF\xBF\xBD" "あ");
  // A lead byte at the end is a truncated character.
  EXPECT_EQ(cp::ToUtf8Lossy(kHyou + "\x82"), "表\xEF\xBF\xBD");
  EXPECT_EQ(cp::ToUtf8Lossy("ok"), "ok");
  EXPECT_EQ(cp::ToUtf8Lossy(""), "");
}

// Every encoding's damage becomes the same replacement, one per damaged character or sequence.
TEST(Cp932Test, EachDamagedSequenceIsOneReplacement) {
  const std::string r(1, cp::kReplacement);
  const struct {
    const char* what;
    std::string in;
    cp::UnicodeForm form;
    std::string expected;  // code page 932 as UTF-8
  } cases[] = {
      {"cut three-byte sequence", "a\xE5\xA4" "b", cp::UnicodeForm::Utf8, "a" + r + "b"},
      {"cut four-byte sequence", "a\xF0\x9F\x98" "b", cp::UnicodeForm::Utf8, "a" + r + "b"},
      {"stray byte", "a\xFF" "b", cp::UnicodeForm::Utf8, "a" + r + "b"},
      {"two stray continuation bytes", "a\x80\x80" "b", cp::UnicodeForm::Utf8, "a" + r + r + "b"},
      {"overlong slash", "a\xC0\xAF" "b", cp::UnicodeForm::Utf8, "a" + r + "b"},
      {"no code page 932 form", "Caf\xC3\xA9", cp::UnicodeForm::Utf8, "Caf" + r},
      {"cut sequence then kanji", "\xE5\xA4\xE5\xA4\xA7", cp::UnicodeForm::Utf8, r + "大"},
      {"lone surrogate", std::string("a\0\x00\xD8" "b\0", 6), cp::UnicodeForm::Utf16LE, "a" + r + "b"},
      {"odd last byte", std::string("a\0b", 3), cp::UnicodeForm::Utf16LE, "a" + r},
  };
  for (const auto& c : cases) {
    bool replaced = false;
    EXPECT_EQ(cp::ToUtf8Lossy(cp::FromUnicode(c.in, c.form, &replaced)), c.expected) << c.what;
    EXPECT_TRUE(replaced) << c.what;
  }
  // Code page 932 bytes that are no character, as the data source holds them.
  EXPECT_EQ(cp::ToUtf8Replacing("a\x80" "b" + kA + "\x85" "A"), "a" + r + "bあ" + r);
}

TEST(Cp932Test, ConversionsAreIndependentPerThread) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 500; ++i) {
        std::string text = "表示" + std::to_string(t * 1000 + i);
        auto cp932 = cp::FromUtf8(text);
        auto back = cp932 ? cp::ToUtf8(*cp932) : std::nullopt;
        if (!back || *back != text) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(Cp932Test, ScanningKeepsDoubleByteCharactersWhole) {
  struct Case {
    std::string s;
    std::size_t last, rfindSlash, findSlash;
  } cases[] = {
      {"", npos, npos, npos},
      {"a", 0, npos, npos},
      {"a\\b", 2, 1, 1},
      {kHyou, 0, npos, npos},
      {"dir\\" + kHyou, 4, 3, 3},
      {kSo + kHyou, 2, npos, npos},
      {"x\\" + kSo + "\\" + kHyou + "z", 7, 4, 1},
      {kHyou + "\\", 2, 2, 2},
      // A lead byte as the last byte stands alone.
      {"a\\\x95", 2, 1, 1},
      {kHyou + "\x95", 2, npos, npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp::LastCharPos(c.s), c.last) << c.s;
    EXPECT_EQ(cp::ReverseFind(c.s, '\\'), c.rfindSlash) << c.s;
    EXPECT_EQ(cp::Find(c.s, '\\'), c.findSlash) << c.s;
  }
}

TEST(Cp932Test, FindFromOffset) {
  std::string s = "a\\" + kHyou + "\\b\\";  // slashes at 1, 4, 6
  EXPECT_EQ(cp::Find(s, '\\', 0), 1u);
  EXPECT_EQ(cp::Find(s, '\\', 2), 4u);
  EXPECT_EQ(cp::Find(s, '\\', 3), 4u);  // 3 is the trail byte 0x5C of 表
  EXPECT_EQ(cp::Find(s, '\\', 5), 6u);
  EXPECT_EQ(cp::Find(s, '\\', 7), npos);
  EXPECT_EQ(cp::Find(s, '\\', 100), npos);
  // A trail byte equal to an ASCII letter is not that letter.
  std::string a = "\x83" "A" "A";  // ア then 'A'
  EXPECT_EQ(cp::Find(a, 'A'), 2u);
  EXPECT_EQ(cp::ReverseFind("\x83" "A", 'A'), npos);
}

TEST(Cp932Test, CompareNoCase) {
  const std::string kA2 = "\x83" "A";  // ア: trail byte 'A'
  const std::string kA3 = "\x83" "a";  // ャ: trail byte 'a'
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"", "", 0},
      {"abc", "ABC", 0},
      {"Server\\" + kHyou, "SERVER\\" + kHyou, 0},
      {"a" + kA2 + "b", "A" + kA2 + "B", 0},
      {kA2, kA3, -1},  // trail bytes compare as they are, never folded
      {kA3, kA2, 1},
      {"abc", "abd", -1},
      {"ab", "abc", -1},
      {"abc", "AB", 1},
      {"a", kA, -1},  // bytes compare unsigned
      {kA, "z", 1},
      {"_", "A", -1},  // letters fold to lower case: 'a' (0x61) > '_' (0x5F)
      {kHyou, kSo, 1},
  };
  for (const Case& c : cases) {
    int r = cp::CompareNoCase(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(cp::EqualsNoCase(c.a, c.b), c.sign == 0);
  }
}

TEST(Cp932Test, CaseMappingTouchesAsciiOnly) {
  std::string mixed = "ab\x83" "aZ" + kHyou + "q\x82";  // ャ keeps its trail byte 'a'
  EXPECT_EQ(cp::ToUpper(mixed), "AB\x83" "aZ" + kHyou + "Q\x82");
  EXPECT_EQ(cp::ToLower("AB\x83" "AZ"), "ab\x83" "Az");
  EXPECT_EQ(cp::ToUpper(""), "");
}

TEST(Cp932Test, CutPointNeverSplitsACharacter) {
  std::string s = "ab" + kHyou + "c" + kSo;  // 7 bytes: a b [表] c [ソ]
  struct Case {
    std::size_t max, cut;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 5}, {6, 5}, {7, 7}, {100, 7}};
  for (const Case& c : cases) EXPECT_EQ(cp::CutPoint(s, c.max), c.cut) << c.max;
  EXPECT_EQ(cp::CutPoint("a\x95", 5), 2u);  // a truncated character at the end stays
}
}  // namespace
