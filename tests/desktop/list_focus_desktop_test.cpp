// The keyboard after a command, as a person uses the console with keys alone under a window
// manager: at the start, after each ribbon command whose dialog is cancelled by Esc, and after a
// run, the server list has the focus with its current row marked, so that Home and Return open
// the first server's dialog at once. In the transfer profile's sheet, 追加 › OK leaves the focus on
// the entry list with the new entry selected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "console/command_ids.h"
#include "console/copy_console_wnd.h"
#include "console/copy_frame.h"
#include "profiles/config_dest.h"
#include "profiles/config_server.h"
#include "profiles/transfer_file_item.h"
#include "resources/resource_ids.h"
#include "tests/support/console_servers.h"
#include "tests/support/console_steps.h"
#include "tests/support/desktop_input.h"
#include "tests/support/dialog_script.h"
#include "tests/support/ribbon_clicks.h"
#include "tests/support/server_add_keys.h"
#include "tests/support/test_env.h"
#include "transfer/server_item.h"
#include "transfer/server_result_list_wnd.h"

namespace {

constexpr int kLongWaitMs = 30000;

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

class ListFocusDesktopTest : public testenv::ConsoleFrameTest {
 protected:
  ListFocusDesktopTest() : ConsoleFrameTest(IDNO) {}
  CCopyConsoleWnd& Console() { return dynamic_cast<CCopyConsoleWnd&>(frame->View()); }
  CServerResultListWnd* List() { return Console().GetResultListWnd(); }
  // Servers on an address where nothing listens: a run ends at once with connection errors.
  void AddServers(const std::vector<std::string>& names) {
    testenv::AddServers(Console(), names, "\\\\127.0.0.9\\share");
  }
  // The list has the keyboard focus and a current row (the focus mark).
  bool ListHasTheKeyboard() {
    return desktop::WaitUntil(
        [&] {
          return frame->IsActive() && List()->IsShownOnScreen() && List()->GetCountPerPage() > 0 &&
                 List()->HasFocus() && List()->GetCurrentRow() >= 0;
        },
        kLongWaitMs);
  }
  // Home and Return on the list open the first server's own dialog; Esc closes it.
  void HomeAndReturnEditTheFirstServer(const std::string& after) {
    SCOPED_TRACE(after);
    ASSERT_TRUE(ListHasTheKeyboard()) << "the focus is on "
                                      << (wxWindow::FindFocus() ? Utf8(wxWindow::FindFocus()->GetClassInfo()->GetClassName())
                                                                : std::string("nothing"));
    m_edited.clear();
    m_closed = false;
    script.Add([this](wxDialog* d) {
      desktop::WaitUntil([d] { return d->IsShownOnScreen() && d->IsActive(); }, kLongWaitMs);
      if (auto* name = dynamic_cast<wxTextCtrl*>(d->FindWindow(IDC_ITEM_NAME))) m_edited = Utf8(name->GetValue());
      desktop::Keys({"Escape"});
      m_closed = true;
    });
    ASSERT_TRUE(desktop::Keys({"Home", "Return"}));
    EXPECT_TRUE(desktop::WaitUntil([&] { return m_closed; }, kLongWaitMs));
    EXPECT_EQ(m_edited, "alpha");
  }
  // Opens a command's dialog by a click on its ribbon button and closes it with Esc.
  void CancelDialogOf(int command) {
    SCOPED_TRACE(command);
    m_closed = false;
    script.Add([this](wxDialog* d) {
      desktop::WaitUntil([d] { return d->IsShownOnScreen() && d->IsActive(); }, kLongWaitMs);
      desktop::Settle();
      desktop::Keys({"Escape"});
      m_closed = true;
    });
    // The toolkit's file dialog enters the modal hooks twice (its own ShowModal and the dialog's).
    if (command == ID_SERVER_OPEN) script.Add([](wxDialog*) {});
    ASSERT_TRUE(desktop::ClickRibbonButton(frame->GetRibbon(), command));
    ASSERT_TRUE(desktop::WaitUntil([&] { return m_closed; }, kLongWaitMs));
  }

  testenv::DialogScript script;
  std::string m_edited;  // the name in the server's dialog that Return opened
  bool m_closed = false;  // the dialog of the last step has been closed
};

TEST_F(ListFocusDesktopTest, HomeAndReturnActOnTheListAtTheStartAfterACancelledDialogAndAfterARun) {
  Run({[&] {
         AddServers({"alpha", "beta"});
         ASSERT_TRUE(desktop::Activate(frame));
         // At the start, before any command.
         HomeAndReturnEditTheFirstServer("start");
         desktop::SaveScreen("desktop_list_focus_start.png");
         // Each command's dialog cancelled: 開く, サーバーの追加, 削除's question, 編集, the two sheets,
         // the scheduling wizard and the deletion dialog, the start dialog, the version box.
         for (int command : {ID_SERVER_OPEN, ID_SERVER_ADD, ID_SERVER_DELETE, ID_SERVER_EDIT,
                             ID_CONFIGURE, ID_TRANSFER_SETTINGS, ID_SCHEDULE_ADD, ID_SCHEDULE_DELETE, ID_TRANSFER_START,
                             ID_APP_ABOUT}) {
           CancelDialogOf(command);
           HomeAndReturnEditTheFirstServer("after the dialog of command " + std::to_string(command));
         }
         desktop::SaveScreen("desktop_list_focus_after_dialog.png");
         // A run, started by Return in the start dialog; its rows end with connection errors.
         bool started = false;
         script.Add([&](wxDialog* d) {
           desktop::WaitUntil([d] { return d->IsShownOnScreen() && d->IsActive(); }, kLongWaitMs);
           desktop::Settle();
           desktop::Keys({"Return"});
           started = true;
         });
         ASSERT_TRUE(desktop::ClickRibbonButton(frame->GetRibbon(), ID_TRANSFER_START));
         ASSERT_TRUE(desktop::WaitUntil([&] { return started; }, kLongWaitMs));
         ASSERT_TRUE(desktop::WaitUntil([&] { return Console().GetFinishedCount() == 2 && !Console().IsRunning(); },
                                        kLongWaitMs));
         HomeAndReturnEditTheFirstServer("after a run");
         desktop::SaveScreen("desktop_list_focus_after_run.png");
       },
       [&] { frame->PostClose(); }});
  EXPECT_EQ(script.Unscripted(), 0);
}

// サーバーの追加 › OK: the new servers are the list's selection, the last one current.
TEST_F(ListFocusDesktopTest, AddedServersAreSelectedOnTheFocusedList) {
  Run({[&] {
         AddServers({"alpha", "beta"});
         ASSERT_TRUE(desktop::Activate(frame));
         bool added = false;
         script.Add([&](wxDialog* d) {
           desktop::AddSharesByKeys(d, {"\\\\127.0.0.91\\data", "\\\\127.0.0.92\\data"}, kLongWaitMs);
           added = true;
         });
         ASSERT_TRUE(desktop::ClickRibbonButton(frame->GetRibbon(), ID_SERVER_ADD));
         ASSERT_TRUE(desktop::WaitUntil([&] { return added; }, kLongWaitMs));
         ASSERT_TRUE(desktop::WaitUntil([&] { return Console().ResultList().GetRowCount() == 4; }, kLongWaitMs));
         EXPECT_TRUE(ListHasTheKeyboard());
         EXPECT_EQ(List()->GetSelectedRows(), (std::vector<int>{2, 3}));
         EXPECT_EQ(List()->GetCurrentRow(), 3);
         desktop::SaveScreen("desktop_list_focus_added.png");
       },
       [&] { frame->PostClose(); }});
}

// In the transfer profile's sheet, an entry added by 追加(A) and its dialog's OK is the selected row
// of the entry list, which has the focus; Esc then closes the sheet and the server list has the
// keyboard again.
TEST_F(ListFocusDesktopTest, AnAddedTransferEntryIsSelectedOnTheFocusedEntryList) {
  const std::string source = testenv::MakeTempDir("list-focus-source");
  Run({[&] {
         AddServers({"alpha"});
         auto* first = new CTransferFileItem();
         first->SetDirection(1);
         first->SetName("/tmp");
         first->SetValue("\\first");
         first->SetFilePattern("*.*");
         Console().TransferPage().AddItem(first);
         ASSERT_TRUE(desktop::Activate(frame));
         wxListCtrl* entries = nullptr;
         std::vector<int> selected;
         int current = -1;
         bool listFocused = false, sheetClosed = false, entryAdded = false;
         script.Add([&](wxDialog* sheet) {
           desktop::WaitUntil([sheet] { return sheet->IsShownOnScreen() && sheet->IsActive(); }, kLongWaitMs);
           entries = dynamic_cast<wxListCtrl*>(sheet->FindWindow(IDC_ITEM_LIST));
           if (entries == nullptr) return;
           desktop::Settle();
           desktop::Keys({"alt+a"});
           desktop::WaitUntil([&] { return entryAdded && sheet->IsActive(); }, kLongWaitMs);
           listFocused = desktop::WaitUntil([&] { return entries->HasFocus(); }, 5000);
           for (long row = entries->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
                row = entries->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
             selected.push_back(static_cast<int>(row));
           current = static_cast<int>(entries->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
           desktop::SaveScreen("desktop_list_focus_entry_added.png");
           desktop::Keys({"Escape"});
           sheetClosed = true;
         });
         script.Add([&](wxDialog* entry) {
           desktop::WaitUntil([entry] { return entry->IsShownOnScreen() && entry->IsActive(); }, kLongWaitMs);
           // The source folder first, then the target by Tab, typed as a person does.
           desktop::RunProgram({"xdotool", "type", "--delay", "20", source});
           auto* target = entry->FindWindow(IDC_ITEM_VALUE);
           for (int i = 0; i < 8 && target != nullptr && !target->HasFocus(); ++i) {
             desktop::Keys({"Tab"});
             desktop::Settle(2);
           }
           desktop::RunProgram({"xdotool", "type", "--delay", "20", "\\second"});
           desktop::Keys({"Return"});
           entryAdded = true;
         });
         ASSERT_TRUE(desktop::ClickRibbonButton(frame->GetRibbon(), ID_TRANSFER_SETTINGS));
         ASSERT_TRUE(desktop::WaitUntil([&] { return sheetClosed; }, 2 * kLongWaitMs));
         EXPECT_TRUE(listFocused) << "the focus is not on the entry list";
         EXPECT_EQ(selected, std::vector<int>{1});
         EXPECT_EQ(current, 1);
         ASSERT_EQ(Console().TransferPage().GetItemCount(), 2);
         EXPECT_TRUE(ListHasTheKeyboard());
       },
       [&] { frame->PostClose(); }});
  EXPECT_EQ(script.Unscripted(), 0);
}
}  // namespace
