// The console's ribbon as a person uses it under a window manager: real clicks on each tab show
// that tab's buttons (the button area's pixels differ from every other tab's) on a page drawn
// where the first tab's is, and a button of a tab other than the first answers a click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/ribbon/bar.h>
#include <wx/display.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/console_help.h"
#include "console/copy_console_wnd.h"
#include "console/copy_frame.h"
#include "platform/gui/window_placement.h"
#include "console/console_commands.h"
#include "console/my_ribbon_bar.h"
#include "console/ribbon_tip.h"
#include "transfer/server_item.h"
#include "transfer/server_result_list_wnd.h"
#include "platform/gui/message_box.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "tests/support/console_steps.h"
#include "tests/support/desktop_input.h"
#include "tests/support/dialog_script.h"
#include "tests/support/window_context.h"

namespace {

// The bound of a wait for a dialog or the window manager on a loaded machine.
constexpr int kLongWaitMs = 30000;

class RibbonDesktopTest : public testenv::ConsoleFrameTest {
 protected:
  RibbonDesktopTest() : ConsoleFrameTest(IDOK) {}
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
  // Shows a tab by a click on it and waits until its buttons are on the screen.
  bool ShowTab(std::size_t tab) {
    const wxRect rect = Ribbon()->GetTabRect(tab);
    if (!desktop::ClickAt(Ribbon(), rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2))) return false;
    wxRibbonPage* page = Ribbon()->GetPage(static_cast<int>(tab));
    const bool shown = desktop::WaitUntil(
        [&] { return Ribbon()->GetActivePage() == static_cast<int>(tab) && page->IsShownOnScreen(); });
    desktop::Settle();
    return shown;
  }
  // The pixels of a ribbon button on the screen.
  wxImage GrabButton(int id) {
    const CMyRibbonBar::Button* button = Ribbon()->FindButton(id);
    return button == nullptr ? wxImage() : desktop::GrabWindow(button->bar, button->bar->GetItemRect(id));
  }
  // The pixels of a ribbon button once two grabs in a row agree (a loaded machine may still be
  // painting it); an invalid image when they never do.
  wxImage SteadyGrabButton(int id) {
    wxImage last;
    wxImage now;
    const bool steady = desktop::WaitUntil(
        [&] {
          last = now;
          now = GrabButton(id);
          return last.IsOk() && desktop::Difference(now, last) == 0.0;
        },
        kLongWaitMs);
    return steady ? now : wxImage();
  }
  static std::string Describe(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  }
  // Starts the console and waits until the window manager shows it and its ribbon is laid out.
  void WaitForConsole() {
    ASSERT_TRUE(desktop::Activate(frame));
    ASSERT_TRUE(desktop::WaitUntil(
        [&] { return Ribbon()->GetSize().x + 10 >= frame->GetClientSize().x && Ribbon()->GetSize().x > 300; }));
    desktop::Settle();
  }
};

TEST_F(RibbonDesktopTest, AClickOnEachTabShowsThatTabsButtons) {
  Run({[&] {
         WaitForConsole();
         const std::size_t count = Ribbon()->GetPageCount();
         std::vector<wxImage> panels(count);
         std::vector<wxImage> rightEdges(count);  // the page's background right of every group
         for (std::size_t t = 0; t < count; ++t) {
           const std::size_t tab = (t + 1) % count;  // the first tab last
           const wxRect rect = Ribbon()->GetTabRect(tab);
           ASSERT_TRUE(desktop::ClickAt(Ribbon(), rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
           ASSERT_TRUE(desktop::WaitUntil([&] { return Ribbon()->GetActivePage() == static_cast<int>(tab); }));
           desktop::Settle();
           panels[tab] = desktop::GrabWindow(Ribbon(), PageArea());
           const wxRect page = PageArea();
           rightEdges[tab] = desktop::GrabWindow(Ribbon(), wxRect(page.GetRight() - 40, page.y, 20, page.height));
           desktop::SaveScreen("desktop_ribbon_tab_" + std::to_string(tab) + ".png");
         }
         for (std::size_t a = 0; a < count; ++a)
           for (std::size_t b = a + 1; b < count; ++b)
             EXPECT_GT(desktop::Difference(panels[a], panels[b]), 0.02) << a << " " << b;
         // Every page is drawn in the same place: the same background, down to its bottom edge.
         for (std::size_t tab = 1; tab < count; ++tab)
           EXPECT_EQ(desktop::Difference(rightEdges[0], rightEdges[tab]), 0.0) << tab;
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

// A button whose command opens a dialog, and its group, are at rest again after the dialog
// closes, though the pointer left them while the dialog was open.
TEST_F(RibbonDesktopTest, AButtonIsAtRestAfterItsDialogCloses) {
  // The script lives as long as the console: a dialog that opens late still finds its step.
  bool dialogShown = false;
  testenv::DialogScript script({[&](wxDialog* d) {
    dialogShown = true;
    // The pointer goes onto the dialog, as a person's does to close it; the frame under it is
    // told of nothing until the dialog is gone.
    desktop::MoveTo(d, wxPoint(d->GetClientSize().x / 2, d->GetClientSize().y / 2));
    desktop::Settle();
    d->EndModal(wxID_OK);
  }});
  Run({[&] {
         WaitForConsole();
         ASSERT_TRUE(ShowTab(4));
         const CMyRibbonBar::Button* about = Ribbon()->FindButton(ID_APP_ABOUT);
         ASSERT_NE(about, nullptr);
         // The pointer away over the list.
         ASSERT_TRUE(desktop::MoveTo(frame, wxPoint(frame->GetClientSize().x / 2, frame->GetClientSize().y / 2)));
         desktop::Settle();
         ASSERT_TRUE(ClickButton(ID_APP_ABOUT));
         ASSERT_TRUE(desktop::WaitUntil([&] { return dialogShown; }, kLongWaitMs));
         // Neither under the pointer nor pressed, as the button bar and its group paint them.
         auto* group = dynamic_cast<wxRibbonPanel*>(about->bar->GetParent());
         ASSERT_NE(group, nullptr);
         EXPECT_TRUE(desktop::WaitUntil(
             [&] {
               return about->bar->GetHoveredItem() == nullptr && about->bar->GetActiveItem() == nullptr &&
                      !group->IsHovered();
             },
             kLongWaitMs));
         desktop::SaveScreen("desktop_ribbon_after_dialog.png");
       },
       [&] { frame->PostClose(); }});
  EXPECT_EQ(script.Opened(), 1);
  EXPECT_EQ(script.Unscripted(), 0);
}

// Tab goes through the enabled buttons of the shown tab, each marked in turn, then on to the result
// list and back into the ribbon; Shift+Tab goes the other way.
TEST_F(RibbonDesktopTest, TabMovesTheFocusThroughTheShownTabsEnabledButtons) {
  Run({[&] {
         WaitForConsole();
         auto& console = dynamic_cast<CCopyConsoleWnd&>(frame->View());
         wxWindow* list = console.GetResultListWnd();
         ASSERT_NE(list, nullptr);
         ASSERT_TRUE(ShowTab(3));  // 転送: 中止 is disabled while no run goes
         ASSERT_TRUE(desktop::MoveTo(frame, wxPoint(frame->GetClientSize().x / 2, frame->GetClientSize().y / 2)));
         list->SetFocus();
         ASSERT_TRUE(desktop::WaitUntil([&] { return list->HasFocus(); }));
         desktop::Settle();
         const std::vector<int> forward = {ID_SCHEDULE_ADD,     ID_SCHEDULE_DELETE,   ID_TRANSFER_START,
                                           ID_TRANSFER_WIZARD, ID_TRANSFER_SETTINGS, ID_CONFIGURE};
         std::vector<wxImage> rest;
         for (int id : forward) rest.push_back(SteadyGrabButton(id));
         for (std::size_t i = 0; i < forward.size(); ++i) {
           ASSERT_TRUE(desktop::Keys({"Tab"}));
           ASSERT_TRUE(desktop::WaitUntil([&] { return Ribbon()->FocusedButton() == forward[i]; }))
               << i << " " << Ribbon()->FocusedButton();
           // The focused button is marked, the one before it is at rest again.
           EXPECT_TRUE(desktop::WaitUntil([&] { return desktop::Difference(GrabButton(forward[i]), rest[i]) > 0.05; }))
               << forward[i];
           if (i > 0) {
             EXPECT_TRUE(desktop::WaitUntil(
                 [&] { return desktop::Difference(GrabButton(forward[i - 1]), rest[i - 1]) < 0.01; }))
                 << forward[i - 1];
           }
           if (i == 0) desktop::SaveScreen("desktop_ribbon_focus.png");
         }
         // Past the last button: the result list, with no button marked.
         ASSERT_TRUE(desktop::Keys({"Tab"}));
         EXPECT_TRUE(desktop::WaitUntil([&] { return list->HasFocus() && Ribbon()->FocusedButton() == 0; }));
         EXPECT_TRUE(desktop::WaitUntil(
             [&] { return desktop::Difference(GrabButton(forward.back()), rest.back()) < 0.01; }));
         // Back: into the ribbon at its last button, on to the one before, and out to the list again
         // before the first.
         ASSERT_TRUE(desktop::Keys({"shift+Tab"}));
         EXPECT_TRUE(desktop::WaitUntil([&] { return Ribbon()->FocusedButton() == ID_CONFIGURE; }));
         ASSERT_TRUE(desktop::Keys({"shift+Tab"}));
         EXPECT_TRUE(desktop::WaitUntil([&] { return Ribbon()->FocusedButton() == ID_TRANSFER_SETTINGS; }));
         ASSERT_TRUE(desktop::Keys({"Tab", "Tab"}));
         EXPECT_TRUE(desktop::WaitUntil([&] { return list->HasFocus(); }));
         ASSERT_TRUE(desktop::Keys({"Tab", "shift+Tab"}));
         EXPECT_TRUE(desktop::WaitUntil([&] { return list->HasFocus() && Ribbon()->FocusedButton() == 0; }));
       },
       [&] { frame->PostClose(); }});
}

// Enter and Space press the button with the keyboard focus, as a click does; the keyboard is then
// back on the result list, and Tab goes into the ribbon again at the tab's first button.
TEST_F(RibbonDesktopTest, EnterAndSpacePressTheFocusedButton) {
  Run({[&] {
         WaitForConsole();
         auto& console = dynamic_cast<CCopyConsoleWnd&>(frame->View());
         ASSERT_TRUE(ShowTab(2));  // 表示: its first button shows and hides the status bar
         console.GetResultListWnd()->SetFocus();
         ASSERT_TRUE(desktop::WaitUntil([&] { return console.GetResultListWnd()->HasFocus(); }));
         struct Press {
           const char* key;
           bool statusBarHidden;
         };
         wxWindow* list = console.GetResultListWnd();
         for (const Press& p : {Press{"space", true}, Press{"Return", false}, Press{"KP_Enter", true},
                                Press{"space", false}}) {
           ASSERT_TRUE(desktop::Keys({"Tab"}));
           ASSERT_TRUE(desktop::WaitUntil([&] { return Ribbon()->FocusedButton() == ID_SHOW_STATUSBAR; })) << p.key;
           ASSERT_TRUE(desktop::Keys({p.key}));
           EXPECT_TRUE(desktop::WaitUntil(
               [&] { return ((console.GetViewFlags() & VIEW_STATUSBAR_HIDDEN) != 0) == p.statusBarHidden; }))
               << p.key;
           EXPECT_TRUE(desktop::WaitUntil([&] { return list->HasFocus() && Ribbon()->FocusedButton() == 0; })) << p.key;
         }
         // A button whose command opens a dialog: the dialog, and the keyboard on the list after it.
         bool dialogShown = false;
         testenv::DialogScript script({[&](wxDialog* d) {
           dialogShown = true;
           d->EndModal(wxID_OK);
         }});
         ASSERT_TRUE(ShowTab(4));
         list->SetFocus();
         ASSERT_TRUE(desktop::WaitUntil([&] { return list->HasFocus(); }));
         ASSERT_TRUE(desktop::Keys({"Tab", "Tab"}));
         ASSERT_TRUE(desktop::WaitUntil([&] { return Ribbon()->FocusedButton() == ID_APP_ABOUT; }));
         ASSERT_TRUE(desktop::Keys({"Return"}));
         EXPECT_TRUE(desktop::WaitUntil([&] { return dialogShown; }, kLongWaitMs));
         EXPECT_TRUE(desktop::WaitUntil([&] { return list->HasFocus() && Ribbon()->FocusedButton() == 0; }, kLongWaitMs));
         EXPECT_EQ(script.Unscripted(), 0);
       },
       [&] { frame->PostClose(); }});
}

// After another list style, 詳細 shows the column titles at once, and a click on a title sorts:
// the title row is laid out again with the list, without a resize of the frame.
TEST_F(RibbonDesktopTest, TheDetailsViewShowsClickableTitlesAfterAnotherStyle) {
  Run({[&] {
         WaitForConsole();
         auto& console = dynamic_cast<CCopyConsoleWnd&>(frame->View());
         for (const char* name : {"beta", "alpha"}) {
           auto* server = new CServerItem(&console.ServerPage());
           server->SetName(name);
           server->SetValue(std::string("\\\\") + name + "\\share");
           console.ServerPage().AddItem(server);
         }
         console.FillServerList();
         CServerResultListWnd* list = console.GetResultListWnd();
         ASSERT_NE(list, nullptr);
         ASSERT_TRUE(ShowTab(2));
         const wxRect place = frame->GetRect();
         for (int style : {ID_LIST_LARGEICON, ID_LIST_LIST}) {
           SCOPED_TRACE(style);
           ASSERT_TRUE(ClickButton(style));
           ASSERT_TRUE(desktop::WaitUntil([&] { return !list->HasFlag(wxLC_REPORT); }));
           desktop::Settle();
           ASSERT_TRUE(ClickButton(ID_LIST_DETAILS));
           ASSERT_TRUE(desktop::WaitUntil([&] { return list->HasFlag(wxLC_REPORT); }));
           desktop::Settle();
           desktop::SaveScreen(std::string("desktop_details_after_") + (style == ID_LIST_LARGEICON ? "icons" : "list") +
                               ".png");
           // A click on the first title (名前) sorts the rows by name, in turn up and down.
           const int direction = console.ResultList().GetSortDirection();
           ASSERT_TRUE(desktop::ClickAt(list, wxPoint(30, 8)));
           EXPECT_TRUE(desktop::WaitUntil([&] { return console.ResultList().GetSortDirection() != direction; }, 5000))
               << "the click on the title row did not reach a title";
         }
         EXPECT_EQ(frame->GetRect(), place) << "the frame moved or changed its size";
       },
       [&] { frame->PostClose(); }});
}

// A pointer that rests on a button shows its tooltip: the label as the title beside the
// information icon (with F1 for the help), the description as its text, at most 180 pixels wide,
// below the ribbon where it covers none of the buttons; it goes when the pointer leaves.
TEST_F(RibbonDesktopTest, ARestingPointerShowsTheButtonsTooltipBelowTheRibbon) {
  Run({[&] {
         WaitForConsole();
         struct Case {
           std::size_t tab;
           int id;
           const char* title;
         };
         for (const Case& c : {Case{2, ID_LIST_SMALLICON, "小さい ｱｲｺﾝ(M)"}, Case{4, ID_SHOW_HELP, "ヘルプ(P) (F1)"}}) {
           SCOPED_TRACE(c.id);
           ASSERT_TRUE(ShowTab(c.tab));
           const CMyRibbonBar::Button* button = Ribbon()->FindButton(c.id);
           ASSERT_NE(button, nullptr);
           const wxRect r = button->bar->GetItemRect(c.id);
           ASSERT_TRUE(desktop::MoveTo(button->bar, r.GetPosition() + wxPoint(r.width / 2, r.height / 2)));
           ASSERT_TRUE(desktop::WaitUntil([&] {
             return Ribbon()->GetShownTip() != nullptr && Ribbon()->TipCommand() == c.id &&
                    Ribbon()->GetShownTip()->IsShownOnScreen();
           }));
           desktop::Settle();
           const CRibbonTip* tip = Ribbon()->GetShownTip();
           EXPECT_EQ(tip->GetTitle(), c.title);
           EXPECT_EQ(tip->GetText(), SplitCommandString(plat::LoadStringUtf8(static_cast<unsigned>(c.id))).tip);
           const wxRect shown = tip->GetScreenRect();
           EXPECT_LE(shown.width, CRibbonTip::kMaxWidth);
           for (const auto& [id, other] : Ribbon()->Buttons()) {
             if (!other.bar->IsShownOnScreen()) continue;
             const wxRect at(other.bar->ClientToScreen(other.bar->GetItemRect(id).GetPosition()),
                             other.bar->GetItemRect(id).GetSize());
             EXPECT_FALSE(shown.Intersects(at)) << "covers the button of " << id;
           }
           desktop::SaveScreen("desktop_ribbon_tip_" + std::to_string(c.id) + ".png");
           // The pointer away over the list: the tip goes.
           ASSERT_TRUE(desktop::MoveTo(frame, wxPoint(frame->GetClientSize().x / 2, frame->GetClientSize().y * 3 / 4)));
           EXPECT_TRUE(desktop::WaitUntil([&] { return Ribbon()->GetShownTip() == nullptr; }));
         }
       },
       [&] { frame->PostClose(); }});
}

// A run request for the database (the unattended database task) shows the database console
// under its own title, and one for the transfer the transfer console under "KORV" again.
TEST_F(RibbonDesktopTest, TheFrameIsTitledAfterTheConsoleARunRequestShows) {
  Run({[&] {
         WaitForConsole();
         auto& console = dynamic_cast<CCopyConsoleWnd&>(frame->View());
         const wxString transferTitle = wxString::FromUTF8(plat::LoadStringUtf8(IDS_TRANSFER_TITLE));
         const wxString databaseTitle = wxString::FromUTF8(plat::LoadStringUtf8(IDS_DATABASE_TITLE));
         EXPECT_EQ(frame->GetTitle(), transferTitle);
         struct Case {
           int console;
           const wxString& title;
         };
         for (const Case& c : {Case{1, databaseTitle}, Case{0, transferTitle}}) {
           console.PostRunRequest(1, c.console);
           ASSERT_TRUE(desktop::WaitUntil([&] { return console.GetConsoleMode() == c.console; }));
           EXPECT_EQ(frame->GetTitle(), c.title) << c.console;
           if (c.console == 1) desktop::SaveScreen("desktop_database_console_title.png");
           EXPECT_EQ(console.CancelScheduledStart(), 1);  // before the start's first tick
         }
       },
       [&] { frame->PostClose(); }});
}

// The place and size saved in the registry are where the frame opens, whatever the window manager
// would have chosen; a saved place that runs off the screen is moved onto it, and without one the
// frame opens wholly on the screen.
TEST_F(RibbonDesktopTest, TheSavedPlacementIsRestoredOnTheScreen) {
  struct Case {
    const char* name;  // also of its screenshot
    bool saved;
    wxRect place;
  };
  const wxRect screen = wxDisplay(0u).GetClientArea();
  const Case cases[] = {
      {"saved", true, wxRect(100, 80, 800, 600)},
      {"off_screen", true, wxRect(screen.GetRight() - 300, screen.GetBottom() - 200, 800, 600)},
      {"default", false, wxRect()},
  };
  for (const Case& c : cases) {
    if (c.saved) {
      plat::reg::Key key;
      ASSERT_EQ(key.Create(plat::reg::Root::CurrentUser, CCopyFrame::kSettingsKey), ERROR_SUCCESS);
      key.SetDword("status", VIEW_FRAME_NORMAL | VIEW_LIST_REPORT);
      key.SetDword("left", static_cast<DWORD>(c.place.x));
      key.SetDword("top", static_cast<DWORD>(c.place.y));
      key.SetDword("right", static_cast<DWORD>(c.place.GetRight() + 1));
      key.SetDword("bottom", static_cast<DWORD>(c.place.GetBottom() + 1));
    }
    const wxRect expected = plat::gui::KeepInside(c.place, screen);
    Run({[&] {
           ASSERT_TRUE(desktop::Activate(frame));
           // The frame's record of its place, and where its client area really is (asked of the X
           // server): inside that place, under the window manager's title bar.
           const auto clientArea = [&] { return wxRect(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize()); };
           const wxRect want = c.saved ? expected : frame->GetRect();
           EXPECT_TRUE(desktop::WaitUntil(
               [&] {
                 const wxRect place = frame->GetRect();
                 return (c.saved ? place == expected : screen.Contains(place)) && place.Contains(clientArea());
               },
               kLongWaitMs))
               << c.name << ": " << Describe(frame->GetRect()) << " client " << Describe(clientArea()) << " for "
               << Describe(want);
           EXPECT_TRUE(screen.Contains(frame->GetRect())) << c.name << ": " << Describe(frame->GetRect());
           desktop::SaveScreen(std::string("desktop_placement_") + c.name + ".png");
         },
         [&] { frame->PostClose(); }});
    testenv::ClearConsoleSettings();
    delete frame;
    frame = new CCopyFrame(nullptr, CreateConsoleView(WindowContext()));
  }
}

}  // namespace
