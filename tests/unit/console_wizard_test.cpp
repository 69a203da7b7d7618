// The console-setup wizard's flow without windows: the pages are driven as the sheet drives
// them (first display, choice, Next, Finish) over the real profile pages and real files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "console/recent_profile_list.h"
#include "database/config_db.h"
#include "platform/gui/message_box.h"
#include "platform/message_format.h"
#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "profiles/common_dir_item.h"
#include "profiles/config_dest.h"
#include "profiles/config_general.h"
#include "profiles/config_server.h"
#include "profiles/transfer_file_item.h"
#include "tests/support/test_env.h"
#include "transfer/server_item.h"
#include "wizards/console_task_file.h"
#include "wizards/wiz_nt.h"
#include "wizards/wiz_srv_sheet.h"

namespace {
using testenv::Cp932;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;

// Resources stub: every image position is -1 and the profile folder is empty; only the local
// folder can be set.
struct NoAppResources : IConfigAppResources {
  int GetSmallImagePos(int) const override { return -1; }
  std::string GetProfileDir() const override { return ""; }
  std::string GetLocalProfileDir() const override { return localDir; }
  std::string localDir;  // where the file dialogs open
};

// Records every message; the profile pages' questions are answered No.
struct RecordingUi : IProfileUi {
  void ShowMessage(IDialogControls*, const std::string& text, const std::string&, Icon) override { texts.push_back(text); }
  bool AskYesNo(IDialogControls*, const std::string& text, const std::string&, Icon, bool) override {
    texts.push_back(text);
    return false;
  }
  // Records the request and returns browsed as the chosen path; an empty browsed acts as a
  // cancelled dialog.
  bool BrowseFile(IDialogControls*, const CFileDialogRequest& r, std::string& path) override {
    requests.push_back(r);
    path = browsed;
    return !browsed.empty();
  }
  // Every delete confirmation is answered IDOK.
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>&) override { return IDOK; }
  std::vector<std::string> texts;
  std::vector<CFileDialogRequest> requests;
  std::string browsed;
};

// The view's four live pages.
struct LivePages {
  // All four pages share one context, so they all report through RecordingUi and read the same
  // resources.
  explicit LivePages(const CProfileContext& context) : server(context), general(context), dest(context), db(context) {}
  CConfigServer server;
  CConfigGeneral general;
  CConfigDest dest;
  CConfigDB db;
};

class ConsoleWizardFlow : public ::testing::Test {
 protected:
  // XDG_CONFIG_HOME is pointed into a fresh temp folder, so configuration written during a test,
  // such as the recent lists read back through CRecentProfileList, starts empty for each test. The
  // previous value is restored in TearDown.
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    m_savedConfig = old ? old : "";
    m_dir = testenv::MakeTempDir("wizard");
    setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
    // Every message box is captured with its text, caption and style and answered IDOK, so tests
    // can count and compare messages without windows.
    plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string& caption, long style) {
      m_boxes.push_back(text);
      m_captions.push_back(caption);
      m_styles.push_back(style);
      return IDOK;
    });
    m_pages = std::make_unique<LivePages>(m_context);
  }
  void TearDown() override {
    // The sheet is destroyed before the pages because it was built over pointers to them, and its
    // destruction shows the live pages again (see the hide test).
    m_sheet.reset();
    m_pages.reset();
    plat::gui::SetMessageBoxHook({});
    setenv("XDG_CONFIG_HOME", m_savedConfig.c_str(), 1);
  }

  // The mode is set before BuildPages; the page-order test shows that server mode gives eleven
  // pages and database mode eight.
  void Build(bool serverMode) {
    m_sheet = std::make_unique<CWizSrvSheet>(IDS_CONSOLE_WIZARD);
    if (serverMode) m_sheet->SetServerMode(true);
    else m_sheet->SetDatabaseMode(true);
    m_sheet->BuildPages(nullptr, &m_pages->server, &m_pages->general, &m_pages->dest, &m_pages->db);
  }
  // First display of a page, a choice, the path and the hide box, then Next.
  static long Choose(CWizPage& page, int choice, const std::string& path, bool hide = false) {
    page.OnInitDialog();
    page.OnChoiceButton(choice);
    page.Fields().SetText(IDC_WIZ_PROFILE, path);
    page.Fields().SetCheck(IDC_HIDE_WIZARD, hide ? 1 : 0);
    return page.OnWizardNext();
  }
  // What the user puts into empty live pages.
  void FillLivePages() {
    auto* server = new CServerItem(&m_pages->server);
    server->SetName("S1");
    server->SetValue("\\\\127.0.0.2\\data");
    m_pages->server.AddItem(server);
    auto* dir = new CCommonDirItem();
    dir->SetName("XCURDIR");
    dir->SetValue("D:\\Share\\Apps");
    m_pages->general.AddItem(dir);
    auto* entry = new CTransferFileItem();
    entry->SetName("/data/source");
    entry->SetValue("\\apps");
    m_pages->dest.AddItem(entry);
  }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  // The exact bytes expected for a server-mode [Console] section: CRLF line ends, each path in
  // quotes, and the keys in this order.
  static std::string Section(const std::string& s, const std::string& g, const std::string& d) {
    return "[Console]\r\nServerProfile=\"" + s + "\"\r\nGeneralProfile=\"" + g + "\"\r\nDestributeProfile=\"" + d +
           "\"\r\n";
  }
  // The three server-console profiles as files of their own.
  void WriteExistingProfiles() {
    // Saves filled pages to their own files, then swaps in empty pages, so the files are the only
    // source of the items.
    FillLivePages();
    ASSERT_TRUE(m_pages->server.SaveProfile(Path("old-s.txt")));
    ASSERT_TRUE(m_pages->general.SaveProfile(Path("old-g.ini")));
    ASSERT_TRUE(m_pages->dest.SaveProfile(Path("old-d.ini")));
    m_pages = std::make_unique<LivePages>(m_context);
  }

  NoAppResources m_resources;
  RecordingUi m_ui;
  const CProfileContext m_context{&m_ui, nullptr, &m_resources};
  std::string m_savedConfig;
  std::string m_dir;
  std::vector<std::string> m_boxes, m_captions;
  std::vector<long> m_styles;
  std::unique_ptr<LivePages> m_pages;
  std::unique_ptr<CWizSrvSheet> m_sheet;
};

TEST_F(ConsoleWizardFlow, PagesOfEachModeInSheetOrder) {
  Build(true);
  // Server mode's page templates in sheet order. The recent name shows which recent list the task
  // page uses.
  ASSERT_EQ(m_sheet->GetPageCount(), 11);
  const unsigned server[] = {1089, 1082, 1018, 1085, 1015, 1091, 1048, 1047, 1087, 1027, 1088};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(m_sheet->GetPage(i)->GetTemplateId(), server[i]) << i;
  EXPECT_EQ(m_sheet->m_pgTask.m_strRecentName, "ServerConsole");
  m_sheet.reset();
  Build(false);
  std::vector<unsigned> ids;
  for (int i = 0; i < m_sheet->GetPageCount(); ++i) ids.push_back(m_sheet->GetPage(i)->GetTemplateId());
  EXPECT_EQ(ids, (std::vector<unsigned>{1089, 1092, 1076, 1075, 1093, 1061, 1063, 1088}));
  EXPECT_EQ(m_sheet->m_pgTask.m_strRecentName, "DatabaseConsole");
}

TEST_F(ConsoleWizardFlow, NewProfilesAreSavedAndTheTaskFileNamesThemByteForByte) {
  Build(true);
  const std::string task = Path("night.vrj");
  ASSERT_EQ(Choose(m_sheet->m_pgTask, IDC_NEW, task), plat::gui::kWizardGoOn);
  // A new task file names nothing yet: the first page's load empties it and loading stops.
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(Choose(m_sheet->m_pgServer, IDC_NEW, Path("s.txt")), plat::gui::kWizardGoOn);
  EXPECT_EQ(Choose(m_sheet->m_pgGeneral, IDC_NEW, Path("g.ini")), plat::gui::kWizardGoOn);
  // Choosing receive sets the live transfer page's direction to 0; the transfer-choice test shows
  // that send gives 1.
  EXPECT_EQ(Choose(m_sheet->m_pgDest, IDC_CHOICE_RECEIVE, Path("d.ini")), plat::gui::kWizardGoOn);
  EXPECT_EQ(m_pages->dest.GetDirection(), 0);
  // Items are added after the choices, as a user would fill the live pages, and Finish saves them
  // into the new files.
  FillLivePages();
  ASSERT_TRUE(m_sheet->m_pgComplete.OnWizardFinish());
  // The new task file holds only the [Console] section, naming the three profile paths as chosen.
  EXPECT_EQ(ReadFileBytes(task), Section(Path("s.txt"), Path("g.ini"), Path("d.ini")));
  for (const char* file : {"s.txt", "g.ini", "d.ini"}) EXPECT_FALSE(ReadFileBytes(Path(file)).empty()) << file;
  CRecentProfileList recent;
  recent.SetName("ServerConsole");
  recent.Load();
  // Finish also puts the task at the head of the server console's recent list.
  EXPECT_EQ(recent.GetFirst(), task);
  // The console reads the same profiles from it.
  EXPECT_EQ(console_task::ReadProfilePath(task, "DestributeProfile"), Path("d.ini"));
}

// Names typed without a folder are taken in the folder the page's file dialog opens in, so the
// task file, the profiles it names and the recent list hold full paths that work from any folder.
TEST_F(ConsoleWizardFlow, NamesTypedWithoutAFolderBecomeFullPaths) {
  const std::string local = testenv::MakeTempDir("local");
  m_resources.localDir = local;
  m_pages = std::make_unique<LivePages>(m_context);  // the pages take their dialog folder when made
  Build(true);
  CWizTaskWelcome& t = m_sheet->m_pgTask;
  ASSERT_EQ(Choose(t, IDC_NEW, "night.vrj"), plat::gui::kWizardGoOn);
  EXPECT_EQ(t.GetProfilePath(), local + "/night.vrj");
  EXPECT_EQ(t.Fields().GetText(IDC_WIZ_PROFILE), local + "/night.vrj") << "the page shows what it took";
  EXPECT_EQ(Choose(m_sheet->m_pgServer, IDC_NEW, "srv.txt"), plat::gui::kWizardGoOn);
  // Relative parts are resolved too: "./sub/../g.ini" ends up as local + "/g.ini".
  EXPECT_EQ(Choose(m_sheet->m_pgGeneral, IDC_NEW, "./sub/../g.ini"), plat::gui::kWizardGoOn);
  // An absolute path is kept as given.
  EXPECT_EQ(Choose(m_sheet->m_pgDest, IDC_CHOICE_SEND, Path("d.ini")), plat::gui::kWizardGoOn);
  FillLivePages();
  ASSERT_TRUE(m_sheet->m_pgComplete.OnWizardFinish());
  EXPECT_EQ(ReadFileBytes(local + "/night.vrj"), Section(local + "/srv.txt", local + "/g.ini", Path("d.ini")));
  EXPECT_FALSE(ReadFileBytes(local + "/srv.txt").empty());
  CRecentProfileList recent;
  recent.SetName("ServerConsole");
  recent.Load();
  EXPECT_EQ(recent.GetFirst(), local + "/night.vrj");

  // The same task chosen again by its bare name: found in the same folder, its profiles loaded.
  m_sheet.reset();
  m_pages = std::make_unique<LivePages>(m_context);
  Build(true);
  m_sheet->m_pgTask.OnInitDialog();
  m_sheet->m_pgTask.OnUseExisting();
  m_sheet->m_pgTask.Fields().SetText(IDC_WIZ_PROFILE, "night.vrj");
  ASSERT_EQ(m_sheet->m_pgTask.OnWizardNext(), plat::gui::kWizardGoOn);
  // No message box means the task and every profile it names were opened.
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(m_pages->server.GetProfilePath(), local + "/srv.txt");
  EXPECT_EQ(m_pages->server.GetItemCount(), 1);
}

// A log folder typed as a bare name is stored as the full path beside the new transfer profile,
// so that a scheduled run finds it from any working folder.
TEST_F(ConsoleWizardFlow, ALogFolderTypedWithoutAFolderIsStoredAsAFullPath) {
  // The profile folder has to exist before Finish; the failed-save test shows that saving into a
  // missing folder fails.
  ASSERT_EQ(::mkdir(Path("profiles").c_str(), 0700), 0);
  Build(true);
  ASSERT_EQ(Choose(m_sheet->m_pgTask, IDC_NEW, Path("night.vrj")), plat::gui::kWizardGoOn);
  ASSERT_EQ(Choose(m_sheet->m_pgServer, IDC_NEW, Path("s.txt")), plat::gui::kWizardGoOn);
  ASSERT_EQ(Choose(m_sheet->m_pgGeneral, IDC_NEW, Path("g.ini")), plat::gui::kWizardGoOn);
  ASSERT_EQ(Choose(m_sheet->m_pgDest, IDC_CHOICE_SEND, Path("profiles/d.ini")), plat::gui::kWizardGoOn);
  // What the log page took from its fields.
  m_pages->dest.LogPage().m_bAutoSave = 1;
  m_pages->dest.LogPage().m_strFolder = "runlogs";
  FillLivePages();
  ASSERT_TRUE(m_sheet->m_pgComplete.OnWizardFinish());
  plat::IniFile saved;
  ASSERT_TRUE(saved.Load(Path("profiles/d.ini")));
  EXPECT_EQ(saved.Get("Log", "DIR"), Path("profiles/runlogs"));
  EXPECT_EQ(m_pages->dest.GetLogDirectory(), Path("profiles/runlogs"));
}

// An existing task that is not there: the page names the file and the system's reason, and stays.
TEST_F(ConsoleWizardFlow, AnExistingTaskThatIsNotThereIsSaidWithTheReason) {
  Build(true);
  CWizTaskWelcome& t = m_sheet->m_pgTask;
  t.OnInitDialog();
  t.OnUseExisting();
  t.Fields().SetText(IDC_WIZ_PROFILE, Path("gone.vrj"));
  // Next stays on the page. A single box holds string 7 with the path, followed by the system's
  // not-found text on a second line, and focus returns to the path field.
  EXPECT_EQ(t.OnWizardNext(), plat::gui::kWizardStay);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0], plat::FormatMessage(plat::LoadString(7), {Path("gone.vrj")}) + "\n" +
                            Cp932("指定されたファイルが見つかりません。"));
  EXPECT_EQ(t.Fields().GetFocusId(), IDC_WIZ_PROFILE);
}

TEST_F(ConsoleWizardFlow, ExistingProfilesAreLoadedAndLeftUntouched) {
  WriteExistingProfiles();
  const std::string before = ReadFileBytes(Path("old-g.ini"));
  Build(true);
  const std::string task = Path("use.vrj");
  // The task starts with a comment line, an unrelated section, and a [Console] section that holds
  // only the database key.
  WriteFileBytes(task, "; kept\r\n[Other]\r\nKey=1\r\n[Console]\r\nDatabaseProfile=\"x.ini\"\r\n");
  Choose(m_sheet->m_pgTask, IDC_NEW, task);
  EXPECT_EQ(Choose(m_sheet->m_pgServer, IDC_EXISTING, Path("old-s.txt")), plat::gui::kWizardGoOn);
  EXPECT_EQ(m_pages->server.GetItemCount(), 1);
  // The hide box is ticked on the general page only, and the live general page then reports itself
  // hidden in the wizard.
  EXPECT_EQ(Choose(m_sheet->m_pgGeneral, IDC_EXISTING, Path("old-g.ini"), true), plat::gui::kWizardGoOn);
  EXPECT_TRUE(m_pages->general.IsHiddenInWizard()) << "hidden with 1266";
  EXPECT_EQ(Choose(m_sheet->m_pgDest, IDC_EXISTING, Path("old-d.ini")), plat::gui::kWizardGoOn);
  EXPECT_EQ(m_pages->dest.GetItemCount(), 1);
  ASSERT_TRUE(m_sheet->m_pgComplete.OnWizardFinish());
  // The other mode's key is gone, other sections stay.
  EXPECT_EQ(ReadFileBytes(task), "; kept\r\n[Other]\r\nKey=1\r\n" +
                                     Section(Path("old-s.txt"), Path("old-g.ini"), Path("old-d.ini")));
  EXPECT_EQ(ReadFileBytes(Path("old-g.ini")), before);
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ConsoleWizardFlow, ExistingTaskWithHideLoadsEveryProfileAndHidesEveryPage) {
  WriteExistingProfiles();
  const std::string task = Path("task.vrj");
  WriteFileBytes(task, Section(Path("old-s.txt"), Path("old-g.ini"), Path("old-d.ini")));
  // Seeds the recent list so that the task page's first display offers this task.
  CRecentProfileList recent;
  recent.SetName("ServerConsole");
  recent.Add(task);
  recent.Save();
  Build(true);
  CWizTaskWelcome& t = m_sheet->m_pgTask;
  t.OnInitDialog();
  // With the task at the head of the recent list, the first display selects use-existing, fills in
  // its path and ticks hide.
  EXPECT_TRUE(t.IsUseExisting());
  EXPECT_EQ(t.Fields().GetText(IDC_WIZ_PROFILE), task);
  EXPECT_EQ(t.Fields().GetCheck(IDC_HIDE_WIZARD), 1);
  // Next reads each profile path from the task and loads the three live pages from those files.
  ASSERT_EQ(t.OnWizardNext(), plat::gui::kWizardGoOn);
  EXPECT_EQ(m_pages->server.GetProfilePath(), Path("old-s.txt"));
  EXPECT_EQ(m_pages->general.GetItemCount(), 1);
  EXPECT_EQ(m_pages->dest.GetItemCount(), 1);
  // Every choice page, live page and companion is skipped: the next page shown is the last.
  EXPECT_FALSE(m_sheet->m_pgServer.OnSetActive());
  EXPECT_FALSE(m_sheet->m_pgDest.OnSetActive());
  EXPECT_FALSE(m_sheet->m_pgDest.m_pgDest2.OnSetActive());
  EXPECT_TRUE(m_pages->dest.IsHiddenInWizard());
  // Finish writes the same section back, so the task's bytes stay unchanged.
  ASSERT_TRUE(m_sheet->m_pgComplete.OnWizardFinish());
  EXPECT_EQ(ReadFileBytes(task), Section(Path("old-s.txt"), Path("old-g.ini"), Path("old-d.ini")));
  EXPECT_TRUE(m_boxes.empty());
  // Destroying the wizard shows the live pages again in the console's own sheets.
  m_sheet.reset();
  EXPECT_FALSE(m_pages->general.IsHiddenInWizard());
  EXPECT_FALSE(m_pages->dest.IsHiddenInWizard());
}

TEST_F(ConsoleWizardFlow, ProfilesThatCannotBeOpenedAreReported) {
  WriteExistingProfiles();
  Build(true);
  // A choice page stays on a file that is not there and says so.
  Choose(m_sheet->m_pgTask, IDC_NEW, Path("t.vrj"));
  // The missing file gives one box: string 7 with the path, caption string 225, and an OK button
  // with the error icon.
  EXPECT_EQ(Choose(m_sheet->m_pgServer, IDC_EXISTING, Path("missing.txt")), plat::gui::kWizardStay);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0], plat::FormatMessage(plat::LoadString(7), {Path("missing.txt")}));
  EXPECT_EQ(m_captions[0], plat::LoadString(225));
  EXPECT_EQ(m_styles[0], MB_OK | MB_ICONERROR);
  EXPECT_EQ(Choose(m_sheet->m_pgGeneral, IDC_EXISTING, m_dir), plat::gui::kWizardStay) << "a folder";
  // An existing task naming a missing general profile: said once, and the pages from there on
  // are shown although the task was taken with the wizard hidden.
  const std::string task = Path("broken.vrj");
  WriteFileBytes(task, Section(Path("old-s.txt"), Path("gone.ini"), Path("old-d.ini")));
  // Clears the earlier box so that only messages from loading the task are counted.
  m_boxes.clear();
  m_sheet->m_pgTask.OnUseExisting();
  m_sheet->m_pgTask.Fields().SetText(IDC_WIZ_PROFILE, task);
  m_sheet->m_pgTask.Fields().SetCheck(IDC_HIDE_WIZARD, 1);
  // Next still goes on despite the missing profile, and the one box names that file.
  EXPECT_EQ(m_sheet->m_pgTask.OnWizardNext(), plat::gui::kWizardGoOn);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].find(Path("gone.ini")), std::string::npos);
  EXPECT_FALSE(m_sheet->m_pgServer.OnSetActive()) << "loaded, stays hidden";
  // From the failing general profile onward, the choice pages and the live transfer page are no
  // longer hidden.
  EXPECT_FALSE(m_sheet->m_pgGeneral.m_bHidden);
  EXPECT_FALSE(m_sheet->m_pgDest.m_bHidden);
  EXPECT_FALSE(m_pages->dest.IsHiddenInWizard());
}

// Covers the task, server and transfer choice pages; the transfer page takes a send choice where
// the others take IDC_NEW.
TEST_F(ConsoleWizardFlow, EmptyPathIsRefusedOnEveryChoicePageButNotGoingBack) {
  Build(true);
  for (CWizPage* page : {static_cast<CWizPage*>(&m_sheet->m_pgTask), static_cast<CWizPage*>(&m_sheet->m_pgServer),
                         static_cast<CWizPage*>(&m_sheet->m_pgDest)}) {
    m_boxes.clear();
    // An empty path on Next stays on the page, shows string 228 and puts focus on the path field.
    EXPECT_EQ(Choose(*page, page == &m_sheet->m_pgDest ? IDC_CHOICE_SEND : IDC_NEW, ""),
              plat::gui::kWizardStay);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], plat::LoadString(228));
    EXPECT_EQ(page->Fields().GetFocusId(), IDC_WIZ_PROFILE);
    page->OnWizardBack();
    EXPECT_TRUE(page->DoDataExchange(true)) << "Back takes the empty path";
  }
}

// Finish fails at each new profile in turn: nothing of the old task file changes.
TEST_F(ConsoleWizardFlow, AFailedSaveLeavesTheOldTaskFileByteIdentical) {
  // The old task bytes, which are checked after each failed Finish.
  const std::string oldTask = "[Console]\r\nServerProfile=\"/old/s.txt\"\r\n[Keep]\r\nA=1\r\n";
  // Each pass points one of the three new profiles into a missing folder so its save fails. A
  // fresh sheet and fresh pages per pass keep the passes apart.
  for (int failing = 0; failing < 3; ++failing) {
    SCOPED_TRACE(failing);
    m_sheet.reset();
    m_pages = std::make_unique<LivePages>(m_context);
    Build(true);
    const std::string dir = testenv::MakeTempDir("fail");
    const std::string task = dir + "/t.vrj";
    WriteFileBytes(task, oldTask);
    // Only the profile whose index equals failing goes under the missing subfolder; with failing
    // 1, only g.ini is affected.
    auto at = [&](int i, const char* name) { return (i == failing ? dir + "/missing/" : dir + "/") + name; };
    Choose(m_sheet->m_pgTask, IDC_NEW, task);
    Choose(m_sheet->m_pgServer, IDC_NEW, at(0, "s.txt"));
    Choose(m_sheet->m_pgGeneral, IDC_NEW, at(1, "g.ini"));
    Choose(m_sheet->m_pgDest, IDC_CHOICE_SEND, at(2, "d.ini"));
    FillLivePages();
    m_ui.texts.clear();
    m_boxes.clear();
    EXPECT_FALSE(m_sheet->m_pgComplete.OnWizardFinish());
    EXPECT_EQ(ReadFileBytes(task), oldTask);
    // The failure reaches the user either through the profile UI or through a message box, and
    // exactly one message is shown in total.
    EXPECT_EQ(m_ui.texts.size() + m_boxes.size(), 1u) << "the failure is said once";
  }
  // The task file itself cannot be written (its path is a folder): refused with a message, and
  // the recent list does not gain it.
  m_boxes.clear();
  const std::string folder = testenv::MakeTempDir("taskfolder");
  // Reuses the last pass's sheet, whose transfer profile pointed into a missing folder. Its path
  // is moved into a real folder, so the only bad path left is the task, which is a folder.
  m_sheet->m_pgDest.m_strPath = folder + "/d.ini";
  m_sheet->m_pgTask.m_strPath = folder;
  EXPECT_FALSE(m_sheet->m_pgComplete.OnWizardFinish());
  EXPECT_EQ(m_boxes.size(), 1u);
  CRecentProfileList recent;
  recent.SetName("ServerConsole");
  recent.Load();
  // The recent list is empty because no Finish in this test succeeded, and the test started from a
  // fresh configuration folder.
  EXPECT_EQ(recent.GetCount(), 0);
}

TEST_F(ConsoleWizardFlow, DatabaseModeWritesTheDatabaseKeyAlone) {
  Build(false);
  const std::string task = Path("db.vrj");
  // A full server-mode section followed by a [Note] section.
  WriteFileBytes(task, Section("/s.txt", "/g.ini", "/d.ini") + "[Note]\r\nx=y\r\n");
  // A server-console task: only "DatabaseProfile" is read, and it is missing.
  Choose(m_sheet->m_pgTask, IDC_EXISTING, task, false);
  EXPECT_EQ(m_boxes.size(), 1u) << "the task names no database profile";
  EXPECT_FALSE(m_pages->db.HasProfilePath());
  EXPECT_EQ(m_pages->server.GetProfilePath(), "") << "no other page is read";
  ASSERT_EQ(Choose(m_sheet->m_pgDatabase, IDC_NEW, Path("db.ini")), plat::gui::kWizardGoOn);
  EXPECT_TRUE(m_sheet->m_pgDatabase.m_pgSearch.OnSetActive()) << "a new profile searches";
  EXPECT_EQ(m_sheet->m_pgDatabase.m_pgSearch.m_bSearching, false) << "no view: nothing started";
  ASSERT_TRUE(m_sheet->m_pgComplete.OnWizardFinish());
  // The server keys are gone, [Note] stays, and a [Console] section holding only DatabaseProfile
  // is written after it.
  EXPECT_EQ(ReadFileBytes(task), "[Note]\r\nx=y\r\n[Console]\r\nDatabaseProfile=\"" + Path("db.ini") + "\"\r\n");
  CRecentProfileList recent;
  recent.SetName("DatabaseConsole");
  recent.Load();
  EXPECT_EQ(recent.GetFirst(), task);
}

TEST_F(ConsoleWizardFlow, DatabaseChoiceShowsOrSkipsTheSearchAndTheSettingsPages) {
  Build(false);
  // An existing database profile whose input folder is /inv, so whether it was loaded shows
  // through GetInputDir.
  WriteFileBytes(Path("have.ini"), "[DB]\r\nInputDir=/inv\r\n");
  Choose(m_sheet->m_pgTask, IDC_NEW, Path("t.vrj"));
  struct Case {
    int choice;
    bool hide;
    // The expected visibility of the search page, the input page and the live database page.
    bool search, input, keys;
  } cases[] = {{IDC_NEW, false, true, true, true},
               {IDC_EXISTING, false, false, true, true},
               {IDC_EXISTING, true, false, false, false}};
  // IDC_NEW shows all three pages with an empty input folder. Existing skips only the search page,
  // and existing with hide skips all three while still loading /inv.
  for (const Case& c : cases) {
    ASSERT_EQ(Choose(m_sheet->m_pgDatabase, c.choice, Path("have.ini"), c.hide), plat::gui::kWizardGoOn);
    EXPECT_EQ(!m_sheet->m_pgDatabase.m_pgSearch.m_bHidden, c.search) << c.choice << c.hide;
    EXPECT_EQ(m_pages->db.InputPage().OnSetActive(), c.input) << c.choice << c.hide;
    EXPECT_EQ(!m_pages->db.IsHiddenInWizard(), c.keys) << c.choice << c.hide;
    EXPECT_EQ(m_pages->db.GetInputDir(), c.choice == IDC_EXISTING ? "/inv" : "");
  }
}

TEST_F(ConsoleWizardFlow, TransferChoiceDecidesWhichPagesFollow) {
  WriteExistingProfiles();
  Build(true);
  // settings means sheet pages 6 and 7, explanation means the transfer page's companion, and
  // fileList means the live transfer page; a direction of -1 means it is not checked.
  struct Case {
    int choice;
    bool hide;
    bool settings, explanation, fileList;
    int direction;
  } cases[] = {{IDC_CHOICE_SEND, false, true, true, true, 1},
               {IDC_CHOICE_RECEIVE, false, true, true, true, 0},
               {IDC_NEW, false, true, false, false, -1},
               {IDC_EXISTING, false, true, false, true, -1},
               {IDC_EXISTING, true, false, false, false, -1}};
  CWizSrvDest& page = m_sheet->m_pgDest;
  // Send and receive show every page. A new profile shows only the settings, an existing one also
  // shows the file list, and existing with hide skips them all.
  for (const Case& c : cases) {
    // The trace tag is the choice times ten plus the hide flag.
    SCOPED_TRACE(c.choice * 10 + c.hide);
    ASSERT_EQ(Choose(page, c.choice, c.choice == IDC_EXISTING ? Path("old-d.ini") : Path("n.ini"), c.hide),
              plat::gui::kWizardGoOn);
    EXPECT_EQ(m_sheet->GetPage(6)->OnSetActive(), c.settings);
    EXPECT_EQ(m_sheet->GetPage(7)->OnSetActive(), c.settings);
    EXPECT_EQ(page.m_pgDest2.OnSetActive(), c.explanation);
    EXPECT_EQ(!m_pages->dest.IsHiddenInWizard(), c.fileList);
    if (c.direction >= 0) {
      EXPECT_EQ(m_pages->dest.GetDirection(), c.direction);
    }
  }
  // Switching to a new kind empties the path typed for an existing profile.
  page.OnChoiceButton(IDC_EXISTING);
  page.Fields().SetText(IDC_WIZ_PROFILE, "typed");
  page.OnChoiceButton(IDC_CHOICE_SEND);
  EXPECT_EQ(page.Fields().GetText(IDC_WIZ_PROFILE), "");
  // The hide box is disabled once a send choice is made.
  EXPECT_FALSE(page.Fields().IsEnabled(IDC_HIDE_WIZARD));
}

TEST_F(ConsoleWizardFlow, TransferPageKnowsTheGeneralFoldersAndTheirParents) {
  Build(true);
  // Three general folders: a nested drive path, a plain name, and a path ending in a backslash.
  for (const char* d : {"D:\\Share\\Apps", "Plain", "C:\\Data\\"}) {
    auto* dir = new CCommonDirItem();
    dir->SetName("X");
    dir->SetValue(d);
    m_pages->general.AddItem(dir);
  }
  // Activating the transfer page gives the live transfer page each general folder followed by its
  // parent, when it has one. The trailing backslash is dropped for the parent, and "Plain" has no
  // parent.
  m_sheet->m_pgDest.OnSetActive();
  EXPECT_EQ(m_pages->dest.GetKnownDirectories(),
            (std::vector<std::string>{"D:\\Share\\Apps", "D:\\Share", "Plain", "C:\\Data\\", "C:\\Data"}));
}

TEST_F(ConsoleWizardFlow, DefaultGeneralProfile) {
  // Expected order: the file named under Control/GeneralProfile in the settings file if it is a
  // file, else General.ini in the profile folder, else General.ini in the local folder, else an
  // empty string.
  const std::string dir = testenv::MakeTempDir("gen");
  const std::string local = testenv::MakeTempDir("genlocal");
  WriteFileBytes(dir + "/named.ini", "");
  WriteFileBytes(dir + "/General.ini", "");
  WriteFileBytes(local + "/General.ini", "");
  const std::string settings = dir + "/vidiv.ini";
  struct Case {
    std::string named, profileDir, localDir, expected;
  } cases[] = {
      {dir + "/named.ini", dir, local, dir + "/named.ini"},
      {dir, dir, local, dir + "/General.ini"},  // a folder is no profile
      {dir + "/gone.ini", "", local, local + "/General.ini"},
      {"", dir + "/", "", dir + "/General.ini"},
      {"", testenv::MakeTempDir("empty"), "", ""},
      {"", "", "", ""},  // no folder: never the root of the file system
  };
  // The profile folder given with a trailing slash still yields a single separator before
  // General.ini.
  for (const Case& c : cases) {
    // Each case rewrites the key first, so no case depends on a value left by an earlier one.
    plat::WritePrivateProfileString("Control", "GeneralProfile", c.named.c_str(), settings);
    EXPECT_EQ(CWizSrvGeneral::FindDefaultProfile(settings, c.profileDir, c.localDir), c.expected) << c.named;
  }
}

TEST_F(ConsoleWizardFlow, TaskBrowseAsksForAConsoleTaskFile) {
  Build(true);
  CWizTaskWelcome& t = m_sheet->m_pgTask;
  // The stub returns this path. In new-task mode the browse is a save dialog for .vrj files using
  // filter string 232.
  m_ui.browsed = Path("picked.vrj");
  t.OnBrowse();
  ASSERT_EQ(m_ui.requests.size(), 1u);
  EXPECT_FALSE(m_ui.requests[0].bOpen) << "a new task is saved";
  EXPECT_EQ(m_ui.requests[0].strDefaultExt, "vrj");
  EXPECT_EQ(m_ui.requests[0].strFilter, plat::LoadString(232));
  EXPECT_EQ(t.Fields().GetText(IDC_WIZ_PROFILE), Path("picked.vrj"));
  t.OnUseExisting();
  t.OnBrowse();
  // After switching to use-existing, the second browse is an open dialog.
  EXPECT_TRUE(m_ui.requests[1].bOpen);
}

}  // namespace

namespace {
// The NT-console wizard's search nodes without windows.
TEST(NtConsoleSearchNodes, NodesFromTheViewAndTheNodeChecks) {
  // The view's server profile becomes a non-catalog node placed ahead of the folder's catalog
  // node; an empty value adds no node.
  struct Case {
    std::string profile, folder;
    std::vector<std::pair<bool, std::string>> nodes;
  } cases[] = {{"/p/servers.txt", "/inv", {{false, "/p/servers.txt"}, {true, "/inv"}}},
               {"", "/inv", {{true, "/inv"}}},
               {"", "", {}}};
  for (const Case& c : cases) {
    CSearchNodeListDlg list;
    list.AddNodes(c.profile, c.folder);
    std::vector<std::pair<bool, std::string>> got;
    for (const CSearchNodeDlg* n : list.Nodes()) got.emplace_back(n->IsCatalog(), n->GetLocation());
    EXPECT_EQ(got, c.nodes) << c.profile << c.folder;
  }

  std::vector<std::string> boxes;
  plat::gui::SetMessageBoxHook([&](wxWindow*, const std::string& text, const std::string&, long) {
    boxes.push_back(text);
    return IDOK;
  });
  // A new node with no location is refused with string 222, and focus goes to the location field.
  CSearchNodeDlg node;
  node.OnInitDialog();
  EXPECT_FALSE(node.OnOK()) << "no location";
  EXPECT_EQ(boxes, std::vector<std::string>{plat::LoadString(222)});
  EXPECT_EQ(node.Fields().GetFocusId(), IDC_LOCATION);
  // After switching the kind radios to catalog and entering a location, OK succeeds and the node
  // reports both values.
  node.Fields().SetCheck(IDC_KIND_SERVER, 0);
  node.Fields().SetCheck(IDC_KIND_CATALOG, 1);
  node.Fields().SetText(IDC_LOCATION, "/catalogs");
  EXPECT_TRUE(node.OnOK());
  EXPECT_TRUE(node.IsCatalog());
  EXPECT_EQ(node.GetLocation(), "/catalogs");
  // Clears the hook, whose lambda captures the local boxes vector by reference, so later tests do
  // not write into it after it goes out of scope.
  plat::gui::SetMessageBoxHook({});
}
}  // namespace
