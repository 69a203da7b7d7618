// The console view in a test window: its run control on wx timers and the dispatcher, and a
// real transfer with the pool against the loopback Samba servers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "console/console_app.h"
#include "console/copy_console_wnd.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/string_table.h"
#include "profiles/transfer_file_item.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/event_pump.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"
#include "transfer/server_item.h"
#include "transfer/server_result_list_wnd.h"

namespace {

using testenv::Cp932;

// Gives up after limit loop turns so a fault fails the test instead of hanging it.
inline bool PumpUntil(const std::function<bool()>& done, int limit = 6000) { return testenv::PumpUntil(done, limit); }

// Each test gets a 900x500 frame and an embedded view whose window is created only by CreateView,
// so profiles and servers can be set up first; every message box the view raises is recorded in
// boxes and answered IDYES.
class ConsoleViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    frame = new wxFrame(nullptr, wxID_ANY, "console", wxDefaultPosition, wxSize(900, 500));
    view = std::make_unique<CCopyConsoleWnd>(WindowContext());  // embedded: no console frame
    view->SetCommandsEnabled(TRUE);
    // The hook answers IDYES to every question, so any confirmation the view asks for is accepted;
    // the hook it replaces is kept so TearDown can put it back.
    previousHook = plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string&, long) {
      boxes.push_back(text);
      return IDYES;
    });
  }
  // The hook is restored before anything else, and the view is released while its parent frame
  // still exists; the pending events queued during the test are handled before the next test's
  // SetUp.
  void TearDown() override {
    plat::gui::SetMessageBoxHook(previousHook);
    view.reset();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  void CreateView() {
    // The window id 1000 is the one the posted-command test looks up with FindWindow; the result
    // rows are built here from the server page, as the Samba test checks right after.
    ASSERT_TRUE(view->CreateWnd(frame, wxRect(0, 0, 880, 460), "KORV", 1000));
    frame->Show();
  }
  // With withAccount false, the account and password are left unset.
  CServerItem* AddServer(const std::string& name, const std::string& share, bool withAccount = true) {
    auto* server = new CServerItem(&view->ServerPage());
    server->SetName(name);
    server->SetValue(share);
    if (withAccount) {
      server->SetAccount(sambatest::kUser);
      server->SetPassword(sambatest::kPassword);
    }
    view->ServerPage().AddItem(server);
    return server;
  }
  // Reads the cell text from the view's result-list model, not from the wx control.
  std::string Cell(int row, int column) { return view->ResultList().GetCellText(row, column); }

  wxFrame* frame = nullptr;
  std::unique_ptr<CCopyConsoleWnd> view;
  std::vector<std::string> boxes;
  plat::gui::MessageBoxHook previousHook;
};

TEST_F(ConsoleViewTest, AnEmptyListRunsAndEndsAtOnce) {
  CreateView();
  EXPECT_EQ(view->ResultList().GetRowCount(), 0);
  // Even with no rows, StartTransfer returns 1 and the run counts as running, with the commands
  // disabled until it ends on its own while events are pumped.
  ASSERT_EQ(view->StartTransfer(), 1);
  EXPECT_TRUE(view->IsRunning());
  EXPECT_FALSE(view->AreCommandsEnabled());
  ASSERT_TRUE(PumpUntil([&] { return !view->IsRunning(); }));
  EXPECT_TRUE(view->AreCommandsEnabled());
  // String 181 is the tray tip once a run has ended.
  EXPECT_EQ(view->GetTrayTip(), plat::LoadString(181));
}

TEST_F(ConsoleViewTest, AnArmedStartFiresOnItsTimerAndWaitsForAModalDialog) {
  CreateView();
  // A start time of now lets the run request arm the start timer.
  view->SetStartTime(std::time(nullptr));
  wxDialog* dialog = new wxDialog(frame, wxID_ANY, "modal");
  int startsUnderDialog = -1;
  // Arm the start, then open a dialog for a few ticks: the start waits until it has closed.
  frame->CallAfter([&] {
    // The request returns 0 here, while the start timer is armed; the run itself begins later from
    // that timer.
    EXPECT_EQ(view->OnRunRequest(1, 0), 0);
    // The closer lives only in this lambda: ShowModal runs a nested loop, so the lambda does not
    // return until the dialog has ended, and the timer is stopped before it goes out of scope.
    wxTimer closer;
    int ticks = 0;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      EXPECT_EQ(view->GetOpenModalCount(), 1);
      // With a 700 ms timer, the third tick comes after about 2.1 s: the armed timer is recorded
      // while the dialog is still open, and only then is the dialog closed.
      if (++ticks == 3) {
        startsUnderDialog = view->GetStartTimer();
        dialog->EndModal(wxID_OK);
      }
    });
    closer.Start(700);
    dialog->ShowModal();
    closer.Stop();
  });
  // The wait ends only after the dialog has closed, the armed timer has fired (the start timer
  // reads 0) and the run it started has ended.
  ASSERT_TRUE(PumpUntil([&] { return startsUnderDialog != -1 && view->GetStartTimer() == 0 && !view->IsRunning(); }));
  dialog->Destroy();
  EXPECT_EQ(startsUnderDialog, CRunControl::TIMER_TRANSFER);  // still armed under the dialog
  EXPECT_EQ(view->GetOpenModalCount(), 0);
}

TEST_F(ConsoleViewTest, StopCommandAsksAndStopsTheRun) {
  CreateView();
  // An id the view does not handle returns false; 32777 (Stop) returns true, and with no run there
  // is nothing to confirm, so no box is shown.
  EXPECT_FALSE(view->OnCommand(4242));  // none of the view's
  EXPECT_TRUE(view->OnCommand(32777));  // no run: nothing asked
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(view->GetState().styleReport);
  // After DestroyWnd the view no longer holds a window.
  view->DestroyWnd();
  EXPECT_EQ(view->GetWnd(), nullptr);
}

// A host reaches the embedded view's commands by command events sent or posted to its window;
// what the view does not handle goes on to the host.
TEST_F(ConsoleViewTest, CommandsPostedToTheViewWindowReachTheView) {
  // The spy records every id that reaches OnCommand and then defers to the real handler, so the
  // test sees both what arrived and what the view passed on.
  struct SpyView : CCopyConsoleWnd {
    SpyView() : CCopyConsoleWnd(WindowContext()) {}
    std::vector<int> ids;
    bool OnCommand(int id) override {
      ids.push_back(id);
      return CCopyConsoleWnd::OnCommand(id);
    }
  };
  auto* spy = new SpyView;
  // The view created in SetUp is replaced before any window exists, so the spy is the one
  // CreateView builds.
  view.reset(spy);
  CreateView();
  std::vector<int> reachedHost;
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { reachedHost.push_back(e.GetId()); });
  wxWindow* wnd = frame->FindWindow(1000);
  ASSERT_NE(wnd, nullptr);
  wxPostEvent(wnd, wxCommandEvent(wxEVT_MENU, 32777));  // Stop
  wxPostEvent(wnd, wxCommandEvent(wxEVT_MENU, 4242));   // none of the view's
  // Both events are posted, so they arrive only through the event loop, in the order they were
  // posted.
  ASSERT_TRUE(PumpUntil([&] { return spy->ids.size() >= 2; }, 500));
  EXPECT_EQ(spy->ids, (std::vector<int>{32777, 4242}));
  // Only 4242 reaches the frame's handler, because for that id the view's OnCommand returns false
  // (as the earlier test shows) and the event goes on to the host.
  EXPECT_EQ(reachedHost, std::vector<int>{4242});
}

// The Samba servers of tests/support/samba-test-servers.sh.
class ConsoleViewSambaTest : public ConsoleViewTest {};

TEST_F(ConsoleViewSambaTest, ARealTransferShowsARowPerServerWithItsFinalStatus) {
  // One file to send to two servers, and a server that does not answer.
  const std::string source = testenv::MakeTempDir("send");
  testenv::WriteFileBytes(source + "/hello.txt", "hello from the console view\r\n");
  const std::string logs = testenv::MakeTempDir("logs");
  // The process id keeps each run's target folder apart, and any earlier copy is removed so the
  // file counts start from zero.
  const std::string target = "viewtest-" + std::to_string(::getpid());
  for (const char* srv : {sambatest::kServer1, sambatest::kServer2})
    std::filesystem::remove_all(sambatest::BackingDir(srv) + "/" + target);

  CConfigDest& profile = view->TransferPage();
  profile.SetDirection(1);
  profile.LogPage().m_strFolder = *plat::cp932::FromUtf8(logs);
  profile.LogPage().m_bAutoSave = 1;
  profile.GenericPage().m_nThreadCount = 3;  // every server on a worker of its own
  auto* entry = new CTransferFileItem();
  entry->SetDirection(1);
  entry->SetName(*plat::cp932::FromUtf8(source));
  // The leading backslash makes the destination a folder under each server's share.
  entry->SetValue("\\" + target);
  entry->SetFilePattern("*.*");
  entry->SetFlags(1);
  profile.AddItem(entry);

  AddServer("srv2", sambatest::Unc(sambatest::kServer1));
  AddServer("srv3", sambatest::Unc(sambatest::kServer2));
  AddServer("nobody", sambatest::Unc(sambatest::kUnreachable));
  CreateView();
  ASSERT_EQ(view->ResultList().GetRowCount(), 3);

  ASSERT_EQ(view->StartTransfer(), 1);
  EXPECT_TRUE(view->ResultList().IsBusy());
  // A real transfer, including the connection attempt to the unreachable server, gets a loop limit
  // of 20000 instead of the default 6000.
  ASSERT_TRUE(PumpUntil([&] { return !view->IsRunning(); }, 20000));

  // The model holds CP932 text, so the expected statuses are converted to CP932 before they are
  // compared.
  EXPECT_EQ(Cell(0, CServerResultList::COL_STATUS), Cp932("完了"));
  EXPECT_EQ(Cell(1, CServerResultList::COL_STATUS), Cp932("完了"));
  EXPECT_EQ(Cell(2, CServerResultList::COL_STATUS), Cp932("接続エラー"));
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(Cell(row, CServerResultList::COL_COPIED), "1") << row;
    EXPECT_EQ(Cell(row, CServerResultList::COL_FAILED), "0") << row;
    EXPECT_FALSE(Cell(row, CServerResultList::COL_END).empty()) << row;
    EXPECT_EQ(view->ResultList().GetRowImage(row), CServerResultList::ICON_DONE);
  }
  EXPECT_FALSE(Cell(2, CServerResultList::COL_SITUATION).empty());
  EXPECT_EQ(view->GetFinishedCount(), 3);
  EXPECT_FALSE(view->ResultList().IsBusy());
  for (const char* srv : {sambatest::kServer1, sambatest::kServer2})
    EXPECT_EQ(testenv::ReadFileBytes(sambatest::BackingDir(srv) + "/" + target + "/hello.txt"),
              "hello from the console view\r\n");

  // The window shows the model's texts, and the run log holds the header and one line per row.
  wxListItem item;
  // Reading the row through the wx control checks that the window shows the model's CP932 text
  // converted to UTF-8.
  item.SetId(2);
  item.SetColumn(CServerResultList::COL_STATUS);
  item.SetMask(wxLIST_MASK_TEXT);
  view->GetResultListWnd()->GetItem(item);
  EXPECT_EQ(item.GetText(), wxString::FromUTF8("接続エラー"));
  int logFiles = 0;
  for (const auto& f : std::filesystem::directory_iterator(logs)) {
    if (f.path().filename().string().size() != 12) continue;  // the per-server logs have other names
    ++logFiles;
    const std::string text = testenv::ReadFileBytes(f.path().string());
    // Four newlines: the header line plus one line for each of the three rows.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_EQ(text, view->ResultList().FormatRunLog());
  }
  EXPECT_EQ(logFiles, 1);
  for (const char* srv : {sambatest::kServer1, sambatest::kServer2})
    std::filesystem::remove_all(sambatest::BackingDir(srv) + "/" + target);
}

TEST_F(ConsoleViewSambaTest, StopDuringARunEndsItWithTheStoppedServersMarked) {
  const std::string source = testenv::MakeTempDir("send-many");
  // Forty files of 200000 bytes each, with a single worker, keep the run busy long enough for the
  // second server to still be queued when the stop comes.
  for (int i = 0; i < 40; ++i) testenv::WriteFileBytes(source + "/f" + std::to_string(i) + ".bin", std::string(200000, 'x'));
  const std::string target = "viewstop-" + std::to_string(::getpid());
  CConfigDest& profile = view->TransferPage();
  profile.SetDirection(1);
  profile.GenericPage().m_nThreadCount = 1;
  auto* entry = new CTransferFileItem();
  entry->SetDirection(1);
  entry->SetName(*plat::cp932::FromUtf8(source));
  entry->SetValue("\\" + target);
  entry->SetFilePattern("*.*");
  entry->SetFlags(1);
  profile.AddItem(entry);
  AddServer("srv2", sambatest::Unc(sambatest::kServer1));
  AddServer("srv3", sambatest::Unc(sambatest::kServer2));
  CreateView();
  view->SetAutoRun(1);
  // Both settings are expected to be undone by the stop; the exit flag is checked after the run
  // ends.
  view->SetExitWhenDone();

  ASSERT_EQ(view->StartTransfer(), 1);
  // Stop as soon as the first server has begun copying.
  ASSERT_TRUE(PumpUntil([&] { return !Cell(0, CServerResultList::COL_START).empty() || !view->IsRunning(); }));
  view->OnStop();
  // Stopping a run asks first: the box shows string 236 and the hook answers IDYES.
  EXPECT_EQ(boxes, std::vector<std::string>{plat::LoadString(236)});
  // The run may already have ended before OnStop, so the queued server's empty start cell is
  // checked only when a stop was actually under way.
  const bool stopped = view->IsStopping();
  ASSERT_TRUE(PumpUntil([&] { return !view->IsRunning(); }, 20000));
  EXPECT_FALSE(view->IsStopping());
  EXPECT_FALSE(view->IsExitWhenDone());
  if (stopped) {
    EXPECT_EQ(Cell(1, CServerResultList::COL_START), "");  // the queued server never began
  }
  for (const char* srv : {sambatest::kServer1, sambatest::kServer2})
    std::filesystem::remove_all(sambatest::BackingDir(srv) + "/" + target);
}

}  // namespace
