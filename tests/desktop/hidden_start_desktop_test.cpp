// A console started hidden ("-h") on a desktop with a system tray goes to the tray without its
// window ever being shown; without "-h" the window shows.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/taskbar.h>

#include "console/copy_frame.h"
#include "tests/support/console_steps.h"
#include "tests/support/desktop_input.h"

namespace {

class HiddenStartTest : public testenv::ConsoleFrameTest {
 protected:
  HiddenStartTest() : ConsoleFrameTest(IDOK) {}
};

TEST_F(HiddenStartTest, AConsoleStartedHiddenIsNeverShown) {
  ASSERT_TRUE(wxTaskBarIcon::IsAvailable()) << "the session has a tray";
  struct Case {
    const char* commandLine;
    bool hidden;
  };
  for (const Case& c : {Case{"-h", true}, Case{"", false}}) {
    int shows = 0;
    frame->Bind(wxEVT_SHOW, [&shows](wxShowEvent& e) {
      if (e.IsShown()) ++shows;
      e.Skip();
    });
    frame->ParseCommandLine(c.commandLine);
    bool hiddenInTheEnd = false;
    Run({[&] {
           // Hidden: until the start-up hiding has put the console in the tray; else until shown.
           desktop::WaitUntil([&] { return c.hidden ? frame->IsConsoleHidden() : frame->IsShownOnScreen(); });
           desktop::Settle();
           desktop::SaveScreen(std::string("desktop_hidden_start_") + (c.hidden ? "h" : "shown") + ".png");
           hiddenInTheEnd = frame->IsConsoleHidden() && !frame->IsShown();
         },
         [&] { frame->EndDialog(IDCANCEL); }});
    EXPECT_EQ(hiddenInTheEnd, c.hidden) << c.commandLine;
    EXPECT_EQ(shows, c.hidden ? 0 : 1) << "'" << c.commandLine << "': times the window was shown";
    delete frame;
    frame = new CCopyFrame(nullptr, CreateConsoleView(context));
  }
}
}  // namespace
