// The database profile pages' checks against a catalog in a temporary registry store, and what
// the installed-database page names before a deletion.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "database/catalog_item.h"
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
  // The machine store is moved to a fresh temporary folder through the environment, so the system
  // data source below lands there and not in a shared store.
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
    // The table's folder is the data source's own path, as a run would register it.
    table->SetFolder(path);
    ASSERT_TRUE(root.SaveAll());
  }
  std::string folder;
  CConfigDB db{CProfileContext::None()};
};

// Each failing case breaks only one rule and expects the control of that rule, so the order of the
// checks shows in which control is reported.
TEST_F(DatabasePagesTest, CreationChecksInTheirOrder) {
  struct Case {
    std::string folder, table, dsn;
    int control;  // 0: passes
    std::string message;
  } cases[] = {
      {"", "catalog.tab", "New", IDC_DS_FOLDER, plat::LoadString(176)},
      {folder + "/new", "", "New", IDC_DS_TABLE, plat::LoadString(177)},
      {folder + "/new", "../catalog.tab", "New", IDC_DS_TABLE, "../catalog.tab"},
      {folder + "/new", "sub/catalog.tab", "New", IDC_DS_TABLE, "sub/catalog.tab"},
      {folder + "/new", "..", "New", IDC_DS_TABLE, ".."},
      {folder + "/new", "catalog.tab", "", IDC_DSN, plat::LoadString(204)},
      {folder + "/new", "catalog.tab", "Bad[Name]", IDC_DSN, "[]{}(),;?*=!@\\"},
      // Another data source's folder in either root, however the path spells it.
      {folder + "/user", "catalog.tab", "New", IDC_DS_FOLDER, "UserInv"},
      {folder + "/sys", "catalog.tab", "New", IDC_DS_FOLDER, "SysInv"},
      {folder + "/user/", "catalog.tab", "New", IDC_DS_FOLDER, "UserInv"},
      {folder + "/./user", "catalog.tab", "New", IDC_DS_FOLDER, "UserInv"},
      {folder + "//sys/../user", "catalog.tab", "New", IDC_DS_FOLDER, "UserInv"},
      {folder + "\\user", "catalog.tab", "New", IDC_DS_FOLDER, "UserInv"},
      {folder + "/link", "catalog.tab", "New", IDC_DS_FOLDER, "UserInv"},
      // The data source's own folder, a new folder and one that differs in case only (another
      // folder on this file system) pass.
      {folder + "/user", "catalog.tab", "userinv", 0, ""},
      {folder + "/new", "catalog.tab", "New", 0, ""},
      {folder + "/USER", "catalog.tab", "New", 0, ""},
  };
  // The link must exist before the loop; its case is refused as UserInv's folder.
  std::filesystem::create_directory_symlink(folder + "/user", folder + "/link");
  for (const Case& c : cases) {
    std::string message;
    int control = 0;
    const bool ok = db.ConfigPage().CheckCreateSettings(c.folder, c.table, c.dsn, message, control);
    SCOPED_TRACE(c.folder + " | " + c.table + " | " + c.dsn);
    // Worked example: folder "//sys/../user" resolves to folder/user, so it names UserInv; "USER"
    // is a separate folder here and passes.
    EXPECT_EQ(ok, c.control == 0) << message;
    if (c.control == 0) continue;
    EXPECT_EQ(control, c.control);
    // The message only has to contain the given text, such as the rejected table name, the refused
    // characters or the data source's name.
    EXPECT_THAT(message, HasSubstr(c.message));
  }
  std::string message;
  int control = 0;
  // The user root's folder and the system root's folder give different strings, 207 and 206, each
  // with the owning data source's name.
  db.ConfigPage().CheckCreateSettings(folder + "/user", "catalog.tab", "Other", message, control);
  EXPECT_EQ(message, plat::FormatMessage(plat::LoadString(207), {std::string("UserInv")}));
  db.ConfigPage().CheckCreateSettings(folder + "/sys", "catalog.tab", "Other", message, control);
  EXPECT_EQ(message, plat::FormatMessage(plat::LoadString(206), {std::string("SysInv")}));
}

TEST_F(DatabasePagesTest, RemovingKeysOfARegisteredTableAsksFirst) {
  // Questions are recorded with " (No)" when No is the default; yes sets every answer.
  struct Ui : IProfileUi {
    std::vector<std::string> calls;
    bool yes = false;
    void ShowMessage(IDialogControls*, const std::string&, const std::string&, Icon) override {}
    bool AskYesNo(IDialogControls*, const std::string& text, const std::string&, Icon, bool defaultNo) override {
      calls.push_back(text + (defaultNo ? " (No)" : ""));
      return yes;
    }
    bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string&) override { return false; }
    int ConfirmDelete(IDialogControls*, const std::vector<std::string>& names) override {
      calls.push_back("delete " + std::to_string(names.size()));
      return IDOK;
    }
  } ui;
  CConfigDB db{CProfileContext{&ui}};  // the fixture's profile, asking through the test's questions
  for (const char* name : {"A", "B"}) {
    auto* key = new CCatalogItem();
    key->SetKeyName(name);
    db.AddItem(key);
  }
  db.ConfigPage().SetCreateDatabase(true);
  // The DSN and table differ in case from the registered UserInv and catalog.tab, yet they still
  // count as registered and the question is asked.
  db.ConfigPage().SetDSN("userinv");
  db.SetTableName("CATALOG.TAB");
  db.OnInitDialog();
  db.OnSetActive();
  const std::string question = plat::FormatMessage(plat::LoadString(213), {std::string("userinv"), std::string("CATALOG.TAB")});
  // Asked even with nothing selected; No removes nothing.
  db.OnButtonDelete();
  db.GetListCtrl().SetItemSelected(1, true);
  db.OnButtonDelete();
  // Both presses asked with No as the default and, answered No, removed nothing.
  EXPECT_THAT(ui.calls, ElementsAre(question + " (No)", question + " (No)"));
  EXPECT_EQ(db.GetItemCount(), 2);
  // Yes: the base's removal with its own confirmation.
  ui.yes = true;
  db.OnButtonDelete();
  // The base's confirmation got one name, the selected item B at index 1, so A is left.
  EXPECT_EQ(ui.calls.back(), "delete 1");
  ASSERT_EQ(db.GetItemCount(), 1);
  EXPECT_EQ(db.GetItemAt(0)->GetName(), "A");
  // A table that is not registered, or no table made: no question.
  ui.calls.clear();
  db.SetTableName("other.tab");
  db.OnButtonDelete();
  EXPECT_TRUE(ui.calls.empty());
}

// CheckInput is static and needs no profile; type 1 needs a section, types 0 and 2 do not.
TEST_F(DatabasePagesTest, InputChecks) {
  struct Case {
    std::string folder, file;
    int type;
    std::string section;
    int control;
    unsigned message;
  } cases[] = {
      {"", "catalog.ini", 0, "", IDC_INPUT_FOLDER, 174},
      {"/in", "", 0, "", IDC_FILE, 175},
      {"/in", "inv.ini", 1, "", IDC_SECTION, 214},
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
    // Each failure's text is the string table's entry for that case, for example 214 for type 1
    // with no section.
    EXPECT_EQ(message, plat::LoadString(c.message));
  }
}

TEST_F(DatabasePagesTest, TableListAlwaysOffersCatalogTab) {
  CPageDBConfig& page = db.ConfigPage();
  // The roots are reloaded first so the queries see the data sources saved in SetUp.
  page.ReloadRoots();
  EXPECT_THAT(page.TablesOffered("", false), ElementsAre("catalog.tab"));
  EXPECT_THAT(page.TablesOffered("userinv", false), ElementsAre("catalog.tab"));
  EXPECT_THAT(page.TablesOffered("SysInv", false), ElementsAre("catalog.tab"));
  // Both the data source name and the table name match ignoring case.
  EXPECT_TRUE(page.TableExists("sysinv", "CATALOG.TAB"));
  EXPECT_FALSE(page.TableExists("Nothing", "catalog.tab"));
}

TEST_F(DatabasePagesTest, DeletionNamesDataSourcesAndTableFiles) {
  CDBSys root;
  root.SetSystem(FALSE);
  // Only the user root is loaded, so SysInv from the system root is not among its children.
  root.LoadAll();
  ASSERT_EQ(root.GetChildCount(), 1);
  const std::string table = folder + "/user/catalog.tab";
  EXPECT_THAT(CPageDBDelete::DescribeDeletion(&root),
              ElementsAre(plat::FormatMessage(plat::LoadString(51044), {std::string("UserInv")}),
                          plat::FormatMessage(plat::LoadString(51041), {std::string("UserInv"), table})));
  EXPECT_EQ(CPageDBDelete::CountDataSources(&root), 1);
  // A table node alone gives one line, and a data source counts no data sources below itself.
  EXPECT_EQ(CPageDBDelete::DescribeDeletion(root.GetChild(0)->GetChild(0)).size(), 1u);
  EXPECT_EQ(CPageDBDelete::CountDataSources(root.GetChild(0)), 0);
}
}  // namespace

namespace {
TEST(SameFolderTest, ShareFoldersCompareTheirNamesIgnoringCase) {
  // Share paths match whichever separator is used, with "." and ".." resolved, a trailing
  // separator dropped and case ignored; a different server, another folder name, or a path without
  // the leading double separator does not match.
  EXPECT_TRUE(CPageDBConfig::SameFolder("\\\\srv1\\share\\db", "//SRV1/Share/./db/"));
  EXPECT_TRUE(CPageDBConfig::SameFolder("\\\\srv1\\share\\db", "\\\\srv1\\share\\x\\..\\db"));
  EXPECT_FALSE(CPageDBConfig::SameFolder("\\\\srv1\\share\\db", "\\\\srv1\\share\\db2"));
  EXPECT_FALSE(CPageDBConfig::SameFolder("\\\\srv1\\share\\db", "\\\\srv2\\share\\db"));
  EXPECT_FALSE(CPageDBConfig::SameFolder("\\\\srv1\\share\\db", "/srv1/share/db"));
}
}  // namespace
