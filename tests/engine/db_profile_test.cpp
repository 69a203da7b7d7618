// The database profile without any window: a run driven by the profile's page models, and the
// installed-database page model deleting from the catalog only as the user answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "database/catalog_item.h"
#include "database/config_db.h"
#include "database/db_builder.h"
#include "database/db_nodes.h"
#include "database/page_db_delete.h"
#include "platform/cp932.h"
#include "platform/last_error.h"
#include "platform/registry.h"
#include "profiles/profile_ui.h"
#include "resources/resource_ids.h"
#include "tests/support/builder_end_observer.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;

class DatabaseProfileWithoutWindow : public ::testing::Test {
 protected:
  // A fresh temporary folder for each test, an empty current-user registry, and a machine registry
  // folder inside the temporary folder.
  void SetUp() override {
    root = testenv::MakeTempDir("dbprofile");
    fs::remove_all(plat::reg::RootDir(plat::reg::Root::CurrentUser));
    const std::string machine = root + "/hklm";
    setenv(plat::reg::kMachineRegistryDirEnv, machine.c_str(), 1);
  }
  std::string root;
};

TEST_F(DatabaseProfileWithoutWindow, TheInputAndCreationPagesDecideWhatARunWrites) {
  const std::string in = root + "/in";
  fs::create_directories(in + "/pc1");
  // Both sections have a Name key; only the Hardware one should be read.
  WriteFileBytes(in + "/pc1/hw.ini", "[Other]\r\nName=wrong\r\n[Hardware]\r\nName=pc1\r\n");
  // A context with no user interface to ask.
  CConfigDB db{CProfileContext::None()};
  auto* key = new CCatalogItem();
  key->SetKeyName("Name");
  db.AddItem(key);
  db.InputPage().SetInputDir(in);
  db.InputPage().SetInputFile("hw.ini");
  db.InputPage().SetCatalogType(CConfigDB::CATALOG_NAMED_SECTION);
  // With the named-section catalog type, keys are read only from the Hardware section, so "wrong"
  // is ignored.
  db.InputPage().SetCatalogSection("Hardware");
  db.ConfigPage().SetCreateDatabase(true);
  // With no header row, the output is a single data line.
  db.ConfigPage().SetHeader(false);
  db.ConfigPage().SetOutputDir(root + "/out");
  db.ConfigPage().SetTableName("catalog.tab");

  CDBBuilder builder;
  builder.SetProfile(&db);
  // The end of the run, handed over as the view's observer posts it.
  std::promise<void> ended;
  std::future<void> end = ended.get_future();
  testenv::BuilderEndObserver observer([&] { ended.set_value(); });
  // The run ends off this thread, so the test waits on the future until the observer reports the
  // end.
  builder.StartCreation(&observer);
  end.wait();
  ASSERT_TRUE(builder.IsDone());
  EXPECT_EQ(builder.GetRunError(), ERROR_SUCCESS);
  // The row is the upper-cased input path with "/PC1", a tab, then the Name value, ending in CRLF.
  EXPECT_EQ(ReadFileBytes(root + "/out/catalog.tab"), plat::cp932::ToUpper(in) + "/PC1\tpc1\r\n");
}

// Counts the questions and gives the answers set.
struct AnsweringUi : IProfileUi {
  // Cancel by default, so an unset answer keeps everything.
  int confirm = IDCANCEL;
  // Every yes/no question is answered No unless a test changes this.
  bool yes = false;
  std::vector<std::vector<std::string>> confirmed;
  int questions = 0;
  std::vector<std::string> messages;
  void ShowMessage(IDialogControls*, const std::string& text, const std::string&, Icon) override {
    messages.push_back(text);
  }
  bool AskYesNo(IDialogControls*, const std::string&, const std::string&, Icon, bool) override {
    ++questions;
    return yes;
  }
  bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string&) override { return false; }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>& names) override {
    confirmed.push_back(names);
    return confirm;
  }
};

TEST_F(DatabaseProfileWithoutWindow, TheInstalledDatabasesPageDeletesOnlyWhatTheUserConfirms) {
  const std::string out = root + "/out";
  fs::create_directories(out);
  WriteFileBytes(out + "/catalog.tab", "x\r\n");
  WriteFileBytes(out + "/Schema.ini", "[catalog.tab]\r\nFormat=TabDelimited\r\n");
  {
    CDBSys user;
    user.SetSystem(FALSE);
    auto* ds = static_cast<CDBDs*>(user.CreateChild("Inv"));
    user.AddChild(ds);
    auto* table = static_cast<CDBTable*>(ds->CreateChild("catalog.tab"));
    ds->AddChild(table);
    table->SetFolder(out);
    // The catalog is saved inside the scope, before the page reads it.
    ASSERT_TRUE(user.SaveAll());
  }
  AnsweringUi ui;
  CConfigDB db{CProfileContext{&ui}};
  CPageDBDelete& page = db.DeletePage();
  // Activating the page loads the catalog into the profile's roots.
  ASSERT_TRUE(page.OnSetActive());
  ASSERT_EQ(db.UserRoot()->GetChildCount(), 1);
  CDBConfig* table = db.UserRoot()->GetChild(0)->GetChild(0);

  // Cancelled: nothing goes.
  EXPECT_FALSE(page.ConfirmAndDelete(table, "catalog.tab"));
  ASSERT_EQ(ui.confirmed.size(), 1u);
  EXPECT_EQ(ui.confirmed[0].front(), "catalog.tab");
  EXPECT_EQ(ui.confirmed[0].size(), 2u);  // the item and its table file
  EXPECT_TRUE(fs::exists(out + "/catalog.tab"));

  // A root is asked about once more: No keeps its data source.
  ui.confirm = IDOK;
  // The delete list is confirmed, but No to the extra root question still refuses, and it is asked
  // exactly once.
  EXPECT_FALSE(page.ConfirmAndDelete(db.UserRoot(), "user"));
  EXPECT_EQ(ui.questions, 1);
  // RefreshTree reloads the tree, so the count reflects what is stored.
  page.RefreshTree();
  ASSERT_EQ(db.UserRoot()->GetChildCount(), 1);

  // Confirmed: the table file, its Schema.ini section and its catalog entry go.
  table = db.UserRoot()->GetChild(0)->GetChild(0);
  EXPECT_TRUE(page.ConfirmAndDelete(table, "catalog.tab"));
  // No messages means no step of the deletion reported an error.
  EXPECT_THAT(ui.messages, ElementsAre());
  EXPECT_FALSE(fs::exists(out + "/catalog.tab"));
  EXPECT_EQ(ReadFileBytes(out + "/Schema.ini").find("[catalog.tab]"), std::string::npos);
  page.RefreshTree();
  ASSERT_EQ(db.UserRoot()->GetChildCount(), 1);
  // The data source stays; only its table entry is gone.
  EXPECT_EQ(db.UserRoot()->GetChild(0)->GetChildCount(), 0);
}
}  // namespace
