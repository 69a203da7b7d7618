// A database run started by clicks in the console on screen, under a window manager: the pane
// shows its lists as soon as the run ends (no resize needed), and the run's notes are shown in a
// window that can be read and closed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "console/command_ids.h"
#include "console/copy_console_wnd.h"
#include "console/copy_frame.h"
#include "database/db_pane.h"
#include "platform/odbc_installer.h"
#include "platform/private_profile.h"
#include "resources/resource_ids.h"
#include "tests/support/console_steps.h"
#include "tests/support/desktop_input.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/ribbon_clicks.h"
#include "tests/support/test_env.h"

namespace {
using testenv::WriteFileBytes;

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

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
  std::string root;
};

TEST_F(DatabaseRunDesktopTest, ThePaneShowsAtOnceAndTheNotesCanBeRead) {
  std::string notes;
  Run({[&] {
         ASSERT_TRUE(desktop::Activate(frame));
         frame->SetSize(1024, 700);
         ASSERT_TRUE(Console().DatabasePage().OpenProfile(root + "/db.ini"));
         Console().OnCommand(ID_CONSOLE_DATABASE);
         desktop::Settle();
         ASSERT_TRUE(desktop::ClickRibbonButton(frame->GetRibbon(), ID_DB_CREATE));
       },
       [&] {
         // The start dialog: OK by a click.
         ASSERT_TRUE(desktop::WaitUntil([] { return ActiveDialog() != nullptr; }));
         desktop::Settle();
         desktop::SaveScreen("db_run_start.png");
         ASSERT_TRUE(ClickButton(ActiveDialog()->FindWindow(wxID_OK)));
       },
       [&] {
         // The run ends with notes: their window shows them, a line each.
         ASSERT_TRUE(desktop::WaitUntil(
             [] { return ActiveDialog() != nullptr && ActiveDialog()->GetName() == "run_notes"; }, 60000));
         desktop::Settle();
         desktop::SaveScreen("db_run_notes.png");
         wxDialog* dialog = ActiveDialog();
         auto* text = dynamic_cast<wxTextCtrl*>(dialog->FindWindowByName("notes"));
         ASSERT_NE(text, nullptr);
         notes = Utf8(text->GetValue());
         ASSERT_TRUE(ClickButton(dialog->FindWindow(wxID_OK)));
       },
       [&] {
         ASSERT_TRUE(desktop::WaitUntil([] { return ActiveDialog() == nullptr; }));
         desktop::Settle();
         desktop::SaveScreen("db_run_pane.png");
         // The key list shows its rows where they stand, without a resize: the pixels of its
         // first row differ from the list's empty background.
         CDBTabView* pane = Console().GetDatabasePane();
         ASSERT_TRUE(pane->IsShownOnScreen());
         wxListCtrl& items = pane->Items();
         ASSERT_GT(items.GetItemCount(), 0);
         wxRect row;
         ASSERT_TRUE(items.GetItemRect(0, row));
         const wxRect screen = testenv::ScreenRectOf(&items);
         const wxImage pixels = testenv::ScreenPixels(wxRect(screen.x + row.x, screen.y + row.y, std::min(row.width, screen.width), row.height));
         EXPECT_LT(testenv::ColourShare(pixels, items.GetBackgroundColour()), 0.97);
         frame->PostClose();
       }});
  EXPECT_NE(notes.find("UTF-8"), std::string::npos) << notes;
  EXPECT_NE(notes.find("512MB"), std::string::npos) << notes;
  EXPECT_NE(notes.find(root + "/in/srv2/catalog.ini"), std::string::npos) << notes;
}
}  // namespace
