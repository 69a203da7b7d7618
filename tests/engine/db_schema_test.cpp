// Schema.ini sections of tables, written and removed byte for byte, and the names refused
// before anything changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "database/db_config.h"
#include "database/db_nodes.h"
#include "platform/last_error.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "platform/message_format.h"
#include "tests/support/test_env.h"

namespace {
using testenv::Cp932;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;

class SchemaTest : public ::testing::Test {
 protected:
  // Each test gets an empty current-user registry and a fresh folder that is the path of data
  // source "Inv".
  void SetUp() override {
    std::filesystem::remove_all(plat::reg::RootDir(plat::reg::Root::CurrentUser));
    folder_ = testenv::MakeTempDir("ds");
    ds_ = static_cast<CDBDs*>(root_.CreateChild("Inv"));
    root_.AddChild(ds_);
    // SetPath succeeds only for an existing folder, which is why a missing folder is refused later
    // on.
    ASSERT_TRUE(ds_->SetPath(folder_));
  }
  // Writes the table file unless withFile is false, then sets the properties that the Schema.ini
  // section lines come from.
  CDBTable* AddTable(const std::string& name, bool withFile = true) {
    if (withFile) WriteFileBytes(folder_ + "/" + name, "x\r\n");
    auto* table = static_cast<CDBTable*>(ds_->CreateChild(name));
    ds_->AddChild(table);
    table->SetFolder(folder_);
    table->SetFormat("TabDelimited");
    table->SetColNameHeader("True");
    table->SetCharacterSet("OEM");
    table->SetMaxScanRow(25);
    return table;
  }
  static void AddColumn(CDBTable* table, const std::string& key, const std::string& alias, const std::string& type,
                        DWORD size) {
    CDBColumn* c = table->CreateColumn(key, TRUE);
    table->AddChild(c);
    c->SetAlias(alias);
    c->SetType(type);
    c->SetSize(size);
  }
  // Raw bytes, so CRLF line ends and quoting are compared exactly.
  std::string Schema() const { return ReadFileBytes(folder_ + "/Schema.ini"); }

  CDBSys root_;
  CDBDs* ds_ = nullptr;
  std::string folder_;
};

TEST_F(SchemaTest, SectionsAreWrittenAndRemovedByteForByte) {
  CDBTable* first = AddTable("catalog.tab");
  AddColumn(first, "UniqueKey", "", "Char", 20);
  AddColumn(first, "cpu name", "", "Char", 40);
  AddColumn(first, Cp932("ｍｅｍ容量"), "", "Integer", 0);   // full-width letters upper-cased
  AddColumn(first, "Disk.Size", "disk\tsize", "Float", 8);  // an alias with a tab is quoted
  ASSERT_TRUE(first->CreateExternal());
  // Column names are upper-cased and quoted when they hold a space or tab. The alias replaces the
  // key name when it is set, and the Integer column's size of 0 comes out as Width 1.
  const std::string firstSection = "[catalog.tab]\r\nFormat=TabDelimited\r\nColNameHeader=True\r\n"
                                   "CharacterSet=OEM\r\nMaxScanRows=25\r\n"
                                   "Col1=UNIQUEKEY Char Width 20\r\nCol2=\"CPU NAME\" Char Width 40\r\n" +
                                   Cp932("Col3=ＭＥＭ容量 Integer Width 1\r\n") +
                                   "Col4=\"DISK\tSIZE\" Float Width 8\r\n";
  EXPECT_EQ(Schema(), firstSection);

  // A second table of the same folder: its own section after the first.
  CDBTable* second = AddTable("other.tab");
  // An empty character set and a MaxScanRow of 0 leave their lines out of the section.
  second->SetCharacterSet("");
  second->SetMaxScanRow(0);
  AddColumn(second, "a", "", "Char", 5);
  ASSERT_TRUE(second->CreateExternal());
  const std::string secondSection = "[other.tab]\r\nFormat=TabDelimited\r\nColNameHeader=True\r\nCol1=A Char Width 5\r\n";
  EXPECT_EQ(Schema(), firstSection + secondSection);

  // Writing the first again replaces its section; deleting it removes the section and the file.
  ASSERT_TRUE(first->CreateExternal());
  // Writing the first section again removes it and appends it after the second.
  EXPECT_EQ(Schema(), secondSection + firstSection);
  ASSERT_TRUE(first->SaveAll());
  ASSERT_TRUE(first->DeleteExternal());
  EXPECT_EQ(Schema(), secondSection);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/catalog.tab"));
  // Only the deleted table's own file is removed.
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/other.tab"));
}

TEST_F(SchemaTest, AMissingTableFileWritesNoSection) {
  CDBTable* table = AddTable("missing.tab", false);
  AddColumn(table, "k", "", "Char", 1);
  // Without the table file the write fails with ERROR_FILE_NOT_FOUND and no Schema.ini is created;
  // an empty folder fails the same way.
  EXPECT_FALSE(table->CreateExternal());
  EXPECT_EQ(plat::GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/Schema.ini"));
  table->SetFolder("");
  EXPECT_FALSE(table->CreateExternal());
  EXPECT_EQ(plat::GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SchemaTest, SchemaPathHasNoDoubledSeparator) {
  CDBTable table;
  for (const char* folder : {"/db", "/db/"}) {
    table.SetFolder(folder);
    // The file name is joined with one separator whether or not the folder already ends in one,
    // and a backslash folder keeps its backslash.
    EXPECT_EQ(table.GetSchemaPath(), "/db/Schema.ini");
  }
  table.SetFolder("C:\\db\\");
  EXPECT_EQ(table.GetSchemaPath(), "C:\\db\\Schema.ini");
}

TEST_F(SchemaTest, ATableNameThatLeavesTheFolderIsNeverAFileToDelete) {
  const std::string outside = std::filesystem::path(folder_).parent_path().string() + "/victim.tab";
  WriteFileBytes(outside, "keep");
  // Any name containing ".." or a separator of either kind is refused with ERROR_INVALID_NAME,
  // while deletion still reports success and leaves the outside file as it was.
  for (const char* name : {"../victim.tab", "..\\victim.tab", "..", "sub/x.tab"}) {
    SCOPED_TRACE(name);
    CDBTable* table = AddTable(name, false);
    EXPECT_FALSE(table->CreateExternal());
    EXPECT_EQ(plat::GetLastError(), ERROR_INVALID_NAME);
    // Its catalog entry still goes; nothing outside the folder does.
    ASSERT_TRUE(table->SaveAll());
    EXPECT_TRUE(table->DeleteExternal());
    EXPECT_EQ(ReadFileBytes(outside), "keep");
  }
}

TEST_F(SchemaTest, ADataSourceNameOdbcRefusesChangesNothing) {
  // The message names the data source and the character refused.
  const struct {
    std::string name, refused;
  } names[] = {{"In[v", "["}, {"a,b", ","},  {"x;y", ";"},   {"q?", "?"}, {"p=1", "="},
               {"e!", "!"},   {"at@", "@"},  {"back\\slash", "\\"}, {"tab\tname", "U+0009"}, {"", ""}};
  for (const auto& [name, refused] : names) {
    SCOPED_TRACE(name);
    std::string shown;
    EXPECT_FALSE(CDBDs::CheckName(name, shown));
    // The message is built from the name, the refused character and the full set of refused
    // characters.
    EXPECT_EQ(shown, name.empty() ? plat::LoadString(204)
                                  : plat::FormatMessage(plat::LoadString(51096),
                                                        {name, refused, std::string("[]{}(),;?*=!@\\")}));
    CDBSys root;
    auto* ds = static_cast<CDBDs*>(root.CreateChild(name));
    root.AddChild(ds);
    ds->SetPath(folder_);
    auto* table = static_cast<CDBTable*>(ds->CreateChild("catalog.tab"));
    ds->AddChild(table);
    table->SetFolder(folder_);
    WriteFileBytes(folder_ + "/catalog.tab", "x\r\n");
    // The whole create is refused with ERROR_INVALID_NAME before Schema.ini is written, even
    // though the table file exists.
    EXPECT_FALSE(root.CreateExternal());
    EXPECT_EQ(plat::GetLastError(), ERROR_INVALID_NAME);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/Schema.ini"));
  }
  std::string shown;
  // Spaces, digits and double-byte characters are all accepted.
  EXPECT_TRUE(CDBDs::CheckName(Cp932("在庫 2024"), shown));
  // A trail byte 0x5C is no backslash: odbc.ini holds the name in UTF-8.
  EXPECT_TRUE(CDBDs::CheckName(Cp932("表ソフト"), shown));
}

TEST_F(SchemaTest, LocalTablesAreThoseInTheDataSourceFolder) {
  AddTable("a.tab", false);
  AddTable("b.tab", false)->SetFolder("/elsewhere");
  AddTable("c.tab", false)->SetFolder(folder_ + "");
  // A local table is one whose folder equals the data source path, so b.tab is left out. The index
  // counts only local tables from 0, so index 1 is c.tab and index 2 gives null.
  EXPECT_EQ(ds_->GetLocalTableCount(), 2);
  EXPECT_EQ(ds_->GetLocalTable(1)->GetName(), "c.tab");
  EXPECT_EQ(ds_->GetLocalTable(2), nullptr);
  // A missing folder is refused and the old path is kept.
  EXPECT_FALSE(ds_->SetPath(folder_ + "/none"));
  EXPECT_EQ(ds_->GetPath(), folder_);
  // The add request's attributes end with two zero bytes.
  ds_->SetDescription("Inventory");
  // The attributes are key=value pairs in the order DSN, DESCRIPTION, DEFAULTDIR, EXTENSIONS, each
  // followed by a zero byte.
  EXPECT_EQ(ds_->GetAddAttributes(), std::string("DSN=Inv") + '\0' + "DESCRIPTION=Inventory" + '\0' + "DEFAULTDIR=" +
                                         folder_ + '\0' + "EXTENSIONS=tab" + '\0' + '\0');
}
}  // namespace
