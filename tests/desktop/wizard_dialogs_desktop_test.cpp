// The dialogs the console-setup wizard's pages open as they come up (サーバーの追加, 共通ﾃﾞｨﾚｸﾄﾘ情報,
// 転送するファイル) and their questions (更に設定を追加しますか？) open centred over the wizard, not
// where the page, not shown yet, would put them; each is closed by the Escape key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "console/copy_console_wnd.h"
#include "platform/gui/message_box.h"
#include "tests/support/desktop_input.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/dialog_script.h"
#include "tests/support/server_add_keys.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"
#include "wizards/wiz_page.h"
#include "wizards/wiz_srv_sheet.h"

namespace {

struct Opened {
  std::string caption;
  wxRect rect;
  wxRect wizard;
};

std::string Describe(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

TEST(WizardDialogsOnTheDesktop, DialogsAndQuestionsOfThePagesOpenOverTheWizard) {
  ASSERT_TRUE(EnsureConsoleAppStarted());
  const std::string dir = testenv::MakeTempDir("wizard_dialogs");
  auto* backdrop = new testenv::Backdrop;
  auto view = std::make_unique<CCopyConsoleWnd>(WindowContext());
  view->SetCommandsEnabled(TRUE);
  ASSERT_TRUE(view->CreateWnd(backdrop, wxRect(0, 0, 600, 300), "KORV", 1000));
  // The questions are the console's own boxes, shown.
  auto previous = plat::gui::SetMessageBoxHook(nullptr);

  auto wizard = std::make_unique<CWizSrvSheet>(IDS_CONSOLE_WIZARD, backdrop);  // goes before the view
  CWizSrvSheet& sheet = *wizard;
  sheet.SetServerMode(true);
  sheet.BuildPages(view.get(), &view->ServerPage(), &view->GeneralPage(), &view->TransferPage(), &view->DatabasePage());

  std::vector<Opened> opened;
  auto closeByEscape = [&](wxDialog* d) {
    desktop::WaitUntil([d] { return d->IsShownOnScreen(); });
    desktop::Activate(d);
    desktop::Settle();
    opened.push_back({std::string(d->GetTitle().utf8_str()), d->GetScreenRect(), sheet.GetWindow()->GetScreenRect()});
    desktop::SaveScreen("desktop_wizard_dialog_" + std::to_string(opened.size()) + ".png");
    desktop::Keys({"Escape"});
  };
  testenv::DialogScript dialogs({[](wxDialog*) {}});  // the wizard itself
  for (int i = 0; i < 12; ++i) dialogs.Add(closeByEscape);

  wxTheApp->CallAfter([&] {
    wxDialog* window = sheet.GetWindow();
    desktop::WaitUntil([window] { return window->IsShownOnScreen() && window->IsActive(); });
    // Away from the screen's corner, where a dialog put at the corner would still be near it.
    window->Move(300, 250);
    desktop::WaitUntil([window] { return window->GetScreenPosition().x >= 250; });
    // Each page that chooses a profile is given a new one.
    const char* files[] = {"night.vrj", "servers.txt", "general.ini", "transfer.ini"};
    std::size_t chosen = 0;
    for (int step = 0; step < 10 && sheet.GetActivePage(); ++step) {
      if (sheet.GetActivePage()->GetTemplateId() == IDD_TRANSFER_PAGE) break;
      wxWindow* page = sheet.GetActivePage()->GetWindow();
      auto* combo = dynamic_cast<wxComboBox*>(page->FindWindow(IDC_WIZ_PROFILE));
      if (combo && chosen < std::size(files)) {
        // A new profile (the transfer profile's: one that sends, with its file list).
        const int choice = page->FindWindow(IDC_CHOICE_SEND) ? IDC_CHOICE_SEND : IDC_NEW;
        testenv::Check(page, choice, true);
        combo->SetValue(wxString::FromUTF8(dir + "/" + files[chosen++]));
      }
      sheet.PressButton(PSBTN_NEXT);
    }
    sheet.PressButton(PSBTN_CANCEL);
  });
  sheet.DoModal();
  plat::gui::SetMessageBoxHook(previous);

  std::vector<std::string> captions;
  for (const Opened& o : opened) {
    captions.push_back(o.caption);
    const wxPoint off = o.rect.GetPosition() + o.rect.GetSize() / 2 - (o.wizard.GetPosition() + o.wizard.GetSize() / 2);
    EXPECT_LE(std::abs(off.x) + std::abs(off.y), 40)
        << o.caption << " at " << Describe(o.rect) << ", the wizard at " << Describe(o.wizard);
  }
  for (const char* expected : {"サーバーの追加", "共通ﾃﾞｨﾚｸﾄﾘ情報", "転送するファイル"})
    EXPECT_NE(std::find(captions.begin(), captions.end(), expected), captions.end()) << expected;
  EXPECT_GE(opened.size(), 4u) << "the question after the transfer entry";
  for (const std::string& c : captions) std::fprintf(stderr, "opened: %s\n", c.c_str());
  wizard.reset();
  view.reset();
  backdrop->Destroy();
}

// The server list page adds servers as it comes up in the wizard (its サーバーの追加 dialog, two
// shares typed and OK): once the page shows, the added servers are the selection of its server
// list, which has the keyboard (not the profile's path field), the last one current.
TEST(WizardDialogsOnTheDesktop, ServersAddedAsTheServerPageComesUpAreItsFocusedSelection) {
  ASSERT_TRUE(EnsureConsoleAppStarted());
  const std::string dir = testenv::MakeTempDir("wizard_server_add");
  auto* backdrop = new testenv::Backdrop;
  auto view = std::make_unique<CCopyConsoleWnd>(WindowContext());
  view->SetCommandsEnabled(TRUE);
  ASSERT_TRUE(view->CreateWnd(backdrop, wxRect(0, 0, 600, 300), "KORV", 1000));
  auto previous = plat::gui::SetMessageBoxHook(nullptr);
  auto wizard = std::make_unique<CWizSrvSheet>(IDS_CONSOLE_WIZARD, backdrop);
  CWizSrvSheet& sheet = *wizard;
  sheet.SetServerMode(true);
  sheet.BuildPages(view.get(), &view->ServerPage(), &view->GeneralPage(), &view->TransferPage(), &view->DatabasePage());

  int added = 0;
  auto addTwo = [&](wxDialog* d) {
    desktop::Activate(d);
    added = desktop::AddSharesByKeys(d, {"\\\\127.0.0.91\\data", "\\\\127.0.0.92\\data"});
  };
  testenv::DialogScript dialogs({[](wxDialog*) {}, addTwo});

  std::vector<long> selected;
  long current = -1;
  std::string focused = "nothing";
  bool listFocused = false;
  wxTheApp->CallAfter([&] {
    wxDialog* window = sheet.GetWindow();
    desktop::WaitUntil([window] { return window->IsShownOnScreen() && window->IsActive(); });
    const char* files[] = {"night.vrj", "servers.txt"};
    std::size_t chosen = 0;
    for (int step = 0; step < 4 && sheet.GetActivePage(); ++step) {
      if (sheet.GetActivePage()->GetTemplateId() == IDD_SERVER_PAGE) break;
      wxWindow* page = sheet.GetActivePage()->GetWindow();
      auto* combo = dynamic_cast<wxComboBox*>(page->FindWindow(IDC_WIZ_PROFILE));
      if (combo && chosen < std::size(files)) {
        testenv::Check(page, IDC_NEW, true);
        combo->SetValue(wxString::FromUTF8(dir + "/" + files[chosen++]));
      }
      sheet.PressButton(PSBTN_NEXT);
    }
    if (sheet.GetActivePage() && sheet.GetActivePage()->GetTemplateId() == IDD_SERVER_PAGE) {
      auto* list = dynamic_cast<wxListCtrl*>(sheet.GetActivePage()->GetWindow()->FindWindow(IDC_ITEM_LIST));
      if (list != nullptr) {
        desktop::WaitUntil([&] { return window->IsActive() && list->HasFocus(); }, 10000);
        desktop::Settle();
        for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
             row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
          selected.push_back(row);
        current = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        listFocused = list->HasFocus();
        if (wxWindow* f = wxWindow::FindFocus()) focused = std::string(wxString(f->GetClassInfo()->GetClassName()).utf8_str());
        desktop::SaveScreen("desktop_wizard_servers_added.png");
      }
    }
    sheet.PressButton(PSBTN_CANCEL);
  });
  sheet.DoModal();
  plat::gui::SetMessageBoxHook(previous);
  EXPECT_EQ(added, 2);
  EXPECT_EQ(selected, (std::vector<long>{0, 1}));
  EXPECT_EQ(current, 1);
  EXPECT_TRUE(listFocused) << "the focus is on " << focused;
  wizard.reset();
  view.reset();
  backdrop->Destroy();
}
}  // namespace
