// The database profile: its file written and read back, key statistics, the refusals during a
// run, and the table file written under a temporary name.
#include "database/config_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "database/catalog_file.h"
#include "database/catalog_item.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;

// The alias is set only when one is given, so otherwise the alias derived from the name stays.
CCatalogItem* AddKey(CConfigDB& db, const std::string& name, const std::string& alias = "", int flags = 0,
                     int length = 0) {
  auto* item = new CCatalogItem();
  item->SetKeyName(name);
  if (!alias.empty()) item->SetAlias(alias);
  item->SetFlags(flags);
  item->SetGivenLength(length);
  db.AddItem(item);
  return item;
}

std::vector<std::string> KeyNames(const CConfigDB& db) {
  std::vector<std::string> names;
  for (int i = 0; i < db.GetItemCount(); ++i) names.push_back(db.GetItemAt(i)->GetName());
  return names;
}

// The names are sorted so that results do not depend on directory order.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ConfigDBTest : public ::testing::Test {
 protected:
  explicit ConfigDBTest(const CProfileContext& context = CProfileContext::None()) : db(context) {}
  void SetUp() override { dir = testenv::MakeTempDir("dbprofile"); }
  std::string dir;
  CConfigDB db;
};

// The saved file lists the keys in order under Column, then one section per key, then DB. Alias is
// written only when set, and Length only with FLAG_LENGTH_GIVEN (Flags=2). Count=1 for A comes
// from the statistic of "a", matched ignoring case. The header switched off is written as
// NoHeader=1.
TEST_F(ConfigDBTest, SavedFileHoldsKeysThenSettings) {
  AddKey(db, "A", "Aye", CCatalogItem::FLAG_REPORT);
  AddKey(db, "B", "", CCatalogItem::FLAG_LENGTH_GIVEN, 12)->SetValue("Integer");
  db.SetInputDir("/inv");
  db.SetInputFile("catalog.ini");
  db.InputPage().SetCatalogType(1);
  db.InputPage().SetCatalogSection("Hardware");
  db.ConfigPage().SetCreateDatabase(true);
  db.SetOutputDir("/out");
  db.SetTableName("catalog.tab");
  db.ConfigPage().SetHeader(false);
  db.ConfigPage().SetDSN("Inv");
  db.ConfigPage().SetDescription("Fleet");
  db.AddKeyValue("a", "xyz");
  ASSERT_TRUE(db.WriteProfile(dir + "/Database.ini"));
  EXPECT_EQ(ReadFileBytes(dir + "/Database.ini"),
            "[Column]\r\nCol1=A\r\nCol2=B\r\n"
            "[A]\r\nDataType=Char\r\nAlias=Aye\r\nCount=1\r\nFlags=1\r\n"
            "[B]\r\nDataType=Integer\r\nCount=0\r\nFlags=2\r\nLength=12\r\n"
            "[DB]\r\nInputDir=/inv\r\nInputFile=catalog.ini\r\nCatalogSection=Hardware\r\nCatalogType=1\r\n"
            "OutputDir=/out\r\nOutputFile=catalog.tab\r\nNoHeader=1\r\nDSN=Inv\r\nSystem=0\r\nDSDescription=Fleet\r\n");

  // Switch off, no keys: no Column section, only the input keys and the header suppression.
  CConfigDB empty{CProfileContext::None()};
  // With the table switch off and no keys there is no Column section, no output settings, and no
  // CatalogSection for an empty section.
  empty.ConfigPage().SetHeader(false);
  ASSERT_TRUE(empty.WriteProfile(dir + "/Empty.ini"));
  EXPECT_EQ(ReadFileBytes(dir + "/Empty.ini"), "[DB]\r\nInputDir=\r\nInputFile=\r\nCatalogType=0\r\nNoHeader=1\r\n");
}

// Col4 is missing, so reading stops there and E is never read. NoType has no DataType and is
// dropped. CatalogType=x reads as 0, and Flags=3 makes A a report key. The file has no switch for
// creating a table, yet it reads as on, and with no NoHeader the header is on.
TEST_F(ConfigDBTest, ReadingStopsAtAGapAndDropsKeysWithoutType) {
  WriteFileBytes(dir + "/p.ini",
                 "[Column]\r\nCol1=A\r\nCol2=NoType\r\nCol3=[Hardware].Memory\r\nCol5=E\r\n"
                 "[A]\r\nDataType=Char\r\nAlias=\r\nCount=7\r\nFlags=3\r\nLength=9\r\n@Category=3\r\n"
                 "[NoType]\r\nAlias=x\r\n"
                 "[[Hardware].Memory]\r\nDataType=Integer\r\n"
                 "[E]\r\nDataType=Char\r\n"
                 "[DB]\r\nInputDir=/inv\r\nCatalogType=x\r\nOutputDir=/out\r\nOutputFile=t.tab\r\nSystem=1\r\n");
  ASSERT_TRUE(db.OpenProfile(dir + "/p.ini"));
  EXPECT_THAT(KeyNames(db), ElementsAre("A", "[Hardware].Memory"));
  const CCatalogItem* a = db.GetKey(0);
  EXPECT_EQ(a->GetPreviousCount(), 7);
  EXPECT_TRUE(a->IsReportKey());
  EXPECT_EQ(a->GetGivenLength(), 9);
  EXPECT_EQ(a->GetAlias(), "");
  ASSERT_EQ(a->GetExtraValues().size(), 1u);
  EXPECT_EQ(a->GetExtraValues()[0]->GetName(), "Category");
  EXPECT_EQ(db.GetKey(1)->GetValue(), "Integer");
  EXPECT_EQ(db.GetKey(1)->GetAlias(), "");  // an empty "Alias" replaces the derived one
  EXPECT_EQ(db.GetCatalogType(), 0);
  EXPECT_TRUE(db.IsCreateDatabase());
  EXPECT_TRUE(db.ConfigPage().IsSystem());
  EXPECT_TRUE(db.HasHeader());

  // A missing file is an empty profile that keeps its path.
  ASSERT_TRUE(db.OpenProfile(dir + "/missing.ini"));
  EXPECT_EQ(db.GetItemCount(), 0);
  EXPECT_EQ(db.GetProfilePath(), dir + "/missing.ini");
  EXPECT_FALSE(db.IsCreateDatabase());
}

// The '@' values are written after Flags in their original order. The quoted value keeps its
// quotes on disk and reads back as " two blanks " without them.
TEST_F(ConfigDBTest, SavingKeepsEachKeySectionsExtraValues) {
  WriteFileBytes(dir + "/p.ini",
                 "[Column]\r\nCol1=A\r\nCol2=B\r\n"
                 "[A]\r\nDataType=Char\r\n@Category=3\r\nCount=0\r\n@Note=\" two blanks \"\r\n"
                 "[B]\r\nDataType=Char\r\n"
                 "[DB]\r\nInputDir=/inv\r\n");
  ASSERT_TRUE(db.OpenProfile(dir + "/p.ini"));
  ASSERT_TRUE(db.WriteProfile(dir + "/saved.ini"));
  EXPECT_THAT(ReadFileBytes(dir + "/saved.ini"),
              ::testing::HasSubstr("[A]\r\nDataType=Char\r\nCount=0\r\nFlags=0\r\n@Category=3\r\n"
                                   "@Note=\" two blanks \"\r\n[B]\r\nDataType=Char\r\nCount=0\r\nFlags=0\r\n[DB]"));
  // Read back, the values are those of the first file.
  CConfigDB again{CProfileContext::None()};
  ASSERT_TRUE(again.OpenProfile(dir + "/saved.ini"));
  ASSERT_EQ(again.GetKey(0)->GetExtraValues().size(), 2u);
  EXPECT_EQ(again.GetKey(0)->GetExtraValues()[1]->GetValue(), " two blanks ");
}

// An alias holding a line break makes the save fail. The old bytes must survive and no temporary
// file may remain in the folder.
TEST_F(ConfigDBTest, FailedSaveLeavesTheOldFile) {
  AddKey(db, "A");
  ASSERT_TRUE(db.WriteProfile(dir + "/p.ini"));
  const std::string before = ReadFileBytes(dir + "/p.ini");
  AddKey(db, "B", "two\r\nlines");
  EXPECT_FALSE(db.WriteProfile(dir + "/p.ini"));
  EXPECT_EQ(ReadFileBytes(dir + "/p.ini"), before);
  EXPECT_THAT(FilesIn(dir), ElementsAre("p.ini"));
}

// Statistics merge names ignoring case, and an entry is named by its first spelling: "X" then "x"
// give one entry with count 2 and longest value 5. Key "y" was linked to "Y" when that entry was
// made, hence count 1.
TEST_F(ConfigDBTest, KeyStatisticsLinkAndBecomeKeys) {
  AddKey(db, "y");
  db.AddKeyValue("X", "12345");
  db.AddKeyValue("Y", "1");
  db.AddKeyValue("x", "12");
  ASSERT_EQ(db.GetKeyStatCount(), 2);
  EXPECT_EQ(db.GetKeyStat(0)->GetKeyName(), "X");
  EXPECT_EQ(db.GetKeyStat(0)->GetCount(), 2);
  EXPECT_EQ(db.GetKeyStat(0)->GetMaxLength(), 5);
  EXPECT_EQ(db.GetKey(0)->GetCount(), 1);  // linked when its statistics entry was made
  // Adding all discovered keys replaces the keys with X and Y and leaves the profile without a
  // path.
  db.OpenProfile(dir + "/none.ini");
  EXPECT_EQ(db.AddAllDiscoveredKeys(), 2);
  EXPECT_THAT(KeyNames(db), ElementsAre("X", "Y"));
  EXPECT_FALSE(db.HasProfilePath());
  EXPECT_EQ(db.GetKey(0)->GetCount(), 2);
  // Clearing the statistics also sets the linked key's count back to 0.
  db.ClearKeyStats();
  EXPECT_EQ(db.GetKey(0)->GetCount(), 0);
}

// While a run is in progress, opening fails with ERROR_BUSY. Resetting, changing the input folder,
// adding all keys and saving then all leave the profile as it was.
TEST_F(ConfigDBTest, ProfileIsNotChangedDuringARun) {
  AddKey(db, "A");
  db.SetInputDir("/inv");
  WriteFileBytes(dir + "/other.ini", "[Column]\r\nCol1=B\r\n[B]\r\nDataType=Char\r\n");
  db.SetRunInProgress(true);
  EXPECT_FALSE(db.OpenProfile(dir + "/other.ini"));
  EXPECT_EQ(plat::GetLastError(), static_cast<DWORD>(ERROR_BUSY));
  db.ResetProfile();
  db.SetInputDir("/elsewhere");
  EXPECT_EQ(db.AddAllDiscoveredKeys(), 0);
  EXPECT_FALSE(db.WriteProfile(dir + "/saved.ini"));
  EXPECT_THAT(KeyNames(db), ElementsAre("A"));
  EXPECT_EQ(db.GetInputDir(), "/inv");
  db.SetRunInProgress(false);
  EXPECT_TRUE(db.OpenProfile(dir + "/other.ini"));
  EXPECT_THAT(KeyNames(db), ElementsAre("B"));
}

// The questions and dialogs of the key-list page, recorded, with scripted answers.
class ScriptedUi : public IProfileUi {
 public:
  std::vector<std::string> calls;
  // This is the answer every AskYesNo gives. Browsing always declines and a delete is always
  // confirmed.
  bool yes = false;
  void ShowMessage(IDialogControls*, const std::string& text, const std::string&, Icon) override {
    calls.push_back("message " + text);
  }
  bool AskYesNo(IDialogControls*, const std::string& text, const std::string& caption, Icon, bool defaultNo) override {
    calls.push_back("ask " + text + (defaultNo ? " (No)" : "") + " | " + caption);
    return yes;
  }
  bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string&) override {
    calls.push_back("browse");
    return false;
  }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>& names) override {
    calls.push_back("delete " + std::to_string(names.size()));
    return IDOK;
  }
};

class KeyListPageTest : public ConfigDBTest {
 protected:
  KeyListPageTest() : ConfigDBTest(CProfileContext{&ui}) {}
  // The page as a sheet shows it, with its keys as rows and the named rows selected.
  void Show(const std::vector<std::string>& keys, const std::vector<std::string>& selected = {}) {
    for (const std::string& key : keys) AddKey(db, key);
    db.OnInitDialog();
    db.OnSetActive();
    for (int row = 0; row < db.GetListCtrl().GetItemCount(); ++row) {
      const std::string name = db.GetListCtrl().GetItemText(row, 0);
      db.GetListCtrl().SetItemSelected(row, std::find(selected.begin(), selected.end(), name) != selected.end());
    }
  }
  // Row names are run together, each selected one followed by '*'. For example, "B*D*ACE" means B
  // and D are selected.
  std::string Rows() {
    std::string rows;
    for (int row = 0; row < db.GetListCtrl().GetItemCount(); ++row) {
      rows += db.GetListCtrl().GetItemText(row, 0);
      if (db.GetListCtrl().IsItemSelected(row)) rows += "*";
    }
    return rows;
  }
  ScriptedUi ui;
};

// Selected rows move as a block: "Up" with C and D selected gives "AC*D*BE". Moving rows does not
// mark the profile changed, and only UpdateData(TRUE) puts the keys into the row order.
TEST_F(KeyListPageTest, MovesChangeTheRowsAndTheKeysTakeTheirOrderWhenSaved) {
  struct Case {
    std::vector<std::string> selected;
    void (CConfigDB::*move)();
    const char* rows;
  } cases[] = {
      {{"B", "D"}, &CConfigDB::OnMoveTop, "B*D*ACE"},
      {{"B", "D"}, &CConfigDB::OnMoveBottom, "ACEB*D*"},
      {{"B", "D"}, &CConfigDB::OnMoveUp, "B*AD*CE"},
      {{"B", "D"}, &CConfigDB::OnMoveDown, "ACB*ED*"},
      {{"C", "D"}, &CConfigDB::OnMoveUp, "AC*D*BE"},
      {{"B", "C"}, &CConfigDB::OnMoveDown, "ADB*C*E"},
      // A selected row at the end it moves to: nothing moves at all.
      {{"A", "C"}, &CConfigDB::OnMoveUp, "A*BC*DE"},
      {{"A", "C"}, &CConfigDB::OnMoveTop, "A*BC*DE"},
      {{"C", "E"}, &CConfigDB::OnMoveDown, "ABC*DE*"},
      {{"C", "E"}, &CConfigDB::OnMoveBottom, "ABC*DE*"},
      {{}, &CConfigDB::OnMoveTop, "ABCDE"},
  };
  for (const Case& c : cases) {
    db.RemoveAllItems();
    Show({"A", "B", "C", "D", "E"}, c.selected);
    (db.*c.move)();
    EXPECT_EQ(Rows(), c.rows) << ::testing::PrintToString(c.selected);
    EXPECT_FALSE(db.IsModified());
    // The key list follows when the page's data are saved.
    ASSERT_TRUE(db.UpdateData(TRUE));
    std::string keys;
    for (const std::string& name : KeyNames(db)) keys += name;
    std::string rows = c.rows;
    rows.erase(std::remove(rows.begin(), rows.end(), '*'), rows.end());
    EXPECT_EQ(keys, rows);
  }
  // None of the moves may ask or tell the user anything.
  EXPECT_TRUE(ui.calls.empty());
}

// "Add all" is greyed until the last run has produced statistics.
TEST_F(KeyListPageTest, AddAllMakesAnUnnamedProfileOfTheLastRunsKeysAndIsGreyedWithoutThem) {
  WriteFileBytes(dir + "/p.ini", "[Column]\r\nCol1=Old\r\n[Old]\r\nDataType=Char\r\n");
  ASSERT_TRUE(db.OpenProfile(dir + "/p.ini"));
  db.SetInputDir("/inv");
  db.OnInitDialog();
  EXPECT_FALSE(db.Fields().IsEnabled(IDC_ADD_ALL));

  for (const char* key : {"X", "Y", "x"}) db.AddKeyValue(key, "1");
  db.OnInitDialog();
  db.OnSetActive();
  EXPECT_TRUE(db.Fields().IsEnabled(IDC_ADD_ALL));
  // A changed profile is offered for saving first; No drops it.
  db.SetModifiedFlag(true);
  db.OnAddAllKeys();
  ASSERT_EQ(ui.calls.size(), 1u);
  EXPECT_THAT(KeyNames(db), ElementsAre("X", "Y"));
  EXPECT_EQ(Rows(), "XY");
  EXPECT_FALSE(db.HasProfilePath());
  EXPECT_EQ(db.Fields().GetText(IDC_PROFILE_PATH), "");
  // The profile without a path is marked changed, while its other settings such as the input
  // folder are kept.
  EXPECT_TRUE(db.IsModified());
  EXPECT_EQ(db.GetKey(0)->GetCount(), 2);
  EXPECT_EQ(db.GetInputDir(), "/inv");  // the settings stay as they were
}

// 254 keys are applied without asking. A 255th brings one question in the page caption with No as
// the default, filled with 254 and 255. Answering No leaves UpdateData false, and Yes applies all
// 255.
TEST_F(KeyListPageTest, ApplyingMoreThan254KeysAsksFirst) {
  std::vector<std::string> keys;
  for (int i = 0; i < 254; ++i) keys.push_back("K" + std::to_string(i));
  Show(keys);
  EXPECT_TRUE(db.UpdateData(TRUE));
  EXPECT_TRUE(ui.calls.empty());

  AddKey(db, "K254");
  // The list is refilled so that the new key has a row.
  db.GetListCtrl().DeleteAllItems();
  db.FillList();
  EXPECT_FALSE(db.UpdateData(TRUE));  // No: the page stays as it is
  ASSERT_EQ(ui.calls.size(), 1u);
  EXPECT_EQ(ui.calls[0], "ask " + plat::FormatMessage(plat::LoadString(212), {std::int64_t{254}, std::int64_t{255}}) +
                             " (No) | " + plat::LoadString(197));
  ui.yes = true;
  EXPECT_TRUE(db.UpdateData(TRUE));
  EXPECT_EQ(db.GetItemCount(), 255);
}

class TableFileTest : public ConfigDBTest {
 protected:
  // Each test starts with keys A and B (alias "Bee"), the table switched on, and an output folder
  // given with a trailing separator.
  void SetUp() override {
    ConfigDBTest::SetUp();
    AddKey(db, "A");
    AddKey(db, "B", "Bee");
    db.ConfigPage().SetCreateDatabase(true);
    db.SetOutputDir(dir + "/out/");
    db.SetTableName("catalog.tab");
  }
  // Each CCatalogFile is kept in files for the life of the fixture, since a record is made from
  // its file and takes its folder name from it.
  std::unique_ptr<CCatalogRecord> Record(const std::string& folder, const std::string& text) {
    files.push_back(std::make_unique<CCatalogFile>(folder, "catalog.ini"));
    return files.back()->ParseText(text, &db);
  }
  std::vector<std::unique_ptr<CCatalogFile>> files;
};

// The header names the columns by alias where one exists. Folder names are written in upper case.
// "b" fills B because names match ignoring case, and of two A lines the first wins. The record
// with no key of the profile is not counted, leaving 3. The longest folder is "\\SRV1\share\data":
// 2+4+1+5+1+4 = 17 characters.
TEST_F(TableFileTest, LinesOfAFullRun) {
  ASSERT_TRUE(db.OpenOutputFile());  // the missing output folder is made
  ASSERT_TRUE(db.WriteHeader());
  EXPECT_TRUE(db.WriteRecord(*Record("\\\\SRV1\\share\\data", "[X]\nB=2\n")));
  EXPECT_TRUE(db.WriteRecord(*Record("/inv/none", "[X]\nC=1\n")));  // no key of the profile: no line
  EXPECT_TRUE(db.WriteRecord(*Record("/inv/s2", "[X]\nb=1\nA=a\tb\nA=second\n")));
  // A TAB in a value or a folder name becomes a blank: every line keeps its three fields.
  EXPECT_TRUE(db.WriteRecord(*Record("/inv/s\t3", "[X]\nB=x\t\ty\n")));
  EXPECT_EQ(db.GetRecordCount(), 3);
  EXPECT_EQ(db.GetLongestFolderLength(), 17);
  // Nothing replaces a table until the run completes.
  EXPECT_FALSE(fs::exists(dir + "/out/catalog.tab"));
  ASSERT_TRUE(db.CommitOutputFile());
  EXPECT_EQ(ReadFileBytes(dir + "/out/catalog.tab"),
            "UniqueKey\tA\tBee\r\n\\\\SRV1\\SHARE\\DATA\t\t2\r\n/INV/S2\ta b\t1\r\n/INV/S 3\t\tx  y\r\n");
  EXPECT_THAT(FilesIn(dir + "/out"), ElementsAre("catalog.tab"));
}

// Closing without committing must leave the previous table byte for byte, with no temporary file
// beside it.
TEST_F(TableFileTest, RunWithoutCommitKeepsThePreviousTable) {
  fs::create_directories(dir + "/out");
  WriteFileBytes(dir + "/out/catalog.tab", "previous\r\n");
  ASSERT_TRUE(db.OpenOutputFile());
  ASSERT_TRUE(db.WriteHeader());
  ASSERT_TRUE(db.WriteRecord(*Record("/inv/s1", "[X]\nA=1\n")));
  db.CloseOutputFile();
  EXPECT_EQ(ReadFileBytes(dir + "/out/catalog.tab"), "previous\r\n");
  EXPECT_THAT(FilesIn(dir + "/out"), ElementsAre("catalog.tab"));
}

// A name that is empty or leads out of the output folder is refused, both when opening and by
// BuildCatalog. With the switch off, every step succeeds and not even the output folder is made.
TEST_F(TableFileTest, NamesThatLeaveTheFolderAreRefusedAndSwitchOffWritesNothing) {
  for (const char* name : {"..", "../x.tab", "sub/x.tab", "sub\\x.tab", ""}) {
    db.SetTableName(name);
    EXPECT_FALSE(db.OpenOutputFile()) << name;
    EXPECT_FALSE(db.BuildCatalog()) << name;
  }
  db.ConfigPage().SetCreateDatabase(false);
  EXPECT_TRUE(db.OpenOutputFile());
  EXPECT_TRUE(db.WriteHeader());
  EXPECT_TRUE(db.WriteRecord(*Record("/inv/s1", "[X]\nA=1\n")));
  EXPECT_TRUE(db.CommitOutputFile());
  EXPECT_TRUE(db.BuildCatalog());
  EXPECT_FALSE(fs::exists(dir + "/out"));
}
}  // namespace
