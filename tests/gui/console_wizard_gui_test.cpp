// The console-setup wizard and the NT-console wizard on screen over a real console view: the
// server-console wizard creating its profiles and a task file that the launcher then runs
// against the Samba servers, the database-console wizard searching a folder of inventory files,
// and the NT-console wizard with its search and its search nodes.

#include <filesystem>

#include <gtest/gtest.h>

#include <wx/animate.h>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/copy_console_wnd.h"
#include "console/recent_profile_list.h"
#include "database/catalog_item.h"
#include "database/db_page_window.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "profiles/common_dir_item.h"
#include "profiles/transfer_file_item.h"
#include "tests/support/dialog_script.h"
#include "tests/support/event_pump.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/run_program.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"
#include "transfer/server_item.h"
#include "wizards/console_task_file.h"
#include "wizards/wiz_nt.h"
#include "wizards/wiz_srv_sheet.h"

namespace {
namespace fs = std::filesystem;
using testenv::Cp932;

std::string Utf8(const std::string& cp932) { return plat::cp932::ToUtf8Lossy(cp932); }

using testenv::PumpUntil;

using testenv::RunProgram;

class ConsoleWizardWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    m_dir = testenv::MakeTempDir("wizgui");
    frame = new wxFrame(nullptr, wxID_ANY, "console", wxDefaultPosition, wxSize(700, 400));
    view = std::make_unique<CCopyConsoleWnd>(WindowContext());
    view->SetCommandsEnabled(TRUE);
    ASSERT_TRUE(view->CreateWnd(frame, wxRect(0, 0, 680, 380), "KORV", 1000));
    frame->Show();
    m_previous = plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string&, long style) {
      boxes.push_back(Utf8(text));
      return (style & MB_TYPEMASK) == MB_YESNO ? answer : IDOK;
    });
  }
  void TearDown() override {
    plat::gui::SetMessageBoxHook(m_previous);
    view.reset();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  template <class T>
  static T* Find(plat::gui::PropertySheet& sheet, int id) {
    wxWindow* page = sheet.GetActivePage() ? sheet.GetActivePage()->GetWindow() : nullptr;
    auto* w = page ? dynamic_cast<T*>(page->FindWindow(id)) : nullptr;
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  static void TypePath(plat::gui::PropertySheet& sheet, const std::string& path) {
    if (auto* combo = Find<wxComboBox>(sheet, IDC_WIZ_PROFILE)) combo->SetValue(wxString::FromUTF8(path));
  }
  static void ClickRadio(plat::gui::PropertySheet& sheet, int id) {
    auto* radio = Find<wxRadioButton>(sheet, id);
    if (!radio) return;
    radio->SetValue(true);
    wxCommandEvent e(wxEVT_RADIOBUTTON, id);
    e.SetEventObject(radio);
    radio->ProcessWindowEvent(e);
  }
  static unsigned ActiveId(plat::gui::PropertySheet& sheet) {
    return sheet.GetActivePage() ? sheet.GetActivePage()->GetTemplateId() : 0;
  }
  static void Shot(const std::string& name) { testenv::SaveScreenshot("wiz_console_" + name + ".png"); }

  wxFrame* frame = nullptr;
  std::unique_ptr<CCopyConsoleWnd> view;
  std::vector<std::string> boxes;
  int answer = IDNO;
  std::string m_dir;
  plat::gui::MessageBoxHook m_previous;
};

// The server-console wizard end to end: every profile new, the live pages' add dialogs answered
// by putting the entries into the pages; then the launcher runs the task file it wrote.
class ConsoleWizardSamba : public ConsoleWizardWindow {};

// The input page takes its fields when it is left: they are typed into its window.
void TypeInput(CConfigDB& db, const std::string& folder, const char* file) {
  wxWindow* page = PageOf(db.InputPage()).GetWindow();
  ASSERT_NE(page, nullptr);
  dynamic_cast<wxTextCtrl*>(page->FindWindow(IDC_INPUT_FOLDER))->ChangeValue(wxString::FromUTF8(folder));
  dynamic_cast<wxComboBox*>(page->FindWindow(IDC_FILE))->SetValue(file);
}

TEST_F(ConsoleWizardSamba, ServerConsoleWizardCreatesATaskTheLauncherRuns) {
  const std::string targetDir = "wizard_run_" + std::to_string(getpid());
  const std::string source = m_dir + "/source";
  fs::create_directories(source + "/docs");
  testenv::WriteFileBytes(source + "/readme.txt", "made by the wizard\r\n");
  testenv::WriteFileBytes(source + "/docs/guide.txt", "a subfolder\r\n");
  const std::string task = m_dir + "/night.vrj";

  auto addServers = [&](wxDialog* d) {
    for (const char* server : {sambatest::kServer1, sambatest::kServer2}) {
      auto* item = new CServerItem(&view->ServerPage());
      item->SetName(std::string("S") + (server == sambatest::kServer1 ? "1" : "2"));
      item->SetValue(sambatest::Unc(server));
      item->SetAccount(sambatest::kUser);
      item->SetPassword(sambatest::kPassword);
      view->ServerPage().AddItem(item);
    }
    d->EndModal(wxID_CANCEL);
  };
  auto addDirectory = [&](wxDialog* d) {
    auto* dir = new CCommonDirItem();
    dir->SetName("XCURDIR");
    dir->SetValue("\\apps\\current");
    view->GeneralPage().AddItem(dir);
    d->EndModal(wxID_CANCEL);
  };
  auto addEntry = [&](wxDialog* d) {
    auto* entry = new CTransferFileItem();
    entry->SetName(source);
    entry->SetValue("\\" + targetDir);
    entry->SetFilePattern("*.*");
    entry->SetSubdirectories(1);
    entry->SetFlags(1);
    view->TransferPage().AddItem(entry);
    d->EndModal(wxID_CANCEL);
  };
  testenv::DialogScript dialogs({[](wxDialog*) {}, addServers, addDirectory, addEntry});

  CWizSrvSheet sheet(IDS_CONSOLE_WIZARD, frame);
  sheet.SetServerMode(true);
  sheet.BuildPages(view.get(), &view->ServerPage(), &view->GeneralPage(), &view->TransferPage(), &view->DatabasePage());
  std::vector<unsigned> visited;
  std::vector<wxSize> sizes;  // of the wizard on each page: one size throughout
  wxTheApp->CallAfter([&] {
    auto next = [&] {
      visited.push_back(ActiveId(sheet));
      sizes.push_back(sheet.GetWindow()->GetSize());
      sheet.PressButton(PSBTN_NEXT);
    };
    ASSERT_EQ(ActiveId(sheet), IDD_WIZ_TASK_WELCOME);
    ClickRadio(sheet, IDC_NEW);
    TypePath(sheet, "");
    EXPECT_EQ(sheet.GetWindowTitleUtf8(), "コンソールタスクの作成");
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_NEXT));
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_BACK));
    Shot("1089_task");
    next();
    EXPECT_EQ(boxes, (std::vector<std::string>{"プロファイルのパスが指定されていません。"}));
    boxes.clear();
    TypePath(sheet, task);
    next();
    ASSERT_EQ(ActiveId(sheet), IDD_WIZ_SRV_WELCOME);
    Shot("1082_server");
    TypePath(sheet, m_dir + "/servers.txt");
    next();
    ASSERT_EQ(ActiveId(sheet), 1018u);
    Shot("1018_server_list");
    next();
    ASSERT_EQ(ActiveId(sheet), IDD_WIZ_SRV_GENERAL);
    Shot("1085_general");
    TypePath(sheet, m_dir + "/general.ini");
    next();
    ASSERT_EQ(ActiveId(sheet), 1015u);
    next();
    ASSERT_EQ(ActiveId(sheet), IDD_WIZ_SRV_DEST);
    Shot("1091_transfer");
    EXPECT_FALSE(Find<wxWindow>(sheet, IDC_HIDE_WIZARD)->IsEnabled());
    TypePath(sheet, m_dir + "/transfer.ini");
    next();
    ASSERT_EQ(ActiveId(sheet), 1048u);
    next();
    ASSERT_EQ(ActiveId(sheet), 1047u);
    next();
    ASSERT_EQ(ActiveId(sheet), IDD_WIZ_SRV_DEST2);
    Shot("1087_transfer_files");
    next();
    ASSERT_EQ(ActiveId(sheet), 1027u);
    next();
    ASSERT_EQ(ActiveId(sheet), IDD_WIZ_SRV_COMPLETE);
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_FINISH));
    Shot("1088_complete");
    sheet.PressButton(PSBTN_FINISH);
  });
  ASSERT_EQ(sheet.DoModal(), ID_WIZFINISH);
  EXPECT_EQ(dialogs.Unscripted(), 0);
  // The pages hold the profiles just written: the console's sheets show their paths at once.
  EXPECT_EQ(view->ServerPage().GetProfilePath(), m_dir + "/servers.txt");
  EXPECT_EQ(view->GeneralPage().GetProfilePath(), m_dir + "/general.ini");
  EXPECT_EQ(view->TransferPage().GetProfilePath(), m_dir + "/transfer.ini");
  ASSERT_FALSE(sizes.empty());
  for (const wxSize& size : sizes) EXPECT_EQ(size, sizes.front());
  // Only the general and transfer pages' questions whether to add more entries (No).
  EXPECT_EQ(boxes, (std::vector<std::string>(2, "更に設定を追加しますか？")));
  EXPECT_EQ(testenv::ReadFileBytes(task), "[Console]\r\nServerProfile=\"" + m_dir + "/servers.txt\"\r\nGeneralProfile=\"" +
                                              m_dir + "/general.ini\"\r\nDestributeProfile=\"" + m_dir +
                                              "/transfer.ini\"\r\n");

  // The launcher runs the task unattended: both servers receive the folder, the result is 2.
  std::vector<std::string> args = {"timeout", "-k", "5", "180", std::string(VARNEL_BIN_DIR) + "/ostrel2", "-p", task,
                                   "-a", "-e"};
  EXPECT_EQ(RunProgram(args), 2);
  for (const char* server : {sambatest::kServer1, sambatest::kServer2}) {
    const std::string arrived = sambatest::BackingDir(server) + "/" + targetDir;
    EXPECT_EQ(testenv::ReadFileBytes(arrived + "/readme.txt"), "made by the wizard\r\n") << server;
    EXPECT_EQ(testenv::ReadFileBytes(arrived + "/docs/guide.txt"), "a subfolder\r\n") << server;
    fs::remove_all(arrived);
  }
}

// The database-console wizard end to end over a folder of inventory files: the search page runs
// the view's database run, the keys it found become the new profile's keys.
TEST_F(ConsoleWizardWindow, DatabaseConsoleWizardFindsTheKeysOfTheInventoryFiles) {
  const std::string input = m_dir + "/inventory";
  for (int i = 1; i <= 3; ++i) {
    fs::create_directories(input + "/srv" + std::to_string(i));
    testenv::WriteFileBytes(input + "/srv" + std::to_string(i) + "/catalog.ini",
                            "[Catalog]\r\nName=host" + std::to_string(i) + "\r\nMemory=512\r\nOs=Debian\r\n");
  }
  const std::string task = m_dir + "/db.vrj";
  const std::string profile = m_dir + "/Database.ini";
  CWizDBSearch* search = nullptr;
  bool sawSearching = false;
  int filesAnnounced = -1;
  auto work = [&](CWizSrvSheet& sheet) {
    search = &sheet.m_pgDatabase.m_pgSearch;
    ClickRadio(sheet, IDC_NEW);  // whatever an earlier test left in the recent list
    TypePath(sheet, task);
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(ActiveId(sheet), IDD_WIZ_DB_WELCOME);
    Shot("1092_database");
    TypePath(sheet, profile);
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(ActiveId(sheet), 1076u);
    TypeInput(view->DatabasePage(), input, "catalog.ini");
    sheet.PressButton(PSBTN_NEXT);
    // Entering the search page starts the run at once: no wizard buttons, no close box.
    ASSERT_EQ(ActiveId(sheet), IDD_WIZ_DB_SEARCH);
    sawSearching = search->m_bSearching;
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_NEXT));
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_BACK));
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_CANCEL));
    EXPECT_NE(search->GetPlayingAnimation(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !search->m_bSearching; }));
    filesAnnounced = search->GetProgressRange();
    EXPECT_EQ(Utf8(search->m_strStatus), "インデックスの検索");
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_NEXT));
    EXPECT_EQ(search->GetPlayingAnimation(), 0);
    Shot("1093_search_done");
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(ActiveId(sheet), 1061u);
    Shot("1061_keys");
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(ActiveId(sheet), 1063u);
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(ActiveId(sheet), IDD_WIZ_SRV_COMPLETE);
    sheet.PressButton(PSBTN_FINISH);
  };
  // The command's entry point: while it runs, its sheet is the view's open database wizard.
  wxTheApp->CallAfter([&] {
    auto* open = dynamic_cast<CWizSrvSheet*>(view->GetDatabaseWizard());
    ASSERT_NE(open, nullptr);
    work(*open);
  });
  const int result = RunDatabaseConsoleWizard(frame, *view);
  EXPECT_EQ(view->GetDatabaseWizard(), nullptr);
  ASSERT_EQ(result, ID_WIZFINISH);
  EXPECT_TRUE(sawSearching);
  EXPECT_EQ(filesAnnounced, 3);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  // The new profile holds the keys in the order they were found.
  ASSERT_EQ(view->DatabasePage().GetItemCount(), 3);
  EXPECT_EQ(view->DatabasePage().GetItemAt(0)->GetName(), "Name");
  EXPECT_EQ(view->DatabasePage().GetItemAt(2)->GetName(), "Os");
  EXPECT_EQ(plat::GetPrivateProfileString("Column", "Col3", "", profile), "Os");
  EXPECT_EQ(testenv::ReadFileBytes(task), "[Console]\r\nDatabaseProfile=\"" + profile + "\"\r\n");
}

// Cancel while the search runs: the view asks, the run stops and the sheet closes as soon as
// its end has arrived (the wait handles messages), never the full wait.
TEST_F(ConsoleWizardWindow, CancelDuringTheSearchStopsTheRunWithoutWaitingItOut) {
  const std::string input = m_dir + "/many";
  fs::create_directories(input);
  for (int i = 0; i < 3000; ++i)
    testenv::WriteFileBytes(input + "/f" + std::to_string(i) + ".ini", "[Catalog]\r\nName=h\r\n");
  answer = IDYES;
  CWizSrvSheet sheet(IDS_CONSOLE_WIZARD, frame);
  sheet.SetDatabaseMode(true);
  sheet.BuildPages(view.get(), &view->ServerPage(), &view->GeneralPage(), &view->TransferPage(), &view->DatabasePage());
  view->SetDatabaseWizard(&sheet);
  wxLongLong cancelTook = -1;
  wxTheApp->CallAfter([&] {
    ClickRadio(sheet, IDC_NEW);
    TypePath(sheet, m_dir + "/c.vrj");
    sheet.PressButton(PSBTN_NEXT);
    TypePath(sheet, m_dir + "/c.ini");
    sheet.PressButton(PSBTN_NEXT);
    TypeInput(view->DatabasePage(), input, "*.ini");
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_TRUE(sheet.m_pgDatabase.m_pgSearch.m_bSearching);
    EXPECT_TRUE(Find<wxWindow>(sheet, IDC_STOP)->IsShown());
    EXPECT_FALSE(Find<wxWindow>(sheet, IDC_DB_SEARCH)->IsShown());
    const wxLongLong start = wxGetLocalTimeMillis();
    sheet.PressButton(PSBTN_CANCEL);
    cancelTook = wxGetLocalTimeMillis() - start;
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  view->SetDatabaseWizard(nullptr);
  EXPECT_FALSE(view->IsRunning());
  EXPECT_EQ(boxes, (std::vector<std::string>{"操作を中止しますか？"}));
  EXPECT_GE(cancelTook, 0);
  EXPECT_LT(cancelTook, 5000);
}

// The search page while files are read, on screen; its progress takes the whole file count.
TEST_F(ConsoleWizardWindow, SearchProgressTakesTheWholeFileCount) {
  plat::gui::WizardSheet sheet(IDS_CONSOLE_WIZARD, frame);
  CWizDBSearch page;
  sheet.AddPage(&page);
  wxTheApp->CallAfter([&] {
    page.EnableWizardButtons(false);
    page.BeginProgress(10);
    for (int i = 0; i < 4; ++i) page.StepProgress();
    EXPECT_EQ(Find<wxGauge>(sheet, IDC_SEARCH_PROGRESS)->GetValue(), 4);
    EXPECT_TRUE(Find<wxAnimationCtrl>(sheet, IDC_ANIMATION)->IsPlaying());
    EXPECT_TRUE(Find<wxWindow>(sheet, IDC_STOP)->IsShown());
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_NEXT));
    Shot("1093_search_running");
    page.BeginProgress(70000);
    for (int i = 0; i < 65537; ++i) page.StepProgress();
    EXPECT_EQ(page.GetProgressRange(), 70000);
    EXPECT_EQ(Find<wxGauge>(sheet, IDC_SEARCH_PROGRESS)->GetValue(), 65537);
    page.EndSearch();
    EXPECT_EQ(page.GetProgressPos(), 0);
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_NEXT));
    sheet.PressButton(PSBTN_CANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// The NT-console wizard: the notice page, the list page whose search finds nothing, and the
// search-node list opened from it; the search's thread never outlives the page.
TEST_F(ConsoleWizardWindow, NtConsoleWizardSearchAndSearchNodes) {
  int threadsAtClose = -1;
  testenv::DialogScript dialogs({
      [](wxDialog*) {},  // the wizard itself
      [&](wxDialog* d) {  // the node list: two nodes from the view, then add a catalog node
        auto* list = dynamic_cast<wxListCtrl*>(d->FindWindow(IDC_NODES));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemText(0), "/profiles/servers.txt");
        EXPECT_EQ(list->GetItemText(1), "/inventory");
        Shot("1080_nodes");
        testenv::Click(d, IDC_NODE_ADD);
        EXPECT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(list->GetItemText(2), "/more");
        d->EndModal(wxID_OK);
      },
      [&](wxDialog* d) {  // the new node: OK with no location is refused, then a catalog folder
        Shot("1081_node");
        testenv::Click(d, wxID_OK);
        EXPECT_EQ(boxes, (std::vector<std::string>{"プロファイルの場所が入力されていません。"}));
        testenv::Check(d, IDC_KIND_CATALOG, true);
        testenv::Type(d, IDC_LOCATION, "/more");
        testenv::Click(d, wxID_OK);
      },
  });
  CWizNtSheet sheet(IDS_NT_CONSOLE_CAPTION, frame);
  sheet.AddSearchNodes("/profiles/servers.txt", "/inventory");
  wxTheApp->CallAfter([&] {
    EXPECT_EQ(sheet.GetWindowTitleUtf8(), "コンソール for Windows NTの実行");
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_NEXT));
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_BACK));
    auto* notice = Find<wxTextCtrl>(sheet, IDC_NT_NOTICE);
    EXPECT_NE(notice->GetValue().find(wxString::FromUTF8("対象がWindows NTではない")), wxString::npos);
    Shot("1077_notice");
    sheet.PressButton(PSBTN_NEXT);
    ASSERT_EQ(ActiveId(sheet), CWizNtList::IDD);
    for (int i = 0; i < 5; ++i) testenv::Click(sheet.GetActivePage()->GetWindow(), IDC_NT_SEARCH);
    EXPECT_EQ(Find<wxListCtrl>(sheet, IDC_COMPUTERS)->GetItemCount(), 0);
    EXPECT_EQ(Find<wxListCtrl>(sheet, IDC_COMPUTERS)->GetColumnCount(), 2);
    Shot("1078_list");
    sheet.PressButton(PSBTN_NEXT);  // no later page: stays
    EXPECT_EQ(ActiveId(sheet), CWizNtList::IDD);
    testenv::Click(sheet.GetActivePage()->GetWindow(), IDC_TARGETS);
    sheet.PressButton(PSBTN_CANCEL);  // the threads' reports are still on their way
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  threadsAtClose = static_cast<int>(sheet.m_pgList.GetSearchThreadCount());
  EXPECT_EQ(threadsAtClose, 0) << "every search thread ended with the page's window";
  wxTheApp->ProcessPendingEvents();  // the late reports find no window and touch nothing
  ASSERT_EQ(sheet.m_pgList.m_dlgNodes.Nodes().size(), 3u);
  EXPECT_TRUE(sheet.m_pgList.m_dlgNodes.Nodes()[2]->IsCatalog());
  EXPECT_EQ(dialogs.Unscripted(), 0);
}

// The view's commands open the wizards through their entry points.
TEST_F(ConsoleWizardWindow, ViewCommandsOpenTheWizards) {
  std::vector<std::string> titles;
  testenv::DialogScript dialogs({
      [&](wxDialog* d) {
        titles.push_back(std::string(d->GetTitle().utf8_str()));
        d->EndModal(wxID_CANCEL);
      },
      [&](wxDialog* d) {
        titles.push_back(std::string(d->GetTitle().utf8_str()));
        d->EndModal(wxID_CANCEL);
      },
  });
  EXPECT_TRUE(view->OnCommand(ID_TRANSFER_WIZARD));
  EXPECT_TRUE(view->OnCommand(ID_NT_CONSOLE));
  EXPECT_EQ(titles, (std::vector<std::string>{"コンソールタスクの作成", "コンソール for Windows NTの実行"}));
}

}  // namespace
