// The database builder over real folders: search order, skipped folders and links, the callbacks
// in order, failures and stops; and through the run control, as the view drives it (these also
// run under ThreadSanitizer).
#include "database/db_builder.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "console/run_control.h"
#include "console/system_helpers.h"
#include "database/catalog_item.h"
#include "database/config_db.h"
#include "database/db_nodes.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/message_format.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "tests/support/test_env.h"
#include "transfer/server_result_list.h"

namespace {
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;

// Records the calls; the end is posted to the user-interface thread as the view does.
class RecordingObserver : public IDBBuilderObserver {
 public:
  // The observer holds the dispatcher by reference; the fixture declares the dispatcher before the
  // observer, so the dispatcher is built first and outlives it.
  explicit RecordingObserver(plat::gui::QueueUiDispatcher& d) : dispatcher(d) {}
  void OnDatabaseCreationStarting() override { Add("starting"); }
  void ShowFoundCount(int n) override { Add("found " + std::to_string(n)); }
  void OnCountingFiles() override { Add("counting"); }
  void OnCreatingDatabase() override { Add("creating"); }
  // The hook runs after the call is recorded and from inside the builder's callback, so a test can
  // act at a chosen file, as the stop test does on the second one.
  void OnFileStarted() override {
    Add("file");
    if (onFileStarted) onFileStarted();
  }
  void OnRecordRead(const CCatalogRecord& r) override { Add("record " + r.GetFolderName()); }
  void OnFileFinished() override { Add("finished"); }
  // Only the flag is set, and it is set by a task the dispatcher runs, which is what Run's wait
  // checks; the flag is not guarded by the mutex.
  void PostDatabaseCreationFinished() override {
    dispatcher.Post([this] { ended = true; });
  }
  // Returns a copy taken under the lock, so the test can read it while the builder may still be
  // adding calls.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  std::function<void()> onFileStarted;
  bool ended = false;

 private:
  // Every callback records through here under the mutex, because the builder's calls and the
  // test's reads may come from different threads.
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
  }
  plat::gui::QueueUiDispatcher& dispatcher;
  std::mutex mutex;
  std::vector<std::string> calls;
};

// A message as the builder keeps it: on one line, without trailing blanks.
std::string OneLine(std::string text) {
  // For example, "a\nb  " becomes "a b". An all-blank text gives npos from find_last_not_of, npos
  // + 1 wraps to 0, and erase(0) leaves it empty.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text.erase(text.find_last_not_of(' ') + 1);
}

class DBBuilderTest : public ::testing::Test {
 protected:
  // The input folder itself is not created here; only Inventory makes it, which the missing-folder
  // test relies on. The profile has one key, Name.
  void SetUp() override {
    root = testenv::MakeTempDir("builder");
    in = root + "/in";
    auto* key = new CCatalogItem();
    key->SetKeyName("Name");
    db.AddItem(key);
    db.SetInputDir(in);
    db.SetInputFile("catalog.ini");
    db.ConfigPage().SetCreateDatabase(true);
    db.SetOutputDir(root + "/out");
    db.SetTableName("catalog.tab");
    builder.SetProfile(&db);
  }
  // Each file holds a [Catalog] section with Name set to the given value and Other=1, with CRLF
  // line ends; the Other line is what the key statistics count.
  void Inventory(const std::string& relative, const std::string& name) {
    fs::create_directories(fs::path(in + "/" + relative).parent_path());
    WriteFileBytes(in + "/" + relative, "[Catalog]\r\nName=" + name + "\r\nOther=1\r\n");
  }
  // The flag is cleared first because it stays true after the previous run; without that, RunUntil
  // would return at once.
  void Run() {
    observer.ended = false;
    builder.StartCreation(&observer);
    dispatcher.RunUntil([this] { return observer.ended; });
  }
  std::string root, in;
  plat::gui::QueueUiDispatcher dispatcher;
  CConfigDB db{CProfileContext::None()};
  CDBBuilder builder;
  RecordingObserver observer{dispatcher};
};

TEST_F(DBBuilderTest, SearchesInNameOrderSkippingHiddenFoldersAndLinks) {
  Inventory("b/catalog.ini", "b");
  Inventory("a/x/CATALOG.INI", "ax");
  Inventory("a/catalog.ini", "a");
  // A folder whose name starts with a dot is not searched, so "hidden" never appears.
  Inventory(".svn/catalog.ini", "hidden");
  // The file name differs from catalog.ini by more than case, so it is not found; "CATALOG.INI"
  // under a/x is found.
  Inventory("c/catalog.ini.bak", "other name");
  // The link leads to a, which is reached anyway, so it adds no file.
  fs::create_directory_symlink(in + "/a", in + "/link");
  Inventory("catalog.ini", "top");
  Run();
  ASSERT_TRUE(builder.IsDone());
  std::vector<std::string> found;
  for (int i = 0; i < builder.GetFoundFileCount(); ++i) found.push_back(builder.GetFoundFile(i)->GetPath());
  // Entries are taken in name order within each folder, files and folders alike: in the input
  // folder a, b, then catalog.ini; in a, catalog.ini before x.
  EXPECT_THAT(found, ElementsAre(in + "/a/catalog.ini", in + "/a/x/CATALOG.INI", in + "/b/catalog.ini",
                                 in + "/catalog.ini"));
  // Each row is the file's folder in code page 932 upper case, a tab, and its Name value; the
  // top-level file's key is the input folder itself.
  EXPECT_EQ(ReadFileBytes(root + "/out/catalog.tab"),
            "UniqueKey\tName\r\n" + plat::cp932::ToUpper(in) + "/A\ta\r\n" + plat::cp932::ToUpper(in) +
                "/A/X\tax\r\n" + plat::cp932::ToUpper(in) + "/B\tb\r\n" + plat::cp932::ToUpper(in) + "\ttop\r\n");
  const auto calls = observer.Calls();
  ASSERT_GE(calls.size(), 7u);
  // The count is shown as 0 before counting starts, then once for each file found, 1 to 4.
  EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 7),
              ElementsAre("starting", "found 0", "counting", "found 1", "found 2", "found 3", "found 4"));
  // Only the first file's calls are checked: after "creating", each file gives file, record with
  // its folder key, and finished.
  EXPECT_THAT(std::vector<std::string>(calls.begin() + 7, calls.begin() + 11),
              ElementsAre("creating", "file", "record " + plat::cp932::ToUpper(in) + "/A", "finished"));
  // The two keys seen are Name and Other; Other is counted 4 times, once for each file, since each
  // holds Other=1.
  EXPECT_EQ(db.GetKeyStatCount(), 2);
  EXPECT_EQ(db.GetKeyStat(db.FindKeyStat("Other"))->GetCount(), 4);

  // The next run first shows the files of this one.
  Run();
  // calls.size() is the first run's length, so this index is the second run's second call, just
  // after "starting": it shows 4 from the first run, where the first run showed 0.
  EXPECT_EQ(observer.Calls()[calls.size() + 1], "found 4");
}

// A server folder reached through a link is searched like any other; a folder reached twice is
// searched once; a link to a folder that holds it is told and not followed. Two folders whose
// names differ only in case are told with the UniqueKey they share.
TEST_F(DBBuilderTest, LinkedFoldersAreSearchedOnceAndLoopsAreTold) {
  Inventory("a/catalog.ini", "a");
  fs::create_directories(root + "/elsewhere/srv9");
  WriteFileBytes(root + "/elsewhere/srv9/catalog.ini", "[Catalog]\r\nName=srv9\r\n");
  // srv9 lies outside the input folder and is reached only through this link; it is found under
  // the link's path.
  fs::create_directory_symlink(root + "/elsewhere/srv9", in + "/srv9");
  // This second way into a gives no second search and no warning.
  fs::create_directory_symlink(in + "/a", in + "/again");
  // Both this link and the next lead to a folder that holds a, so each is a loop; they are warned
  // of in name order, root before up.
  fs::create_directory_symlink(in, in + "/a/up");
  fs::create_directory_symlink(root, in + "/a/root");
  Inventory("B/catalog.ini", "B");
  // B and b are two folders here; both map to the UniqueKey ending in /B, so one warning names
  // both files and the shared key.
  Inventory("b/catalog.ini", "b");
  Run();
  ASSERT_TRUE(builder.IsDone());
  std::vector<std::string> found;
  for (int i = 0; i < builder.GetFoundFileCount(); ++i) found.push_back(builder.GetFoundFile(i)->GetPath());
  // Links come after the other folders.
  EXPECT_THAT(found, ElementsAre(in + "/a/catalog.ini", in + "/B/catalog.ini", in + "/b/catalog.ini",
                                 in + "/srv9/catalog.ini"));
  const std::string key = plat::cp932::ToUpper(in) + "/B";
  EXPECT_THAT(builder.GetRunWarnings(),
              ElementsAre(OneLine(plat::FormatMessage(plat::LoadString(IDS_FOLDER_LINK_LOOP), {in + "/a/root"})),
                          OneLine(plat::FormatMessage(plat::LoadString(IDS_FOLDER_LINK_LOOP), {in + "/a/up"})),
                          OneLine(plat::FormatMessage(plat::LoadString(IDS_SAME_UNIQUE_KEY),
                                                      {in + "/B/catalog.ini", in + "/b/catalog.ini", key}))));
  // Loops and a shared key are warnings only, so no note is left.
  EXPECT_TRUE(builder.GetRunNotes().empty());
}

TEST_F(DBBuilderTest, MissingFolderAndUnreadableFiles) {
  Run();  // no input folder at all
  EXPECT_FALSE(builder.IsDone());
  // The search fails before "creating", so the calls end after the second "found 0" and no table
  // is written.
  EXPECT_EQ(builder.GetRunError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_THAT(observer.Calls(), ElementsAre("starting", "found 0", "counting", "found 0"));
  EXPECT_FALSE(fs::exists(root + "/out/catalog.tab"));
  // The failure names the folder.
  EXPECT_THAT(builder.GetRunNotes(), ElementsAre(OneLine(plat::FormatMessage(
                                         plat::LoadString(IDS_FOLDER_NOT_SEARCHED),
                                         {in, FormatSystemError(ERROR_PATH_NOT_FOUND)}))));

  // A file without "[" gives no record and no "finished"; the run still completes.
  fs::create_directories(in + "/s1");
  WriteFileBytes(in + "/s1/catalog.ini", "no section here\r\n");
  Inventory("s2/catalog.ini", "two");
  Run();
  EXPECT_TRUE(builder.IsDone());
  const auto calls = observer.Calls();
  // Both files are started, but only s2's is finished.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "file"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "finished"), 1);
  // Told, but no failure.
  EXPECT_TRUE(builder.GetRunNotes().empty());
  EXPECT_THAT(builder.GetRunWarnings(),
              ElementsAre(plat::FormatMessage(plat::LoadString(IDS_NOT_INVENTORY), {in + "/s1/catalog.ini"})));

  // An empty input file name finds nothing: the table holds the header only.
  db.SetInputFile("");
  Run();
  EXPECT_TRUE(builder.IsDone());
  // s1 and s2 still exist, yet the table has no rows.
  EXPECT_EQ(ReadFileBytes(root + "/out/catalog.tab"), "UniqueKey\tName\r\n");
}

TEST_F(DBBuilderTest, StopDuringTheBuildKeepsThePreviousTable) {
  // A complete first run leaves the table that the stopped run must not replace.
  for (int i = 0; i < 5; ++i) Inventory("s" + std::to_string(i) + "/catalog.ini", std::to_string(i));
  Run();
  ASSERT_TRUE(builder.IsDone()) << builder.GetRunError() << ::testing::PrintToString(observer.Calls());
  const std::string complete = ReadFileBytes(root + "/out/catalog.tab");

  Inventory("s9/catalog.ini", "new");
  int files = 0;
  observer.onFileStarted = [&] {
    // The stop is requested from inside the builder's own callback as the second file starts.
    if (++files == 2) builder.Cancel();
  };
  Run();
  EXPECT_FALSE(builder.IsDone());
  EXPECT_EQ(builder.GetRunError(), static_cast<DWORD>(ERROR_CANCELLED));
  // The table is byte for byte the previous run's, and the listing below shows no other file left
  // in the output folder.
  EXPECT_EQ(ReadFileBytes(root + "/out/catalog.tab"), complete);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(root + "/out")) left.push_back(e.path().filename().string());
  EXPECT_THAT(left, ElementsAre("catalog.tab"));

  // A stop carries over into no later run.
  observer.onFileStarted = nullptr;
  Run();
  EXPECT_TRUE(builder.IsDone());
}

TEST_F(DBBuilderTest, InventoryPassedOverIsToldAndTheRunGoesOn) {
  Inventory("good/catalog.ini", "good");
  Inventory("bad\xff/catalog.ini", "not cp932");        // a name code page 932 cannot hold
  Inventory("a\\b/catalog.ini", "separator");          // a name holding a separator
  // A hidden folder is never searched, so its unreadable name gives no note.
  Inventory(".hidden\xff/catalog.ini", "never searched");
  Inventory("big/catalog.ini", "too large");
  // One byte over the limit is enough to pass the file over.
  fs::resize_file(in + "/big/catalog.ini", CCatalogFile::kMaxFileSize + 1);
  Run();
  ASSERT_TRUE(builder.IsDone()) << builder.GetRunError();
  EXPECT_EQ(ReadFileBytes(root + "/out/catalog.tab"),
            "UniqueKey\tName\r\n" + plat::cp932::ToUpper(in) + "/GOOD\tgood\r\n");
  const std::string prefix = in + "/";
  // Names the code page cannot hold show '?' in place of the character; the notes follow name
  // order, a?b before bad?, with the oversized file last.
  EXPECT_THAT(builder.GetRunNotes(),
              ElementsAre(OneLine(plat::FormatMessage(plat::LoadString(51081), {prefix + "a?b", FormatSystemError(ERROR_INVALID_NAME)})),
                          OneLine(plat::FormatMessage(plat::LoadString(51081),
                                              {prefix + "bad?", FormatSystemError(ERROR_NO_UNICODE_TRANSLATION)})),
                          plat::FormatMessage(plat::LoadString(51080), {prefix + "big/catalog.ini", std::int64_t{64}})));
}

TEST_F(DBBuilderTest, AnOutputFolderAnotherDataSourceUsesIsRefusedBeforeAnythingIsWritten) {
  // Clearing the current-user store leaves only the data source saved below.
  fs::remove_all(plat::reg::RootDir(plat::reg::Root::CurrentUser));
  fs::create_directories(root + "/out");
  WriteFileBytes(root + "/out/catalog.tab", "the other table\r\n");
  CDBSys catalog;
  catalog.SetSystem(FALSE);
  auto* ds = static_cast<CDBDs*>(catalog.CreateChild("Other"));
  catalog.AddChild(ds);
  // "Other" is registered on the output folder, which already holds its own table.
  ASSERT_TRUE(ds->SetPath(root + "/out"));
  ASSERT_TRUE(catalog.SaveAll());
  Inventory("s1/catalog.ini", "one");
  db.ConfigPage().SetDSN("Mine");
  // Two spellings of one folder, with a dot and a trailing separator, are both refused.
  for (const std::string& folder : {root + "/out", root + "/./out/"}) {
    db.SetOutputDir(folder);
    Run();
    EXPECT_FALSE(builder.IsDone()) << folder;
    EXPECT_EQ(builder.GetRunError(), static_cast<DWORD>(ERROR_BUSY));
    EXPECT_THAT(builder.GetRunNotes(), ElementsAre(OneLine(plat::FormatMessage(plat::LoadString(207), {std::string("Other")}))));
    // The refusal comes before any write, so the other source's table is untouched.
    EXPECT_EQ(ReadFileBytes(root + "/out/catalog.tab"), "the other table\r\n");
  }
  // The data source's own folder is its own to write.
  db.ConfigPage().SetDSN("other");
  // "other" matches "Other" ignoring case, so the run is allowed and completes.
  Run();
  EXPECT_TRUE(builder.IsDone());
  EXPECT_TRUE(builder.GetRunNotes().empty());
  // The store is cleared again so later tests do not see "Other".
  fs::remove_all(plat::reg::RootDir(plat::reg::Root::CurrentUser));
}

// The run control's database stage with the real builder and profile.
class DatabaseView : public CRunControl {
 public:
  // Only the database stage is real: the pool and timer overrides do nothing, and the profile is
  // held by reference.
  DatabaseView(CServerResultList& list, plat::gui::QueueUiDispatcher& d, CConfigDB& db) : CRunControl(list, d), db(db) {}
  CConfigDB& db;
  CDBBuilder builder;
  bool registered = false;
  std::vector<std::string> closes;

 protected:
  void SetStartTimerWindow(int, int) override {}
  void KillStartTimerWindow(int) override {}
  BOOL StartPool() override { return FALSE; }
  void CancelPool() override {}
  void ResetPool() override {}
  // The profile is marked in progress before the build starts; FinishBuilderRun clears the mark
  // again.
  BOOL StartBuilder() override {
    builder.SetProfile(&db);
    db.SetRunInProgress(true);
    return builder.StartCreation(&DatabaseObserver());
  }
  void CancelBuilder() override { builder.Cancel(); }
  void ResetBuilder() override { builder.ResetCancel(); }
  // registered follows IsDone, and the builder's error is handed back for the control to judge the
  // run.
  bool FinishBuilderRun(DWORD& error) override {
    db.SetRunInProgress(false);
    error = builder.GetRunError();
    registered = builder.IsDone() != 0;
    return registered;
  }
  std::vector<std::string> GetDatabaseRunNotes() override { return builder.GetRunNotes(); }
  int GetFoundFileCount() const override { return builder.GetFoundFileCount(); }
  bool HasServerProfile() const override { return false; }
  bool HasDatabaseProfile() const override { return true; }
  bool CreatesDatabase() const override { return db.IsCreateDatabase(); }
  int GetTransferEntryCount() const override { return 0; }
  int GetTransferDirection() const override { return 0; }
  bool GetLogAutoSave() const override { return false; }
  std::string GetLogDirectory() const override { return ""; }
  bool OpenProfile(Profile, const std::string&) override { return true; }
  // Answering yes lets OnStop stop the run without a dialog.
  int AskStop() override { return IDYES; }
};

TEST_F(DBBuilderTest, RunControlDrivesTheBuilderToTheEnd) {
  for (int i = 0; i < 20; ++i) Inventory("s" + std::to_string(i) + "/catalog.ini", std::to_string(i));
  CServerResultList list;
  DatabaseView view(list, dispatcher, db);
  EXPECT_TRUE(view.StartDatabaseCreation());
  EXPECT_TRUE(view.IsRunning());
  // While a run is going, commands are disabled and the profile is marked in progress.
  EXPECT_FALSE(view.AreCommandsEnabled());
  EXPECT_TRUE(db.IsRunInProgress());
  dispatcher.RunUntil([&] { return !view.IsRunning(); });
  EXPECT_TRUE(view.registered);
  EXPECT_FALSE(view.HasRunFailed());
  EXPECT_FALSE(db.IsRunInProgress());
  // All 20 files written in this test count as finished.
  EXPECT_EQ(view.GetFinishedCount(), 20);

  // A failed run says so; a stopped one is no failure.
  db.SetInputDir(root + "/missing");
  view.StartDatabaseCreation();
  dispatcher.RunUntil([&] { return !view.IsRunning(); });
  EXPECT_TRUE(view.HasRunFailed());
  EXPECT_EQ(view.GetTrayTip(), plat::LoadString(51030));

  // A run that passed inventory over completes, registers, and still counts as failed.
  db.SetInputDir(in);
  fs::resize_file(in + "/s3/catalog.ini", CCatalogFile::kMaxFileSize + 1);
  view.StartDatabaseCreation();
  dispatcher.RunUntil([&] { return !view.IsRunning(); });
  EXPECT_TRUE(view.registered);
  EXPECT_TRUE(view.HasRunFailed());
  EXPECT_EQ(view.GetTrayTip(), plat::LoadString(51082));
  // 19 is the 20 files less s3's oversized one.
  EXPECT_EQ(view.GetFinishedCount(), 19);

  // With s3's file gone, the stop case runs on readable files only.
  fs::remove(in + "/s3/catalog.ini");
  view.StartDatabaseCreation();
  // The stop comes straight after the start, before the dispatcher runs anything.
  view.OnStop();
  dispatcher.RunUntil([&] { return !view.IsRunning(); });
  EXPECT_FALSE(view.HasRunFailed());
}
}  // namespace
