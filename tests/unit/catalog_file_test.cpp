// The inventory file reader: each catalog type as a table of small files, entry matching against
// the profile's keys, zero bytes, size bound and code page 932 values.
#include "database/catalog_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/catalog_item.h"
#include "database/config_db.h"
#include "tests/support/test_env.h"

namespace {
using ::testing::ElementsAreArray;
using testenv::WriteFileBytes;

struct Key {
  const char* name;
  bool report;
};

void SetKeys(CConfigDB& db, const std::vector<Key>& keys) {
  for (const Key& k : keys) {
    auto* item = new CCatalogItem();
    item->SetKeyName(k.name);
    item->SetFlags(k.report ? CCatalogItem::FLAG_REPORT : 0);
    db.AddItem(item);
  }
}

// "key=value" per entry, in record order; "<none>" when no record.
std::vector<std::string> Entries(const CCatalogRecord* r) {
  if (!r) return {"<none>"};
  std::vector<std::string> out;
  for (int i = 0; i < r->GetSize(); ++i) out.push_back(r->GetKeyAt(i) + "=" + r->GetValueAt(i));
  return out;
}

struct ReaderCase {
  const char* what;
  int type;
  const char* section;
  std::string text;
  std::vector<std::string> entries;
};

class CatalogFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<CCatalogRecord> Read(int type, const std::string& section, const std::string& text) {
    db.InputPage().SetCatalogType(type);
    db.InputPage().SetCatalogSection(section);
    return file.ParseText(text, &db);
  }
  CConfigDB db{CProfileContext::None()};
  CCatalogFile file{"/inv/srv1", "catalog.ini"};
};

TEST_F(CatalogFileTest, LinesEachTypeTakes) {
  const std::vector<ReaderCase> cases = {
      {"type 0 from the first header", 0, "", "x=0\r\n[A]\r\nx=1\r\ny = 2 \r\n", {"x=1", "y=2"}},
      {"no bracket at all", 0, "", "x=1\r\ny=2\r\n", {"<none>"}},
      {"first [ inside a line", 0, "", "abc[x]\r\nk=v\r\n", {"k=v"}},
      {"blank-only line ends the file", 2, "", "[A]\r\nx=1\r\n   \r\ny=2\r\n", {"[A].x=1"}},
      {"empty line does not", 2, "", "[A]\r\nx=1\r\n\r\n\r\ny=2\r\n", {"[A].x=1", "[A].y=2"}},
      {"type 0: [] skips, a new header drops", 0, "", "[A]\nx=1\n[]\ny=2\n[B]\nz=3\n", {"z=3"}},
      {"type 0: [] as the first header", 0, "", "[]\nx=1\n", {"x=1"}},
      {"type 0: long first header not remembered", 0, "", "[" + std::string(98, 'H') + "]\nx=1\n[B]\ny=2\n", {"y=2"}},
      {"type 1 enters its section ignoring case", 1, "Hardware", "a=0\n[Other]\nb=1\n[hardware]\nc=2\n[Next]\nd=3\n",
       {"c=2"}},
      {"type 1 without its section", 1, "Hardware", "[A]\nx=1\n", {}},
      {"type 2 keys carry their header", 2, "", "pre[note\nk0=v\n[A]\nKey = x\n=v\n[B]\nKey=y\n",
       {".k0=v", "[A].Key=x", "[A].=v", "[B].Key=y"}},
      {"type 3 reads nothing", 3, "", "[A]\nx=1\n", {}},
      {"quotes", 0, "", "[A]\na=\"abc\"\nb=\"\"\nc=\"a\nd=\"\"x\"\"\n", {"a=abc", "b=\"\"", "c=\"a", "d=\"x\""}},
      {"comments, no =, a=b=c, empty key", 0, "", "[A]\n;x=1\n  ;y=2\nnoequals\na=b=c\n=v\n", {"a=b=c"}},
      {"a key twice", 0, "", "[A]\nk=1\nK=2\n", {"k=1", "K=2"}},
      {"CR CR LF and tabs", 0, "", "[A]\r\r\n\tk\t=\tv\t\r\r\n", {"k=v"}},
  };
  for (const ReaderCase& c : cases) {
    EXPECT_THAT(Entries(Read(c.type, c.section, c.text).get()), ElementsAreArray(c.entries)) << c.what;
  }
}

TEST_F(CatalogFileTest, ZeroBytes) {
  using namespace std::string_literals;
  // Text and a zero byte before the first "[": the search goes on past it.
  EXPECT_THAT(Entries(Read(0, "", "junk\0junk\n[A]\nx=1\n"s).get()), ElementsAreArray({"x=1"}));
  // A zero byte ends no line and no reading: it is dropped from its line, which is told.
  CCatalogFile::ReadOutcome outcome;
  EXPECT_THAT(Entries(file.ParseText("[A]\nx=1\ny=a\0b\n\0\0\nz=3\n"s, &db, &outcome).get()),
              ElementsAreArray({"x=1", "y=ab", "z=3"}));
  EXPECT_THAT(outcome.zeroByteKeys, ElementsAreArray({"y"}));
  EXPECT_THAT(Entries(Read(0, "", "\0\0"s).get()), ElementsAreArray({"<none>"}));
}

TEST_F(CatalogFileTest, TextWithoutAMarkIsReadInTheEncodingItsBytesShow) {
  using namespace std::string_literals;
  using Outcome = CCatalogFile::ReadOutcome;
  const std::string tokyo = "東京", tokyoCp932 = testenv::Cp932(tokyo);
  const struct {
    const char* what;
    std::string bytes;
    std::string value;  // of the key k, code page 932
    Outcome::Guess guessed;
  } cases[] = {
      {"code page 932", "[A]\r\nk=" + tokyoCp932 + "\r\n", tokyoCp932, Outcome::NoGuess},
      {"ASCII", "[A]\nk=x\n", "x", Outcome::NoGuess},
      {"UTF-8 mark", "\xEF\xBB\xBF[A]\nk=" + tokyo + "\n", tokyoCp932, Outcome::NoGuess},
      {"UTF-8", "[A]\nk=" + tokyo + "\n", tokyoCp932, Outcome::GuessedUtf8},
      {"UTF-16LE", "[\0A\0]\0\r\0\n\0k\0=\0\x71\x67\xAC\x4E"s, tokyoCp932, Outcome::GuessedUtf16LE},
      {"UTF-16BE", "\0[\0A\0]\0\n\0k\0=\x67\x71\x4E\xAC"s, tokyoCp932, Outcome::GuessedUtf16BE},
      // A zero byte in one place is no UTF-16: the reading starts at the "[".
      {"text and a zero byte", "ab\0[A]\nk="s + tokyoCp932 + "\n", tokyoCp932, Outcome::NoGuess},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome outcome;
    EXPECT_THAT(Entries(file.ParseText(c.bytes, &db, &outcome).get()), ElementsAreArray({"k=" + c.value}));
    EXPECT_EQ(outcome.guessed, c.guessed);
    EXPECT_FALSE(outcome.replaced);
  }
}

TEST_F(CatalogFileTest, CodePage932ValuesAndHeadersStayWhole) {
  // 表 (0x95 0x5C) and ソ (0x83 0x5C) end in the byte of "\"; ー (0x81 0x5B) holds the byte of "[".
  const std::string hyo = "\x95\x5C", so = "\x83\x5C", bar = "\x81\x5B";
  auto r = Read(2, "", "[" + so + "]\nname=" + hyo + "\n" + bar + "=" + so + "\n");
  EXPECT_THAT(Entries(r.get()), ElementsAreArray({"[" + so + "].name=" + hyo, "[" + so + "]." + bar + "=" + so}));
  // A header whose last byte is the trail byte 0x5D of a double-byte character is no header.
  const std::string trail5d = "\x83\x5D";
  EXPECT_THAT(Entries(Read(2, "", "[A]\n[x" + trail5d + "\nk=v\n").get()), ElementsAreArray({"[A].k=v"}));
}

TEST_F(CatalogFileTest, EntriesMatchTheProfileKeys) {
  SetKeys(db, {{"A", true}, {"B", false}, {"c", true}});
  auto r = Read(0, "", "[X]\nC=1\nb=2\nD=3\n");
  ASSERT_EQ(r->GetSize(), 3);
  EXPECT_EQ(r->GetEntry(0)->GetItemIndex(), 2);
  EXPECT_EQ(r->GetEntry(0)->GetReportIndex(), 1);
  EXPECT_EQ(r->GetEntry(1)->GetItemIndex(), 1);
  EXPECT_EQ(r->GetEntry(1)->GetReportIndex(), -1);
  EXPECT_EQ(r->GetEntry(2)->GetItemIndex(), -1);
  EXPECT_EQ(r->GetEntry(2)->GetReportIndex(), -1);
  EXPECT_EQ(r->GetMatchedCount(), 2);
  EXPECT_EQ(r->GetReportMatchedCount(), 1);
  EXPECT_EQ(r->GetValueOf("d"), "3");
  EXPECT_EQ(r->FindKey("zz"), -1);
  // A new header of type 0 drops the entries and their counts.
  auto dropped = Read(0, "", "[X]\nC=1\n[Y]\nD=3\n");
  EXPECT_FALSE(dropped->HasMatches());
  EXPECT_FALSE(dropped->HasReportMatches());
}

TEST_F(CatalogFileTest, FolderNameAndFilesOnDisk) {
  EXPECT_EQ(CCatalogFile("/inv/srv1/", "catalog.ini").GetPath(), "/inv/srv1/catalog.ini");
  EXPECT_EQ(CCatalogFile("/inv/srv1", "catalog.ini").GetPath(), "/inv/srv1/catalog.ini");
  CCatalogFile share("\\\\SRV1\\share\\data", "catalog.ini");
  CCatalogRecord record(&share);
  EXPECT_EQ(record.GetFolderName(), "\\\\SRV1\\SHARE\\DATA");

  const std::string dir = testenv::MakeTempDir("reader");
  WriteFileBytes(dir + "/catalog.ini", "[A]\r\nx=1\r\n");
  auto read = CCatalogFile(dir, "catalog.ini").Parse(&db);
  ASSERT_TRUE(read);
  EXPECT_THAT(Entries(read.get()), ElementsAreArray({"x=1"}));
  CCatalogFile::ReadOutcome outcome;
  EXPECT_FALSE(CCatalogFile(dir, "missing.ini").Parse(&db, &outcome));
  EXPECT_EQ(outcome.result, CCatalogFile::ReadOutcome::CannotOpen);
  EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A file past the size bound is not read.
  std::filesystem::resize_file(std::filesystem::path(dir + "/catalog.ini"), CCatalogFile::kMaxFileSize + 1);
  EXPECT_FALSE(CCatalogFile(dir, "catalog.ini").Parse(&db, &outcome));
  EXPECT_EQ(outcome.result, CCatalogFile::ReadOutcome::TooLarge);
}

// What a reading says besides its record: nothing read for an empty file or one without "[",
// text with a byte-order mark read as code page 932 (what has no code page 932 form as '?').
TEST_F(CatalogFileTest, ReadingOutcomes) {
  using namespace std::string_literals;
  using Outcome = CCatalogFile::ReadOutcome;
  const std::string nagoya = "\x96\xBC\x8C\xC3\x89\xAE";  // 名古屋
  struct Case {
    const char* what;
    std::string bytes;
    Outcome::Result result;
    bool replaced;
    std::vector<std::string> entries;
  } cases[] = {
      {"empty", "", Outcome::Empty, false, {"<none>"}},
      {"only a mark", "\xEF\xBB\xBF", Outcome::Empty, false, {"<none>"}},
      {"no header", "just text\r\n", Outcome::NotInventory, false, {"<none>"}},
      {"UTF-8 mark", "\xEF\xBB\xBF[A]\r\nk=\xE5\x90\x8D\xE5\x8F\xA4\xE5\xB1\x8B\r\n", Outcome::Read, false, {"k=" + nagoya}},
      {"UTF-16LE mark", "\xFF\xFE[\0A\0]\0\n\0k\0=\0\x0D\x54\xE4\x53\x4B\x5C\n\0"s, Outcome::Read, false, {"k=" + nagoya}},
      {"UTF-16BE mark", "\xFE\xFF\0[\0A\0]\0\n\0k\0=\x54\x0D\x53\xE4\x5C\x4B"s, Outcome::Read, false, {"k=" + nagoya}},
      {"no CP932 form", "\xEF\xBB\xBF[A]\nk=a\xF0\x9F\x98\x80" "b\n", Outcome::Read, true, {"k=a?b"}},
      {"broken UTF-16", "\xFF\xFE[\0A\0]\0\n\0k\0=\0\x00\xD8x\0"s, Outcome::Read, true, {"k=?x"}},
      {"CP932 kept", "[A]\nk=A\x81 B\n", Outcome::Read, false, {"k=A\x81 B"}},
      {"zero bytes no reading explains", "[A]\nk=1\n" + std::string(40, '\0') + "j=2\n", Outcome::NotText, false, {"<none>"}},
  };
  for (const Case& c : cases) {
    Outcome outcome;
    auto r = file.ParseText(c.bytes, &db, &outcome);
    EXPECT_EQ(outcome.result, c.result) << c.what;
    EXPECT_EQ(outcome.replaced, c.replaced) << c.what;
    EXPECT_THAT(Entries(r.get()), ElementsAreArray(c.entries)) << c.what;
  }
}

// Bytes that are code page 932 katakana and also UTF-8 with a Latin letter before an ASCII one
// are read as code page 932 and told, with the keys of the lines beyond ASCII and both readings
// (a character without a code page 932 form by its code point).
TEST_F(CatalogFileTest, AmbiguousBytesAreReadAsCodePage932AndTheirKeysNamed) {
  using Outcome = CCatalogFile::ReadOutcome;
  const std::string naka = testenv::Cp932("ﾅｶPC");
  Outcome outcome;
  auto r = file.ParseText("[A]\r\nk=" + naka + "\r\nm=ok\r\nj=" + naka + "2\r\n", &db, &outcome);
  EXPECT_THAT(Entries(r.get()), ElementsAreArray({"k=" + naka, std::string("m=ok"), "j=" + naka + "2"}));
  EXPECT_EQ(outcome.guessed, Outcome::NoGuess);
  EXPECT_TRUE(outcome.ambiguous);
  ASSERT_EQ(outcome.ambiguousKeys.size(), 2u);
  EXPECT_EQ(outcome.ambiguousKeys[0].key, "k");
  EXPECT_EQ(outcome.ambiguousKeys[0].asCp932, naka);
  EXPECT_EQ(outcome.ambiguousKeys[0].asUtf8, "U+0176PC");
  EXPECT_EQ(outcome.ambiguousKeys[1].key, "j");
  EXPECT_EQ(outcome.ambiguousKeys[1].asUtf8, "U+0176PC2");
}

// Unicode characters that code page 932 holds only as look-alikes are told with their key, in
// UTF-8 and UTF-16 alike; a line without them is not.
TEST_F(CatalogFileTest, LookAlikesAreToldWithTheirKey) {
  using Outcome = CCatalogFile::ReadOutcome;
  const std::string text = "[A]\r\nk=10〜20 − 5\r\nm=ok\r\nj=¢ £ ¬ — ‖\r\n";
  std::string utf16;
  for (const char32_t cp : {U'[', U'A', U']', U'\n', U'k', U'=', U'1', U'〜', U'2', U'\n', U'm', U'=', U'x', U'\n'})
    utf16 += {static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8)};
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> expected;
  } cases[] = {
      {"utf-8", "\xEF\xBB\xBF" + text, {{"k", "U+301C (" + testenv::Cp932("～") + "), U+2212 (" + testenv::Cp932("－") + ")"},
                                         {"j", "U+00A2 (" + testenv::Cp932("￠") + "), U+00A3 (" + testenv::Cp932("￡") +
                                                   "), U+00AC (" + testenv::Cp932("￢") + "), U+2014 (" + testenv::Cp932("―") +
                                                   "), U+2016 (" + testenv::Cp932("∥") + ")"}}},
      {"utf-16le", "\xFF\xFE" + utf16, {{"k", "U+301C (" + testenv::Cp932("～") + ")"}}},
  };
  for (const auto& c : cases) {
    Outcome outcome;
    auto r = file.ParseText(c.bytes, &db, &outcome);
    ASSERT_TRUE(r) << c.what;
    std::vector<std::pair<std::string, std::string>> told;
    for (const auto& [key, characters] : outcome.lookAlikeKeys) told.emplace_back(key, characters);
    EXPECT_EQ(told, c.expected) << c.what;
    EXPECT_FALSE(outcome.replaced) << c.what;
  }
}

// UTF-8 with a damaged byte stays UTF-8: only the damaged byte becomes "?", and the key of its
// line is told.
TEST_F(CatalogFileTest, DamagedUtf8KeepsItsTextAndNamesTheKey) {
  using Outcome = CCatalogFile::ReadOutcome;
  const std::string osaka = testenv::Cp932("大阪PC");
  Outcome outcome;
  auto r = file.ParseText("[A]\r\nk=大阪PC\r\n; a \xFF comment\r\nj=x\xFFy\r\nm=ok\r\n", &db, &outcome);
  EXPECT_THAT(Entries(r.get()), ElementsAreArray({"k=" + osaka, std::string("j=x?y"), std::string("m=ok")}));
  EXPECT_EQ(outcome.guessed, Outcome::GuessedUtf8);
  EXPECT_TRUE(outcome.replaced);
  EXPECT_THAT(outcome.replacedKeys, ElementsAreArray({std::string("j")}));
}
}  // namespace

namespace {
TEST_F(CatalogFileTest, PreparedMatchingGivesTheFirstKeyOfAName) {
  SetKeys(db, {{"A", false}, {"B", true}, {"a", true}});
  for (bool prepared : {false, true}) {
    if (prepared) db.PrepareKeyMatching();
    auto r = Read(0, "", "[X]\nA=1\nB=2\na=3\nB=4\n");
    std::vector<int> items, reports;
    for (int i = 0; i < r->GetSize(); ++i) {
      items.push_back(r->GetEntry(i)->GetItemIndex());
      reports.push_back(r->GetEntry(i)->GetReportIndex());
    }
    EXPECT_THAT(items, ElementsAreArray({0, 1, 0, 1})) << prepared;
    EXPECT_THAT(reports, ElementsAreArray({-1, 0, -1, 0})) << prepared;
  }
  db.ReleaseKeyMatching();
}
}  // namespace
