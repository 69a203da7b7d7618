// A database run started in the console on screen (the start dialog's OK by a click), under a
// window manager: the pane
// shows its lists as soon as the run ends (no resize needed), and the run's notes are shown in a
// window that can be read and closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "console/command_ids.h"
#include "console/copy_console_wnd.h"
#include "console/copy_frame.h"
#include "database/db_pane.h"
#include "platform/gui/message_box.h"
#include "platform/odbc_installer.h"
#include "platform/private_profile.h"
#include "resources/resource_ids.h"
#include "tests/support/console_steps.h"
#include "console/my_ribbon_bar.h"
#include "tests/support/desktop_input.h"
#include "tests/support/dialog_script.h"
#include "tests/support/ribbon_clicks.h"
#include "tests/support/test_env.h"

namespace {
using testenv::WriteFileBytes;

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

// The share of dark pixels (text) in an image; 0 when it could not be read.
double InkShare(const wxImage& image) {
  if (!image.IsOk()) return 0.0;
  const long count = static_cast<long>(image.GetWidth()) * image.GetHeight();
  const unsigned char* p = image.GetData();
  long dark = 0;
  for (long i = 0; i < count * 3; i += 3) {
    if (p[i] + p[i + 1] + p[i + 2] < 300) ++dark;
  }
  return count ? static_cast<double>(dark) / count : 0.0;
}

// The modal dialog on screen with the keyboard, if any.
wxDialog* ActiveDialog() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->IsShownOnScreen() && d->IsActive()) return d;
  return nullptr;
}

class DatabaseRunDesktopTest : public testenv::ConsoleFrameTest {
 protected:
  DatabaseRunDesktopTest() : ConsoleFrameTest(IDOK) {}
  void SetUp() override {
    ConsoleFrameTest::SetUp();
    WriteFileBytes(std::string(std::getenv("ODBCSYSINI")) + "/odbcinst.ini",
                   std::string("[") + plat::odbc::kTextDriverName + "]\nDriver=" + VARNEL_SQLITE3_ODBC_DRIVER +
                       "\nSetup=" + VARNEL_ODBC_SETUP_LIB + "\n");
    root = testenv::MakeTempDir("dbdesktop");
    for (int i = 1; i <= 3; ++i) {
      const std::string folder = root + "/in/srv" + std::to_string(i);
      std::filesystem::create_directories(folder);
      WriteFileBytes(folder + "/catalog.ini", "[Catalog]\r\nName=host" + std::to_string(i) + "\r\nMemory=512\r\n");
    }
    // A UTF-8 file without a mark and a size that is no number: two notes.
    WriteFileBytes(root + "/in/srv2/catalog.ini", "[Catalog]\r\nName=大阪\r\nMemory=512MB\r\n");
    plat::IniFile profile;
    profile.Set("Column", "Col1", "Name");
    profile.Set("Column", "Col2", "Memory");
    profile.Set("Name", "DataType", "Char");
    profile.Set("Name", "Flags", "1");
    profile.Set("Memory", "DataType", "Integer");
    profile.Set("DB", "InputDir", root + "/in");
    profile.Set("DB", "InputFile", "catalog.ini");
    profile.Set("DB", "CatalogType", "0");
    profile.Set("DB", "OutputDir", root + "/out");
    profile.Set("DB", "OutputFile", "catalog.tab");
    profile.Set("DB", "DSN", "InvDesktop");
    ASSERT_TRUE(profile.Save(root + "/db.ini"));
  }
  void TearDown() override {
    ConsoleFrameTest::TearDown();
    std::filesystem::remove(std::getenv("ODBCINI"));
  }
  CCopyConsoleWnd& Console() { return dynamic_cast<CCopyConsoleWnd&>(frame->View()); }
  static bool ClickButton(wxWindow* button) {
    return button != nullptr && desktop::ClickAt(button, wxPoint(button->GetClientSize().x / 2, button->GetClientSize().y / 2));
  }
  // The database console on the profile, its creation asked for (the start dialog comes up);
  // the tick acts on what shows.
  void StartDatabaseRun(wxTimer& tick) {
    ASSERT_TRUE(desktop::Activate(frame));
    frame->SetSize(1024, 700);
    ASSERT_TRUE(Console().DatabasePage().OpenProfile(root + "/db.ini"));
    Console().RefreshDatabasePane();
    Console().OnCommand(ID_CONSOLE_DATABASE);
    desktop::Settle();
    tick.Start(200);
    // The ribbon has no button for it: the command as a host's menu sends it.
    wxCommandEvent create(wxEVT_MENU, ID_DB_CREATE);
    Console().GetWnd()->GetEventHandler()->AddPendingEvent(create);
  }
  std::string root;
};

TEST_F(DatabaseRunDesktopTest, ThePaneShowsAtOnceAndTheNotesCanBeRead) {
  plat::gui::SetMessageBoxHook({});  // the notes window itself, on the screen
  std::string notes;
  double inked = 0.0;
  // Each tick acts on what shows now and returns at once: a wait inside a modal dialog's loop
  // would keep that dialog from ending.
  int state = 0, quiet = 0;
  wxTimer tick;
  tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxDialog* dialog = ActiveDialog();
    switch (state) {
      case 0:  // the start dialog: OK by a click
        if (!dialog) return;
        desktop::SaveScreen("db_run_start.png");
        if (ClickButton(dialog->FindWindow(wxID_OK))) state = 1;
        return;
      case 1:  // the run ends with notes: their window shows them, a line each
        if (!dialog || dialog->GetName() != "run_notes") return;
        desktop::SaveScreen("db_run_notes.png");
        if (auto* text = dynamic_cast<wxTextCtrl*>(dialog->FindWindowByName("notes"))) notes = Utf8(text->GetValue());
        if (ClickButton(dialog->FindWindow(wxID_OK))) state = 2;
        return;
      case 2: {  // the notes closed: the pane as it stands, without a resize
        if (dialog || Console().IsRunning() || ++quiet < 10) return;
        desktop::SaveScreen("db_run_pane.png");
        wxListCtrl& items = Console().GetDatabasePane()->Items();
        inked = InkShare(desktop::GrabWindow(&items, wxRect(wxPoint(0, 0), items.GetClientSize())));
        state = 3;
        frame->PostClose();
        return;
      }
      default:
        return;
    }
  });
  Run({[&] { StartDatabaseRun(tick); }});
  tick.Stop();
  EXPECT_EQ(state, 3);
  // The key list is drawn: its titles and rows put dark text on the screen (a blank one has none).
  EXPECT_GT(inked, 0.002);
  EXPECT_NE(notes.find("UTF-8"), std::string::npos) << notes;
  EXPECT_NE(notes.find("512MB"), std::string::npos) << notes;
  EXPECT_NE(notes.find(root + "/in/srv2/catalog.ini"), std::string::npos) << notes;
}

long CurrentRow(wxListCtrl& list) { return list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED); }

// By keys alone: the start dialog's Return, the notes window's Return; then the statistics list has
// the keyboard with a current row, Down moves it, Shift+Tab goes into the ribbon and Tab back,
// Ctrl+PageDown shows 一覧 with its list focused, and after a ribbon command's dialog the list has
// the keyboard again.
TEST_F(DatabaseRunDesktopTest, TheListsHaveTheKeyboardAfterARunAndItsNotes) {
  plat::gui::SetMessageBoxHook({});
  int state = 0;
  wxTimer tick;
  auto afterTheRun = [&] {
    CDBTabView& pane = *Console().GetDatabasePane();
    wxListCtrl& items = pane.Items();
    auto where = [] {
      wxWindow* f = wxWindow::FindFocus();
      return f ? Utf8(f->GetClassInfo()->GetClassName()) : std::string("nothing");
    };
    EXPECT_TRUE(desktop::WaitUntil([&] { return frame->IsActive() && items.HasFocus() && CurrentRow(items) == 0; }))
        << "the focus is on " << where();
    desktop::SaveScreen("db_keys_after_notes.png");
    ASSERT_TRUE(desktop::Keys({"Down"}));
    EXPECT_TRUE(desktop::WaitUntil([&] { return CurrentRow(items) == 1 && items.GetSelectedItemCount() == 1; }));
    ASSERT_TRUE(desktop::Keys({"shift+Tab"}));
    EXPECT_TRUE(desktop::WaitUntil([&] { return frame->GetRibbon()->FocusedButton() != 0; }));
    ASSERT_TRUE(desktop::Keys({"Tab"}));
    EXPECT_TRUE(desktop::WaitUntil([&] { return items.HasFocus(); })) << "the focus is on " << where();
    if (pane.HasRecordTab()) {
      ASSERT_TRUE(desktop::Keys({"ctrl+Next"}));
      EXPECT_TRUE(desktop::WaitUntil([&] { return pane.GetSelection() == 1 && pane.Records().HasFocus(); }))
          << "the focus is on " << where();
      desktop::SaveScreen("db_keys_records.png");
      ASSERT_TRUE(desktop::Keys({"ctrl+Prior"}));
      EXPECT_TRUE(desktop::WaitUntil([&] { return pane.GetSelection() == 0 && items.HasFocus(); }))
          << "the focus is on " << where();
    } else {
      ADD_FAILURE() << "the profile's report keys gave no 一覧";
    }
    // A ribbon command's dialog closed by Esc.
    bool closed = false;
    testenv::DialogScript script({[&](wxDialog* d) {
      desktop::WaitUntil([d] { return d->IsShownOnScreen() && d->IsActive(); }, 10000);
      desktop::Keys({"Escape"});
      closed = true;
    }});
    ASSERT_TRUE(desktop::ClickRibbonButton(frame->GetRibbon(), ID_APP_ABOUT));
    ASSERT_TRUE(desktop::WaitUntil([&] { return closed; }));
    EXPECT_TRUE(desktop::WaitUntil([&] { return frame->IsActive() && items.HasFocus(); })) << "the focus is on " << where();
  };
  tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxDialog* dialog = ActiveDialog();
    switch (state) {
      case 0:  // the start dialog: Return
        if (!dialog) return;
        desktop::Settle();
        if (desktop::Keys({"Return"})) state = 1;
        return;
      case 1:  // the notes: Return on their OK
        if (!dialog || dialog->GetName() != "run_notes") return;
        desktop::Settle();
        if (desktop::Keys({"Return"})) state = 2;
        return;
      case 2:
        if (dialog || Console().IsRunning()) return;
        state = 3;
        tick.Stop();
        frame->CallAfter([&] {
          afterTheRun();
          frame->PostClose();
        });
        return;
      default:
        return;
    }
  });
  Run({[&] { StartDatabaseRun(tick); }});
  tick.Stop();
  EXPECT_EQ(state, 3);
}
}  // namespace
