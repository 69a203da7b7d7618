// The console in a desktop-like X session (window manager and system tray, started by
// tests/support/tray-session.sh): its tray icon appears and its tip follows a run against the
// loopback Samba servers, hiding unmaps the frame, showing from the tray asks the password, the
// end of the session is refused during a run, and an unattended hidden run ends by itself.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/taskbar.h>

#include "console/console_app.h"
#include "console/console_tray_icon.h"
#include "console/copy_console_wnd.h"
#include "console/copy_frame.h"
#include "console/hide_window_dlg.h"
#include "platform/gui/message_box.h"
#include "platform/string_table.h"
#include "tests/support/dialog_script.h"
#include "tests/support/event_pump.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/run_program.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"

namespace {
using namespace sambatest;
namespace fs = std::filesystem;

using testenv::Bin;

using testenv::ProgramIo;
using testenv::RunProgram;
using testenv::PumpUntil;

// Whether the X server shows (maps) the console frame, found by its title.
bool IsMapped(wxWindow* frame) {
  std::string out;
  RunProgram({"xdotool", "search", "--onlyvisible", "--name", "^" + frame->GetLabel().ToStdString(wxConvUTF8) + "$"},
             ProgramIo::Output(&out));
  return !out.empty();
}

// The icons docked in the tray: windows of a sensible size inside the tray's panel window.
struct TrayChild {
  int x = 0, y = 0, width = 0, height = 0;
};
std::vector<TrayChild> TrayIcons() {
  std::string tree;
  RunProgram({"xwininfo", "-root", "-tree"}, ProgramIo::Output(&tree));
  std::vector<TrayChild> icons;
  std::istringstream lines(tree);
  std::size_t panelIndent = std::string::npos;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    if (line.find("(\"panel\" \"trayer\")") != std::string::npos) {
      panelIndent = indent;
      continue;
    }
    if (panelIndent == std::string::npos) continue;
    if (indent <= panelIndent) {
      panelIndent = std::string::npos;
      continue;
    }
    // "   0x200013 "name": ("class" "Class")  16x30+0+0  +1263+1"
    const std::size_t geometry = line.rfind(")");
    int w = 0, h = 0, rx = 0, ry = 0, ax = 0, ay = 0;
    if (geometry != std::string::npos &&
        std::sscanf(line.c_str() + geometry + 1, " %dx%d%d%d %d%d", &w, &h, &rx, &ry, &ax, &ay) == 6 && w >= 8 &&
        h >= 8 && w <= 64 && h <= 64)
      icons.push_back({ax, ay, w, h});
  }
  return icons;
}

void ClickAt(int x, int y) {
  RunProgram({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
}

// Makes demo profiles that send a small folder to both servers; the console task file's path.
std::string MakeTask(const std::string& hint) {
  static int runs = 0;
  const std::string demo = testenv::MakeTempDir(hint);
  const std::string target = "\\tray_" + std::to_string(getpid()) + "_" + std::to_string(++runs);
  EXPECT_EQ(RunProgram({Bin("varnel-demo-files"), "--target=" + target, demo, kUser, "S1=" + Unc(kServer1),
                        "S2=" + Unc(kServer2)},
                       ProgramIo::Input(std::string(kPassword) + "\n")),
            0);
  return demo + "/demo.vrj";
}

// The console view with every tray tip it was given recorded.
class RecordingView : public CCopyConsoleWnd {
 public:
  RecordingView() : CCopyConsoleWnd(WindowContext()) {}
  std::vector<std::string> tips;
  void SetTrayTip(const char* text, int icon) override {
    if (text) tips.push_back(text);
    CCopyConsoleWnd::SetTrayTip(text, icon);
  }
};

class TraySessionSambaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    previous = plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string&, long) {
      boxes.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override { plat::gui::SetMessageBoxHook(previous); }
  bool Saw(UINT id) const {
    for (const std::string& t : boxes) {
      if (t == plat::LoadString(id)) return true;
    }
    return false;
  }
  std::vector<std::string> boxes;
  plat::gui::MessageBoxHook previous;
};

TEST_F(TraySessionSambaTest, TrayIconTipFollowsTheRunAndShowingAHiddenConsoleAsksItsPassword) {
  ASSERT_TRUE(wxTaskBarIcon::IsAvailable()) << "no system tray in this X session";
  const std::string task = MakeTask("tray-run");
  const std::size_t iconsBefore = TrayIcons().size();

  auto owned = std::make_unique<RecordingView>();
  RecordingView* view = owned.get();
  CCopyFrame frame(nullptr, std::move(owned));
  frame.ParseCommandLine(testenv::Cp932("-p \"" + task + "\" -a -h Pass漢").c_str());  // typed below

  bool iconAppeared = false, hiddenUnmapped = false, runEnded = false, stillHiddenAfterWrong = false;
  bool shownAfterRight = false, protectedHide = false;
  testenv::DialogScript script;
  script.Add([&](wxDialog* d) {  // first click: a wrong password, then Cancel
    testenv::Type(d, IDC_HIDE_PASSWORD, "pass漢");
    testenv::Click(d, wxID_OK);
    testenv::SaveScreenshot("tray_password_prompt.png");
    testenv::Click(d, wxID_CANCEL);
  });
  script.Add([&](wxDialog* d) {  // second click: the right one
    testenv::Type(d, IDC_HIDE_PASSWORD, "Pass漢");
    testenv::Click(d, wxID_OK);
  });

  frame.CallAfter([&] {
    // The icon docks in the tray.
    iconAppeared = PumpUntil([&] { return view->IsTrayIconAdded() && TrayIcons().size() > iconsBefore; }, 1000);
    // About half a second after the start the console is hidden behind its password: unmapped.
    hiddenUnmapped = PumpUntil([&] { return frame.IsConsoleHidden() && !IsMapped(&frame); }, 1000);
    protectedHide = view->GetHideDialog() != nullptr;
    // The automatic run goes through and the tip comes back to the console's.
    runEnded = PumpUntil([&] { return view->tips.size() > 3 && !view->IsRunning() && view->GetStartTimer() == 0; }) &&
               PumpUntil([&] { return view->GetTrayTip() == plat::LoadString(181); }, 500);
    testenv::SaveScreenshot("tray_after_run.png");
    // A click on the icon asks the password; a wrong one then Cancel keeps the console hidden.
    std::vector<TrayChild> icons = TrayIcons();
    if (!icons.empty()) {
      const TrayChild icon = icons.back();
      ClickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
      PumpUntil([&] { return script.Opened() >= 1 && !view->GetHideDialog()->IsOpen(); }, 1000);
      PumpUntil([] { return false; }, 30);
      stillHiddenAfterWrong = frame.IsConsoleHidden() && !IsMapped(&frame) && view->GetHideDialog() != nullptr;
      ClickAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
      shownAfterRight = PumpUntil([&] { return !frame.IsConsoleHidden() && IsMapped(&frame); }, 1000);
    }
    testenv::SaveScreenshot("tray_shown_again.png");
    frame.Close();
  });
  EXPECT_EQ(frame.DoModal(), IDCANCEL);

  EXPECT_TRUE(iconAppeared);
  EXPECT_TRUE(hiddenUnmapped);
  EXPECT_TRUE(protectedHide);
  EXPECT_TRUE(runEnded);
  // The tip went through the armed start, the sending progress and back to the console's.
  const std::string armedPrefix = plat::LoadString(144).substr(2);
  bool armed = false, sending = false;
  for (const std::string& tip : view->tips) {
    if (tip.find(armedPrefix) != std::string::npos) armed = true;
    if (tip.rfind(plat::LoadString(138), 0) == 0) sending = true;
  }
  EXPECT_TRUE(armed);
  EXPECT_TRUE(sending);
  EXPECT_EQ(view->tips.back(), plat::LoadString(181));
  EXPECT_TRUE(stillHiddenAfterWrong);
  EXPECT_TRUE(Saw(10));
  EXPECT_TRUE(shownAfterRight);
  EXPECT_EQ(script.Opened(), 2);
}

TEST_F(TraySessionSambaTest, TheEndOfTheSessionIsRefusedDuringARunWithItsMessageAndAllowedWhenIdle) {
  auto owned = std::make_unique<CCopyConsoleWnd>(WindowContext());
  CCopyConsoleWnd* view = owned.get();
  CCopyFrame frame(nullptr, std::move(owned));
  BOOL duringShutdown = TRUE, duringLogOff = TRUE, idle = FALSE;
  frame.CallAfter([&] {
    auto query = [&](bool logOff) {
      wxCloseEvent event(wxEVT_QUERY_END_SESSION);
      event.SetCanVeto(true);
      event.SetLoggingOff(logOff);
      frame.ProcessWindowEvent(event);
      return event.GetVeto() ? FALSE : TRUE;
    };
    CRunControl& run = *view;
    run.BeginRun();
    duringShutdown = query(false);
    duringLogOff = query(true);
    run.OnRunFinished();
    idle = query(false);
    frame.Close();
  });
  EXPECT_EQ(frame.DoModal(), IDCANCEL);
  EXPECT_FALSE(duringShutdown);
  EXPECT_FALSE(duringLogOff);
  EXPECT_TRUE(idle);
  EXPECT_EQ(boxes, (std::vector<std::string>{plat::LoadString(132), plat::LoadString(133)}));
  EXPECT_FALSE(view == nullptr);
}

// The scheduled form of the command line: sent, closed by itself with 2, no question shown.
class UnattendedTraySambaTest : public ::testing::TestWithParam<const char*> {};

TEST_P(UnattendedTraySambaTest, HiddenAutomaticRunEndsWith2WithoutAPrompt) {
  const std::string task = MakeTask("tray-unattended");
  std::vector<std::string> args = {"timeout", "-k", "5", "120", Bin("ostrel2"), "-p", task, "-a", "-e", "-h"};
  if (*GetParam()) args.push_back(GetParam());
  EXPECT_EQ(RunProgram(args), 2);
  const fs::path logs = fs::path(task).parent_path() / "logs";
  EXPECT_FALSE(testenv::ReadFileBytes((logs / "S1.log").string()).empty());
  EXPECT_FALSE(testenv::ReadFileBytes((logs / "S2.log").string()).empty());
}

INSTANTIATE_TEST_SUITE_P(Passwords, UnattendedTraySambaTest, ::testing::Values("", "secret"),
                         [](const auto& info) { return info.index == 0 ? "Unprotected" : "Protected"; });
}  // namespace
