// The console view's commands through its command table: every id reaches its handler, the
// availability in each run state, the refusal of profile commands during a run, a failed save,
// the questions before changes are dropped, the viewer's start.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/console_commands.h"
#include "console/console_dialogs.h"
#include "console/console_help.h"
#include "console/copy_console_wnd.h"
#include "console/system_helpers.h"
#include "platform/gui/message_box.h"
#include "platform/string_table.h"
#include "profiles/item_dlg.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"
#include "transfer/server_item.h"
#include "transfer/server_result_list_wnd.h"

namespace {

// The dialogs of the commands, recorded, with scripted answers.
class FakeDialogs : public IConsoleDialogs {
 public:
  // One tag per dialog opened, such as "edit 2" or "start 3"; tests compare the last tag or the
  // whole list.
  std::vector<std::string> calls;
  std::vector<std::string> newServers;  // names AddServers returns
  // Shared by the configure sheet and the transfer sheet.
  int sheetResult = IDOK;
  int startResult = IDCANCEL;
  // Copied into the caller's choice whenever the start dialog runs.
  StartChoice startChoice;
  bool hasWizard = true;
  int wizardResult = IDCANCEL;
  // When false, StartProgram fails with ERROR_FILE_NOT_FOUND.
  bool programStarts = true;
  std::vector<std::string> programArgs;

  // Each scripted name becomes a new server with the value \\name\data; an empty list counts as a
  // cancelled dialog.
  int AddServers(wxWindow*, CConfigServer&, std::vector<CServerItem*>& added) override {
    calls.push_back("add");
    for (const std::string& name : newServers) {
      auto* s = new CServerItem(nullptr);
      s->SetName(name);
      s->SetValue("\\\\" + name + "\\data");
      added.push_back(s);
    }
    return newServers.empty() ? IDCANCEL : IDOK;
  }
  int EditServers(wxWindow*, CConfigServer&, const std::vector<CServerItem*>& servers) override {
    calls.push_back("edit " + std::to_string(servers.size()));
    // Appends "-x" to each name so the list shows that the edit reached every row.
    for (CServerItem* s : servers) s->SetName(s->GetName() + "-x");
    return IDOK;
  }
  int RunConfigureSheet(wxWindow*, CConfigGeneral&, CConfigServer&) override {
    calls.push_back("configure");
    return sheetResult;
  }
  int RunTransferSheet(wxWindow*, CConfigDest&) override {
    calls.push_back("transfer-sheet");
    return sheetResult;
  }
  int RunStartDialog(wxWindow*, int count, CConfigDest&, std::time_t*, StartChoice& choice) override {
    calls.push_back("start " + std::to_string(count));
    choice = startChoice;
    return startResult;
  }
  int RunHideDialog(CHideWindowDlg&, wxWindow*) override {
    calls.push_back("hide");
    return IDOK;
  }
  bool HasServerWizard() const override { return hasWizard; }
  // When set, it runs while the wizard counts as open, so a test can read the view at that moment.
  std::function<void()> onServerWizard;  // what the wizard sees of the view when it opens
  int RunServerWizard(wxWindow*, CConfigServer&, CConfigGeneral&, CConfigDest&, CConfigDB&) override {
    calls.push_back("server-wizard");
    if (onServerWizard) onServerWizard();
    return wizardResult;
  }
  int RunDatabaseWizard(wxWindow*, CCopyConsoleWnd&) override {
    calls.push_back("database-wizard");
    return wizardResult;
  }
  int RunScheduleWizard(wxWindow*) override {
    calls.push_back("schedule-add");
    return IDCANCEL;
  }
  int RunScheduleDelete(wxWindow*) override {
    calls.push_back("schedule-delete");
    return IDCANCEL;
  }
  int RunNtConsoleWizard(wxWindow*, const std::string&, const std::string&) override {
    calls.push_back("nt-console");
    return IDCANCEL;
  }
  // argv is recorded as given; error is written only on failure.
  bool StartProgram(const std::vector<std::string>& argv, DWORD& error) override {
    calls.push_back("program");
    programArgs = argv;
    if (!programStarts) error = ERROR_FILE_NOT_FOUND;
    return programStarts;
  }
};

// The profile pages' questions and file dialogs, scripted.
class FakeUi : public IProfileUi {
 public:
  std::vector<std::string> calls;
  bool yes = false;
  std::string openPath, savePath;  // empty: the dialog is cancelled
  int deleteAnswer = IDOK;

  void ShowMessage(IDialogControls*, const std::string& text, const std::string&, Icon) override {
    calls.push_back("message " + text);
  }
  bool AskYesNo(IDialogControls*, const std::string&, const std::string&, Icon, bool) override {
    calls.push_back("ask");
    return yes;
  }
  bool BrowseFile(IDialogControls*, const CFileDialogRequest& request, std::string& path) override {
    calls.push_back(request.bOpen ? "browse-open" : "browse-save");
    // The scripted path is handed back; an empty one makes the dialog count as cancelled.
    path = request.bOpen ? openPath : savePath;
    return !path.empty();
  }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>& names) override {
    calls.push_back("delete " + std::to_string(names.size()));
    return deleteAnswer;
  }
};

class ConsoleCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The view relies on the started global application, e.g. the viewer path kept in theApp.
    ASSERT_TRUE(EnsureConsoleAppStarted());
    frame = new wxFrame(nullptr, wxID_ANY, "console", wxDefaultPosition, wxSize(900, 500));
    // The view's profile questions and file dialogs go to the scripted ui.
    view = std::make_unique<CCopyConsoleWnd>(WindowContextAsking(ui));
    view->SetCommandsEnabled(TRUE);
    // Servers added before CreateWnd, so the new window lists alpha, beta and gamma.
    for (const char* name : {"alpha", "beta", "gamma"}) AddServer(name);
    ASSERT_TRUE(view->CreateWnd(frame, wxRect(0, 0, 880, 460), "KORV", 1000));
    frame->Show();
    // Every box is recorded and answered with boxAnswer.
    previousHook = plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string&, long) {
      boxes.push_back(text);
      return boxAnswer;
    });
  }
  void TearDown() override {
    plat::gui::SetMessageBoxHook(previousHook);
    // The view goes before its frame; processing pending events finishes the frame's deferred
    // destruction before the next test.
    view.reset();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  // The server joins the profile page only; the list shows it after FillServerList.
  void AddServer(const std::string& name) {
    auto* server = new CServerItem(&view->ServerPage());
    server->SetName(name);
    server->SetValue("\\\\" + name + "\\data");
    view->ServerPage().AddItem(server);
  }
  // Only the rows given are selected, as a click and Ctrl+clicks leave them.
  void Select(std::vector<int> rows) {
    CServerResultListWnd* list = view->GetResultListWnd();
    list->ClearSelection();
    for (int row : rows) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  // Rows of the displayed list; PageNames gives the profile's items, and the two differ after an
  // exclusion.
  std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (int row = 0; row < view->ResultList().GetRowCount(); ++row) names.push_back(view->ResultList().GetCellText(row, 0));
    return names;
  }
  std::vector<std::string> PageNames() {
    std::vector<std::string> names;
    for (int i = 0; i < view->ServerPage().GetItemCount(); ++i) names.push_back(view->ServerPage().GetItemAt(i)->GetName());
    return names;
  }

  wxFrame* frame = nullptr;
  std::unique_ptr<CCopyConsoleWnd> view;
  FakeDialogs dialogs;
  FakeUi ui;
  // Declared after dialogs, so the fake exists when the scope routes ConsoleDialogs to it and is
  // still there when the scope is undone.
  CConsoleDialogsScope dialogsScope{&dialogs};
  std::vector<std::string> boxes;
  // No by default, so the Stop question leaves a run going.
  int boxAnswer = IDNO;
  plat::gui::MessageBoxHook previousHook;
};

TEST_F(ConsoleCommandsTest, EveryCommandOfTheTableReachesItsHandler) {
  dialogs.hasWizard = true;
  // The wizard counts as finished, not cancelled.
  dialogs.wizardResult = ID_WIZFINISH;
  // The file dialog of Open is cancelled.
  ui.openPath.clear();
  struct Case {
    int id;
    std::function<void()> prepare;
    std::function<void()> check;
  };
  std::size_t dialogCalls = 0, uiCalls = 0;
  // Each case prepares the view, runs its command, then checks what the handler did; the order
  // matters where a case sets a state a later one relies on, such as the console mode.
  const std::vector<Case> cases = {
      {ID_SERVER_NEW, [] {}, [&] { EXPECT_EQ(view->ResultList().GetRowCount(), 0); }},
      {ID_SERVER_OPEN, [] {}, [&] { EXPECT_EQ(ui.calls.back(), "browse-open"); }},
      {ID_SERVER_SAVE, [] {}, [&] { EXPECT_EQ(ui.calls.back(), "browse-save"); }},
      {ID_SERVER_ADD, [&] { dialogs.newServers = {"delta"}; },
       [&] {
         EXPECT_EQ(RowNames().back(), "delta");
         // The added row is the selection.
         EXPECT_EQ(view->GetResultListWnd()->GetSelectedRows(), std::vector<int>{view->ResultList().GetRowCount() - 1});
       }},
      {ID_SERVER_DELETE, [&] { Select({0}); }, [&] { EXPECT_EQ(ui.calls.back(), "delete 1"); }},
      {ID_SERVER_EDIT, [&] { Select({0}); }, [&] { EXPECT_EQ(dialogs.calls.back(), "edit 1"); }},
      {ID_SHOW_STATUSBAR, [] {}, [&] { EXPECT_FALSE(view->GetState().statusBarShown); }},
      {ID_HIDE, [] {}, [&] {
         EXPECT_EQ(dialogs.calls.back(), "hide");
         EXPECT_FALSE(view->GetWnd()->IsShown());
       }},
      {ID_LIST_LARGEICON, [] {}, [&] { EXPECT_EQ(view->GetViewFlags() & 0xF0, 0x10u); }},
      {ID_LIST_SMALLICON, [] {}, [&] { EXPECT_EQ(view->GetViewFlags() & 0xF0, 0x20u); }},
      {ID_LIST_LIST, [] {}, [&] { EXPECT_EQ(view->GetViewFlags() & 0xF0, 0x40u); }},
      {ID_LIST_DETAILS, [] {}, [&] { EXPECT_EQ(view->GetViewFlags() & 0xF0, 0x80u); }},
      {ID_EXCLUDE, [&] { Select({0}); }, [&] { EXPECT_EQ(view->ResultList().GetRowCount(), 2); }},
      {ID_INCLUDE_ALL, [] {}, [&] { EXPECT_EQ(view->ResultList().GetRowCount(), 3); }},
      {ID_SCHEDULE_ADD, [] {}, [&] { EXPECT_EQ(dialogs.calls.back(), "schedule-add"); }},
      {ID_SCHEDULE_DELETE, [] {}, [&] { EXPECT_EQ(dialogs.calls.back(), "schedule-delete"); }},
      {ID_TRANSFER_START, [] {}, [&] { EXPECT_EQ(dialogs.calls.back(), "start 3"); }},
      // During a run Stop asks its question (answered No: the run goes on).
      {ID_STOP,
       [&] {
         boxes.clear();
         static_cast<CRunControl&>(*view).BeginRun();
       },
       [&] {
         ASSERT_EQ(boxes.size(), 1u);
         EXPECT_EQ(boxes[0], plat::LoadString(IDS_STOP_QUESTION));
         EXPECT_FALSE(view->IsStopping());
         static_cast<CRunControl&>(*view).OnRunFinished();
         boxes.clear();
       }},
      {ID_TRANSFER_WIZARD, [] {}, [&] { EXPECT_EQ(dialogs.calls.back(), "server-wizard"); }},
      {ID_TRANSFER_SETTINGS, [] {}, [&] { EXPECT_EQ(dialogs.calls.back(), "transfer-sheet"); }},
      {ID_CONFIGURE, [] {}, [&] { EXPECT_EQ(dialogs.calls.back(), "configure"); }},
      {ID_VIEW_BAND, [] {}, [&] { EXPECT_TRUE(view->GetViewFlags() & VIEW_TOPBAND_HIDDEN); }},
      {ID_CONSOLE_DATABASE, [] {}, [&] { EXPECT_EQ(view->GetConsoleMode(), 1); }},
      {ID_CONSOLE_TRANSFER, [] {}, [&] { EXPECT_EQ(view->GetConsoleMode(), 0); }},
      // Without effect: no dialog, no box, no switch of the console.
      {ID_CONSOLE_MENU,
       [&] {
         boxes.clear();
         dialogCalls = dialogs.calls.size();
         uiCalls = ui.calls.size();
       },
       [&] {
         EXPECT_EQ(dialogs.calls.size(), dialogCalls);
         EXPECT_EQ(ui.calls.size(), uiCalls);
         EXPECT_TRUE(boxes.empty());
         EXPECT_EQ(view->GetConsoleMode(), 0);
       }},
      {ID_INVENTORY_VIEWER, [] {}, [&] { EXPECT_EQ(dialogs.calls.back(), "program"); }},
      {ID_NT_CONSOLE, [] {}, [&] { EXPECT_EQ(dialogs.calls.back(), "nt-console"); }},
  };
  std::vector<int> covered;
  for (const Case& c : cases) {
    // Each command starts from the three servers of the profile.
    view->FillServerList();
    // Shown again because the hide command hid it.
    view->GetWnd()->Show();
    c.prepare();
    // true means the view handled the id.
    EXPECT_TRUE(view->OnCommand(c.id)) << c.id;
    c.check();
    covered.push_back(c.id);
    // Refilled when a command emptied the profile, so the next case finds its three servers.
    if (view->ServerPage().GetItemCount() == 0) {
      for (const char* name : {"alpha", "beta", "gamma"}) AddServer(name);
    }
  }
  // Every command of the table is covered here, but the frame's and the application's own.
  for (const ConsoleCommand* c = ConsoleCommandsBegin(); c != ConsoleCommandsEnd(); ++c) {
    // Exit and About belong to the frame and the application, so the view reports them unhandled;
    // help is tested on its own below.
    if (c->id == ID_EXIT || c->id == ID_APP_ABOUT || c->id == ID_SHOW_HELP) {
      if (c->id != ID_SHOW_HELP) {
        EXPECT_FALSE(view->OnCommand(c->id)) << c->name;
      }
      continue;
    }
    EXPECT_NE(std::find(covered.begin(), covered.end(), c->id), covered.end()) << c->name;
  }
  // An unknown id is not handled.
  EXPECT_FALSE(view->OnCommand(4242));
}

TEST_F(ConsoleCommandsTest, AvailabilityFollowsTheRunState) {
  // Idle commands are enabled only outside a run, Stop commands only inside one, and all others
  // always.
  auto enabled = [&](int id) { return GetCommandUiState(id, view->GetState()).enabled; };
  auto expect = [&](const char* state, bool idleEnabled, bool stopEnabled) {
    for (const ConsoleCommand* c = ConsoleCommandsBegin(); c != ConsoleCommandsEnd(); ++c) {
      bool want = true;
      if (c->availability == CommandAvailability::Idle) want = idleEnabled;
      if (c->availability == CommandAvailability::Stop) want = stopEnabled;
      EXPECT_EQ(enabled(c->id), want) << state << " " << c->name;
    }
  };
  expect("idle", true, false);
  view->SetStartTime(std::time(nullptr) + 3600);
  // With the start an hour ahead the request only arms a start, so the state still counts as idle.
  ASSERT_EQ(view->OnRunRequest(1, 0), 0);  // armed: the profile commands stay
  expect("scheduled", true, false);
  // Disarmed before the run begins, so no timer fires during the test.
  view->CancelScheduledStart();
  static_cast<CRunControl&>(*view).BeginRun();
  expect("running", false, true);
  // Yes to the Stop question puts the run into stopping, which is still a run for availability.
  boxAnswer = IDYES;
  view->OnStop();
  ASSERT_TRUE(view->IsStopping());
  expect("stopping", false, true);
  static_cast<CRunControl&>(*view).OnRunFinished();
  expect("idle again", true, false);
  // The check marks follow the view.
  view->OnCommand(ID_LIST_SMALLICON);
  EXPECT_TRUE(GetCommandUiState(ID_LIST_SMALLICON, view->GetState()).checked);
  EXPECT_FALSE(GetCommandUiState(ID_LIST_DETAILS, view->GetState()).checked);
  EXPECT_TRUE(GetCommandUiState(ID_SHOW_STATUSBAR, view->GetState()).checked);
}

TEST_F(ConsoleCommandsTest, ProfileCommandsAreRefusedDuringARun) {
  dialogs.newServers = {"delta"};
  static_cast<CRunControl&>(*view).BeginRun();
  Select({0});
  // Each profile command is handled but does nothing during a run: no dialog, no question and the
  // list unchanged.
  for (int id : {ID_SERVER_NEW, ID_SERVER_OPEN, ID_SERVER_SAVE, ID_SERVER_ADD, ID_SERVER_DELETE, ID_SERVER_EDIT,
                 ID_EXCLUDE, ID_INCLUDE_ALL, ID_CONFIGURE, ID_TRANSFER_SETTINGS, ID_TRANSFER_WIZARD})
    EXPECT_TRUE(view->OnCommand(id)) << id;
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_TRUE(ui.calls.empty());
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  // Always-available commands still work; the start command asks the Stop question.
  view->OnCommand(ID_SCHEDULE_ADD);
  EXPECT_EQ(dialogs.calls, std::vector<std::string>{"schedule-add"});
  view->OnCommand(ID_TRANSFER_START);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], plat::LoadString(236));
  // Ends the run so TearDown meets an idle view.
  static_cast<CRunControl&>(*view).OnRunFinished();
}

TEST_F(ConsoleCommandsTest, AFailedSaveKeepsTheChangesMarkedAndASaveLeavesTheRecentList) {
  view->ServerPage().SetModifiedFlag(true);
  const int recent = view->ServerPage().GetRecentProfileCount();
  // A path in a folder that does not exist makes the save fail; the box names the path and the
  // page stays modified.
  ui.savePath = testenv::HomeDir() + "/no-such-folder/servers.txt";
  view->OnCommand(ID_SERVER_SAVE);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("no-such-folder"), std::string::npos);
  EXPECT_TRUE(view->ServerPage().IsModified());

  // A save into an existing folder writes the file, clears the mark and leaves the number of
  // recent profiles as it was.
  ui.savePath = testenv::MakeTempDir("save") + "/servers.txt";
  view->OnCommand(ID_SERVER_SAVE);
  EXPECT_FALSE(view->ServerPage().IsModified());
  EXPECT_TRUE(std::filesystem::exists(ui.savePath));
  EXPECT_EQ(view->ServerPage().GetRecentProfileCount(), recent);
}

TEST_F(ConsoleCommandsTest, ChangesAreOfferedForSavingBeforeTheyAreDropped) {
  view->ServerPage().SetModifiedFlag(true);
  // Yes, then the save dialog is cancelled: nothing is dropped.
  ui.yes = true;
  // New, Open and the wizard each ask first; Yes leads to the save dialog, which is cancelled
  // because savePath is empty, so the command stops with all three servers kept.
  for (int id : {ID_SERVER_NEW, ID_SERVER_OPEN, ID_TRANSFER_WIZARD}) {
    ui.calls.clear();
    view->OnCommand(id);
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"ask", "browse-save"})) << id;
    EXPECT_EQ(PageNames().size(), 3u) << id;
  }
  EXPECT_TRUE(dialogs.calls.empty());
  // No: the changes are dropped and the command goes on.
  ui.yes = false;
  // No drops the changes, and New empties both the profile and the list.
  view->OnCommand(ID_SERVER_NEW);
  EXPECT_TRUE(PageNames().empty());
  EXPECT_EQ(view->ResultList().GetRowCount(), 0);
}

TEST_F(ConsoleCommandsTest, TheDatabaseProfileCommandsKeepUnsavedChangesAsTheServerProfileDoes) {
  CConfigDB& db = view->DatabasePage();
  // A new item named "Name" gives the page an entry to keep or lose.
  db.AddItem(db.CreateItem());
  db.GetItemAt(0)->SetName("Name");
  db.SetModifiedFlag(true);
  // A failed save leaves the changes marked, so the close still asks about them.
  ui.savePath = testenv::HomeDir() + "/no-such-folder/Database.ini";
  view->OnCommand(ID_DB_SAVE);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("no-such-folder"), std::string::npos);
  EXPECT_TRUE(db.IsModified());
  // New offers the changes first: Yes and a cancelled save dialog keep the profile.
  ui.yes = true;
  ui.savePath.clear();
  ui.calls.clear();
  view->OnCommand(ID_DB_NEW);
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"ask", "browse-save"}));
  EXPECT_EQ(db.GetItemCount(), 1);
  EXPECT_TRUE(db.IsModified());
  // No drops them: the page is empty and no longer marked.
  ui.yes = false;
  view->OnCommand(ID_DB_NEW);
  EXPECT_EQ(db.GetItemCount(), 0);
  EXPECT_FALSE(db.IsModified());
  // A save that works clears the mark.
  db.SetModifiedFlag(true);
  ui.savePath = testenv::MakeTempDir("dbsave") + "/Database.ini";
  view->OnCommand(ID_DB_SAVE);
  EXPECT_FALSE(db.IsModified());
  EXPECT_TRUE(std::filesystem::exists(ui.savePath));
}

TEST_F(ConsoleCommandsTest, TheDatabaseWizardOffersAChangedDatabaseProfileFirst) {
  view->DatabasePage().AddItem(view->DatabasePage().CreateItem());
  view->DatabasePage().SetModifiedFlag(true);
  // Yes, then the save dialog is cancelled: the profile stays and no wizard opens.
  ui.yes = true;
  // The wizard never opens while the changes could still be saved.
  view->OnCommand(ID_DB_WIZARD);
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"ask", "browse-save"}));
  EXPECT_EQ(view->DatabasePage().GetItemCount(), 1);
  EXPECT_TRUE(dialogs.calls.empty());
  // No: the profile is dropped and the wizard runs; cancelled, it empties the server page.
  ui.yes = false;
  dialogs.wizardResult = IDCANCEL;
  // The cancelled wizard also leaves the server page empty.
  view->OnCommand(ID_DB_WIZARD);
  EXPECT_EQ(dialogs.calls, std::vector<std::string>{"database-wizard"});
  EXPECT_EQ(view->DatabasePage().GetItemCount(), 0);
  EXPECT_TRUE(PageNames().empty());
}

TEST_F(ConsoleCommandsTest, ACancelledWizardEmptiesServerAndTransferPagesButKeepsAGeneralProfile) {
  const std::string folder = testenv::MakeTempDir("wizard");
  // Profile paths in a fresh temporary folder give both pages a path to keep or lose.
  view->GeneralPage().OpenProfile(folder + "/General.ini");
  view->TransferPage().OpenProfile(folder + "/Transfer.ini");
  ASSERT_TRUE(view->GeneralPage().HasProfilePath());
  dialogs.wizardResult = IDCANCEL;
  // Cancelled, the wizard clears the servers and the transfer path but keeps the general path.
  view->OnCommand(ID_TRANSFER_WIZARD);
  EXPECT_EQ(dialogs.calls, std::vector<std::string>{"server-wizard"});
  EXPECT_TRUE(PageNames().empty());
  EXPECT_FALSE(view->TransferPage().HasProfilePath());
  EXPECT_TRUE(view->GeneralPage().HasProfilePath());
  // Without the wizard in the library the command changes nothing.
  for (const char* name : {"alpha"}) AddServer(name);
  // Without the wizard the command opens nothing and leaves the one server.
  dialogs.hasWizard = false;
  dialogs.calls.clear();
  view->OnCommand(ID_TRANSFER_WIZARD);
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_EQ(PageNames().size(), 1u);
}

// While the wizard runs the status bar shows the transfer profile's thread count as the number of
// servers handled at once, not as the finished count.
TEST_F(ConsoleCommandsTest, TheTransferWizardShowsTheThreadCountInTheConcurrencyPart) {
  // 7 marks the transfer profile's value, so it is seen in the concurrency part and not in the
  // finished part.
  view->TransferPage().SetThreadCount(7);
  std::string finished, concurrency;
  dialogs.onServerWizard = [&] {
    finished = view->StatusBar().GetPartText(CConsoleStatusBar::PART_FINISHED);
    concurrency = view->StatusBar().GetPartText(CConsoleStatusBar::PART_CONCURRENCY);
  };
  view->OnCommand(ID_TRANSFER_WIZARD);
  ASSERT_EQ(dialogs.calls, std::vector<std::string>{"server-wizard"});
  EXPECT_EQ(concurrency, "7");
  EXPECT_NE(finished, "7");
}

TEST_F(ConsoleCommandsTest, DeletingSeveralServersRemovesThemFromListAndProfile) {
  // Rows 0 and 2 are alpha and gamma; the cancelled question keeps all three.
  Select({0, 2});
  ui.deleteAnswer = IDCANCEL;
  view->OnCommand(ID_SERVER_DELETE);
  EXPECT_EQ(PageNames().size(), 3u);
  ui.deleteAnswer = IDOK;
  view->OnCommand(ID_SERVER_DELETE);
  // One question covers both servers, and the answer removes both from the list and the profile,
  // leaving no selection.
  EXPECT_EQ(ui.calls.back(), "delete 2");
  EXPECT_EQ(RowNames(), std::vector<std::string>{"beta"});
  EXPECT_EQ(PageNames(), std::vector<std::string>{"beta"});
  EXPECT_TRUE(view->ServerPage().IsModified());
  EXPECT_TRUE(view->GetSelectedRows().empty());
  // Excluded rows stay in the profile; "all" brings them back.
  AddServer("delta");
  view->FillServerList();
  // Row 1 is delta; excluding it hides it from the list while the profile keeps both servers.
  Select({1});
  view->OnCommand(ID_EXCLUDE);
  EXPECT_EQ(RowNames(), std::vector<std::string>{"beta"});
  EXPECT_EQ(PageNames().size(), 2u);
  view->OnCommand(ID_INCLUDE_ALL);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"beta", "delta"}));
  // Editing several rows shows their new names; without a selection nothing opens.
  Select({0, 1});
  view->OnCommand(ID_SERVER_EDIT);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"beta-x", "delta-x"}));
  // Without a selection neither edit nor delete opens anything.
  view->GetResultListWnd()->ClearSelection();
  dialogs.calls.clear();
  view->OnCommand(ID_SERVER_EDIT);
  view->OnCommand(ID_SERVER_DELETE);
  EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(ConsoleCommandsTest, TheStartCommandStartsArmsOrCancels) {
  // With a time chosen the start is armed; the start command then cancels it and opens nothing.
  dialogs.startResult = IDOK;
  // A start at a chosen time that ends the program when done.
  dialogs.startChoice.runAtTime = TRUE;
  dialogs.startChoice.exitWhenDone = TRUE;
  view->SetStartTime(std::time(nullptr) + 3600);
  view->OnCommand(ID_TRANSFER_START);
  EXPECT_TRUE(view->IsExitWhenDone());
  for (int i = 0; i < 20 && view->GetStartTimer() == 0; ++i) wxTheApp->Yield(true);  // the posted request
  EXPECT_EQ(view->GetStartTimer(), CRunControl::TIMER_TRANSFER);
  dialogs.calls.clear();
  // While armed, the start command disarms the start and opens no dialog.
  view->OnCommand(ID_TRANSFER_START);
  EXPECT_EQ(view->GetStartTimer(), 0);
  EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(ConsoleCommandsTest, TheViewerStartsFromItsNormalisedPathAndAMissingOneIsReported) {
  const std::string saved = theApp.m_strViewerPath;
  // The path runs through the library file name and "..", which normalising removes, giving
  // /opt/varnel/dovuz32 as the only argument.
  theApp.m_strViewerPath = "/opt/varnel/libMenvik2.so/../dovuz32";
  view->OnCommand(ID_INVENTORY_VIEWER);
  EXPECT_EQ(dialogs.programArgs, std::vector<std::string>{"/opt/varnel/dovuz32"});
  EXPECT_TRUE(boxes.empty());
  dialogs.programStarts = false;
  view->OnCommand(ID_INVENTORY_VIEWER);
  ASSERT_EQ(boxes.size(), 1u);
  // The failure box carries the system text for the error the fake reported.
  EXPECT_NE(boxes[0].find(FormatSystemError(ERROR_FILE_NOT_FOUND)), std::string::npos);
  theApp.m_strViewerPath = saved;

  // The window implementation starts no shell and reports a missing program.
  CConsoleDialogsScope real(nullptr);
  DWORD error = 0;
  EXPECT_FALSE(ConsoleDialogs().StartProgram({"/no/such/dovuz32"}, error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  const std::string marker = testenv::MakeTempDir("viewer") + "/ran";
  // The second argument contains "; echo": a file by that literal name proves it arrived as one
  // argument.
  EXPECT_TRUE(ConsoleDialogs().StartProgram({"/usr/bin/touch", marker + "; echo"}, error));
  // Waits up to 200 times 10 ms for the started program, which runs on its own after StartProgram
  // returns.
  for (int i = 0; i < 200 && !std::filesystem::exists(marker + "; echo"); ++i) wxMilliSleep(10);
  EXPECT_TRUE(std::filesystem::exists(marker + "; echo"));  // one argument, never a shell line
}

TEST_F(ConsoleCommandsTest, TheHelpCommandOpensTheBookOnceAndBringsItForward) {
  // The first help command creates the help window, with no error box.
  view->OnCommand(ID_SHOW_HELP);
  ASSERT_NE(view->GetHelp(), nullptr);
  wxFrame* window = view->GetHelp()->GetWindow();
  ASSERT_NE(window, nullptr) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_TRUE(boxes.empty());
  // A fixed size for the screenshot.
  window->SetSize(100, 50, 900, 600);
  testenv::SaveScreenshot("help_window.png");
  window->Iconize(true);
  // The second command brings back the same window and restores it from the icon.
  view->OnCommand(ID_SHOW_HELP);
  EXPECT_EQ(view->GetHelp()->GetWindow(), window);
  EXPECT_FALSE(window->IsIconized());

  // The help window goes with the view at once, not at a later idle time: its parts point into
  // the help controller, which goes with the view.
  view.reset();
  // After the view is gone its help window is no longer among the top-level windows.
  EXPECT_EQ(wxTopLevelWindows.Find(window), nullptr);
}

TEST_F(ConsoleCommandsTest, AMissingHelpBookIsReportedWithItsPath) {
  const std::string saved = g_strModuleDir;
  // The module folder points at an empty folder so the help book is not found; it is put back
  // right after the command for later tests.
  g_strModuleDir = testenv::MakeTempDir("nohelp");
  view->OnCommand(ID_SHOW_HELP);
  g_strModuleDir = saved;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Ostrel2.htb"), std::string::npos);
  // The help object exists but holds no window after the failure.
  EXPECT_EQ(view->GetHelp()->GetWindow(), nullptr);
}
}  // namespace
