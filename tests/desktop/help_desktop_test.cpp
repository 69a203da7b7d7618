// The help command under a window manager: the help window opens beside the console, its
// contents name every page and a click on a name opens that page, and its index lists the book's
// words, finds a typed one and opens its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <wx/stattext.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/copy_frame.h"
#include "tests/support/console_steps.h"
#include "tests/support/desktop_input.h"
#include "tests/support/desktop_pixels.h"
#include "tests/support/ribbon_clicks.h"

namespace {

// The help window's parts that it keeps to itself.
struct HelpParts : wxHtmlHelpWindow {
  using wxHtmlHelpWindow::m_IndexButtonAll;
  using wxHtmlHelpWindow::m_IndexCountInfo;
  using wxHtmlHelpWindow::m_IndexList;
  using wxHtmlHelpWindow::m_IndexText;
  using wxHtmlHelpWindow::m_NavigNotebook;
};

wxHtmlHelpFrame* FindHelpFrame() {
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* help = dynamic_cast<wxHtmlHelpFrame*>(top); help && help->IsShown()) return help;
  return nullptr;
}

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

std::string OpenedPage(wxHtmlHelpWindow* help) { return Utf8(help->GetHtmlWindow()->GetOpenedPage()); }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class HelpDesktopTest : public testenv::ConsoleFrameTest {
 protected:
  HelpDesktopTest() : ConsoleFrameTest(IDOK) {}
  void SetUp() override {
    ConsoleFrameTest::SetUp();
    savedDir = g_strModuleDir;
    g_strModuleDir = VARNEL_BIN_DIR;  // the book the build made
  }
  void TearDown() override {
    ConsoleFrameTest::TearDown();
    g_strModuleDir = savedDir;
  }
  std::string savedDir;
};

TEST_F(HelpDesktopTest, ContentsAndIndexNameThePagesAndOpenThem) {
  Run({[&] {
         ASSERT_TRUE(desktop::Activate(frame));
         ASSERT_TRUE(desktop::ClickRibbonButton(frame->GetRibbon(), ID_SHOW_HELP));
         ASSERT_TRUE(desktop::WaitUntil([] { return FindHelpFrame() != nullptr; }));
         wxHtmlHelpFrame* helpFrame = FindHelpFrame();
         ASSERT_TRUE(desktop::WaitUntil([&] { return helpFrame->IsShownOnScreen(); }));
         desktop::Settle();

         // Beside the console, its top at the console's: not wherever the window manager puts it.
         const wxRect console = frame->GetScreenRect();
         const wxRect help = helpFrame->GetScreenRect();
         EXPECT_LE(std::abs(help.y - console.y), 40) << "help at " << help.x << "," << help.y << ", console at "
                                                     << console.x << "," << console.y;
         const bool beside = help.x >= console.GetRight() - 40 || help.GetRight() <= console.x + 40;
         EXPECT_TRUE(beside || !wxDisplay(0u).GetClientArea().Contains(wxRect(console.GetRight() + 1, console.y,
                                                                              help.width, help.height)))
             << "help at " << help.x << ", console from " << console.x << " to " << console.GetRight();
         desktop::SaveScreen("desktop_help_opened.png");

         wxHtmlHelpWindow* window = helpFrame->GetHelpWindow();
         wxTreeCtrl* tree = window->GetTreeCtrl();
         ASSERT_NE(tree, nullptr);
         std::vector<std::string> names;
         wxTreeItemId schedule;
         wxTreeItemIdValue cookie;
         const wxTreeItemId book = tree->GetFirstChild(tree->GetRootItem(), cookie);
         ASSERT_TRUE(book.IsOk());
         EXPECT_TRUE(tree->IsExpanded(book)) << "the book's pages are hidden behind its closed entry";
         wxTreeItemIdValue pageCookie;
         for (wxTreeItemId item = tree->GetFirstChild(book, pageCookie); item.IsOk();
              item = tree->GetNextChild(book, pageCookie)) {
           names.push_back(Utf8(tree->GetItemText(item)));
           if (names.back() == "スケジュール") schedule = item;
         }
         EXPECT_EQ(Utf8(tree->GetItemText(book)), "Varnel Control ヘルプ");
         EXPECT_EQ(names, (std::vector<std::string>{"概要", "プロファイル", "ファイルの転送", "自動実行",
                                                    "データベースコンソール", "スケジュール"}));
         ASSERT_TRUE(schedule.IsOk());
         wxRect row;
         ASSERT_TRUE(tree->GetBoundingRect(schedule, row, true));
         ASSERT_TRUE(desktop::ClickAt(tree, row.GetPosition() + wxPoint(row.width / 2, row.height / 2)));
         EXPECT_TRUE(desktop::WaitUntil([&] { return EndsWith(OpenedPage(window), "schedule.html"); }))
             << OpenedPage(window);
         desktop::SaveScreen("desktop_help_contents.png");

         // The index: every word, and the typed word found.
         wxNotebook* tabs = window->*(&HelpParts::m_NavigNotebook);
         ASSERT_TRUE(testenv::ClickTab(tabs, 1));
         // The count in Japanese from the index's first showing, before any search or listing.
         wxStaticText* count = window->*(&HelpParts::m_IndexCountInfo);
         desktop::Settle();
         EXPECT_EQ(Utf8(count->GetLabel()), "8 件中 8 件");
         desktop::SaveScreen("desktop_help_index_first.png");
         wxButton* all = window->*(&HelpParts::m_IndexButtonAll);
         ASSERT_TRUE(desktop::ClickAt(all, wxPoint(all->GetSize().x / 2, all->GetSize().y / 2)));
         wxListBox* index = window->*(&HelpParts::m_IndexList);
         EXPECT_TRUE(desktop::WaitUntil([&] { return index->GetCount() == 8; })) << index->GetCount() << " words";
         std::vector<std::string> words;
         for (unsigned i = 0; i < index->GetCount(); ++i) words.push_back(Utf8(index->GetString(i)));
         EXPECT_NE(std::find(words.begin(), words.end(), "サーバープロファイル"), words.end());
         EXPECT_NE(std::find(words.begin(), words.end(), "コマンドライン"), words.end());
         EXPECT_TRUE(desktop::WaitUntil([&] { return Utf8(count->GetLabel()) == "8 件中 8 件"; }, 3000))
             << Utf8(count->GetLabel());
         desktop::SaveScreen("desktop_help_index_all.png");

         wxTextCtrl* text = window->*(&HelpParts::m_IndexText);
         ASSERT_TRUE(desktop::ClickAt(text, wxPoint(10, text->GetSize().y / 2)));
         ASSERT_TRUE(desktop::WaitUntil([&] { return text->HasFocus(); }));
         // The word as an input method would leave it (X has no keys for katakana here).
         text->ChangeValue(wxString::FromUTF8("プロファイル"));
         ASSERT_TRUE(desktop::Keys({"Return"}));
         EXPECT_TRUE(desktop::WaitUntil([&] { return index->GetCount() == 3; })) << index->GetCount() << " found";
         for (unsigned i = 0; i < index->GetCount(); ++i)
           EXPECT_NE(Utf8(index->GetString(i)).find("プロファイル"), std::string::npos);
         EXPECT_TRUE(desktop::WaitUntil([&] { return Utf8(count->GetLabel()) == "8 件中 3 件"; }, 3000))
             << Utf8(count->GetLabel());
         // The search opens the first word's page.
         EXPECT_TRUE(desktop::WaitUntil([&] { return EndsWith(OpenedPage(window), "profiles.html"); }))
             << OpenedPage(window);
         desktop::SaveScreen("desktop_help_index_found.png");
       },
       [&] { frame->PostClose(); }});
}

// The help window's tabs by keys: Ctrl+Tab and Ctrl+PageDown show the next tab with the focus on
// its first control, Ctrl+PageUp and Ctrl+Shift+Tab the one before; Shift+Tab from the contents
// reaches the row of tabs (its focus drawn), where Right and Left choose the tab, and Tab goes on
// into the shown tab.
TEST_F(HelpDesktopTest, TheTabsAreChosenByKeysWithTheFocusInSight) {
  Run({[&] {
         ASSERT_TRUE(desktop::Activate(frame));
         ASSERT_TRUE(desktop::Keys({"F1"}));
         ASSERT_TRUE(desktop::WaitUntil([] { return FindHelpFrame() != nullptr; }));
         wxHtmlHelpFrame* helpFrame = FindHelpFrame();
         ASSERT_TRUE(desktop::WaitUntil([&] { return helpFrame->IsShownOnScreen() && helpFrame->IsActive(); }));
         desktop::Settle();
         wxHtmlHelpWindow* window = helpFrame->GetHelpWindow();
         wxNotebook* tabs = window->*(&HelpParts::m_NavigNotebook);
         wxTextCtrl* indexText = window->*(&HelpParts::m_IndexText);
         wxTreeCtrl* tree = window->GetTreeCtrl();
         ASSERT_EQ(tabs->GetPageCount(), 3u);
         tree->SetFocus();
         ASSERT_TRUE(desktop::WaitUntil([&] { return tree->HasFocus(); }));
         // The tab is shown with the focus on `focused` (null: any control of the tab).
         auto shows = [&](int tab, wxWindow* focused) {
           return desktop::WaitUntil(
               [&] {
                 wxWindow* focus = wxWindow::FindFocus();
                 return tabs->GetSelection() == tab && focus != nullptr &&
                        (focused ? focused->HasFocus() : tabs->GetCurrentPage()->IsDescendant(focus));
               },
               5000);
         };
         ASSERT_TRUE(desktop::Keys({"ctrl+Tab"}));
         EXPECT_TRUE(shows(1, indexText)) << tabs->GetSelection();
         ASSERT_TRUE(desktop::Keys({"ctrl+Next"}));
         EXPECT_TRUE(shows(2, nullptr));
         desktop::SaveScreen("desktop_help_keys_search.png");
         ASSERT_TRUE(desktop::Keys({"ctrl+Prior"}));
         EXPECT_TRUE(shows(1, indexText));
         ASSERT_TRUE(desktop::Keys({"ctrl+shift+Tab"}));
         EXPECT_TRUE(shows(0, nullptr));
         // Shift+Tab from the contents, back through its controls, reaches the row of tabs, its
         // focus drawn (the row's pixels change as it takes the focus).
         tree->SetFocus();
         ASSERT_TRUE(desktop::WaitUntil([&] { return tree->HasFocus(); }));
         const wxRect row(wxPoint(0, 0), wxSize(tabs->GetClientSize().x, tabs->GetPage(0)->GetPosition().y));
         for (int i = 0; i < 8 && !tabs->HasFocus(); ++i) {
           desktop::Settle();
           const wxImage before = desktop::GrabWindow(tabs, row);
           ASSERT_TRUE(desktop::Keys({"shift+Tab"}));
           desktop::Settle();
           wxWindow* focus = wxWindow::FindFocus();
           ASSERT_NE(focus, nullptr);
           EXPECT_TRUE(focus == tabs || tabs->GetCurrentPage()->IsDescendant(focus))
               << Utf8(focus->GetClassInfo()->GetClassName());
           if (focus == tabs) {
             desktop::Settle();
             EXPECT_GT(desktop::Difference(before, desktop::GrabWindow(tabs, row)), 0.0) << "the row of tabs shows no focus";
           }
         }
         EXPECT_TRUE(shows(0, tabs));
         desktop::SaveScreen("desktop_help_keys_tab_row.png");
         ASSERT_TRUE(desktop::Keys({"Right"}));
         EXPECT_TRUE(shows(1, tabs));
         ASSERT_TRUE(desktop::Keys({"Right"}));
         EXPECT_TRUE(shows(2, tabs));
         ASSERT_TRUE(desktop::Keys({"Left"}));
         EXPECT_TRUE(shows(1, tabs));
         ASSERT_TRUE(desktop::Keys({"Tab"}));
         EXPECT_TRUE(shows(1, indexText));
         desktop::SaveScreen("desktop_help_keys_index.png");
         // Round the index tab's controls and back to the row of tabs: never a window without a mark.
         for (int i = 0; i < 8 && !tabs->HasFocus(); ++i) {
           ASSERT_TRUE(desktop::Keys({"Tab"}));
           desktop::Settle();
           wxWindow* focus = wxWindow::FindFocus();
           ASSERT_NE(focus, nullptr);
           EXPECT_TRUE(focus == tabs || tabs->GetCurrentPage()->IsDescendant(focus))
               << Utf8(focus->GetClassInfo()->GetClassName());
         }
         EXPECT_TRUE(tabs->HasFocus());
       },
       [&] { frame->PostClose(); }});
}
}  // namespace
