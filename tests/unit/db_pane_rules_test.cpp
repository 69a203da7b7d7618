// The database pane's rules without a window (row cells, column comparisons) and the text of
// the database start dialog.
#include <gtest/gtest.h>

#include "database/catalog_item.h"
#include "database/config_db.h"
#include "database/db_pane.h"
#include "database/start_create_dlg.h"
#include "platform/string_table.h"

namespace {
// The caller owns the returned key; the tests wrap it in unique_ptr.
CCatalogItem* Key(const std::string& name, const std::string& alias, int previous, int flags = 0) {
  auto* key = new CCatalogItem();
  key->SetKeyName(name);
  key->SetAlias(alias);
  key->SetPreviousCount(previous);
  key->SetFlags(flags);
  return key;
}

TEST(DatabasePaneRules, RowCellsShowAliasAndKeyName) {
  std::unique_ptr<CCatalogItem> aliased(Key("cpu name", "Cpu", 4, CCatalogItem::FLAG_REPORT));
  std::unique_ptr<CCatalogItem> plain(Key("Memory", "", 7));
  plain->SetValue("Integer");
  // The first cell is the alias, or the key name when there is none, and the last cell holds the
  // key name only when an alias hides it; unset values show "Char", the report flag adds string
  // 193, and the sixth cell is the previous count.
  EXPECT_EQ(CDBItemList::RowCells(*aliased),
            (std::vector<std::string>{"Cpu", "Char", "0", plat::LoadString(193), "0", "4", "cpu name"}));
  EXPECT_EQ(CDBItemList::RowCells(*plain), (std::vector<std::string>{"Memory", "Integer", "0", "", "0", "7", ""}));
}

TEST(DatabasePaneRules, ColumnsCompareByTheirOwnRule) {
  std::unique_ptr<CCatalogItem> a(Key("beta", "", 5));
  std::unique_ptr<CCatalogItem> b(Key("zeta", "ALPHA", 2));
  EXPECT_GT(CDBItemList::Compare(0, a.get(), b.get()), 0);  // "beta" after "ALPHA", ignoring case
  // Column 5 compares the previous counts: 5 - 2 = 3.
  EXPECT_EQ(CDBItemList::Compare(5, a.get(), b.get()), 3);
  EXPECT_LT(CDBItemList::Compare(6, a.get(), b.get()), 0);  // "" before "zeta"
  for (int column : {1, 2, 3}) EXPECT_EQ(CDBItemList::Compare(column, a.get(), b.get()), 0) << column;
}

TEST(DatabaseStartText, NamesWhatTheRunDoesAndTheFirstMissingField) {
  CConfigDB db{CProfileContext::None()};
  const std::string create = plat::LoadString(190), search = plat::LoadString(186);
  // Each field filled in moves the text on to the next missing one: 188, then 189, 176, 177, then
  // none.
  EXPECT_EQ(CStartCreateDlg::DescribeRun(db), search + "\n" + plat::LoadString(188));
  db.ConfigPage().SetCreateDatabase(true);
  db.SetTableName("");
  db.SetOutputDir("");
  // Both the input folder and the table are missing: only the input folder is named.
  EXPECT_EQ(CStartCreateDlg::DescribeRun(db), create + "\n" + plat::LoadString(188));
  db.SetInputDir("/in");
  EXPECT_EQ(CStartCreateDlg::DescribeRun(db), create + "\n" + plat::LoadString(189));
  db.SetInputFile("catalog.ini");
  EXPECT_EQ(CStartCreateDlg::DescribeRun(db), create + "\n" + plat::LoadString(176));
  db.SetOutputDir("/out");
  EXPECT_EQ(CStartCreateDlg::DescribeRun(db), create + "\n" + plat::LoadString(177));
  db.SetTableName("catalog.tab");
  EXPECT_EQ(CStartCreateDlg::DescribeRun(db), create);
  db.ConfigPage().SetCreateDatabase(false);
  db.SetTableName("");
  EXPECT_EQ(CStartCreateDlg::DescribeRun(db), search);
}
}  // namespace
