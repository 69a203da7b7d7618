// The help window with the book the build makes: its Japanese paragraphs break into lines within
// the window's width, between characters, without the blanks that once gave the break points; its
// search still finds the words; a printed page keeps its lines within the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/html/htmprint.h>

#include "console/console_app.h"
#include "console/console_help.h"
#include "tests/support/gui_screenshot.h"

namespace {

bool IsJapanese(wchar_t c) { return c >= 0x3001 && c <= 0x9FFF; }

struct Line {
  std::string page;
  wxString text;
};

class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureConsoleAppStarted());
    savedDir = g_strModuleDir;
    g_strModuleDir = VARNEL_BIN_DIR;  // the book the build made
  }
  void TearDown() override { g_strModuleDir = savedDir; }

  static void Settle() {
    for (int i = 0; i < 10; ++i) wxTheApp->Yield(true);
  }

  std::string savedDir;
};

TEST_F(HelpWindowTest, EveryPageFitsANarrowWindowAndBreaksWithinJapaneseText) {
  CConsoleHelp help;
  ASSERT_TRUE(help.Show(nullptr));
  auto* frame = wxDynamicCast(help.GetWindow(), wxHtmlHelpFrame);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8("ヘルプ - 概要"));  // the page's title as written
  frame->SetSize(20, 20, 640, 600);
  Settle();
  wxHtmlHelpWindow* helpWindow = frame->GetHelpWindow();
  wxHtmlWindow* html = helpWindow->GetHtmlWindow();

  int breaksInJapanese = 0;
  for (const char* page : {"overview.html", "profiles.html", "transfer.html", "unattended.html", "database.html",
                           "schedule.html"}) {
    ASSERT_TRUE(helpWindow->Display(page)) << page;
    Settle();
    const int width = html->GetClientSize().x;
    ASSERT_GT(width, 200) << page;
    const wxHtmlCell* root = html->GetInternalRepresentation();
    ASSERT_NE(root, nullptr);
    EXPECT_LE(root->GetWidth(), width) << page;

    const wxHtmlWordCell* previous = nullptr;
    for (wxHtmlTerminalCellsInterator cell(root->GetFirstTerminal(), root->GetLastTerminal()); cell; ++cell) {
      const wxPoint pos = cell->GetAbsPos();
      EXPECT_LE(pos.x + cell->GetWidth(), width) << page << ": a cell past the window's right edge";
      const auto* word = dynamic_cast<const wxHtmlWordCell*>(*cell);
      if (word == nullptr) continue;
      const wxString text = word->ConvertToText(nullptr);
      if (previous != nullptr && !text.empty() && previous->GetParent() == word->GetParent() &&
          pos.y > previous->GetAbsPos().y) {
        const wxString before = previous->ConvertToText(nullptr);
        if (!before.empty() && IsJapanese(before.Last()) && IsJapanese(text[0])) ++breaksInJapanese;
      }
      previous = word;
    }

    // The blanks once put after 、 and 。 to give the lines their break points are gone.
    const wxString shown = html->ToText();
    for (size_t at = shown.find(wxT(' ')); at != wxString::npos; at = shown.find(wxT(' '), at + 1)) {
      if (at == 0 || at + 1 >= shown.length()) continue;
      const bool afterStop = shown[at - 1] == wxUniChar(0x3001) || shown[at - 1] == wxUniChar(0x3002);
      EXPECT_FALSE(afterStop && IsJapanese(shown[at + 1]))
          << page << ": a blank after 、 or 。 in \"" << shown.Mid(at > 10 ? at - 10 : 0, 20).utf8_string() << "\"";
    }
    if (std::string(page) == "overview.html") testenv::SaveScreenshot("help_window_narrow.png");
  }
  EXPECT_GT(breaksInJapanese, 5) << "lines break between Japanese characters";

  // The book stays as written: its search finds a word the window shows broken into cells.
  EXPECT_TRUE(helpWindow->KeywordSearch(wxString::FromUTF8("インベントリファイル"), wxHELP_SEARCH_ALL));
}

// A printout that notes, instead of asking, when the document is wider than the page.
class FitNotingPrintout : public wxHtmlPrintout {
 public:
  mutable bool tooWide = false;
  bool CheckFit(const wxSize& pageArea, const wxSize& docArea) const override {
    if (docArea.x > pageArea.x) tooWide = true;
    return true;
  }
};

TEST_F(HelpWindowTest, APrintedPageFitsThePaper) {
  CConsoleHelp help;
  ASSERT_TRUE(help.Show(nullptr));
  // The page as the help window's print command prints it, drawn on a page of 500 x 700 pixels.
  const int width = 500, height = 700, margin = 20;  // margins in mm
  FitNotingPrintout printout;
  printout.SetMargins(margin, margin, margin, margin, 0);
  printout.SetHtmlFile(wxFileSystem::FileNameToURL(wxFileName(VARNEL_BIN_DIR "/Ostrel2.htb")) + "#zip:overview.html");
  wxBitmap paper(width, height);
  wxMemoryDC dc(paper);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  printout.SetDC(&dc);
  printout.SetPPIScreen(96, 96);
  printout.SetPPIPrinter(96, 96);
  printout.SetPageSizePixels(width, height);
  printout.SetPageSizeMM(width * 254 / 960, height * 254 / 960);
  printout.SetPaperRectPixels(wxRect(0, 0, width, height));
  printout.OnPreparePrinting();
  EXPECT_FALSE(printout.tooWide) << "the page is wider than the paper";
  ASSERT_TRUE(printout.OnBeginDocument(1, 1));
  ASSERT_TRUE(printout.OnPrintPage(1));
  printout.OnEndDocument();
  dc.SelectObject(wxNullBitmap);

  const wxImage image = paper.ConvertToImage();
  int ink = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ink += image.GetRed(x, y) < 128;
  EXPECT_GT(ink, 1000) << "the page is printed";
  image.SaveFile(std::string(VARNEL_BIN_DIR) + "/../help_printed_page.png", wxBITMAP_TYPE_PNG);
}
}  // namespace
