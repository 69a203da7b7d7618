// The console's views and its scheduling as a person meets them under a window manager, by real
// clicks: a cancelled setup wizard leaves nothing to save, small icons stand beside their names,
// list cells beside free space are not cut, the picture at the ribbon's right end has a tooltip
// and opens the version box, and a task store whose crontab another process holds is reported
// after a short wait with nothing deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/ribbon/page.h>

#include "console/about_dlg.h"
#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/copy_console_wnd.h"
#include "console/copy_frame.h"
#include "console/my_ribbon_bar.h"
#include "console/ribbon_tip.h"
#include "database/db_pane.h"
#include "platform/gui/list_columns.h"
#include "platform/string_table.h"
#include "platform/task_scheduler.h"
#include "platform/task_scheduler_cron.h"
#include "profiles/config_dest.h"
#include "profiles/config_general.h"
#include "profiles/config_server.h"
#include "profiles/transfer_file_item.h"
#include "resources/resource_ids.h"
#include "tests/support/console_servers.h"
#include "tests/support/console_steps.h"
#include "tests/support/crontab_lock_holder.h"
#include "tests/support/desktop_input.h"
#include "tests/support/dialog_script.h"
#include "tests/support/test_env.h"
#include "tests/unit/task_test_support.h"
#include "transfer/server_item.h"
#include "transfer/server_result_list.h"
#include "transfer/server_result_list_wnd.h"

namespace {

constexpr int kLongWaitMs = 30000;

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

// The cells of a report list that are cut while the list has free space on the right to show
// them whole (a title counts as a cell of row -1), and columns that run past the right edge
// while one of them is wider than its cells.
std::vector<std::string> CutCellsBesideFreeSpace(wxListCtrl* list, bool pastTheEdge = true) {
  std::vector<std::string> cut;
  int total = 0;
  for (int c = 0; c < list->GetColumnCount(); ++c) total += list->GetColumnWidth(c);
  const int free = list->GetClientSize().x - total;
  std::vector<int> needs(static_cast<std::size_t>(list->GetColumnCount()), 0);
  for (int c = 0; c < list->GetColumnCount(); ++c) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(c, column);
    std::vector<std::pair<long, wxString>> cells = {{-1, column.GetText()}};
    for (long row = 0; row < list->GetItemCount(); ++row) cells.emplace_back(row, list->GetItemText(row, c));
    for (const auto& [row, text] : cells) {
      const int icon = c == 0 && row >= 0 ? plat::gui::RowIconWidth(list) : 0;
      const int needed = list->GetTextExtent(text).x + list->FromDIP(8) + icon;
      needs[static_cast<std::size_t>(c)] = std::max(needs[static_cast<std::size_t>(c)], needed + list->FromDIP(8));
      if (needed > list->GetColumnWidth(c) && needed - list->GetColumnWidth(c) <= free)
        cut.push_back("column " + std::to_string(c) + " row " + std::to_string(row) + " \"" + Utf8(text) + "\" needs " +
                      std::to_string(needed) + ", has " + std::to_string(list->GetColumnWidth(c)));
    }
  }
  for (int c = 0; c < list->GetColumnCount() && free < 0 && pastTheEdge; ++c) {
    if (list->GetColumnWidth(c) > needs[static_cast<std::size_t>(c)])
      cut.push_back("the columns end " + std::to_string(-free) + " past the right edge while column " +
                    std::to_string(c) + " is " + std::to_string(list->GetColumnWidth(c)) + " wide for cells of " +
                    std::to_string(needs[static_cast<std::size_t>(c)]));
  }
  return cut;
}

class ViewsDesktopTest : public testenv::ConsoleFrameTest {
 protected:
  ViewsDesktopTest() : ConsoleFrameTest(IDNO) {}
  CMyRibbonBar* Ribbon() { return frame->GetRibbon(); }
  CCopyConsoleWnd& Console() { return dynamic_cast<CCopyConsoleWnd&>(frame->View()); }
  void WaitForConsole() {
    ASSERT_TRUE(desktop::Activate(frame));
    ASSERT_TRUE(desktop::WaitUntil(
        [&] { return Ribbon()->GetSize().x + 10 >= frame->GetClientSize().x && Ribbon()->GetSize().x > 300; }));
    desktop::Settle();
  }
  // Shows the tab that holds a command's button, by a click on the tab, and clicks the button.
  bool ClickCommand(int id) {
    const CMyRibbonBar::Button* button = Ribbon()->FindButton(id);
    if (button == nullptr) return false;
    for (std::size_t tab = 0; tab < Ribbon()->GetPageCount(); ++tab) {
      wxRibbonPage* page = Ribbon()->GetPage(static_cast<int>(tab));
      bool holds = false;
      for (const wxWindow* w = button->bar; w != nullptr; w = w->GetParent()) holds = holds || w == page;
      if (!holds) continue;
      const wxRect rect = Ribbon()->GetTabRect(tab);
      if (!desktop::ClickAt(Ribbon(), rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2))) return false;
      if (!desktop::WaitUntil([&] { return Ribbon()->GetActivePage() == static_cast<int>(tab) && page->IsShownOnScreen(); }))
        return false;
      desktop::Settle();
      const wxRect r = button->bar->GetItemRect(id);
      return desktop::ClickAt(button->bar, r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
    }
    return false;
  }
  // A real click on a button of a dialog, by id.
  static bool ClickDialogButton(wxDialog* dialog, int id) {
    wxWindow* button = dialog->FindWindow(id);
    if (button == nullptr || !button->IsEnabled()) return false;
    return desktop::ClickAt(button, wxPoint(button->GetClientSize().x / 2, button->GetClientSize().y / 2));
  }
  bool AskedToSave() const {
    const std::string question = plat::LoadString(IDS_SAVE_CHANGES);
    for (const std::string& text : boxes)
      if (text.find(question) != std::string::npos) return true;
    return false;
  }
  void AddServers(const std::vector<std::string>& names) {
    testenv::AddServers(Console(), names, "\\\\127.0.0.2\\share");
  }
};

// The wizard is cancelled on its transfer page after the transfer profile was begun: the console
// holds its profiles as before and closes without asking to save one.
TEST_F(ViewsDesktopTest, ACancelledSetupWizardLeavesNothingToSave) {
  std::vector<std::string> pages;  // the titles of the wizard's pages it went through
  const std::string dir = testenv::MakeTempDir("views-wizard");
  bool entryAdded = false;
  testenv::DialogScript dialogs({[&](wxDialog* wizard) {
    ASSERT_TRUE(desktop::WaitUntil([&] { return wizard->IsShownOnScreen() && wizard->IsActive(); }, kLongWaitMs));
    // The control of the page on show: pages met before stay in the dialog.
    auto shown = [wizard](int id) {
      wxWindow* found = nullptr;
      std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
        if (w->GetId() == id && w->IsShownOnScreen()) found = w;
        for (wxWindow* child : w->GetChildren())
          if (child->IsShown()) walk(child);
      };
      walk(wizard);
      return found;
    };
    // Next through the task file, server, general and transfer pages, each a new profile whose
    // file name is typed, past the transfer page's own choice (send), through the transfer
    // profile's settings pages.
    int pastChoice = -1;  // pages gone through after the transfer page's choice
    for (int step = 0; step < 12; ++step) {
      desktop::Settle();
      pages.push_back(Utf8(wizard->GetTitle()));
      desktop::SaveScreen("views_wizard_" + std::to_string(step) + ".png");
      const bool transferChoice = shown(IDC_CHOICE_SEND) != nullptr;
      // The transfer profile's first settings page: the number of servers at once, 3 typed over
      // the 5 that its box holds (and has selected) as the page opens.
      if (pastChoice == 1) {
        ASSERT_TRUE(desktop::Keys({"3"}));
        desktop::Settle();
        desktop::SaveScreen("views_wizard_typed.png");
      }
      if (auto* name = dynamic_cast<wxComboBox*>(shown(IDC_WIZ_PROFILE)); name && name->GetValue().empty()) {
        for (int attempt = 0; attempt < 3 && name->GetValue().empty(); ++attempt) {
          desktop::ClickAt(name, wxPoint(20, name->GetClientSize().y / 2));
          desktop::WaitUntil([&] { return name->HasFocus() || wxWindow::FindFocus() == name; }, 3000);
          desktop::RunProgram({"xdotool", "type", "--delay", "10", dir + "/p" + std::to_string(step) + ".ini"});
          desktop::WaitUntil([&] { return !name->GetValue().empty(); }, 3000);
        }
      }
      // The transfer profile's entry list: an entry is added (as its 追加 dialog adds one), then
      // the wizard is cancelled.
      if (shown(IDC_ITEM_ADD) != nullptr && pastChoice >= 0) {
        auto* entry = new CTransferFileItem();
        entry->SetName(dir);
        entry->SetValue("\\in");
        entry->SetFilePattern("*.*");
        Console().TransferPage().AddItem(entry);
        Console().TransferPage().SetModifiedFlag(true);
        entryAdded = true;
        break;
      }
      const wxString before = wizard->GetTitle();
      if (!ClickDialogButton(wizard, ID_WIZNEXT)) break;
      desktop::WaitUntil([&] { return wizard->GetTitle() != before; }, 2000);
      if (transferChoice) pastChoice = 0;
      if (pastChoice >= 0 && ++pastChoice > 5) break;
    }
    desktop::Settle();
    desktop::SaveScreen("views_wizard_cancelled_on.png");
    pages.push_back(Utf8(wizard->GetTitle()));
    if (!ClickDialogButton(wizard, wxID_CANCEL)) wizard->EndModal(wxID_CANCEL);
  }});
  bool modified = true;
  Run({[&] { WaitForConsole(); },
       [&] { ASSERT_TRUE(ClickCommand(ID_TRANSFER_WIZARD)); },
       [&] {
         ASSERT_TRUE(desktop::WaitUntil([&] { return dialogs.Opened() >= 1 && frame->IsActive(); }, kLongWaitMs));
         desktop::Settle();
         modified = Console().ServerPage().IsModified() || Console().GeneralPage().IsModified() ||
                    Console().TransferPage().IsModified();
         frame->PostClose();
       }});
  EXPECT_GE(pages.size(), 6u);
  EXPECT_TRUE(entryAdded) << (boxes.empty() ? std::string() : boxes.back());
  for (const std::string& page : pages) std::printf("wizard page: %s\n", page.c_str());
  EXPECT_FALSE(modified);
  EXPECT_FALSE(AskedToSave());
  EXPECT_TRUE(Console().TransferPage().GetProfilePath().empty());
}

// 小さいアイコン: a 16x16 picture beside each name, one line high.
TEST_F(ViewsDesktopTest, SmallIconsStandBesideTheirNames) {
  Run({[&] {
         WaitForConsole();
         AddServers({"FILESERVER-SALES01", "FS02", "FS03"});
         ASSERT_TRUE(ClickCommand(ID_LIST_SMALLICON));
       },
       [&] {
         CServerResultListWnd* list = Console().GetResultListWnd();
         ASSERT_TRUE(desktop::WaitUntil([&] { return list->GetListStyle() == CServerResultListWnd::STYLE_SMALL_ICON; }));
         desktop::Settle();
         desktop::SaveScreen("views_small_icons.png");
         ASSERT_EQ(list->GetItemCount(), 3);
         wxRect item;
         ASSERT_TRUE(list->GetItemRect(0, item));
         const int line = list->GetTextExtent("FILESERVER-SALES01").y;
         // Beside: the row is as high as a line or the picture, not both stacked.
         EXPECT_LT(item.height, 16 + line) << item.width << "x" << item.height;
         EXPECT_GT(item.width, list->GetTextExtent("FILESERVER-SALES01").x + 16);
         // 大きいアイコン stays as it was: the picture above the name.
         ASSERT_TRUE(ClickCommand(ID_LIST_LARGEICON));
         ASSERT_TRUE(desktop::WaitUntil([&] { return list->GetListStyle() == CServerResultListWnd::STYLE_LARGE_ICON; }));
         desktop::Settle();
         ASSERT_TRUE(list->GetItemRect(0, item));
         EXPECT_GE(item.height, 32 + line);
         frame->PostClose();
       }});
}

// The result list, the database pane's lists and a profile page's entry list: no cell is cut
// while the list has room on the right for it.
TEST_F(ViewsDesktopTest, ListCellsBesideFreeSpaceAreShownWhole) {
  Run({[&] {
         WaitForConsole();
         frame->SetSize(1024, 700);
         AddServers({"FS01", "FILESERVER-ACCOUNTING-02"});
       },
       [&] {
         desktop::Settle();
         CServerResultListWnd* list = Console().GetResultListWnd();
         ASSERT_TRUE(list->InReportView());
         // The widest state and a size of 32 bits in rows of their own.
         // More columns than the window has room for: each keeps its usual width.
         EXPECT_EQ(CutCellsBesideFreeSpace(list, false), std::vector<std::string>());
         const int status = CServerResultListWnd::WindowColumn(CServerResultList::COL_STATUS);
         const int size = CServerResultListWnd::WindowColumn(CServerResultList::COL_SIZE);
         for (auto [column, text] : {std::pair{status, plat::LoadString(IDS_CONNECT_ERROR)}, std::pair{size, std::string("2564290816")}}) {
           const int needed = list->GetTextExtent(wxString::FromUTF8(text)).x + list->FromDIP(8);
           EXPECT_GE(list->GetColumnWidth(column), needed) << text;
         }
         desktop::SaveScreen("views_result_list.png");
       },
       [&] {
         // The database pane: its key list and its record list with a department's long name.
         Console().OnCommand(ID_CONSOLE_DATABASE);
         desktop::Settle();
         CDBTabView* pane = Console().GetDatabasePane();
         ASSERT_NE(pane, nullptr);
         for (wxListCtrl* list : {static_cast<wxListCtrl*>(&pane->Items()), static_cast<wxListCtrl*>(&pane->Records())}) {
           if (list->GetColumnCount() == 0) list->AppendColumn("部署", wxLIST_FORMAT_LEFT, 80);
           const long row = list->InsertItem(list->GetItemCount(), wxString::FromUTF8("経理部第二課 決算グループ"));
           for (int c = 1; c < list->GetColumnCount(); ++c) list->SetItem(row, c, "1");
         }
         pane->Items().EndRun();
         pane->Records().EndRun();
         desktop::Settle();
         desktop::SaveScreen("views_database_pane.png");
         // The statistics list keeps its usual column widths even where they run past the edge.
         EXPECT_EQ(CutCellsBesideFreeSpace(&pane->Items(), false), std::vector<std::string>());
         if (pane->GetPageCount() < 2) pane->AddPage(&pane->Records(), wxString::FromUTF8("一覧"));
         pane->SetSelection(1);
         desktop::Settle();
         EXPECT_EQ(CutCellsBesideFreeSpace(&pane->Records()), std::vector<std::string>());
         Console().OnCommand(ID_CONSOLE_TRANSFER);
         frame->PostClose();
       }});
}

// The transfer profile's entry list in the console's transfer settings, opened by a click.
TEST_F(ViewsDesktopTest, TheEntryListShowsItsCellsWhole) {
  std::vector<std::string> cut = {"not shown"};
  testenv::DialogScript dialogs({[&](wxDialog* sheet) {
    ASSERT_TRUE(desktop::WaitUntil([&] { return sheet->IsShownOnScreen(); }, kLongWaitMs));
    desktop::Settle();
    std::vector<wxListCtrl*> lists;
    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
      if (auto* list = dynamic_cast<wxListCtrl*>(w); list && list->IsShownOnScreen()) lists.push_back(list);
      for (wxWindow* child : w->GetChildren()) find(child);
    };
    find(sheet);
    desktop::SaveScreen("views_entry_list.png");
    if (!lists.empty()) cut = CutCellsBesideFreeSpace(lists.front());
    ClickDialogButton(sheet, wxID_CANCEL);
  }});
  Run({[&] {
         WaitForConsole();
         auto* entry = new CTransferFileItem();
         entry->SetName("/srv/apps");
         entry->SetValue("\\in");
         entry->SetFilePattern("*.*");
         entry->SetSubdirectories(TRUE);
         Console().TransferPage().AddItem(entry);
         ASSERT_TRUE(ClickCommand(ID_TRANSFER_SETTINGS));
       },
       [&] {
         ASSERT_TRUE(desktop::WaitUntil([&] { return dialogs.Opened() >= 1 && frame->IsActive(); }, kLongWaitMs));
         frame->PostClose();
       }});
  EXPECT_EQ(cut, std::vector<std::string>());
}

// The picture at the right end of the tab row: its tooltip tells of the version box, a click
// opens it.
TEST_F(ViewsDesktopTest, TheRibbonsPictureHasATipAndOpensTheVersionBox) {
  bool about = false;
  testenv::DialogScript dialogs({[&](wxDialog* d) {
    about = dynamic_cast<CAboutDlg*>(d) != nullptr;
    desktop::Settle();
    desktop::SaveScreen("views_ribbon_about.png");
    d->EndModal(wxID_OK);
  }});
  Run({[&] {
         WaitForConsole();
         const wxRect logo = Ribbon()->GetLogoRect();
         ASSERT_FALSE(logo.IsEmpty());
         ASSERT_TRUE(desktop::MoveTo(Ribbon(), logo.GetPosition() + wxPoint(logo.width / 2, logo.height / 2)));
         ASSERT_TRUE(desktop::WaitUntil([&] { return Ribbon()->GetShownTip() != nullptr; }, kLongWaitMs));
         desktop::SaveScreen("views_ribbon_logo_tip.png");
         const CMyRibbonBar::Button* button = Ribbon()->FindButton(ID_APP_ABOUT);
         ASSERT_NE(button, nullptr);
         EXPECT_EQ(Ribbon()->GetShownTip()->GetText(), button->tip);
         // Wholly on the screen, below the ribbon.
         EXPECT_GT(Ribbon()->GetShownTip()->GetScreenRect().y, Ribbon()->GetScreenRect().GetBottom());
         ASSERT_TRUE(desktop::ClickAt(Ribbon(), logo.GetPosition() + wxPoint(logo.width / 2, logo.height / 2)));
       },
       [&] {
         ASSERT_TRUE(desktop::WaitUntil([&] { return dialogs.Opened() >= 1 && frame->IsActive(); }, kLongWaitMs));
         EXPECT_EQ(Ribbon()->GetShownTip(), nullptr);
         frame->PostClose();
       }});
  EXPECT_TRUE(about);
}

// A task deleted while another process holds the account's crontab lock: a short wait, then the
// message that the task store is in use; the task stays.
TEST_F(ViewsDesktopTest, DeletingATaskWhileTheCrontabIsLockedSaysTheStoreIsInUse) {
  testenv::SavedCrontab crontab;
  ASSERT_TRUE(crontab.ok());
  plat::SetTaskRunnerProgram(std::string(VARNEL_BIN_DIR) + "/varnel-task-runner");
  const std::string store = plat::TaskStoreDir();
  std::filesystem::remove_all(store);
  auto scheduler = plat::OpenTaskScheduler(store);
  const std::string program = g_strModuleDir + "/ostrel2";
  tasktest::SaveDailyTask(*scheduler, L"night", std::wstring(program.begin(), program.end()), {{2030, 1, 1, 3, 0}});
  ASSERT_TRUE(std::filesystem::exists(store + "/night.job"));
  const std::string table = testenv::SavedCrontab::Now();

  testenv::CrontabLockHolder holder;
  ASSERT_TRUE(holder.held());
  std::chrono::steady_clock::duration waited{};
  int rows = -1;
  testenv::DialogScript dialogs({[&](wxDialog* d) {
    ASSERT_TRUE(desktop::WaitUntil([&] { return d->IsShownOnScreen() && d->IsActive(); }, kLongWaitMs));
    wxListCtrl* list = nullptr;
    for (wxWindow* child : d->GetChildren())
      if (auto* l = dynamic_cast<wxListCtrl*>(child)) list = l;
    ASSERT_NE(list, nullptr);
    rows = list->GetItemCount();
    ASSERT_EQ(rows, 1);
    wxRect row;
    ASSERT_TRUE(list->GetItemRect(0, row));
    ASSERT_TRUE(desktop::ClickAt(list, row.GetPosition() + wxPoint(20, row.height / 2)));
    ASSERT_TRUE(desktop::WaitUntil([&] { return list->GetItemState(0, wxLIST_STATE_SELECTED) != 0; }));
    desktop::SaveScreen("views_task_delete.png");
    const std::size_t before = boxes.size();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ClickDialogButton(d, IDC_TASK_DELETE));
    desktop::WaitUntil([&] { return boxes.size() > before; }, kLongWaitMs);
    waited = std::chrono::steady_clock::now() - start;
    d->EndModal(wxID_CANCEL);
  }});
  Run({[&] {
         WaitForConsole();
         ASSERT_TRUE(ClickCommand(ID_SCHEDULE_DELETE));
       },
       [&] {
         ASSERT_TRUE(desktop::WaitUntil([&] { return dialogs.Opened() >= 1 && frame->IsActive(); }, kLongWaitMs));
         frame->PostClose();
       }});
  holder.Release();
  ASSERT_EQ(rows, 1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find(plat::LoadString(IDS_TASK_STORE_BUSY)), std::string::npos) << boxes.back();
  EXPECT_LT(waited, std::chrono::milliseconds(plat::kCrontabLockWaitMs + 5000));
  EXPECT_TRUE(std::filesystem::exists(store + "/night.job"));
  EXPECT_EQ(testenv::SavedCrontab::Now(), table);
  EXPECT_EQ(scheduler->Delete(L"night"), S_OK);
}

}  // namespace
