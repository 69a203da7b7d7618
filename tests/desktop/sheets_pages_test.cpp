// Property sheets as a person uses them under a window manager: each page chosen by a pointer
// click on its tab must show its own picture (not the page shown before it, not the window that
// lies beneath the sheet), for every sheet of the console.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/timer.h>

#include "console/console_app.h"
#include "database/config_db.h"
#include "database/config_db_window.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/gui/property_sheet.h"
#include "profiles/config_dest.h"
#include "profiles/config_general.h"
#include "profiles/config_page_window.h"
#include "profiles/settings_page_window.h"
#include "profiles/config_server.h"
#include "profiles/item_dlg_window.h"
#include "tests/support/desktop_input.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "tests/support/window_context.h"
#include "transfer/page_log.h"
#include "transfer/page_skd_base.h"
#include "transfer/server_item.h"

namespace {
using testenv::Cp932;

// The modal dialog opened last, if any.
wxDialog* NewestModalDialog() {
  wxDialog* dialog = nullptr;
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) dialog = d;
  return dialog;
}

wxNotebook* TabsOf(wxDialog* sheet) {
  for (wxWindow* child : sheet->GetChildren())
    if (auto* tabs = dynamic_cast<wxNotebook*>(child)) return tabs;
  return nullptr;
}

// The pixels of the page area that a notebook shows (the selected tab's panel).
wxImage PageArea(wxNotebook* tabs) {
  return testenv::SettledPixels([tabs] { return testenv::ScreenRectOf(tabs->GetCurrentPage()); });
}

// The report lists' columns below window that are narrower than their titles (the header cuts
// such a title with "…").
std::vector<std::string> CutColumnTitles(wxWindow* window) {
  std::vector<std::string> cut;
  if (auto* list = dynamic_cast<wxListCtrl*>(window); list && list->InReportView()) {
    for (int c = 0; c < list->GetColumnCount(); ++c) {
      wxListItem column;
      column.SetMask(wxLIST_MASK_TEXT);
      list->GetColumn(c, column);
      if (list->GetColumnWidth(c) < list->GetTextExtent(column.GetText()).x + list->FromDIP(12))
        cut.push_back(std::string(column.GetText().utf8_str()));
    }
  }
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel()) continue;
    for (const std::string& title : CutColumnTitles(child)) cut.push_back(title);
  }
  return cut;
}

// What a click through a sheet's tabs saw.
struct PageReport {
  int page = 0;
  bool selected = false;        // the click selected the tab
  double beneath = 1.0;         // share of the page area in the backdrop's colour
  double likePrevious = 1.0;    // share of pixels that differ from the page shown before (0: same)
  double unlikeRepainted = 1.0; // share that differs from the same page painted again in full
  std::vector<std::string> cutColumns;  // list columns whose titles are cut
};

// Runs inside the sheet's modal loop: clicks every tab once so that each page is made and the
// sheet has its final size (given in sizeSeen), then clicks each tab again and looks at the page
// area.
std::vector<PageReport> ClickThrough(wxDialog* sheet, const std::string& shotName, wxSize* sizeSeen = nullptr) {
  std::vector<PageReport> reports;
  wxNotebook* tabs = TabsOf(sheet);
  if (!tabs) {
    ADD_FAILURE() << "no tabs";
    return reports;
  }
  testenv::PumpUntil([sheet] { return sheet->IsShownOnScreen() && sheet->IsActive(); }, 500);
  const int count = static_cast<int>(tabs->GetPageCount());
  PageReport first;
  first.page = tabs->GetSelection();
  first.selected = true;
  wxImage previous = PageArea(tabs);
  first.beneath = testenv::ColourShare(previous, testenv::Backdrop::Colour());
  first.likePrevious = 1.0;
  first.unlikeRepainted = 0.0;
  reports.push_back(first);
  for (int i = 1; i < count; ++i) testenv::ClickTab(tabs, i);
  if (count > 1) testenv::ClickTab(tabs, 0);
  previous = PageArea(tabs);
  if (sizeSeen) *sizeSeen = sheet->GetSize();  // every page made
  for (int pass = 1; pass <= count; ++pass) {
    const int i = pass % count;
    PageReport r;
    r.page = i;
    r.selected = count == 1 || testenv::ClickTab(tabs, i);
    const wxImage shown = PageArea(tabs);
    r.beneath = testenv::ColourShare(shown, testenv::Backdrop::Colour());
    r.likePrevious = count == 1 ? 1.0 : testenv::DifferingShare(shown, previous);
    r.cutColumns = CutColumnTitles(tabs->GetCurrentPage());
    testenv::SaveScreenshot(shotName + "_" + std::to_string(i) + ".png");
    // The same page painted again from scratch: what the click showed must be that picture.
    sheet->Refresh();
    sheet->Update();
    r.unlikeRepainted = testenv::DifferingShare(shown, PageArea(tabs));
    reports.push_back(r);
    previous = shown;
  }
  return reports;
}

void ExpectPagesPainted(const std::vector<PageReport>& reports, const char* sheetName) {
  ASSERT_FALSE(reports.empty()) << sheetName;
  for (const PageReport& r : reports) {
    SCOPED_TRACE(std::string(sheetName) + " page " + std::to_string(r.page));
    EXPECT_TRUE(r.selected);
    EXPECT_LT(r.beneath, 0.001) << "the window beneath shows through";
    EXPECT_GT(r.likePrevious, 0.01) << "the page area still shows the page before";
    EXPECT_LT(r.unlikeRepainted, 0.01) << "the page looks different once painted again";
    for (const std::string& title : r.cutColumns) ADD_FAILURE() << "the column title " << title << " is cut";
  }
}

class SheetPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    backdrop = new testenv::Backdrop;
    // A page that refuses to be left would stop the clicks: its message is recorded instead.
    previousHook = plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string&, long) {
      ADD_FAILURE() << "message box: " << plat::cp932::ToUtf8Lossy(text);
      return IDOK;
    });
  }
  void TearDown() override {
    plat::gui::SetMessageBoxHook(previousHook);
    if (backdrop) backdrop->Destroy();
    testenv::PumpUntil([] { return !wxTheApp->Pending(); }, 100);
  }

  // Shows the sheet, runs act inside its modal loop once the sheet is up, then closes it.
  static void WhileShown(plat::gui::PropertySheet& sheet, const std::function<void(wxDialog*)>& act) {
    wxTimer start;
    start.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      wxDialog* dialog = sheet.GetWindow();
      if (!dialog || !dialog->IsModal()) {
        start.StartOnce(10);
        return;
      }
      act(dialog);
      sheet.EndDialog(IDCANCEL);
    });
    start.StartOnce(10);
    sheet.DoModal();
  }
  // Shows the sheet and clicks through it. Its first page sets its size: the later pages fit in it.
  static std::vector<PageReport> RunKeepingSize(plat::gui::PropertySheet& sheet, const std::string& shotName) {
    wxSize first, allMade;
    std::vector<PageReport> reports;
    WhileShown(sheet, [&](wxDialog* dialog) {
      testenv::PumpUntil([dialog] { return dialog->IsShownOnScreen() && dialog->IsActive(); }, 500);
      first = dialog->GetSize();
      reports = ClickThrough(dialog, shotName, &allMade);
    });
    EXPECT_EQ(first, allMade) << shotName << ": " << first.x << "x" << first.y << ", then " << allMade.x << "x"
                              << allMade.y;
    return reports;
  }

  testenv::Backdrop* backdrop = nullptr;
  plat::gui::MessageBoxHook previousHook;
};

TEST_F(SheetPagesTest, TheConsolesSheetGeneralAndServerPages) {
  CConfigGeneral general{WindowContext()};
  CConfigServer server{WindowContext()};
  plat::gui::PropertySheet sheet(55, backdrop);
  sheet.SetPropertiesTitle(true);
  sheet.AddPage(&PageOf(general));
  sheet.AddPage(&PageOf(server));
  ExpectPagesPainted(RunKeepingSize(sheet, "desktop_console_sheet"), "console sheet");
  sheet.RemovePage(&PageOf(server));
  sheet.RemovePage(&PageOf(general));
}

TEST_F(SheetPagesTest, TheTransferSheetFilesGeneralAndLogPages) {
  CConfigDest transfer{WindowContext()};
  plat::gui::PropertySheet sheet(74, backdrop);
  sheet.SetPropertiesTitle(true);
  sheet.AddPage(&PageOf(transfer));
  AddSettingsPages(sheet, transfer);
  EXPECT_EQ(sheet.GetPageCount(), 3);
  ExpectPagesPainted(RunKeepingSize(sheet, "desktop_transfer_sheet"), "transfer sheet");
  while (sheet.GetPageCount() > 0) sheet.RemovePage(sheet.GetPageCount() - 1);
}

// Pages are made when first shown, so the sheet may grow to the largest page then; once every
// page was shown it keeps its size.
TEST_F(SheetPagesTest, TheDatabaseSheetKeepsOneSizeOnceItsPagesWereShown) {
  CConfigDB database{WindowContext()};
  database.SetInputDir(testenv::MakeTempDir("input"));  // the input page asks for one before it is left
  plat::gui::PropertySheet sheet(162, backdrop);
  sheet.SetPropertiesTitle();
  sheet.AddPage(&PageOf(database));
  AddDatabasePages(sheet, database);
  wxSize allMade, afterwards;
  std::vector<PageReport> reports;
  WhileShown(sheet, [&](wxDialog* dialog) {
    reports = ClickThrough(dialog, "desktop_database_sheet", &allMade);
    afterwards = dialog->GetSize();
  });
  ExpectPagesPainted(reports, "database sheet");
  EXPECT_EQ(allMade, afterwards);
  while (sheet.GetPageCount() > 0) sheet.RemovePage(sheet.GetPageCount() - 1);
}

// A server whose share is a local folder: no connection is made.
class LocalServer : public CServerItem {
 public:
  BOOL Connect() override { return TRUE; }
  BOOL Disconnect() override { return TRUE; }
};

// What a click through a server's sheet saw: its pages and the sheet's size as it first showed
// and once every page was shown.
struct ServerSheetReport {
  int pages = 0;
  wxSize first, allMade;
  std::vector<PageReport> reports;
};

ServerSheetReport ClickThroughServerSheet(CServerItem& server, wxWindow* parent, const std::string& shotName) {
  ServerSheetReport seen;
  wxTimer start;
  start.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxDialog* dialog = NewestModalDialog();
    if (!dialog) {
      start.StartOnce(10);
      return;
    }
    if (wxNotebook* tabs = TabsOf(dialog)) seen.pages = static_cast<int>(tabs->GetPageCount());
    testenv::PumpUntil([dialog] { return dialog->IsShownOnScreen() && dialog->IsActive(); }, 500);
    seen.first = dialog->GetSize();
    seen.reports = ClickThrough(dialog, shotName, &seen.allMade);
    dialog->EndModal(wxID_CANCEL);
  });
  start.StartOnce(10);
  SetParentWindow(server, parent);
  server.EditModal(nullptr);
  return seen;
}

// Its first page sets the sheet's size, before and after a run: the later pages fit in it.
TEST_F(SheetPagesTest, TheServerSheetProfileVolumeDiskAndLogPages) {
  const std::string share = testenv::MakeTempDir("sheet") + "/share";
  std::filesystem::create_directories(share);
  LocalServer server;
  server.SetContext(WindowContext());
  server.SetName(Cp932("サーバー1"));
  server.SetValue(Cp932(share));
  server.SetAccount("admin");
  server.SetPassword("pw");
  const ServerSheetReport before = ClickThroughServerSheet(server, backdrop, "desktop_server_sheet_before_run");
  EXPECT_EQ(before.pages, 2);
  ExpectPagesPainted(before.reports, "server sheet before a run");
  EXPECT_EQ(before.first, before.allMade) << before.allMade.x << "x" << before.allMade.y;

  CConfigDest profile{WindowContext()};
  jobtest::InitProfile(profile, 1);
  ASSERT_EQ(server.Run(&profile), 1);  // the share's volume and disk information, and a log
  const ServerSheetReport after = ClickThroughServerSheet(server, backdrop, "desktop_server_sheet");
  EXPECT_EQ(after.pages, 4);
  ExpectPagesPainted(after.reports, "server sheet");
  EXPECT_EQ(after.first, after.allMade) << after.allMade.x << "x" << after.allMade.y;
  EXPECT_EQ(before.first, after.first);
}

// The log page at the sheet's size: every column, 詳細 too, begins and ends inside the list (a
// long subject is cut rather than pushing the details out of view).
TEST_F(SheetPagesTest, TheLogPageShowsItsDetailsAtTheSheetsSize) {
  LocalServer server;
  server.SetContext(WindowContext());
  server.SetName(Cp932("サーバー1"));
  server.SetValue(Cp932(testenv::MakeTempDir("log_page")));
  CPageLog& log = *server.GetLogPage();
  const std::string longPath = "/srv/data/" + std::string(120, 'x') + "/inventory.tab";
  log.AddLine(0, "COPY", longPath, "OK");
  log.AddLine(2, "COPY", "a.txt", Cp932("アクセスが拒否されました。"));
  int listWidth = 0, columnsEnd = 0, detailsWidth = 0, detailsTitle = 0;
  wxTimer start;
  start.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxDialog* dialog = NewestModalDialog();
    if (!dialog) {
      start.StartOnce(10);
      return;
    }
    testenv::PumpUntil([dialog] { return dialog->IsShownOnScreen() && dialog->IsActive(); }, 500);
    wxNotebook* tabs = TabsOf(dialog);
    if (tabs && testenv::ClickTab(tabs, static_cast<int>(tabs->GetPageCount()) - 1)) {
      if (auto* list = dynamic_cast<wxListCtrl*>(dialog->FindWindow(IDC_LOG_LIST))) {
        testenv::PumpUntil([list] { return list->IsShownOnScreen(); }, 100);
        desktop::Settle();
        listWidth = list->GetClientSize().x;
        for (int c = 0; c < list->GetColumnCount(); ++c) columnsEnd += list->GetColumnWidth(c);
        detailsWidth = list->GetColumnWidth(4);
        detailsTitle = list->GetTextExtent(wxString::FromUTF8("詳細")).x;
        testenv::SaveScreenshot("desktop_server_log_page.png");
      }
    }
    dialog->EndModal(wxID_CANCEL);
  });
  start.StartOnce(10);
  SetParentWindow(server, backdrop);
  server.EditModal(nullptr);
  ASSERT_GT(listWidth, 0) << "the log page was not shown";
  EXPECT_LE(columnsEnd, listWidth) << "the columns run past the list's right edge";
  EXPECT_GT(detailsWidth, detailsTitle) << "the details column is too narrow to show a value";
}

TEST_F(SheetPagesTest, TheStartTimePageAndItsClock) {
  CPageSkdBase page;
  plat::gui::PropertySheet sheet(141, backdrop);
  sheet.SetPropertiesTitle();
  sheet.AddPage(&page);
  std::vector<PageReport> reports;
  wxString clockBefore, clockAfter;
  WhileShown(sheet, [&](wxDialog* dialog) {
    wxWindow* clock = dialog->FindWindow(IDC_CLOCK);
    testenv::PumpUntil([dialog] { return dialog->IsShownOnScreen(); });
    clockBefore = clock->GetLabel();
    // The clock goes on twice: what it drew each second must leave a clean page.
    testenv::PumpUntil([&] { return clock->GetLabel() != clockBefore; }, 300);
    const wxString second = clock->GetLabel();
    testenv::PumpUntil([&] { return clock->GetLabel() != second; }, 300);
    clockAfter = clock->GetLabel();
    reports = ClickThrough(dialog, "desktop_start_time_page");
  });
  EXPECT_NE(clockBefore, clockAfter);
  ExpectPagesPainted(reports, "start-time sheet");
  sheet.RemovePage(&page);
}
}  // namespace
