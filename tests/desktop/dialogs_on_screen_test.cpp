// The console and its dialogs open wholly on the screen's visible area under a window manager:
// the frame at first start, and サーバーの追加 and the configuration sheet opened by ribbon
// clicks, with the frame where it started, moved into each corner of the screen and half off it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/notebook.h>

#include "console/command_ids.h"
#include "console/copy_frame.h"
#include "console/my_ribbon_bar.h"
#include "tests/support/console_steps.h"
#include "tests/support/desktop_input.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/dialog_script.h"
#include "tests/support/ribbon_clicks.h"

namespace {

constexpr int kLongWaitMs = 30000;

std::string Describe(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// The window's rectangle once the window manager has stopped moving it.
wxRect SteadyRect(wxWindow* window) {
  return desktop::SteadyRect([window] { return window->GetScreenRect(); });
}

class DialogsOnScreenTest : public testenv::ConsoleFrameTest {
 protected:
  DialogsOnScreenTest() : ConsoleFrameTest(IDOK) {}
  static wxRect Area() { return wxDisplay(0u).GetClientArea(); }
  bool ClickButton(int id) { return desktop::ClickRibbonButton(frame->GetRibbon(), id); }
  // Opens the dialog of a ribbon button and records where it shows.
  void ExpectDialogOnScreen(int command, const std::string& where) {
    SCOPED_TRACE(where + ", command " + std::to_string(command));
    std::vector<wxRect> seen;
    bool shown = false;
    testenv::DialogScript script({[&](wxDialog* d) {
      desktop::WaitUntil([d] { return d->IsShownOnScreen(); }, kLongWaitMs);
      seen.push_back(SteadyRect(d));
      // A sheet makes each page as its tab is first clicked, and grows to the largest.
      for (wxWindow* child : d->GetChildren()) {
        auto* tabs = dynamic_cast<wxNotebook*>(child);
        if (tabs == nullptr) continue;
        for (int page = 1; page < static_cast<int>(tabs->GetPageCount()); ++page) {
          testenv::ClickTab(tabs, page);
          seen.push_back(SteadyRect(d));
        }
      }
      shown = true;
      desktop::SaveScreen("desktop_on_screen_" + where + "_" + std::to_string(command) + ".png");
      d->EndModal(wxID_CANCEL);
    }});
    ASSERT_TRUE(ClickButton(command));
    ASSERT_TRUE(desktop::WaitUntil([&] { return shown; }, kLongWaitMs));
    desktop::Settle();
    const wxRect owner = frame->GetScreenRect().Intersect(Area());
    for (const wxRect& rect : seen) {
      EXPECT_TRUE(Area().Contains(rect)) << "dialog at " << Describe(rect) << ", screen " << Describe(Area());
      EXPECT_TRUE(rect.Intersects(owner)) << "dialog away from its owner at " << Describe(rect);
    }
  }
};

TEST_F(DialogsOnScreenTest, TheFrameAndItsDialogsOpenWhollyOnTheScreen) {
  Run({[&] {
         ASSERT_TRUE(desktop::Activate(frame));
         const wxRect start = SteadyRect(frame);
         EXPECT_TRUE(Area().Contains(start)) << "frame at " << Describe(start) << ", screen " << Describe(Area());
         // With no saved place it starts in the middle of the screen (give or take its borders).
         const wxPoint off = start.GetPosition() + start.GetSize() / 2 - (Area().GetPosition() + Area().GetSize() / 2);
         EXPECT_LE(std::abs(off.x) + std::abs(off.y), 40) << "frame at " << Describe(start);
         ExpectDialogOnScreen(ID_SERVER_ADD, "start");
         ExpectDialogOnScreen(ID_CONFIGURE, "start");
         const wxRect area = Area();
         const wxSize size = frame->GetSize();
         const std::vector<std::pair<std::string, wxPoint>> corners = {
             {"bottom_right", wxPoint(area.GetRight() - size.x + 1, area.GetBottom() - size.y + 1)},
             {"top_left", area.GetPosition()},
             {"bottom_left", wxPoint(area.x, area.GetBottom() - size.y + 1)},
             {"top_right", wxPoint(area.GetRight() - size.x + 1, area.y)},
             // Dragged half off the screen, as a window manager lets a person do.
             {"half_off_bottom_right", wxPoint(area.GetRight() - size.x / 2, area.GetBottom() - size.y / 2)},
             {"half_off_right", wxPoint(area.GetRight() - size.x / 2, area.y)},
         };
         for (const auto& [name, corner] : corners) {
           frame->Move(corner);
           SteadyRect(frame);
           ExpectDialogOnScreen(ID_SERVER_ADD, name);
           ExpectDialogOnScreen(ID_CONFIGURE, name);
         }
       },
       [&] { frame->PostClose(); }});
}
}  // namespace
