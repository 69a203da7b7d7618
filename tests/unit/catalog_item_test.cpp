// The database key entry: derived alias, checks of dialog 1062, lengths, extra values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "database/catalog_item.h"
#include "database/key_stat.h"
#include "platform/message_format.h"
#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "profiles/config.h"
#include "tests/support/test_env.h"
#include "tests/unit/transfer_test_ui.h"

namespace {
using testenv::Cp932;

// A database profile page stand-in: owns its keys and has key statistics.
class KeyPage : public CConfig, public IKeyStatSource {
 public:
  // Stands in for a database profile page: reading and writing succeed without touching any file,
  // new items are CCatalogItem objects, and the key statistics are whatever a test puts in stats.
  explicit KeyPage(const CProfileContext& context = CProfileContext::None()) : CConfig(context, 1061) {}
  BOOL WriteProfile(const std::string&) override { return TRUE; }
  CItemDlg* CreateItem() override { return new CCatalogItem(); }
  BOOL ReadProfile() override { return TRUE; }
  int GetKeyStatCount() const override { return static_cast<int>(stats.size()); }
  // The const_cast is needed because the interface hands out a non-const pointer from a const
  // method. The index is not checked, so callers must keep i in the range [0, GetKeyStatCount()).
  CKeyStat* GetKeyStat(int i) const override { return const_cast<CKeyStat*>(&stats[static_cast<std::size_t>(i)]); }
  std::vector<CKeyStat> stats;
};

// The alias is derived from the key name. Each '.' becomes '_', '[' and ']' become '(' and ')',
// '!' becomes '@', '"' becomes '#', an apostrophe becomes '*', and a backquote becomes an
// apostrophe. A name that needs no change gets an empty alias, and its display name falls back to
// the key.
TEST(CatalogItemTest, AliasIsDerivedFromTheKeyName) {
  struct Case {
    std::string key, alias;
  };
  const Case cases[] = {
      {"Disk.Size", "Disk_Size"},
      {"[Memory]!Free", "(Memory)@Free"},
      {"a\"b'c", "a#b*c"},
      {"Plain", ""},
      // Trail bytes equal to '[' (0x5B) and ']' (0x5D) stay: ｿ[ is no bracket.
      {std::string("\x83\x5B\x83\x5D"), ""},
      {std::string("\x83\x5B.x"), std::string("\x83\x5B_x")},
      // A backquote is refused in an alias, so a derived alias holds none.
      {"a`b.c", "a'b_c"},
  };
  for (const Case& c : cases) {
    CCatalogItem item;
    item.SetName(c.key);
    EXPECT_EQ(item.GetAlias(), c.alias) << c.key;
    EXPECT_EQ(item.GetDisplayName(), c.alias.empty() ? c.key : c.alias);
  }
  // An alias set before the name is not replaced by the derived one.
  CCatalogItem kept;
  kept.SetAlias("Mine");
  kept.SetName("Disk.Size");
  EXPECT_EQ(kept.GetAlias(), "Mine");
}

// A new item's type is "Char". The numeric types accepted include a lower-case "integer32", while
// "Int" is refused.
TEST(CatalogItemTest, DataTypeLengthAndCounts) {
  CCatalogItem item;
  EXPECT_EQ(item.GetValue(), "Char");
  EXPECT_FALSE(item.IsNumeric());
  for (const char* type : {"Integer", "Float", "integer32"}) {
    item.SetValue(type);
    EXPECT_TRUE(item.IsNumeric()) << type;
  }
  for (const char* type : {"Char", "Date", "LongChar", "Int"}) {
    item.SetValue(type);
    EXPECT_FALSE(item.IsNumeric()) << type;
  }
  // The statistic has values 5 and 12, so the key's length comes from the statistic: 12 after
  // linking, 0 before, and a count of 2.
  CKeyStat stat("k");
  stat.AddValue(5);
  stat.AddValue(12);
  EXPECT_EQ(item.GetMaxLength(), 0);
  item.SetKeyStat(&stat);
  EXPECT_EQ(item.GetMaxLength(), 12);
  EXPECT_EQ(item.GetCount(), 2);
  // Once FLAG_LENGTH_GIVEN is set, the given length wins even when it is 0, hiding the statistic's
  // 12.
  item.SetFlags(CCatalogItem::FLAG_LENGTH_GIVEN);
  item.SetGivenLength(0);
  EXPECT_EQ(item.GetMaxLength(), 0);
}

// Only the '@' keys of the section named like the key are read, with the name matched ignoring
// case ("CPU" finds [cpu]). "dword:3" is read as a number. Keys of other sections such as @X are
// skipped.
TEST(CatalogItemTest, ExtraValuesComeFromTheAtKeysOfTheKeysSection) {
  const std::string profile = testenv::MakeTempDir("p") + "/Database.ini";
  const std::string longValue(400, 'v');
  testenv::WriteFileBytes(profile, "[cpu]\r\n@Category=dword:3\r\nSize=10\r\n@Note=" + longValue + "\r\n[other]\r\n@X=1\r\n");
  CCatalogItem item;
  item.SetName("CPU");
  item.ReadExtraValues(profile);
  ASSERT_EQ(item.GetExtraValues().size(), 2u);
  EXPECT_EQ(item.GetExtraValues()[0]->GetName(), "Category");
  EXPECT_EQ(item.GetExtraValues()[0]->GetDwordValue(), 3u);
  EXPECT_EQ(item.GetExtraValues()[1]->GetValue(), longValue);  // no 255-byte cut
  // A missing profile leaves no extra values, so values from an earlier read are not kept.
  item.SetName("none");
  item.ReadExtraValues(profile + ".missing");
  EXPECT_TRUE(item.GetExtraValues().empty());
}

// Each case breaks one check. The dialog must refuse it with exactly one error message in the item
// caption, put focus on the offending field, and commit nothing, so the name stays empty. "MEMORY"
// clashes with the page's "Memory" because names are compared ignoring case.
TEST(CatalogItemTest, DialogChecksInOrder) {
  TransferTestUi ui;
  KeyPage page{CProfileContext{&ui}};
  auto* other = new CCatalogItem();
  other->SetName("Memory");
  page.AddItem(other);
  auto* item = new CCatalogItem();
  page.AddItem(item);
  item->SetOwnerPage(&page);
  const std::string caption = Cp932("アイテムの設定");
  struct Case {
    std::string key, type, alias;
    std::string message;
    int field;
  };
  // Each refused alias (backquote, dot, '[') gets the same message: string 238 filled with string
  // 237.
  const std::string refused = plat::FormatMessage(plat::LoadString(238), {plat::LoadString(237)});
  const Case cases[] = {
      {"", "Char", "", plat::LoadString(169), IDC_ITEM_NAME},
      {"cpu", "", "", plat::LoadString(170), IDC_ITEM_VALUE},
      {"MEMORY", "Char", "", plat::FormatMessage(plat::LoadString(38), {std::string("MEMORY")}),
       IDC_ITEM_NAME},
      {"cpu", "Char", "a`b", refused, IDC_ALIAS},
      {"cpu", "Char", "a.b", refused, IDC_ALIAS},
      {"cpu", "Char", "[x", refused, IDC_ALIAS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + "/" + c.type + "/" + c.alias);
    // The messages are cleared so each case counts only its own.
    ui.messages.clear();
    item->Fields().SetText(IDC_ITEM_NAME, c.key);
    item->Fields().SetText(IDC_ITEM_VALUE, c.type);
    item->Fields().SetText(IDC_ALIAS, c.alias);
    EXPECT_FALSE(item->UpdateData(TRUE));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, c.message);
    EXPECT_EQ(ui.messages[0].caption, caption);
    EXPECT_EQ(ui.messages[0].icon, IProfileUi::Icon::Error);
    EXPECT_EQ(item->Fields().GetFocusId(), c.field);
    EXPECT_EQ(item->GetName(), "");
  }
  // An apostrophe passes, and so does a double-byte character whose trail byte is '[' or ']'.
  for (const std::string& alias : {std::string("it's"), std::string("\x83\x5B\x83\x5D")}) {
    ui.messages.clear();
    item->Fields().SetText(IDC_ALIAS, alias);
    item->Fields().SetText(IDC_ITEM_VALUE, "Integer");
    item->Fields().SetText(IDC_ITEM_NAME, "cpu");
    item->Fields().SetText(IDC_LENGTH, "12");
    item->Fields().SetCheck(IDC_KEY_REPORT, 1);
    item->Fields().SetCheck(IDC_SPECIFY_LENGTH, 1);
    item->Fields().SetCheck(IDC_COMPUTE_LENGTH, 0);
    // Every field is valid here, so the data are taken over without a message, and the length
    // counts as given because its box is checked.
    EXPECT_TRUE(item->UpdateData(TRUE)) << alias;
    EXPECT_TRUE(ui.messages.empty());
  }
  EXPECT_EQ(item->GetName(), "cpu");
  EXPECT_EQ(item->GetValue(), "Integer");
  EXPECT_EQ(item->GetFlags(), CCatalogItem::FLAG_REPORT | CCatalogItem::FLAG_LENGTH_GIVEN);
  EXPECT_EQ(item->GetGivenLength(), 12);
  // Computing the length clears it and the flag.
  item->OnComputeLength();
  item->Fields().SetCheck(IDC_SPECIFY_LENGTH, 0);
  item->Fields().SetCheck(IDC_COMPUTE_LENGTH, 1);
  EXPECT_FALSE(item->Fields().IsEnabled(IDC_LENGTH));
  EXPECT_TRUE(item->UpdateData(TRUE));
  EXPECT_EQ(item->GetGivenLength(), 0);
  EXPECT_FALSE(item->IsLengthGiven());
}

// The derived alias turns the backquote into an apostrophe, which the alias check accepts. So
// fields filled from the item itself pass, and with no owner page there is no duplicate to clash
// with.
TEST(CatalogItemTest, AKeyWhoseNameHoldsABackquoteCanBeConfirmedUnchanged) {
  TransferTestUi ui;
  CCatalogItem item;
  item.SetContext(CProfileContext{&ui});
  item.SetName("Disk`s.Size");
  item.Fields().SetText(IDC_ITEM_NAME, item.GetName());
  item.Fields().SetText(IDC_ITEM_VALUE, item.GetValue());
  item.Fields().SetText(IDC_ALIAS, item.GetAlias());
  EXPECT_TRUE(item.UpdateData(TRUE));
  EXPECT_TRUE(ui.messages.empty());
}

// Known keys are the names of the owner page's statistics, in their order. Without an owner page
// there are none.
TEST(CatalogItemTest, KnownKeysComeFromTheOwnerPagesStatistics) {
  KeyPage page;
  page.stats = {CKeyStat("cpu"), CKeyStat("Memory")};
  CCatalogItem item;
  EXPECT_TRUE(item.GetKnownKeys().empty());
  item.SetOwnerPage(&page);
  EXPECT_THAT(item.GetKnownKeys(), ::testing::ElementsAre("cpu", "Memory"));
}
}  // namespace
