// The console's ribbon as a person uses it under a window manager: real clicks on each tab show
// that tab's buttons (the button area's pixels differ from every other tab's), and a button of a
// tab other than the first answers a click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/ribbon/bar.h>
#include <wx/display.h>
#include <wx/ribbon/page.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/console_help.h"
#include "console/copy_console_wnd.h"
#include "console/copy_frame.h"
#include "console/my_ribbon_bar.h"
#include "platform/gui/message_box.h"
#include "platform/registry.h"
#include "tests/support/console_steps.h"
#include "tests/support/desktop_input.h"
#include "tests/support/dialog_script.h"

namespace {

class RibbonDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    plat::reg::Key root;
    if (root.Open(plat::reg::Root::CurrentUser, "Software\\Brontel") == ERROR_SUCCESS) root.DeleteTree("");
    frame = new CCopyFrame(nullptr, CreateConsoleView());
    hook = plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string&, long) {
      boxes.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    plat::gui::SetMessageBoxHook(hook);
    delete frame;
  }
  int Run(std::vector<std::function<void()>> steps) { return testenv::RunConsoleSteps(*frame, std::move(steps)); }
  CMyRibbonBar* Ribbon() { return frame->GetRibbon(); }
  // The part of the ribbon below the tab row: the page with its groups and buttons.
  wxRect PageArea() { return Ribbon()->GetPage(0)->GetRect(); }
  // A real click on a ribbon button, found by its command.
  bool ClickButton(int id) {
    const CMyRibbonBar::Button* button = Ribbon()->FindButton(id);
    if (button == nullptr) return false;
    const wxRect r = button->bar->GetItemRect(id);
    return desktop::ClickAt(button->bar, r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
  }
  // Starts the console and waits until the window manager shows it and its ribbon is laid out.
  void WaitForConsole() {
    ASSERT_TRUE(desktop::Activate(frame));
    ASSERT_TRUE(desktop::WaitUntil(
        [&] { return Ribbon()->GetSize().x + 10 >= frame->GetClientSize().x && Ribbon()->GetSize().x > 300; }));
    desktop::Settle();
  }

  CCopyFrame* frame = nullptr;
  std::vector<std::string> boxes;
  plat::gui::MessageBoxHook hook;
};

TEST_F(RibbonDesktopTest, AClickOnEachTabShowsThatTabsButtons) {
  Run({[&] {
         WaitForConsole();
         const std::size_t count = Ribbon()->GetPageCount();
         std::vector<wxImage> panels(count);
         for (std::size_t t = 0; t < count; ++t) {
           const std::size_t tab = (t + 1) % count;  // the first tab last
           const wxRect rect = Ribbon()->GetTabRect(tab);
           ASSERT_TRUE(desktop::ClickAt(Ribbon(), rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
           ASSERT_TRUE(desktop::WaitUntil([&] { return Ribbon()->GetActivePage() == static_cast<int>(tab); }));
           desktop::Settle();
           panels[tab] = desktop::GrabWindow(Ribbon(), PageArea());
           desktop::SaveScreen("desktop_ribbon_tab_" + std::to_string(tab) + ".png");
         }
         for (std::size_t a = 0; a < count; ++a)
           for (std::size_t b = a + 1; b < count; ++b)
             EXPECT_GT(desktop::Difference(panels[a], panels[b]), 0.02) << a << " " << b;
         // A button of another tab answers a click: 表示(S) of 表示 hides the status bar.
         const wxRect view = Ribbon()->GetTabRect(2);
         ASSERT_TRUE(desktop::ClickAt(Ribbon(), view.GetPosition() + wxPoint(view.width / 2, view.height / 2)));
         ASSERT_TRUE(desktop::WaitUntil([&] { return Ribbon()->GetActivePage() == 2; }));
         desktop::Settle();
         auto& console = dynamic_cast<CCopyConsoleWnd&>(frame->View());
         ASSERT_TRUE(ClickButton(ID_SHOW_STATUSBAR));
         EXPECT_TRUE(desktop::WaitUntil([&] { return (console.GetViewFlags() & VIEW_STATUSBAR_HIDDEN) != 0; }));
         ASSERT_TRUE(ClickButton(ID_SHOW_STATUSBAR));
         EXPECT_TRUE(desktop::WaitUntil([&] { return (console.GetViewFlags() & VIEW_STATUSBAR_HIDDEN) == 0; }));
       },
       [&] { frame->PostClose(); }});
}

TEST_F(RibbonDesktopTest, KeyLettersReachTabsAndButtonsAndF1OpensHelp) {
  Run({[&] {
         WaitForConsole();
         auto& console = dynamic_cast<CCopyConsoleWnd&>(frame->View());
         // Alt held with a tab's letter shows the tab; with a button's letter presses the button.
         ASSERT_TRUE(desktop::Keys({"alt+t"}));
         EXPECT_TRUE(desktop::WaitUntil([&] { return Ribbon()->GetActivePage() == 3; }));
         ASSERT_TRUE(desktop::Keys({"alt+v"}));
         EXPECT_TRUE(desktop::WaitUntil([&] { return Ribbon()->GetActivePage() == 2; }));
         ASSERT_TRUE(desktop::Keys({"alt+s"}));
         EXPECT_TRUE(desktop::WaitUntil([&] { return (console.GetViewFlags() & VIEW_STATUSBAR_HIDDEN) != 0; }));
         // Alt alone, then the letters.
         ASSERT_TRUE(desktop::Keys({"alt", "e"}));
         EXPECT_TRUE(desktop::WaitUntil([&] { return Ribbon()->GetActivePage() == 1; }));
         ASSERT_TRUE(desktop::Keys({"alt", "v", "s"}));
         EXPECT_TRUE(desktop::WaitUntil([&] { return (console.GetViewFlags() & VIEW_STATUSBAR_HIDDEN) == 0; }));
         // A letter without Alt is not the ribbon's.
         ASSERT_TRUE(desktop::Keys({"f"}));
         desktop::Settle();
         EXPECT_EQ(Ribbon()->GetActivePage(), 2);
         // F1: the help window, wholly on the screen.
         ASSERT_TRUE(desktop::Keys({"F1"}));
         ASSERT_TRUE(desktop::WaitUntil([&] {
           return console.GetHelp() != nullptr && console.GetHelp()->GetWindow() != nullptr &&
                  console.GetHelp()->GetWindow()->IsShownOnScreen();
         }));
         wxFrame* help = console.GetHelp()->GetWindow();
         const wxRect screen = wxDisplay(0u).GetGeometry();
         EXPECT_TRUE(desktop::WaitUntil([&] { return screen.Contains(help->GetScreenRect()); }, 3000))
             << help->GetScreenRect().x << "," << help->GetScreenRect().y << " " << help->GetScreenRect().width << "x"
             << help->GetScreenRect().height;
         desktop::SaveScreen("desktop_help.png");
         help->Hide();  // gone from the screen before the next test
         desktop::Settle();
       },
       [&] { frame->PostClose(); }});
}

// A button whose command opens a dialog is at rest again after the dialog closes, though the
// pointer left it while the dialog was open.
// Disabled: on a loaded machine the About dialog can open after the script has gone out of scope
// (the click lands late), which crashes the whole desktop program; it needs a script that outlives
// the dialog before it runs in CI again.
TEST_F(RibbonDesktopTest, DISABLED_AButtonIsAtRestAfterItsDialogCloses) {
  Run({[&] {
         WaitForConsole();
         const wxRect help = Ribbon()->GetTabRect(4);
         ASSERT_TRUE(desktop::ClickAt(Ribbon(), help.GetPosition() + wxPoint(help.width / 2, help.height / 2)));
         ASSERT_TRUE(desktop::WaitUntil([&] { return Ribbon()->GetActivePage() == 4; }));
         const CMyRibbonBar::Button* about = Ribbon()->FindButton(ID_APP_ABOUT);
         ASSERT_NE(about, nullptr);
         const wxRect area = about->bar->GetItemRect(ID_APP_ABOUT);
         // At rest, with the pointer away over the list.
         ASSERT_TRUE(desktop::MoveTo(frame, wxPoint(frame->GetClientSize().x / 2, frame->GetClientSize().y / 2)));
         desktop::Settle();
         const wxImage rest = desktop::GrabWindow(about->bar, area);
         bool dialogShown = false;
         testenv::DialogScript script({[&](wxDialog* d) {
           dialogShown = true;
           desktop::MoveTo(frame, wxPoint(frame->GetClientSize().x / 2, frame->GetClientSize().y - 40));
           d->EndModal(wxID_OK);
         }});
         ASSERT_TRUE(ClickButton(ID_APP_ABOUT));
         ASSERT_TRUE(desktop::WaitUntil([&] { return dialogShown; }));
         desktop::Settle();
         EXPECT_TRUE(desktop::WaitUntil(
             [&] { return desktop::Difference(desktop::GrabWindow(about->bar, area), rest) < 0.01; }, 3000));
       },
       [&] { frame->PostClose(); }});
}

// The place and size saved in the registry are where the frame opens, whatever the window
// manager would have chosen.
// Disabled: openbox does not always send the move after mapping that the frame waits for to ask
// for its saved place again, so the frame sometimes stays where openbox put it.
TEST_F(RibbonDesktopTest, DISABLED_TheSavedPlacementIsRestored) {
  {
    plat::reg::Key key;
    ASSERT_EQ(key.Create(plat::reg::Root::CurrentUser, CCopyFrame::kSettingsKey), ERROR_SUCCESS);
    key.SetDword("status", VIEW_FRAME_NORMAL | VIEW_LIST_REPORT);
    key.SetDword("left", 100);
    key.SetDword("top", 80);
    key.SetDword("right", 900);
    key.SetDword("bottom", 680);
  }
  Run({[&] {
         ASSERT_TRUE(desktop::Activate(frame));
         EXPECT_TRUE(desktop::WaitUntil([&] { return frame->GetRect() == wxRect(100, 80, 800, 600); }, 5000))
             << frame->GetRect().x << "," << frame->GetRect().y << " " << frame->GetRect().width << "x"
             << frame->GetRect().height;
         desktop::SaveScreen("desktop_placement.png");
       },
       [&] { frame->PostClose(); }});
}

}  // namespace
