// The console view's status bar, the general profile page, the advanced settings dialog and the
// two entry dialogs as real windows, with a screenshot of each.
#include <gtest/gtest.h>

#include <memory>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gauge.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/copy_console_wnd.h"
#include "platform/gui/property_sheet.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "profiles/common_dir_item.h"
#include "profiles/config_general.h"
#include "profiles/config_page_window.h"
#include "profiles/dialog_model_window.h"
#include "profiles/variable_item.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"

namespace {

using testenv::Cp932;

// Each test starts the console app and deletes the "Recent File List" tree under the console key,
// so no profile opened by an earlier run is reopened by a new view. It also makes a temporary
// directory for the profiles the test writes.
class GeneralSettingsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every window below needs the running application and its event loop, so the test stops here
    // if the app cannot start.
    ASSERT_TRUE(EnsureConsoleAppStarted());
    plat::reg::Key key;
    // If the key does not open, for example because it does not exist yet, there is nothing to
    // delete and the step is skipped.
    if (key.Open(plat::reg::Root::CurrentUser, CRecentProfileList::kConsoleKey) == ERROR_SUCCESS)
      key.DeleteTree("Recent File List");
    dir = testenv::MakeTempDir("general-gui");
  }
  // Runs script inside the modal loop that run() starts.
  template <class Run>
  static void Scripted(Run run, std::function<void()> script) {
    // CallAfter only queues the script. The modal loop that run() enters dispatches it once the
    // dialog is up, so the script sees the shown window. The script must end the dialog itself, or
    // run() never returns.
    wxTheApp->CallAfter(script);
    run();
  }
  // The temporary directory from SetUp, where profiles such as the recent general profile are
  // written.
  std::string dir;
};

TEST_F(GeneralSettingsWindowTest, StatusBarOfTheConsoleView) {
  // The frame is created on the heap and destroyed with Destroy at the end. The view lives in the
  // inner block, so it is gone before its parent frame goes.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "KORV", wxDefaultPosition, wxSize(900, 400));
  {
    CCopyConsoleWnd view{WindowContext()};
    ASSERT_TRUE(view.CreateWnd(frame, wxRect(0, 0, 880, 360), "KORV", 1000));
    frame->Show();
    CConsoleStatusBar& bar = view.StatusBar();
    ASSERT_NE(bar.GetWnd(), nullptr);
    EXPECT_GT(bar.GetHeight(), 0);
    EXPECT_EQ(bar.GetPartText(0), plat::LoadString(181));
    EXPECT_FALSE(bar.GetPartText(5).empty());  // the logged-on user
    EXPECT_EQ(bar.GetPartText(4), "5");        // the transfer profile's concurrency
    // The gauge is a child of the status bar, found by its id. The dynamic_cast gives null if that
    // id belongs to some other kind of control.
    auto* gauge = dynamic_cast<wxGauge*>(bar.GetWnd()->FindWindow(IDC_STATUS_PROGRESS));
    ASSERT_NE(gauge, nullptr);

    // With a range of 70000, three StepProgress calls leave the gauge at 3. IncrementFinished does
    // not move it, so the value is still 3 after it.
    bar.SetMode(70000, 1);
    for (int i = 0; i < 3; ++i) bar.StepProgress();
    bar.IncrementFinished();
    EXPECT_EQ(gauge->GetRange(), 70000);
    EXPECT_EQ(gauge->GetValue(), 3);
    // A name with non-ASCII characters is set before the screenshot, so the picture shows how the
    // bar draws it.
    bar.SetProfileName(Cp932("/home/運用/転送プロファイル.ini"));
    // The tooltip text for this command ends up on the progress gauge, which the next line checks.
    view.OnToolTipText(32771);
    EXPECT_EQ(gauge->GetToolTipText(), wxString::FromUTF8("サーバープロファイルを開きます。"));
    testenv::SaveScreenshot("console_status_bar.png");

    // Hiding the bar gives its strip to the list.
    EXPECT_TRUE(view.OnCommand(ID_SHOW_STATUSBAR));
    EXPECT_FALSE(bar.GetWnd()->IsShown());
    EXPECT_FALSE(view.GetState().statusBarShown);
    view.OnCommand(ID_SHOW_STATUSBAR);
    EXPECT_TRUE(bar.GetWnd()->IsShown());
  }
  frame->Destroy();
  // Processes the events queued while the frame was destroyed, so they do not spill into the next
  // test.
  wxTheApp->ProcessPendingEvents();
}

TEST_F(GeneralSettingsWindowTest, ANewViewReopensTheMostRecentGeneralProfile) {
  // The file name is built with Cp932, but the file itself is written under its UTF-8 form from
  // plat::cp932::ToUtf8. It holds one [Directories] entry, which later becomes the page's single
  // item.
  const std::string path = dir + "/" + Cp932("一般.ini");
  testenv::WriteFileBytes(*plat::cp932::ToUtf8(path), "[Directories]\r\nXCURDIR=\\Varne\\Bin\r\n");
  {
    CCopyConsoleWnd first{WindowContext()};
    ASSERT_TRUE(first.GeneralPage().OpenProfile(path));
  }  // the page keeps its recent list when it goes
  auto* frame = new wxFrame(nullptr, wxID_ANY, "KORV", wxDefaultPosition, wxSize(600, 300));
  {
    CCopyConsoleWnd view{WindowContext()};
    // Before CreateWnd a new view has no profile path. The recent profile is loaded only when the
    // window is created.
    EXPECT_FALSE(view.GeneralPage().HasProfilePath());
    ASSERT_TRUE(view.CreateWnd(frame, wxRect(0, 0, 580, 260), "KORV", 1000));
    EXPECT_EQ(view.GeneralPage().GetProfilePath(), path);
    // One item, from the file's single XCURDIR line.
    ASSERT_EQ(view.GeneralPage().GetItemCount(), 1);
    // Its directories are the transfer profile's known server folders.
    EXPECT_EQ(view.TransferPage().GetKnownDirectories(), (std::vector<std::string>{"\\Varne\\Bin", "\\Varne"}));
  }
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

TEST_F(GeneralSettingsWindowTest, GeneralPageInASheet) {
  CConfigGeneral page{WindowContext()};
  // The file does not exist. The page still takes the entry added below, and the sheet still shows
  // it.
  page.OpenProfile(dir + "/missing.ini");
  auto* entry = new CCommonDirItem();
  entry->SetName("XCURDIR");
  entry->SetValue(Cp932("\\Varne\\表示"));
  page.AddItem(entry);
  plat::gui::PropertySheet sheet(plat::LoadString(55));
  sheet.AddPage(&PageOf(page));
  // The page's window exists only while the sheet is modal, so all control checks run inside the
  // script.
  Scripted([&] { sheet.DoModal(); },
           [&] {
             auto* type = dynamic_cast<wxComboBox*>(PageWindowOf(page)->FindWindow(IDC_NET_TYPE));
             ASSERT_NE(type, nullptr);
             // The network type combo shows its default choice, out of four entries.
             EXPECT_EQ(type->GetValue(), wxString::FromUTF8("<ﾃﾞﾌｫﾙﾄ>"));
             EXPECT_EQ(type->GetCount(), 4u);
             testenv::SaveScreenshot("general_profile_page.png");
             // Ending with IDCANCEL is what lets sheet.DoModal return.
             sheet.EndDialog(IDCANCEL);
           });
}

TEST_F(GeneralSettingsWindowTest, AdvancedSettingsDialog) {
  CAdvancedDlg dlg{WindowContext()};
  int result = 0;
  Scripted([&] { result = dlg.DoModal(); },
           [&] {
             wxWindow* w = ShownDialogOf(dlg);
             ASSERT_NE(w, nullptr);
             auto* discard = dynamic_cast<wxComboBox*>(w->FindWindow(IDC_DISCARD_SERVER));
             auto* check = dynamic_cast<wxCheckBox*>(w->FindWindow(IDC_DISCARD_INI));
             ASSERT_TRUE(discard && check);
             // The check starts ticked, and while it is ticked the discard combo is disabled.
             EXPECT_TRUE(check->GetValue());
             EXPECT_FALSE(discard->IsEnabled());
             // RestoreDefaults puts the backquoted default text back into the combo, even though
             // the combo is disabled.
             dlg.RestoreDefaults();
             EXPECT_EQ(discard->GetValue(), "`DiscardServer`");
             testenv::SaveScreenshot("advanced_settings.png");
             dlg.OnOK();
           });
  // OnOK ends the modal loop with IDOK. After that, the dialog's getters still answer with its
  // variable count and command line.
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dlg.GetVariableCount(), 6);
  EXPECT_EQ(dlg.GetCommandLine32(), "Tovex.exe qzbat32.tvb /C `Start32`");
}

TEST_F(GeneralSettingsWindowTest, EntryDialogs) {
  CConfigGeneral page{WindowContext()};
  CCommonDirItem entry;
  entry.SetName("ScriptDirectory");
  entry.SetValue("\\Varne\\Script");
  int result = 0;
  // The page is passed as the owner. The script renames the entry through its fields, and OnOK
  // copies the field back, so GetName returns "CURDIR".
  Scripted([&] { result = entry.EditModal(&page); },
           [&] {
             testenv::SaveScreenshot("common_directory_dialog.png");
             entry.Fields().SetText(IDC_ITEM_NAME, "CURDIR");
             entry.OnOK();
           });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(entry.GetName(), "CURDIR");

  // The variable dialog's owner is an advanced settings dialog that is never shown.
  CAdvancedDlg owner{WindowContext()};
  CVariableItem variable;
  variable.SetName("Start32");
  variable.SetValue(Cp932("KwMakePathRemoteProfile(\"Start32.wbt\");"));
  Scripted([&] { result = variable.EditModal(&owner); },
           [&] {
             testenv::SaveScreenshot("variable_dialog.png");
             // OnCancel ends the dialog with IDCANCEL, which is the result checked below.
             variable.OnCancel();
           });
  EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
