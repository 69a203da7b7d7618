// The database console in a host window, driven as an embedding host drives it:
// the database profile from a console task file, a creation started by
// ID_DB_CREATE through the start dialog, the pane's two tabs filled by the run,
// the data source then queried with isql; the profile's pages and the
// installed-database tree, with a table and then its data source deleted there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/copy_console_wnd.h"
#include "console/frame_view.h"
#include "database/db_config.h"
#include "database/db_page_window.h"
#include "database/odbc_admin_dlg.h"
#include "database/page_db_delete.h"
#include "database/start_create_dlg.h"
#include "platform/cp932.h"
#include "platform/gui/list_columns.h"
#include "platform/gui/message_box.h"
#include "platform/message_format.h"
#include "platform/odbc_installer.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "tests/support/dialog_script.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"

namespace {
namespace fs = std::filesystem;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;
using ::testing::HasSubstr;
using ::testing::Not;

// With every third file unnamed, 43 of the 130 have no name, so the name key counts 87 files.
constexpr int kFiles =
    130; // the count cells refresh after the 100th file and at the end

// Runs command through the shell with input fed from a temporary file, and returns stdout and
// stderr together. Both paths are single-quoted for the shell.
std::string Command(const std::string &command, const std::string &input = "") {
  const std::string dir = testenv::MakeTempDir("cmd");
  WriteFileBytes(dir + "/in", input);
  std::system(
      (command + " < '" + dir + "/in' > '" + dir + "/out' 2>&1").c_str());
  return ReadFileBytes(dir + "/out");
}

std::string Utf8(const wxString &s) { return s.utf8_string(); }

// Only direct children are searched; returns nullptr if the sheet has no notebook.
wxNotebook *TabsOf(wxWindow *sheet) {
  for (wxWindow *child : sheet->GetChildren())
    if (auto *tabs = dynamic_cast<wxNotebook *>(child))
      return tabs;
  return nullptr;
}

// The first tree item whose text is text, under item.
wxTreeItemId FindItem(wxTreeCtrl *tree, const wxTreeItemId &item,
                      const std::string &text) {
  // Depth-first, checking item itself before its children, so the first match in pre-order wins.
  if (Utf8(tree->GetItemText(item)) == text)
    return item;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk();
       c = tree->GetNextChild(item, cookie)) {
    wxTreeItemId found = FindItem(tree, c, text);
    if (found.IsOk())
      return found;
  }
  return wxTreeItemId();
}

class DatabaseConsoleGuiTest : public ::testing::Test {
protected:
  // Removes the per-user registry store and registers the text driver. It then builds 130 input
  // folders, srv1001 to srv1130, each holding a CRLF-terminated catalog.ini.
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    fs::remove_all(plat::reg::RootDir(plat::reg::Root::CurrentUser));
    WriteFileBytes(std::string(std::getenv("ODBCSYSINI")) + "/odbcinst.ini",
                   std::string("[") + plat::odbc::kTextDriverName +
                       "]\nDriver=" + VARNEL_SQLITE3_ODBC_DRIVER +
                       "\nSetup=" + VARNEL_ODBC_SETUP_LIB + "\n");
    root = testenv::MakeTempDir("dbgui");
    for (int i = 1; i <= kFiles; ++i) {
      const std::string dir = root + "/in/srv" + std::to_string(1000 + i);
      fs::create_directories(dir);
      // Every third file has no name: its row shows only the memory.
      WriteFileBytes(
          dir + "/catalog.ini",
          "[Catalog]\r\n" +
              (i % 3 ? "Name=host" + std::to_string(i) + "\r\n" : "") +
              "Memory=" + std::to_string(512 * i) + "\r\nCpu=x86\r\n");
    }
    fs::create_directories(root + "/out");
    // A file the console did not make, used to show deletions leave the output folder's other
    // files alone.
    WriteFileBytes(root + "/out/keep.txt", "not the console's");
    plat::IniFile profile;
    // Three key columns, with a data type for each key; Name and Memory also carry Flags 1.
    profile.Set("Column", "Col1", "Name");
    profile.Set("Column", "Col2", "Cpu");
    profile.Set("Column", "Col3", "Memory");
    profile.Set("Name", "DataType", "Char");
    profile.Set("Name", "Flags", "1");
    profile.Set("Cpu", "DataType", "Char");
    profile.Set("Memory", "DataType", "Integer");
    profile.Set("Memory", "Flags", "1");
    profile.Set("DB", "InputDir", root + "/in");
    profile.Set("DB", "InputFile", "catalog.ini");
    profile.Set("DB", "OutputDir", root + "/out");
    profile.Set("DB", "OutputFile", ""); // the start dialog asks for it
    profile.Set("DB", "DSN", "InvGui");
    ASSERT_TRUE(profile.Save(root + "/Database.ini"));
    plat::IniFile task;
    // The profile path is written in quotes within the task file.
    task.Set("Console", "DatabaseProfile", "\"" + root + "/Database.ini\"");
    ASSERT_TRUE(task.Save(root + "/db.vrj"));

    host = new wxFrame(nullptr, wxID_ANY, "host", wxDefaultPosition,
                       wxSize(900, 560));
    host->Show();
    // The view is made a child of the host with id 1000, the id Send looks up.
    view = CreateConsoleView(WindowContext());
    ASSERT_TRUE(
        view->CreateWnd(host, host->GetClientRect(), "CopyConsole", 1000));
    console = dynamic_cast<CCopyConsoleWnd *>(view.get());
    view->OpenDocument((root + "/db.vrj").c_str());
    // Switches the console to its database pane before the pane is refreshed.
    Send(ID_CONSOLE_DATABASE);
    console->RefreshDatabasePane();
  }
  void TearDown() override {
    // The view is released before the host is destroyed. Pending events are then processed so
    // deferred destruction finishes, and the ODBC ini files are removed so data sources do not
    // carry over to the next test.
    view.reset();
    if (host)
      host->Destroy();
    wxTheApp->ProcessPendingEvents();
    fs::remove(std::string(std::getenv("ODBCSYSINI")) + "/odbc.ini");
    fs::remove(std::getenv("ODBCINI"));
  }
  // The command as a host sends it to the view's window.
  void Send(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    host->FindWindow(1000)->GetEventHandler()->ProcessEvent(event);
  }
  // A creation from the start dialog, with the table name the profile lacks, run to its end.
  void CreateWithTable() {
    {
      testenv::DialogScript start({[](wxDialog* d) {
        testenv::Type(d, IDC_CREATE_TABLE, "catalog.tab");
        testenv::Click(d, wxID_OK);
      }});
      Send(ID_DB_CREATE);
    }
    WaitForRunEnd();
  }
  void WaitForRunEnd() {
    // Waits up to 3000 rounds of about 10 ms while the view runs, then yields 20 more times for
    // events posted as the run ended.
    for (int i = 0; i < 3000 && view->IsRunning(); ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    for (int i = 0; i < 20; ++i)
      wxTheApp->Yield(true);
  }
  std::string root;
  wxFrame *host = nullptr;
  std::unique_ptr<IFrameView> view;
  CCopyConsoleWnd *console = nullptr;
};

TEST_F(DatabaseConsoleGuiTest,
       CreationFromTheStartDialogFillsThePaneAndRegistersTheDataSource) {
  CDBTabView *pane = console->GetDatabasePane();
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->IsShown());
  ASSERT_EQ(pane->GetPageCount(), 2u);
  // Before any run, the records tab has two columns.
  EXPECT_EQ(pane->Records().GetColumnCount(), 2);

  std::string text, textAfterOk;
  {
    // Dialog script: it checks the start dialog's text and key count (three keys, from three
    // columns), then presses OK without a table. The hook catches the message box and answers OK,
    // and is restored before the table is typed and OK pressed again.
    testenv::DialogScript script({
        [&](wxDialog *d) {
          // The table is missing: the dialog says so, and OK keeps it open on
          // the table field.
          text = Utf8(dynamic_cast<wxStaticText *>(
                          d->FindWindow(IDC_TEXT))
                          ->GetLabel());
          EXPECT_EQ(Utf8(dynamic_cast<wxStaticText *>(
                             d->FindWindow(IDC_KEY_COUNT))
                             ->GetLabel()),
                    "3");
          auto hook = plat::gui::SetMessageBoxHook(
              [&](wxWindow *, const std::string &t, const std::string &, long) {
                textAfterOk = t;
                return IDOK;
              });
          testenv::Click(d, wxID_OK);
          plat::gui::SetMessageBoxHook(hook);
          testenv::SaveScreenshot("db_start_dialog.png");
          testenv::Type(d, IDC_CREATE_TABLE, "catalog.tab");
          testenv::Click(d, wxID_OK);
        },
    });
    Send(ID_DB_CREATE);
  }
  EXPECT_EQ(text, "データベースを作成します。\nテーブルが指定されていません。");
  EXPECT_EQ(textAfterOk, plat::LoadString(177));
  WaitForRunEnd();
  ASSERT_FALSE(view->IsRunning());

  // Statistics: one row per key with the run's counts; records: one row per
  // file with a name or a memory.
  CDBItemList &items = pane->Items();
  // One row per key in column order: row 0, Name, counts the 87 named files in column 4; row 2,
  // Memory, counts all 130.
  ASSERT_EQ(items.GetItemCount(), 3);
  EXPECT_EQ(Utf8(items.GetItemText(0, 4)), std::to_string(kFiles - kFiles / 3));
  EXPECT_EQ(Utf8(items.GetItemText(2, 4)), std::to_string(kFiles));
  // Its columns keep their opening widths but where a title or a cell needs more.
  const int opening[] = {350, 70, 50, 50, 70, 70, 300};
  const std::vector<int> cells = plat::gui::RowValueWidths(&items);
  ASSERT_EQ(items.GetColumnCount(), 7);
  for (int c = 0; c < 7; ++c) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    items.GetColumn(c, column);
    EXPECT_EQ(items.GetColumnWidth(c),
              std::max({opening[c], cells[static_cast<std::size_t>(c)], plat::gui::CellWidth(&items, column.GetText())}))
        << c;
  }
  // One record per file: row 0 is host1, and row 2 is file 3, which has no name and shows memory
  // 1536.
  EXPECT_EQ(pane->Records().GetItemCount(), kFiles);
  EXPECT_EQ(Utf8(pane->Records().GetItemText(0, 0)), "host1");
  EXPECT_EQ(Utf8(pane->Records().GetItemText(2, 0)), "");
  EXPECT_EQ(Utf8(pane->Records().GetItemText(2, 1)), "1536");
  EXPECT_EQ(pane->GetPageCount(), 2u);
  EXPECT_EQ(Utf8(pane->GetPageText(1)), "一覧");
  testenv::SaveScreenshot("db_pane_statistics.png");
  pane->SetSelection(1);
  testenv::SaveScreenshot("db_pane_records.png");
  pane->SetSelection(0);

  // isql in batch mode with '|' as delimiter; the table must hold one row per input file.
  EXPECT_THAT(
      Command("isql -b -d'|' InvGui", "SELECT COUNT(*) FROM \"catalog.tab\"\n"),
      HasSubstr(std::to_string(kFiles) + "\n"));

  // A key command during a run is refused; here, after it, the settings sheet
  // shows the pages.
  int shown = 0;
  // The settings sheet opens modally inside Send, so the script counts its pages, saves a
  // screenshot of each of up to four, then cancels.
  testenv::DialogScript sheetScript({
      [&](wxDialog *d) {
        wxNotebook *tabs = TabsOf(d);
        ASSERT_NE(tabs, nullptr);
        shown = static_cast<int>(tabs->GetPageCount());
        const char *names[] = {"db_page_keys.png", "db_page_input.png",
                               "db_page_config.png", "db_page_installed.png"};
        for (int i = 0; i < shown && i < 4; ++i) {
          tabs->SetSelection(static_cast<size_t>(i));
          d->Refresh();
          d->Update();
          testenv::SaveScreenshot(names[i]);
        }
        d->EndModal(wxID_CANCEL);
      },
  });
  Send(ID_DB_SETTINGS);
  EXPECT_EQ(shown, 4);
}

TEST_F(DatabaseConsoleGuiTest, InstalledTreeDeletesATableThenItsDataSource) {
  {
    testenv::DialogScript start({[](wxDialog *d) {
      testenv::Type(d, IDC_CREATE_TABLE, "catalog.tab");
      testenv::Click(d, wxID_OK);
    }});
    Send(ID_DB_CREATE);
  }
  WaitForRunEnd();
  ASSERT_TRUE(fs::exists(root + "/out/catalog.tab"));
  ASSERT_THAT(Command("odbcinst -q -s"), HasSubstr("[InvGui]"));

  // The page object outlives the sheet, so selectAndDelete reaches its tree and window while the
  // sheet is open.
  CPageDBDelete &page = console->DatabasePage().DeletePage();
  std::vector<std::string> confirmNames;
  std::string countBefore, countAfterTable;
  // Selects the last tab, where the installed tree is, finds the named node and presses delete.
  // The confirmation that follows is answered by the next script entry.
  auto selectAndDelete = [&](wxDialog *sheet, const std::string &name) {
    wxNotebook *tabs = TabsOf(sheet);
    tabs->SetSelection(tabs->GetPageCount() - 1);
    wxTreeCtrl *tree = PageOf(page).GetTree();
    const wxTreeItemId item = FindItem(tree, tree->GetRootItem(), name);
    ASSERT_TRUE(item.IsOk()) << name;
    tree->SelectItem(item);
    testenv::Click(PageOf(page).GetWindow(), IDC_DB_DELETE);
  };
  testenv::DialogScript script({
      [&](wxDialog *sheet) {
        // Counted before deleting so the later error can be told apart from a table that was never
        // there; -v makes isql print the error text.
        countBefore = Command("isql -b -d'|' InvGui", "SELECT COUNT(*) FROM \"catalog.tab\"\n");
        selectAndDelete(sheet, "catalog.tab");
        // The data source no longer answers for the deleted table.
        countAfterTable = Command("isql -v -b -d'|' InvGui", "SELECT COUNT(*) FROM \"catalog.tab\"\n");
        testenv::SaveScreenshot("db_installed_after_table.png");
        selectAndDelete(sheet, "InvGui");
        sheet->EndModal(wxID_CANCEL);
      },
      [&](wxDialog *confirm) { // the table: its file is named
        testenv::SaveScreenshot("db_delete_confirm.png");
        if (auto *list = dynamic_cast<wxListBox *>(confirm->FindWindow(1058)))
          for (unsigned i = 0; i < list->GetCount(); ++i)
            confirmNames.push_back(Utf8(list->GetString(i)));
        testenv::Click(confirm, wxID_OK);
      },
      [&](wxDialog *confirm) {
        testenv::Click(confirm, wxID_OK);
      }, // the data source
  });
  Send(ID_DB_SETTINGS);
  EXPECT_THAT(countBefore, ::testing::MatchesRegex("[1-9][0-9]*\n"));
  EXPECT_THAT(countAfterTable, HasSubstr("no such table"));
  EXPECT_THAT(confirmNames,
              ::testing::Contains(HasSubstr(root + "/out/catalog.tab")));
  EXPECT_FALSE(fs::exists(root + "/out/catalog.tab"));
  // Deleting the table also removes its section from the folder's Schema.ini.
  EXPECT_THAT(ReadFileBytes(root + "/out/Schema.ini"),
              Not(HasSubstr("[catalog.tab]")));
  EXPECT_THAT(Command("odbcinst -q -s"), Not(HasSubstr("[InvGui]")));
  // After the data source is deleted, the catalog has no entries left.
  CDBSys catalog;
  catalog.LoadAll();
  EXPECT_EQ(catalog.GetChildCount(), 0);
  // Nothing else in the folder was touched.
  EXPECT_EQ(ReadFileBytes(root + "/out/keep.txt"), "not the console's");
}
} // namespace

namespace {
TEST_F(DatabaseConsoleGuiTest, OdbcDialogListsAndRemovesADataSourceWithItsCatalogEntry) {
  // A data source must exist before the ODBC dialog can list it.
  CreateWithTable();
  std::vector<std::string> listed;
  // Rows are joined as name|driver, so the check matches a data source together with its driver.
  testenv::DialogScript script({[&](wxDialog* d) {
    auto* list = dynamic_cast<wxListCtrl*>(d->FindWindow(IDC_LIST));
    for (long i = 0; list && i < list->GetItemCount(); ++i)
      listed.push_back(Utf8(list->GetItemText(i, 0)) + "|" + Utf8(list->GetItemText(i, 1)));
    testenv::SaveScreenshot("db_odbc_dialog.png");
    d->EndModal(wxID_CANCEL);
  }});
  Send(ID_ODBC_ADMIN);
  EXPECT_THAT(listed, ::testing::Contains(std::string("InvGui|") + plat::odbc::kTextDriverName));

  // A separate dialog instance is given the same system and user roots as the console and
  // refilled, so removal is tested without showing it.
  COdbcAdminDlg dialog;
  dialog.SetRoots(console->DatabasePage().SystemRoot(), console->DatabasePage().UserRoot());
  dialog.Refill();
  std::string error;
  for (const auto& source : dialog.Sources()) {
    if (source.name == "InvGui") {
      EXPECT_TRUE(dialog.RemoveSource(source, error)) << error;
    }
  }
  EXPECT_THAT(Command("odbcinst -q -s"), Not(HasSubstr("[InvGui]")));
  CDBSys catalog;
  catalog.LoadAll();
  EXPECT_EQ(catalog.GetChildCount(), 0);
  EXPECT_TRUE(fs::exists(root + "/out/catalog.tab"));  // the files are the user's to remove
  plat::odbc::DataSourceInfo gone{"InvGui", plat::odbc::kTextDriverName, "", false};
  // Removing a data source that no longer exists fails.
  EXPECT_FALSE(dialog.RemoveSource(gone, error));
}
}  // namespace

namespace {
TEST_F(DatabaseConsoleGuiTest, ConfigPageFollowsTheCatalogAndRefusesAFolderInUse) {
  CreateWithTable();
  // The config page object outlives the sheet, so the script reaches its controls while the sheet
  // is open.
  CPageDBConfig& page = console->DatabasePage().ConfigPage();
  std::vector<std::string> messages;
  bool lockedForExisting = false, unlockedForNew = false;
  std::string folderForNew = "?";
  {
  testenv::DialogScript script({[&](wxDialog* sheet) {
    wxNotebook* tabs = TabsOf(sheet);
    // Tab 2 holds the config page.
    tabs->SetSelection(2);
    wxWindow* w = PageOf(page).GetWindow();
    auto* dsn = dynamic_cast<wxComboBox*>(w->FindWindow(IDC_DSN));
    auto* folder = dynamic_cast<wxTextCtrl*>(w->FindWindow(IDC_DS_FOLDER));
    auto* browse = w->FindWindow(IDC_DS_BROWSE);
    // A data source name matching an existing one case-insensitively locks the folder to that
    // source's folder. A new name unlocks the folder and clears it.
    dsn->SetValue("invgui");  // an existing data source, in other case
    lockedForExisting = !folder->IsEditable() && !browse->IsEnabled() && Utf8(folder->GetValue()) == root + "/out";
    dsn->SetValue("Other");
    unlockedForNew = folder->IsEditable() && browse->IsEnabled();
    folderForNew = Utf8(folder->GetValue());
    // The folder of InvGui for another data source: refused, the sheet stays.
    folder->ChangeValue(wxString::FromUTF8(root + "/out"));
    dynamic_cast<wxComboBox*>(w->FindWindow(IDC_DS_TABLE))->SetValue("catalog.tab");
    auto hook = plat::gui::SetMessageBoxHook([&](wxWindow*, const std::string& t, const std::string&, long) {
      messages.push_back(t);
      return IDOK;
    });
    // This OK and the next are both refused with a message box, so the sheet stays open and two
    // messages are collected.
    testenv::Click(sheet, wxID_OK);
    // A table name that would leave the folder: refused too.
    folder->ChangeValue(wxString::FromUTF8(root + "/other"));
    dynamic_cast<wxComboBox*>(w->FindWindow(IDC_DS_TABLE))->SetValue("../catalog.tab");
    testenv::Click(sheet, wxID_OK);
    plat::gui::SetMessageBoxHook(hook);
    // Cancels the sheet if the refusals left it open.
    if (sheet->IsModal()) sheet->EndModal(wxID_CANCEL);
  }});
  Send(ID_DB_SETTINGS);
  }
  EXPECT_TRUE(lockedForExisting);
  EXPECT_TRUE(unlockedForNew);
  EXPECT_EQ(folderForNew, "");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], plat::FormatMessage(plat::LoadString(207), {std::string("InvGui")}));
  EXPECT_THAT(messages[1], HasSubstr("../catalog.tab"));
  // A refused sheet leaves the page's earlier data source name in place.
  EXPECT_EQ(console->DatabasePage().GetDSN(), "InvGui");  // nothing taken from a refused page

  // The start dialog refuses the same folder for another data source, and starts nothing.
  console->DatabasePage().ConfigPage().SetDSN("Other");
  std::string startMessage;
  {
    testenv::DialogScript start({[&](wxDialog* d) {
      auto hook = plat::gui::SetMessageBoxHook([&](wxWindow*, const std::string& t, const std::string&, long) {
        startMessage = t;
        return IDOK;
      });
      testenv::Click(d, wxID_OK);
      plat::gui::SetMessageBoxHook(hook);
      if (d->IsModal()) d->EndModal(wxID_CANCEL);
    }});
    Send(ID_DB_CREATE);
  }
  EXPECT_EQ(startMessage, plat::FormatMessage(plat::LoadString(207), {std::string("InvGui")}));
  // The refusal started no run.
  EXPECT_FALSE(view->IsRunning());
}
}  // namespace
