// A database run that fails in a console on screen: once the run has ended the console shows why
// in a message box and the pane's statistics list says that it failed; a console that closes at
// the end shows no box, and the next run that succeeds clears the word.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/copy_console_wnd.h"
#include "console/frame_view.h"
#include "database/db_pane.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/message_format.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/last_error.h"
#include "platform/string_table.h"
#include "platform/system_helpers.h"
#include "resources/resource_ids.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"

namespace {
namespace fs = std::filesystem;

class DatabaseFailedRunGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    fs::remove_all(plat::reg::RootDir(plat::reg::Root::CurrentUser));
    root = testenv::MakeTempDir("dbfail");
    plat::IniFile profile;
    profile.Set("Column", "Col1", "Name");
    profile.Set("Name", "DataType", "Char");
    profile.Set("DB", "InputDir", root + "/missing");
    profile.Set("DB", "InputFile", "catalog.ini");
    ASSERT_TRUE(profile.Save(root + "/Database.ini"));
    plat::IniFile task;
    task.Set("Console", "DatabaseProfile", "\"" + root + "/Database.ini\"");
    ASSERT_TRUE(task.Save(root + "/db.vrj"));
    host = new wxFrame(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(800, 500));
    host->Show();
    view = CreateConsoleView(WindowContext());
    ASSERT_TRUE(view->CreateWnd(host, host->GetClientRect(), "CopyConsole", 1000));
    console = dynamic_cast<CCopyConsoleWnd*>(view.get());
    view->OpenDocument((root + "/db.vrj").c_str());
    Send(ID_CONSOLE_DATABASE);
    console->RefreshDatabasePane();
    previous = plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string& caption, long) {
      boxes.push_back(text);
      captions.push_back(caption);
      return IDOK;
    });
  }
  void TearDown() override {
    plat::gui::SetMessageBoxHook(previous);
    view.reset();
    if (host) host->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  void Send(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    host->FindWindow(1000)->GetEventHandler()->ProcessEvent(event);
  }
  // A run started at once, as the database wizard starts it, waited for to its end.
  void RunToItsEnd() {
    Send(ID_DB_INDEX_SEARCH);
    for (int i = 0; i < 3000 && view->IsRunning(); ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
  }
  // The title of the statistics list's first column.
  std::string ItemTitle() {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    console->GetDatabasePane()->Items().GetColumn(0, column);
    return column.GetText().utf8_string();
  }

  std::string root;
  wxFrame* host = nullptr;
  std::unique_ptr<IFrameView> view;
  CCopyConsoleWnd* console = nullptr;
  std::vector<std::string> boxes;
  std::vector<std::string> captions;
  plat::gui::MessageBoxHook previous;
};

TEST_F(DatabaseFailedRunGuiTest, TheWindowShowsWhyTheRunFailed) {
  const std::string failed = plat::LoadString(IDS_DATABASE_FAILED);
  RunToItsEnd();
  ASSERT_FALSE(view->IsRunning());
  ASSERT_EQ(boxes.size(), 1u);
  std::string reason = FormatSystemError(ERROR_PATH_NOT_FOUND);
  reason.erase(reason.find_last_not_of(' ') + 1);
  EXPECT_EQ(boxes[0], failed + " " +
                          plat::FormatMessage(plat::LoadString(IDS_FOLDER_NOT_SEARCHED),
                                              {root + "/missing", reason}));
  EXPECT_EQ(ItemTitle(), plat::cp932::ToUtf8Lossy(plat::LoadString(IDS_COL_ITEM_NAME) + " : " + failed));

  // A console that closes at the end tells standard error only; the pane still says it.
  view->SetExitWhenDone();
  RunToItsEnd();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(ItemTitle(), plat::cp932::ToUtf8Lossy(plat::LoadString(IDS_COL_ITEM_NAME) + " : " + failed));
}

TEST_F(DatabaseFailedRunGuiTest, ARunThatSucceedsClearsTheFailure) {
  RunToItsEnd();
  ASSERT_EQ(boxes.size(), 1u);
  fs::create_directories(root + "/missing/srv1");
  testenv::WriteFileBytes(root + "/missing/srv1/catalog.ini", "[C]\r\nName=host1\r\n");
  RunToItsEnd();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(ItemTitle(), plat::cp932::ToUtf8Lossy(plat::LoadString(IDS_COL_ITEM_NAME)));
}
// The notes of a run that read a file otherwise than it stands are shown under the database
// console's own caption, naming the file and key.
TEST_F(DatabaseFailedRunGuiTest, ARunsNotesCarryTheDatabaseConsolesCaption) {
  fs::create_directories(root + "/missing/srv1");
  testenv::WriteFileBytes(root + "/missing/srv1/catalog.ini", "[C]\r\nName=Caf\xC3\xA9\r\n");
  RunToItsEnd();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(captions[0], plat::LoadString(IDS_DATABASE_CONSOLE));
  const std::string file = root + "/missing/srv1/catalog.ini";
  EXPECT_NE(boxes[0].find(plat::FormatMessage(plat::LoadString(IDS_KEY_CHARS_REPLACED), {file, std::string("Name")})),
            std::string::npos)
      << boxes[0];
}
}  // namespace
