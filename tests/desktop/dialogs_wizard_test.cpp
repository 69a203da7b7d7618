// The server-console wizard under a window manager: every page, its own and the console's live
// pages between them, in one size and painted (nothing of the window beneath shows through).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>

#include "console/console_app.h"
#include "console/copy_console_wnd.h"
#include "platform/gui/message_box.h"
#include "tests/support/console_wizard_steps.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/dialog_script.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"
#include "wizards/wiz_page.h"
#include "wizards/wiz_srv_sheet.h"

namespace {

TEST(ConsoleWizardOnTheDesktop, EveryPageHasOneSizeAndIsPainted) {
  ASSERT_TRUE(EnsureConsoleAppStarted());
  const std::string dir = testenv::MakeTempDir("wizard");
  auto* backdrop = new testenv::Backdrop;
  auto view = std::make_unique<CCopyConsoleWnd>(WindowContext());
  view->SetCommandsEnabled(TRUE);
  ASSERT_TRUE(view->CreateWnd(backdrop, wxRect(0, 0, 600, 300), "KORV", 1000));
  // Every yes/no question is answered No and any other box OK, so no message box waits for a
  // person; the previous hook is put back once DoModal returns.
  auto previous = plat::gui::SetMessageBoxHook([](wxWindow*, const std::string&, const std::string&, long style) {
    return (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
  });
  // The live pages' add dialogs: the entries are put into the pages instead.
  testenv::DialogScript dialogs(testenv::SetupWizardSteps(*view, dir));

  auto wizard = std::make_unique<CWizSrvSheet>(IDS_CONSOLE_WIZARD, backdrop);  // goes before the view
  CWizSrvSheet& sheet = *wizard;
  sheet.SetServerMode(true);
  sheet.BuildPages(view.get(), &view->ServerPage(), &view->GeneralPage(), &view->TransferPage(), &view->DatabasePage());
  struct Seen {
    unsigned page;
    wxSize size;
    double beneath;
  };
  std::vector<Seen> seen;
  // DoModal blocks until the sheet closes, so the page walk is queued to run from inside its modal
  // loop.
  wxTheApp->CallAfter([&] {
    wxDialog* window = sheet.GetWindow();
    testenv::PumpUntil([window] { return window->IsShownOnScreen() && window->IsActive(); }, 500);
    // On a page with an IDC_NEW radio this selects it and sends the radio event, so the page
    // reacts as to a click, then points the profile box at a file in the temporary folder.
    auto path = [&](const std::string& file) {
      wxWindow* page = sheet.GetActivePage()->GetWindow();
      if (auto* radio = dynamic_cast<wxRadioButton*>(page->FindWindow(IDC_NEW))) {
        radio->SetValue(true);
        wxCommandEvent e(wxEVT_RADIOBUTTON, IDC_NEW);
        e.SetEventObject(radio);
        radio->ProcessWindowEvent(e);
      }
      if (auto* combo = dynamic_cast<wxComboBox*>(page->FindWindow(IDC_WIZ_PROFILE)))
        combo->SetValue(wxString::FromUTF8(dir + "/" + file));
    };
    // Entries are taken by step: step 0 gets night.vrj, step 1 servers.txt, steps 2 and 4 nothing,
    // and from step 6 on nothing at all.
    const char* files[] = {"night.vrj", "servers.txt", nullptr, "general.ini", nullptr, "transfer.ini"};
    // Twenty steps at most, so a page that never enables Finish cannot keep the loop going
    // forever.
    for (int step = 0; step < 20 && sheet.GetActivePage(); ++step) {
      const unsigned id = sheet.GetActivePage()->GetTemplateId();
      const wxImage pixels = testenv::SettledPixels([window] { return testenv::ScreenRectOf(window); });
      // beneath is the share of the window's pixels in the backdrop's colour; a page left
      // unpainted shows that colour through.
      seen.push_back({id, window->GetSize(), testenv::ColourShare(pixels, testenv::Backdrop::Colour())});
      testenv::SaveScreenshot("desktop_wizard_" + std::to_string(step) + "_" + std::to_string(id) + ".png");
      // The page whose Finish is enabled is recorded before the loop stops, so it is the last
      // entry checked against IDD_WIZ_SRV_COMPLETE.
      if (sheet.IsButtonEnabled(PSBTN_FINISH)) break;
      if (step < 6 && files[step]) path(files[step]);
      sheet.PressButton(PSBTN_NEXT);
    }
    // Cancel closes the sheet without finishing, which ends DoModal.
    sheet.PressButton(PSBTN_CANCEL);
  });
  sheet.DoModal();
  plat::gui::SetMessageBoxHook(previous);
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen.back().page, static_cast<unsigned>(IDD_WIZ_SRV_COMPLETE));
  for (const Seen& s : seen) {
    // Each page is compared with the first page's size, so any page that resizes the window fails.
    EXPECT_EQ(s.size, seen.front().size) << "page " << s.page;
    // Less than one pixel in a thousand may have the backdrop's colour.
    EXPECT_LT(s.beneath, 0.001) << "page " << s.page;
  }
  // The wizard is destroyed before the view whose pages it was given, and both before the
  // backdrop.
  wizard.reset();
  view.reset();
  backdrop->Destroy();
}
}  // namespace
