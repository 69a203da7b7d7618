// On an 800x600 screen (the CTest entry desktop_session_800x600) every dialog of the ribbon's
// commands opens wholly on the screen, its title bar and its bottom edge included, as the X
// server shows it: the sheets with each page shown, and 転送するファイル grown by 詳細(I).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>

#include "console/command_ids.h"
#include "console/copy_console_wnd.h"
#include "console/console_status_bar.h"
#include "console/copy_frame.h"
#include "platform/private_profile.h"
#include "tests/support/test_env.h"
#include "profiles/config_dest.h"
#include "resources/resource_ids.h"
#include "tests/support/console_steps.h"
#include "tests/support/desktop_input.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/dialog_script.h"
#include "tests/support/ribbon_clicks.h"
#include "tests/support/run_program.h"
#include "transfer/server_item.h"

namespace {

constexpr int kLongWaitMs = 30000;

std::string Describe(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// The active window with the frame the window manager drew around it, as the X server has it:
// its client window's place on the screen and size (xwininfo; xdotool's geometry counts the title
// bar twice under a reparenting window manager) widened by the window's _NET_FRAME_EXTENTS.
wxRect ActiveFrameRect() {
  std::string id, info, extents;
  if (desktop::RunProgram({"xdotool", "getactivewindow"}, testenv::ProgramIo::Output(&id)) != 0) return {};
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  desktop::RunProgram({"xwininfo", "-id", id}, testenv::ProgramIo::Output(&info));
  desktop::RunProgram({"xprop", "-id", id, "_NET_FRAME_EXTENTS"}, testenv::ProgramIo::Output(&extents));
  auto value = [&info](const std::string& key) {
    const std::size_t at = info.find(key + ":");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + key.size() + 1);
  };
  int left = 0, right = 0, top = 0, bottom = 0;
  const std::size_t equals = extents.find('=');
  if (equals != std::string::npos)
    std::sscanf(extents.c_str() + equals + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
  return wxRect(value("Absolute upper-left X") - left, value("Absolute upper-left Y") - top,
                value("Width") + left + right, value("Height") + top + bottom);
}

// The rectangle once the window manager and the toolkit have stopped moving and sizing it.
wxRect SteadyShownRect(wxTopLevelWindow* window) {
  return desktop::SteadyRect([window] { return window->IsActive() ? ActiveFrameRect() : wxRect(); });
}

class SmallScreenDesktopTest : public testenv::ConsoleFrameTest {
 protected:
  SmallScreenDesktopTest() : ConsoleFrameTest(IDNO) {}
  void SetUp() override {
    if (wxDisplay(0u).GetGeometry().GetSize() != wxSize(800, 600)) GTEST_SKIP() << "not an 800x600 screen";
    ConsoleFrameTest::SetUp();
  }
  CCopyConsoleWnd& Console() { return dynamic_cast<CCopyConsoleWnd&>(frame->View()); }
  static wxRect Screen() { return wxDisplay(0u).GetGeometry(); }
  // Records where a dialog shows, and each page of a sheet.
  void Record(wxDialog* d, const std::string& what) {
    desktop::WaitUntil([d] { return d->IsShownOnScreen() && d->IsActive(); }, kLongWaitMs);
    seen.emplace_back(what, SteadyShownRect(d));
    for (wxWindow* child : d->GetChildren()) {
      auto* tabs = dynamic_cast<wxNotebook*>(child);
      if (tabs == nullptr) continue;
      for (int page = 1; page < static_cast<int>(tabs->GetPageCount()); ++page) {
        testenv::ClickTab(tabs, page);
        seen.emplace_back(what + " page " + std::to_string(page), SteadyShownRect(d));
      }
    }
  }
  void ExpectAllOnScreen() {
    for (const auto& [what, rect] : seen)
      EXPECT_TRUE(!rect.IsEmpty() && Screen().Contains(rect)) << what << " at " << Describe(rect) << ", bottom edge at "
                                           << rect.GetBottom() + 1 << " on a screen of " << Describe(Screen());
  }

  std::vector<std::pair<std::string, wxRect>> seen;
};

TEST_F(SmallScreenDesktopTest, TheCommandsDialogsOpenWhollyOnTheScreen) {
  testenv::DialogScript script;
  int closed = 0;
  auto recordAndClose = [&](const std::string& what) {
    return [&, what](wxDialog* d) {
      Record(d, what);
      desktop::SaveScreen("desktop_800x600_" + what + ".png");
      desktop::Keys({"Escape"});
      ++closed;
    };
  };
  Run({[&] {
         auto* server = new CServerItem(&Console().ServerPage());
         server->SetName("alpha");
         server->SetValue("\\\\127.0.0.9\\share");
         Console().ServerPage().AddItem(server);
         Console().FillServerList();
         ASSERT_TRUE(desktop::Activate(frame));
         const struct {
           int command;
           const char* what;
         } commands[] = {
             {ID_SERVER_ADD, "server_add"},         {ID_CONFIGURE, "configure"},
             {ID_TRANSFER_SETTINGS, "transfer"},    {ID_SCHEDULE_ADD, "schedule_wizard"},
             {ID_SCHEDULE_DELETE, "schedule_delete"}, {ID_TRANSFER_START, "start"},
             {ID_APP_ABOUT, "about"},
         };
         for (const auto& c : commands) {
           const int before = closed;
           script.Add(recordAndClose(c.what));
           ASSERT_TRUE(desktop::ClickRibbonButton(frame->GetRibbon(), c.command)) << c.what;
           ASSERT_TRUE(desktop::WaitUntil([&] { return closed > before; }, kLongWaitMs)) << c.what;
         }
         // The server's own dialog, opened from the list.
         const int before = closed;
         script.Add(recordAndClose("server_edit"));
         Console().GetResultListWnd()->SetFocus();
         ASSERT_TRUE(desktop::Keys({"Home", "Return"}));
         ASSERT_TRUE(desktop::WaitUntil([&] { return closed > before; }, kLongWaitMs));
       },
       [&] { frame->PostClose(); }});
  EXPECT_EQ(script.Unscripted(), 0);
  ExpectAllOnScreen();
}

// 転送するファイル from the transfer sheet's 追加(A), grown by 詳細(I): its bottom edge stays on the
// screen, and so does the sheet's after it.
TEST_F(SmallScreenDesktopTest, TheTransferEntryWithItsDetailsStaysOnTheScreen) {
  testenv::DialogScript script;
  bool done = false;
  script.Add([&](wxDialog* sheet) {
    desktop::WaitUntil([sheet] { return sheet->IsShownOnScreen() && sheet->IsActive(); }, kLongWaitMs);
    desktop::Settle();
    desktop::Keys({"alt+a"});
    desktop::WaitUntil([&] { return done && sheet->IsActive(); }, kLongWaitMs);
    desktop::Keys({"Escape"});
  });
  script.Add([&](wxDialog* entry) {
    desktop::WaitUntil([entry] { return entry->IsShownOnScreen() && entry->IsActive(); }, kLongWaitMs);
    seen.emplace_back("transfer entry", SteadyShownRect(entry));
    auto* details = dynamic_cast<wxCheckBox*>(entry->FindWindow(IDC_ENTRY_DETAILS));
    if (details != nullptr) {
      const wxSize folded = entry->GetSize();
      desktop::Keys({"alt+i"});
      desktop::WaitUntil([&] { return details->GetValue() && entry->GetSize().y > folded.y; }, kLongWaitMs);
      seen.emplace_back("transfer entry with its details", SteadyShownRect(entry));
      EXPECT_TRUE(details->GetValue());
    } else {
      ADD_FAILURE() << "no 詳細 box";
    }
    desktop::SaveScreen("desktop_800x600_transfer_entry_details.png");
    desktop::Keys({"Escape"});
    done = true;
  });
  Run({[&] {
         ASSERT_TRUE(desktop::Activate(frame));
         ASSERT_TRUE(desktop::ClickRibbonButton(frame->GetRibbon(), ID_TRANSFER_SETTINGS));
         ASSERT_TRUE(desktop::WaitUntil([&] { return done && script.Opened() == 2 && frame->IsActive(); },
                                        2 * kLongWaitMs));
       },
       [&] { frame->PostClose(); }});
  EXPECT_EQ(script.Unscripted(), 0);
  ExpectAllOnScreen();
}

// The database console with a profile of a long path: its status bar shows "Database Console"
// whole beside the progress bar, the path giving way.
TEST_F(SmallScreenDesktopTest, TheDatabaseConsolesStatusTextIsWhole) {
  const std::string folder = testenv::MakeTempDir("small-screen-status") + "/a-folder-with-a-rather-long-name";
  std::filesystem::create_directories(folder);
  plat::IniFile profile;
  profile.Set("Column", "Col1", "Name");
  profile.Set("DB", "InputFile", "catalog.ini");
  ASSERT_TRUE(profile.Save(folder + "/inventory-database-profile.ini"));
  int needed = 0, shown = 0;
  Run({[&] {
         ASSERT_TRUE(desktop::Activate(frame));
         ASSERT_TRUE(Console().DatabasePage().OpenProfile(folder + "/inventory-database-profile.ini"));
         Console().OnCommand(ID_CONSOLE_DATABASE);
         desktop::SteadyRect([&] { return frame->GetScreenRect(); });
         desktop::Settle();
         CConsoleStatusBar& bar = Console().StatusBar();
         auto* window = dynamic_cast<wxStatusBar*>(bar.GetWnd());
         ASSERT_NE(window, nullptr);
         EXPECT_EQ(bar.GetPartText(CConsoleStatusBar::PART_STATUS), "Database Console");
         EXPECT_NE(bar.GetPartText(CConsoleStatusBar::PART_PROFILE).find("inventory-database-profile.ini"),
                   std::string::npos);
         wxRect part;
         ASSERT_TRUE(window->GetFieldRect(CConsoleStatusBar::PART_STATUS, part));
         shown = part.width;
         needed = 2 + 16 + 3 + window->GetTextExtent("Database Console").x;
         desktop::SaveScreen("desktop_small_screen_database_status.png");
       },
       [&] { frame->PostClose(); }});
  EXPECT_GE(shown, needed) << "the status part is " << shown << " pixels wide";
}
}  // namespace
