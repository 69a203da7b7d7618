// The server's property sheet on screen: the server, volume, disk and log pages built from what a
// job read of a local share, and a job that replaces that information while the sheet is open.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "console/console_app.h"
#include "platform/cp932.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "tests/support/window_context.h"
#include "transfer/server_info_query.h"
#include "transfer/server_item.h"

namespace {
using testenv::Cp932;
std::string Utf8(const wxString& s) { return s.utf8_string(); }
std::string Utf8Of(const std::string& cp932) { return Utf8(plat::gui::ToWx(cp932)); }

// A server whose share is a local folder: no connection is made.
class LocalServer : public CServerItem {
 public:
  BOOL Connect() override { return TRUE; }
  BOOL Disconnect() override { return TRUE; }
};

// The modal sheet now showing.
wxDialog* ShownSheet() {
  for (wxWindow* w : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(w);
    if (dialog && dialog->IsModal()) return dialog;
  }
  return nullptr;
}

wxNotebook* TabsOf(wxDialog* sheet) {
  for (wxWindow* child : sheet->GetChildren())
    if (auto* tabs = dynamic_cast<wxNotebook*>(child)) return tabs;
  return nullptr;
}

std::vector<std::string> TabTexts(wxNotebook* tabs) {
  std::vector<std::string> out;
  for (size_t i = 0; i < tabs->GetPageCount(); ++i) out.push_back(Utf8(tabs->GetPageText(i)));
  return out;
}

// The text of an edit on a tab ("<none>" when the tab has no such edit).
std::string Field(wxNotebook* tabs, int tab, int id) {
  auto* edit = dynamic_cast<wxTextCtrl*>(tabs->GetPage(tab)->FindWindow(id));
  return edit ? Utf8(edit->GetValue()) : "<none>";
}

void ShowTab(wxNotebook* tabs, int tab) {
  tabs->SetSelection(tab);
  wxTheApp->Yield(true);
}

void Press(wxDialog* sheet, int id) {
  auto* button = dynamic_cast<wxButton*>(sheet->FindWindow(id));
  ASSERT_NE(button, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->ProcessWindowEvent(click);
}

// Opens the item's sheet; script runs inside its modal loop. A sheet the script leaves open ends
// with -99; an edit that returns without showing a sheet fails the test.
int EditScripted(CServerItem& item, std::function<void(wxDialog*, wxNotebook*)> script) {
  auto ran = std::make_shared<bool>(false);
  auto waiting = std::make_shared<bool>(true);
  wxTheApp->CallAfter([script, ran, waiting] {
    if (!*waiting) return;  // the edit returned before its loop ran
    *ran = true;
    wxDialog* sheet = ShownSheet();
    wxNotebook* tabs = sheet ? TabsOf(sheet) : nullptr;
    if (tabs)
      script(sheet, tabs);
    else
      ADD_FAILURE() << "no sheet with tabs";
    if (wxDialog* still = ShownSheet()) still->EndModal(-99);
  });
  const int result = item.EditModal(nullptr);
  *waiting = false;
  EXPECT_TRUE(*ran) << "the edit returned " << result << " without showing a sheet";
  return result;
}

class ServerSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());  // image lists of the tabs
    shareUtf8 = testenv::MakeTempDir("sheet") + "/共有";
    std::filesystem::create_directories(shareUtf8);
    server.SetContext(WindowContext());
    server.SetName(Cp932("サーバー1"));
    server.SetValue(Cp932(shareUtf8));
    server.SetAccount("admin");
    server.SetPassword("pw");
    jobtest::InitProfile(profile, 1);
  }
  // A job run that reads the share and publishes what it read.
  void RunJob() { ASSERT_EQ(server.Run(&profile), 1); }

  std::string shareUtf8;
  LocalServer server;
  CConfigDest profile{WindowContext()};
};

TEST_F(ServerSheetTest, ShowsTheServerTheShareInformationAndTheLog) {
  RunJob();
  const DiskPageData disk = *server.GetShareInfo().GetDisk();
  const VolumePageData volume = server.GetShareInfo().MakeVolumePage()->GetData();
  server.GetLogPage()->SetServerName("");

  const int result = EditScripted(server, [&](wxDialog* sheet, wxNotebook* tabs) {
    EXPECT_EQ(Utf8(sheet->GetTitle()), "サーバー情報のプロパティ");
    EXPECT_EQ(TabTexts(tabs), (std::vector<std::string>{"プロファイル", "ボリューム情報", "ディスク容量",
                                                        Utf8Of(plat::LoadString(IDS_TRANSFER_LOG))}));
    EXPECT_EQ(sheet->FindWindow(wxID_APPLY), nullptr);
    EXPECT_EQ(server.GetLogPage()->GetServerName(), Cp932("サーバー1"));

    EXPECT_EQ(Field(tabs, 0, IDC_ITEM_NAME), "サーバー1");
    EXPECT_EQ(Field(tabs, 0, IDC_ITEM_VALUE), shareUtf8);
    EXPECT_EQ(Field(tabs, 0, IDC_SERVER_ACCOUNT), "admin");
    EXPECT_TRUE(tabs->GetPage(0)->FindWindow(IDC_ITEM_VALUE)->IsEnabled());
    testenv::SaveScreenshot("server_sheet_server.png");

    ShowTab(tabs, 1);
    EXPECT_EQ(Field(tabs, 1, 1073), shareUtf8);
    EXPECT_EQ(Field(tabs, 1, 1077), Utf8Of(volume.m_strFileSystem));
    EXPECT_EQ(Field(tabs, 1, 1076), std::to_string(volume.m_dwMaxNameLength));
    auto* caseSensitive = dynamic_cast<wxCheckBox*>(tabs->GetPage(1)->FindWindow(1079));
    ASSERT_NE(caseSensitive, nullptr);
    EXPECT_EQ(caseSensitive->GetValue(), volume.m_bCaseSensitive != FALSE);
    testenv::SaveScreenshot("server_sheet_volume.png");

    ShowTab(tabs, 2);
    EXPECT_EQ(Field(tabs, 2, 1085), shareUtf8);
    EXPECT_EQ(Field(tabs, 2, 1089), disk.m_strTotal);
    EXPECT_EQ(Field(tabs, 2, 1088), disk.m_strFree);
    EXPECT_EQ(Field(tabs, 2, 1087), disk.m_strTotalShort);
    EXPECT_EQ(Field(tabs, 2, 1086), disk.m_strFreeShort);
    testenv::SaveScreenshot("server_sheet_disk.png");
    Press(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(ShownSheet(), nullptr);
}

TEST_F(ServerSheetTest, WithoutShareInformationOkStoresTheServerPage) {
  const int result = EditScripted(server, [&](wxDialog* sheet, wxNotebook* tabs) {
    EXPECT_EQ(tabs->GetPageCount(), 2u);  // the server and its log
    auto* name = dynamic_cast<wxTextCtrl*>(tabs->GetPage(0)->FindWindow(IDC_ITEM_NAME));
    ASSERT_NE(name, nullptr);
    name->ChangeValue(wxString::FromUTF8("サーバー2"));
    Press(sheet, wxID_OK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(server.GetName(), Cp932("サーバー2"));
  EXPECT_EQ(server.GetAccount(), "admin");
}

// A job runs again and again on a worker while the sheet is open; every other run finds no share
// and clears what it published. The sheet keeps showing the copies it was opened with.
TEST_F(ServerSheetTest, AJobReplacingTheInformationLeavesTheOpenSheetAlone) {
  RunJob();
  const DiskPageData disk = *server.GetShareInfo().GetDisk();
  const std::string share = server.GetShare();
  const std::string missing = share + "_gone";

  int result = EditScripted(server, [&](wxDialog* sheet, wxNotebook* tabs) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      for (int i = 0; i < 40; ++i) {
        server.SetValue(i % 2 ? missing : share);
        server.Run(&profile);
      }
      done = true;
    });
    int turns = 0;
    while (!done || turns < 8) {
      const int tab = turns++ % 3;
      ShowTab(tabs, tab);
      EXPECT_EQ(tabs->GetPageCount(), 4u);
      if (tab == 2) {
        EXPECT_EQ(Field(tabs, 2, 1088), disk.m_strFree);
        EXPECT_EQ(Field(tabs, 2, 1085), shareUtf8);
      }
      if (tab == 1) {
        EXPECT_EQ(Field(tabs, 1, 1073), shareUtf8);
      }
      wxMilliSleep(1);
    }
    worker.join();
    EXPECT_EQ(Field(tabs, 2, 1088), disk.m_strFree);
    Press(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);

  // The last run found no share: the next sheet has no volume or disk page.
  EXPECT_EQ(server.GetShareInfo().MakeDiskPage(), nullptr);
  result = EditScripted(server, [&](wxDialog* sheet, wxNotebook* tabs) {
    EXPECT_EQ(tabs->GetPageCount(), 2u);
    Press(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
