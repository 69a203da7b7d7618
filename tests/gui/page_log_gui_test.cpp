/*
 * Tests the log page's list window over a CPageLog loaded from a four-line file, the log
 * information dialog it opens on double-click, and the column width split from ShareRoom. The
 * fixture loads the file, and then Show builds the controls in a panel and fills them, in that
 * order, as a sheet would. TearDown tells the page its window is going before the frame holding
 * the controls is destroyed. The file loads as three rows. "only\tone tab" has no row. Rows with
 * levels 1 and 7 share one icon, and the level 2 row gets another.
 */
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "console/console_app.h"
#include "platform/gui/list_columns.h"
#include "platform/gui/wx_text.h"
#include "tests/support/test_env.h"
#include "transfer/log_info_dlg.h"
#include "transfer/page_log.h"
#include "transfer/page_log_window.h"

namespace {
std::string Utf8(const wxString& s) { return s.utf8_string(); }

// Shows the page's controls in a frame of their own, as a sheet would.
class PageLogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());  // the shared image list and icon table
    frame_ = new wxFrame(nullptr, wxID_ANY, "log");
    panel_ = new wxPanel(frame_);
    std::string dir = testenv::MakeTempDir("logpage");
    // The first line carries an extra CR and an empty detail, so its details cell is empty. The
    // last line keeps the two blanks after "err".
    testenv::WriteFileBytes(dir + "/in.log",
                            "01/02 03:04:05\t1\tSTARTED\tsrv\t\t\r\r\n"
                            "only\tone tab\r\n"
                            "01/02 03:04:06\t7\tODD\tx\t\t\r\n"
                            "01/02 03:04:07\t2\tCOPY\t\x95\x5C.txt\terr  \t\r\n");
    // The tests below rely on this load; the call must return 1.
    ASSERT_EQ(log_.LoadFromFile(dir + "/in.log"), 1);
  }
  void TearDown() override {
    page_.OnDestroyWindow();
    frame_->Destroy();
  }
  void Show() {
    page_.CreateControls(panel_);
    page_.OnInitDialog();
  }

  CPageLog log_;
  // Declared after log_, so log_ is constructed first and already exists when the page is built
  // with it.
  CPageLogWindow page_{log_};
  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
};

TEST_F(PageLogWindowTest, ShowsRowsOfLinesWithTwoTabs) {
  Show();
  wxListCtrl* list = page_.GetListControl();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetColumnCount(), 5);
  wxListItem col;
  list->GetColumn(0, col);
  EXPECT_EQ(Utf8(col.GetText()), "日時");
  list->GetColumn(4, col);
  EXPECT_EQ(Utf8(col.GetText()), "詳細");
  // The details begin and end inside the list: subject and details share what the other
  // columns leave.
  int columnsEnd = 0;
  // The widths of all five columns must add up to no more than the client width, so the details
  // column ends inside the list.
  for (int c = 0; c < list->GetColumnCount(); ++c) columnsEnd += list->GetColumnWidth(c);
  EXPECT_LE(columnsEnd, list->GetClientSize().x);
  EXPECT_GE(col.GetWidth(), list->GetTextExtent(col.GetText()).x);
  // Three rows from four lines: the line with one tab makes no row.
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(Utf8(list->GetItemText(0, 1)), "NOTICE");
  EXPECT_EQ(Utf8(list->GetItemText(0, 4)), "");
  EXPECT_EQ(Utf8(list->GetItemText(1, 1)), "");  // level 7
  EXPECT_EQ(Utf8(list->GetItemText(2, 0)), "01/02 03:04:07");
  EXPECT_EQ(Utf8(list->GetItemText(2, 3)), "表.txt");
  EXPECT_EQ(Utf8(list->GetItemText(2, 4)), "err  ");
  auto image = [list](long row) {
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_IMAGE);
    list->GetItem(item);
    return item.GetImage();
  };
  // The rows with levels 1 and 7 share icon 16, and the level 2 row uses icon 15. The NE check
  // rules out both being "no image".
  EXPECT_EQ(image(0), theApp.m_aIcons[16].nSmall);
  EXPECT_EQ(image(1), theApp.m_aIcons[16].nSmall);
  EXPECT_EQ(image(2), theApp.m_aIcons[15].nSmall);
  EXPECT_NE(image(2), -1);
}

TEST_F(PageLogWindowTest, LinesAddedWhileShownAppearWhenOpenedAgain) {
  Show();
  // A line added while shown does not become a row, so the count stays 3 until the page is built
  // again.
  log_.AddLine(0, "COPIED", "a.txt", "");
  EXPECT_EQ(page_.GetListControl()->GetItemCount(), 3);
  page_.OnDestroyWindow();
  // The old controls are removed so that CreateControls does not add a second set to the same
  // panel.
  panel_->DestroyChildren();
  Show();
  EXPECT_EQ(page_.GetListControl()->GetItemCount(), 4);
}

TEST_F(PageLogWindowTest, ClearEmptiesRowsAndLines) {
  Show();
  // Clear empties both the list's rows and the log's lines.
  page_.OnClear();
  EXPECT_EQ(page_.GetListControl()->GetItemCount(), 0);
  EXPECT_TRUE(log_.GetLines().empty());
}

// Closes every log information dialog as soon as it shows, keeping its texts.
class InfoDialogCloser : public wxEventFilter {
 public:
  // The filter sees every event in the program while it exists. Removing it in the destructor
  // stops it from acting after the test.
  InfoDialogCloser() { wxEvtHandler::AddFilter(this); }
  ~InfoDialogCloser() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    auto* dialog = wxDynamicCast(event.GetEventObject(), wxDialog);
    // Acts only on the show event of a shown dialog with the IDD_LOG_INFO id.
    if (event.GetEventType() == wxEVT_SHOW && dialog && dialog->GetId() == IDD_LOG_INFO &&
        dialog->IsShown()) {
      auto text = [dialog](int id) -> std::string {
        wxWindow* w = dialog->FindWindow(id);
        // Text controls give their value and other controls their label. A missing id gives "?",
        // so an absent control is visible in the joined string.
        if (auto* edit = wxDynamicCast(w, wxTextCtrl)) return Utf8(edit->GetValue());
        return w ? Utf8(w->GetLabel()) : "?";
      };
      seen.push_back(text(IDC_LOG_LEVEL) + "|" + text(IDC_LOG_TIME) + "|" +
                     text(IDC_LOG_EVENT) + "|" + text(IDC_LOG_SUBJECT) + "|" +
                     text(IDC_LOG_DETAIL));
      // EndModal is deferred with CallAfter, so it runs once the dialog's modal loop is pending
      // calls. Event_Skip lets the show event go on as usual.
      dialog->CallAfter([dialog] { dialog->EndModal(wxID_OK); });
    }
    return Event_Skip;
  }
  std::vector<std::string> seen;
};

TEST_F(PageLogWindowTest, DoubleClickShowsEachSelectedRowFromTheTop) {
  Show();
  wxListCtrl* list = page_.GetListControl();
  // Row 2 is selected before row 0, yet the dialogs open in row order from the top. Row 1 is not
  // selected and gets no dialog.
  list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  InfoDialogCloser closer;
  page_.OnDoubleClick();
  EXPECT_EQ(closer.seen, (std::vector<std::string>{
                             "NOTICE|01/02 03:04:05|STARTED|srv|",
                             "ERROR|01/02 03:04:07|COPY|表.txt|err  ",
                         }));
}

TEST(LogInfoDlgTest, FieldsFillTheControls) {
  CLogInfoDlg dlg;
  dlg.m_strTime = "12/31 23:59:59";
  dlg.m_strLevel = "REPORT";
  dlg.m_strEvent = "REPORT";
  dlg.m_strSubject = "\x90\xAC\x8C\xF7";  // "成功"
  dlg.m_strDetail = "12";
  // The fields are set before Create, which fills the controls from them. The level is shown as a
  // label, and the other fields in text controls.
  wxDialog* window = dlg.Create();
  EXPECT_EQ(Utf8(window->GetTitle()), "ログ情報");
  EXPECT_EQ(Utf8(window->FindWindow(IDC_LOG_LEVEL)->GetLabel()), "REPORT");
  auto value = [&](int id) { return Utf8(wxDynamicCast(window->FindWindow(id), wxTextCtrl)->GetValue()); };
  EXPECT_EQ(value(IDC_LOG_TIME), "12/31 23:59:59");
  EXPECT_EQ(value(IDC_LOG_SUBJECT), "成功");
  EXPECT_EQ(value(IDC_LOG_DETAIL), "12");
  // The event text control can be read but not edited.
  EXPECT_FALSE(wxDynamicCast(window->FindWindow(IDC_LOG_EVENT), wxTextCtrl)->IsEditable());
}
}  // namespace

namespace {
TEST(ShareRoomTest, TheFirstColumnTakesAtMostHalfUnlessBothFit) {
  const struct {
    int room, first, second, firstGets, secondGets;
  } cases[] = {
      {300, 100, 80, 100, 200},   // both fit: the second takes the rest
      {300, 400, 80, 220, 80},    // a long first leaves the second what it needs
      {300, 400, 500, 150, 150},  // both long: half each
      {300, 60, 500, 60, 240},    // a short first keeps its width
      {0, 50, 60, 50, 60},        // no room: the needs stand
  };
  // Example: with room 300 and needs of 400 and 80, the second keeps its 80 and the first gets 300
  // − 80 = 220. When both needs are long, each gets half, 150.
  for (const auto& c : cases) {
    const auto [first, second] = plat::gui::ShareRoom(c.room, c.first, c.second);
    EXPECT_EQ(first, c.firstGets) << c.room << " " << c.first << " " << c.second;
    EXPECT_EQ(second, c.secondGets) << c.room << " " << c.first << " " << c.second;
  }
}
}  // namespace
