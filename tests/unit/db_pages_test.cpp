// The database profile pages' checks against a catalog in a temporary registry store, and what
// the installed-database page names before a deletion.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "database/config_db.h"
#include "database/db_nodes.h"
#include "database/page_db_delete.h"
#include "platform/message_format.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "tests/support/test_env.h"

namespace {
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class DatabasePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(plat::reg::RootDir(plat::reg::Root::CurrentUser));
    const std::string machine = testenv::MakeTempDir("hklm") + "/registry";
    setenv(plat::reg::kMachineRegistryDirEnv, machine.c_str(), 1);
    folder = testenv::MakeTempDir("dbout");
    AddDataSource(FALSE, "UserInv", folder + "/user");
    AddDataSource(TRUE, "SysInv", folder + "/sys");
  }
  // A data source of the catalog with one table, as a run registers it.
  void AddDataSource(BOOL system, const std::string& name, const std::string& path) {
    std::filesystem::create_directories(path);
    CDBSys root;
    root.SetSystem(system);
    auto* ds = static_cast<CDBDs*>(root.CreateChild(name));
    root.AddChild(ds);
    ASSERT_TRUE(ds->SetPath(path));
    auto* table = static_cast<CDBTable*>(ds->CreateChild("catalog.tab"));
    ds->AddChild(table);
    table->SetFolder(path);
    ASSERT_TRUE(root.SaveAll());
  }
  std::string folder;
  CConfigDB db;
};

TEST_F(DatabasePagesTest, CreationChecksInTheirOrder) {
  struct Case {
    std::string folder, table, dsn;
    int control;  // 0: passes
    std::string message;
  } cases[] = {
      {"", "catalog.tab", "New", CPageDBConfig::IDC_FOLDER, plat::LoadString(176)},
      {folder + "/new", "", "New", CPageDBConfig::IDC_TABLE, plat::LoadString(177)},
      {folder + "/new", "../catalog.tab", "New", CPageDBConfig::IDC_TABLE, "../catalog.tab"},
      {folder + "/new", "sub/catalog.tab", "New", CPageDBConfig::IDC_TABLE, "sub/catalog.tab"},
      {folder + "/new", "..", "New", CPageDBConfig::IDC_TABLE, ".."},
      {folder + "/new", "catalog.tab", "", CPageDBConfig::IDC_DSN, plat::LoadString(204)},
      {folder + "/new", "catalog.tab", "Bad[Name]", CPageDBConfig::IDC_DSN, "[]{}(),;?*=!@\\"},
      // Another data source's folder, ignoring case, in either root.
      {folder + "/USER", "catalog.tab", "New", CPageDBConfig::IDC_FOLDER, "UserInv"},
      {folder + "/sys", "catalog.tab", "New", CPageDBConfig::IDC_FOLDER, "SysInv"},
      // The data source's own folder, and a new folder, pass.
      {folder + "/user", "catalog.tab", "userinv", 0, ""},
      {folder + "/new", "catalog.tab", "New", 0, ""},
      // No normalisation: a trailing separator is another folder.
      {folder + "/user/", "catalog.tab", "New", 0, ""},
  };
  for (const Case& c : cases) {
    std::string message;
    int control = 0;
    const bool ok = db.ConfigPage().CheckCreateSettings(c.folder, c.table, c.dsn, message, control);
    SCOPED_TRACE(c.folder + " | " + c.table + " | " + c.dsn);
    EXPECT_EQ(ok, c.control == 0) << message;
    if (c.control == 0) continue;
    EXPECT_EQ(control, c.control);
    EXPECT_THAT(message, HasSubstr(c.message));
  }
  std::string message;
  int control = 0;
  db.ConfigPage().CheckCreateSettings(folder + "/user", "catalog.tab", "Other", message, control);
  EXPECT_EQ(message, plat::FormatMessage(plat::LoadString(207), {std::string("UserInv")}));
  db.ConfigPage().CheckCreateSettings(folder + "/sys", "catalog.tab", "Other", message, control);
  EXPECT_EQ(message, plat::FormatMessage(plat::LoadString(206), {std::string("SysInv")}));
}

TEST_F(DatabasePagesTest, InputChecks) {
  struct Case {
    std::string folder, file;
    int type;
    std::string section;
    int control;
    unsigned message;
  } cases[] = {
      {"", "catalog.ini", 0, "", CPageDBInput::IDC_FOLDER, 174},
      {"/in", "", 0, "", CPageDBInput::IDC_FILE, 175},
      {"/in", "inv.ini", 1, "", CPageDBInput::IDC_SECTION, 214},
      {"/in", "inv.ini", 2, "", 0, 0},
      {"/in", "catalog.ini", 0, "", 0, 0},
      {"/in", "inv.ini", 1, "Hardware", 0, 0},
  };
  for (const Case& c : cases) {
    std::string message;
    int control = 0;
    EXPECT_EQ(CPageDBInput::CheckInput(c.folder, c.file, c.type, c.section, message, control), c.control == 0);
    if (c.control == 0) continue;
    EXPECT_EQ(control, c.control);
    EXPECT_EQ(message, plat::LoadString(c.message));
  }
}

TEST_F(DatabasePagesTest, TableListAlwaysOffersCatalogTab) {
  CPageDBConfig& page = db.ConfigPage();
  page.ReloadRoots();
  EXPECT_THAT(page.TablesOffered("", false), ElementsAre("catalog.tab"));
  EXPECT_THAT(page.TablesOffered("userinv", false), ElementsAre("catalog.tab"));
  EXPECT_THAT(page.TablesOffered("SysInv", false), ElementsAre("catalog.tab"));
  EXPECT_TRUE(page.TableExists("sysinv", "CATALOG.TAB"));
  EXPECT_FALSE(page.TableExists("Nothing", "catalog.tab"));
}

TEST_F(DatabasePagesTest, DeletionNamesDataSourcesAndTableFiles) {
  CDBSys root;
  root.SetSystem(FALSE);
  root.LoadAll();
  ASSERT_EQ(root.GetChildCount(), 1);
  const std::string table = folder + "/user/catalog.tab";
  EXPECT_THAT(CPageDBDelete::DescribeDeletion(&root),
              ElementsAre(plat::FormatMessage(plat::LoadString(51044), {std::string("UserInv")}),
                          plat::FormatMessage(plat::LoadString(51041), {std::string("UserInv"), table})));
  EXPECT_EQ(CPageDBDelete::CountDataSources(&root), 1);
  EXPECT_EQ(CPageDBDelete::DescribeDeletion(root.GetChild(0)->GetChild(0)).size(), 1u);
  EXPECT_EQ(CPageDBDelete::CountDataSources(root.GetChild(0)), 0);
}
}  // namespace
