// The console frame's ribbon: tabs, groups and buttons against the layout table, their states in
// each run state, the double-click, the style file, a click that runs its command (also a real
// run against the loopback Samba servers), and screenshots of every tab.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/timer.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/console_commands.h"
#include "console/console_dialogs.h"
#include "console/copy_console_wnd.h"
#include "console/copy_frame.h"
#include "console/my_ribbon_bar.h"
#include "console/ribbon_layout.h"
#include "console/ribbon_theme.h"
#include "platform/gui/message_box.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "profiles/item_dlg.h"
#include "tests/support/console_steps.h"
#include "tests/support/gui_screenshot.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"

namespace {

// The labels of the buttons as the string table stores them.
const std::vector<std::pair<int, const char*>> kLabels = {
    {32787, "新規作成(&N)"}, {32771, "開く(&O)    "},   {32782, "保存(&S)    "},    {32800, "終了(&X)"},
    {32773, "追加(&A)"},     {32774, "削除(&D)"},       {32775, "編集(&M)"},       {32811, "表示(&S)"},
    {32805, "隠す(&I)    "}, {32806, "大きい ｱｲｺﾝ(&G)"}, {32807, "小さい ｱｲｺﾝ(&M)"}, {32808, "一覧(&L)     "},
    {32809, "詳細(&R)   "},  {32812, "対象外(&O)   "},  {32813, "全て対象(&A)"},   {32842, "登録(&A)    "},
    {32843, "削除(&D)   "},  {32793, "実行(&S)"},       {32777, "中止(&P)    "},    {32834, "ｳｨｻﾞｰﾄﾞ(&W)"},
    {32790, "ﾌﾟﾛﾊﾟﾃｨ(&O)"},  {32789, "ｻｰﾊﾞｰ(&C)  "},    {32839, "ヘルプ(&P)     "}, {57664, "バージョン(&A)  "},
};

class FakeUi : public IProfileUi {
 public:
  std::string openPath;
  void ShowMessage(IDialogControls*, const std::string&, const std::string&, Icon) override {}
  bool AskYesNo(IDialogControls*, const std::string&, const std::string&, Icon, bool) override { return false; }
  bool BrowseFile(IDialogControls*, const CFileDialogRequest& r, std::string& path) override {
    path = r.bOpen ? openPath : std::string();
    return !path.empty();
  }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>&) override { return IDCANCEL; }
};

// The start dialog answers "at once" without showing; everything else is the real thing.
class StartAtOnceDialogs : public IConsoleDialogs {
 public:
  explicit StartAtOnceDialogs(IConsoleDialogs& real) : m_real(real) {}
  int AddServers(wxWindow* p, CConfigServer& s, std::vector<CServerItem*>& a) override { return m_real.AddServers(p, s, a); }
  int EditServers(wxWindow* p, CConfigServer& s, const std::vector<CServerItem*>& v) override {
    return m_real.EditServers(p, s, v);
  }
  int RunConfigureSheet(wxWindow* p, CConfigGeneral& g, CConfigServer& s) override { return m_real.RunConfigureSheet(p, g, s); }
  int RunTransferSheet(wxWindow* p, CConfigDest& t) override { return m_real.RunTransferSheet(p, t); }
  int RunStartDialog(wxWindow*, int count, CConfigDest&, std::time_t*, StartChoice& choice) override {
    choice = StartChoice{};
    return count > 0 ? IDOK : IDCANCEL;
  }
  int RunHideDialog(CHideWindowDlg& d, wxWindow* p) override { return m_real.RunHideDialog(d, p); }
  bool HasServerWizard() const override { return false; }
  int RunServerWizard(wxWindow*, CConfigServer&, CConfigGeneral&, CConfigDest&, CConfigDB&) override { return -1; }
  int RunScheduleWizard(wxWindow* p) override { return m_real.RunScheduleWizard(p); }
  int RunScheduleDelete(wxWindow* p) override { return m_real.RunScheduleDelete(p); }
  int RunNtConsoleWizard(wxWindow* p, const std::string& a, const std::string& b) override {
    return m_real.RunNtConsoleWizard(p, a, b);
  }
  bool StartProgram(const std::vector<std::string>& argv, DWORD& error) override { return m_real.StartProgram(argv, error); }

 private:
  IConsoleDialogs& m_real;
};

class RibbonTest : public testenv::ConsoleFrameTest {
 protected:
  RibbonTest() : ConsoleFrameTest(IDYES) {}
  CCopyConsoleWnd& View() { return dynamic_cast<CCopyConsoleWnd&>(frame->View()); }

  static void Pump(const std::function<bool()>& done, int limit = 3000) {
    for (int i = 0; i < limit && !done(); ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
  }
  // A click on a ribbon button, as the button bar reports it.
  void Click(int id) {
    const CMyRibbonBar::Button* button = frame->GetRibbon()->FindButton(id);
    ASSERT_NE(button, nullptr) << id;
    wxRibbonButtonBarEvent event(wxEVT_RIBBONBUTTONBAR_CLICKED, id, button->bar);
    event.SetEventObject(button->bar);
    button->bar->ProcessWindowEvent(event);
  }
  bool Enabled(int id) { return frame->GetRibbon()->FindButton(id)->enabled; }
  bool Checked(int id) { return frame->GetRibbon()->FindButton(id)->checked; }

};

TEST_F(RibbonTest, TabsGroupsAndButtonsFollowTheLayoutTable) {
  Run({[&] {
         CMyRibbonBar* ribbon = frame->GetRibbon();
         ASSERT_NE(ribbon, nullptr);
         const auto& layout = RibbonLayout();
         ASSERT_EQ(ribbon->GetPageCount(), 5u);
         const char* tabs[] = {"ファイル(F)", "編集(E)", "表示(V)", "転送(T)", "ヘルプ(H)"};
         std::vector<int> order;
         for (std::size_t t = 0; t < layout.size(); ++t) {
           wxRibbonPage* page = ribbon->GetPage(static_cast<int>(t));
           EXPECT_EQ(page->GetLabel().utf8_string(), tabs[t]);
           std::vector<std::string> groups;
           for (wxWindow* child : page->GetChildren())
             if (auto* panel = wxDynamicCast(child, wxRibbonPanel)) groups.push_back(panel->GetLabel().utf8_string());
           std::vector<std::string> expected;
           for (const auto& g : layout[t].groups) {
             expected.push_back(g.caption);
             order.insert(order.end(), g.commands.begin(), g.commands.end());
           }
           EXPECT_EQ(groups, expected) << tabs[t];
         }
         EXPECT_EQ(ribbon->CommandOrder(), order);
         EXPECT_EQ(order.size(), kLabels.size());
         for (const auto& [id, label] : kLabels) {
           const CMyRibbonBar::Button* b = ribbon->FindButton(id);
           ASSERT_NE(b, nullptr) << id;
           // The stored label, "&" and trailing blanks aside, and the tip of the command.
           EXPECT_EQ(SplitCommandString(plat::LoadStringUtf8(id)).label, label) << id;
           EXPECT_EQ(b->caption, RibbonCaption(label)) << id;
           EXPECT_EQ(b->tip, SplitCommandString(plat::LoadStringUtf8(id)).tip) << id;
         }
         // Each tab, for a person to look at.
         for (std::size_t t = 0; t < layout.size(); ++t) {
           ribbon->SetActivePage(t);
           testenv::SaveScreenshot("ribbon_tab_" + std::to_string(t) + ".png");
         }
         ribbon->SetActivePage(static_cast<size_t>(0));
         // The band command hides the ribbon with the band and shows it again.
         frame->RouteCommand(ID_VIEW_BAND);
         frame->UpdateCommandBars();
         EXPECT_FALSE(ribbon->IsShown());
         frame->RouteCommand(ID_VIEW_BAND);
         frame->UpdateCommandBars();
         EXPECT_TRUE(ribbon->IsShown());
       },
       [&] { frame->PostClose(); }});
}

TEST_F(RibbonTest, ButtonStatesFollowTheRunStateAndCheckMarks) {
  Run({[&] {
         frame->UpdateCommandBars();
         EXPECT_TRUE(Enabled(ID_SERVER_OPEN));
         EXPECT_TRUE(Enabled(ID_EXIT));
         EXPECT_FALSE(Enabled(ID_STOP));
         EXPECT_TRUE(Checked(ID_LIST_DETAILS));
         EXPECT_TRUE(Checked(ID_SHOW_STATUSBAR));
         // Armed: the profile commands stay.
         View().SetStartTime(std::time(nullptr) + 3600);
         View().OnRunRequest(1, 0);
         frame->UpdateCommandBars();
         EXPECT_TRUE(Enabled(ID_SERVER_OPEN));
         EXPECT_FALSE(Enabled(ID_STOP));
         View().CancelScheduledStart();
         // Running and stopping: only Stop and the always-available commands.
         static_cast<CRunControl&>(View()).BeginRun();
         frame->UpdateCommandBars();
         for (int id : frame->GetRibbon()->CommandOrder()) {
           const ConsoleCommand* c = FindConsoleCommand(id);
           EXPECT_EQ(Enabled(id), c->availability != CommandAvailability::Idle) << c->name;
         }
         testenv::SaveScreenshot("ribbon_running.png");
         View().OnStop();
         frame->UpdateCommandBars();
         EXPECT_TRUE(Enabled(ID_STOP));
         EXPECT_FALSE(Enabled(ID_TRANSFER_START));
         static_cast<CRunControl&>(View()).OnRunFinished();
         frame->UpdateCommandBars();
         EXPECT_TRUE(Enabled(ID_SERVER_OPEN));
         // A click on a check button: the view's mark, one of four list styles.
         Click(ID_LIST_SMALLICON);
         EXPECT_TRUE(Checked(ID_LIST_SMALLICON));
         EXPECT_FALSE(Checked(ID_LIST_DETAILS));
         Click(ID_SHOW_STATUSBAR);
         EXPECT_FALSE(Checked(ID_SHOW_STATUSBAR));
         Click(ID_SHOW_STATUSBAR);
         Click(ID_LIST_DETAILS);
         // The pointer over a button: the status bar shows its tip.
         const CMyRibbonBar::Button* open = frame->GetRibbon()->FindButton(ID_SERVER_OPEN);
         wxMouseEvent move(wxEVT_MOTION);
         move.SetPosition(open->bar->GetItemRect(ID_SERVER_OPEN).GetPosition() + wxPoint(5, 5));
         move.SetEventObject(open->bar);
         open->bar->ProcessWindowEvent(move);
         const std::string text = plat::LoadString(ID_SERVER_OPEN);
         EXPECT_EQ(View().StatusBar().GetCommandTip(), text.substr(0, text.find('\n')));
       },
       [&] { frame->PostClose(); }});
}

TEST_F(RibbonTest, ADoubleClickOnATabNeverCollapsesTheRibbon) {
  Run({[&] {
         CMyRibbonBar* ribbon = frame->GetRibbon();
         ASSERT_TRUE(ribbon->ArePanelsShown());
         // Double-clicks along the whole tab row (the first tab among them).
         auto doubleClickTabRow = [&] {
           for (int x = 2; x < 400; x += 6) {
             wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
             dclick.SetPosition(wxPoint(x, 10));
             dclick.SetEventObject(ribbon);
             ribbon->ProcessWindowEvent(dclick);
             if (!ribbon->ArePanelsShown()) return;
           }
         };
         doubleClickTabRow();
         EXPECT_TRUE(ribbon->ArePanelsShown());
         // A collapsed ribbon is expanded by it.
         ribbon->HidePanels();
         ribbon->Realize();
         ASSERT_FALSE(ribbon->ArePanelsShown());
         for (int x = 2; x < 400 && !ribbon->ArePanelsShown(); x += 6) {
           wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
           dclick.SetPosition(wxPoint(x, 10));
           dclick.SetEventObject(ribbon);
           ribbon->ProcessWindowEvent(dclick);
         }
         EXPECT_TRUE(ribbon->ArePanelsShown());
       },
       [&] { frame->PostClose(); }});
}

TEST(RibbonStyleTest, StyleFileColoursAndImagesWithFallbacks) {
  ASSERT_TRUE(EnsureConsoleAppStarted());
  // The shipped style.
  CRibbonStyle shipped;
  ASSERT_TRUE(shipped.Load(CRibbonStyle::DefaultStyleFile()));
  EXPECT_EQ(shipped.Colours().tabNormalText, wxColour(192, 192, 192));
  for (const char* name : {"RIBBONTAB", "TOOLBARBUTTONS22", "TOOLBARBUTTONS50"}) {
    ASSERT_TRUE(shipped.Image(name).IsOk()) << name;
    EXPECT_EQ(shipped.Image(name).GetHeight() % 6, 0) << name;
  }
  // A damaged style: what can be read is taken, the rest keeps the defaults.
  const std::string folder = testenv::MakeTempDir("style");
  const std::string file = folder + "/mine.ini";
  testenv::WriteFileBytes(file, "[Ribbon]\r\nRibbonText=10 20 30\r\nTabNormalText=300 0 0\r\nGroupClientText=1 2\r\n"
                                "[Images]\r\nRIBBONTAB=missing.png\r\nTOOLBARBUTTONS22=bad.png\r\n");
  testenv::WriteFileBytes(folder + "/bad.png", "not a picture");
  CRibbonStyle mine;
  EXPECT_TRUE(mine.Load(file));
  EXPECT_EQ(mine.Colours().ribbonText, wxColour(10, 20, 30));
  EXPECT_EQ(mine.Colours().tabNormalText, wxColour(192, 192, 192));
  EXPECT_EQ(mine.Colours().groupClientText, wxColour(62, 62, 62));
  EXPECT_FALSE(mine.Image("RIBBONTAB").IsOk());
  EXPECT_FALSE(mine.Image("TOOLBARBUTTONS22").IsOk());
  // The style of the settings file, and the shipped one when it names nothing usable.
  ASSERT_TRUE(plat::WritePrivateProfileString("Control", "StylesFile", file.c_str(), "vidiv.ini"));
  EXPECT_EQ(CRibbonStyle::FromSettings().Colours().ribbonText, wxColour(10, 20, 30));
  ASSERT_TRUE(plat::WritePrivateProfileString("Control", "StylesFile", (folder + "/none.ini").c_str(), "vidiv.ini"));
  EXPECT_TRUE(CRibbonStyle::FromSettings().Image("TOOLBARBUTTONS50").IsOk());
  testenv::WriteFileBytes(folder + "/garbage.ini", std::string("\x01\x02garbage\xff", 11));
  ASSERT_TRUE(plat::WritePrivateProfileString("Control", "StylesFile", (folder + "/garbage.ini").c_str(), "vidiv.ini"));
  EXPECT_TRUE(CRibbonStyle::FromSettings().Image("RIBBONTAB").IsOk());
  plat::WritePrivateProfileString("Control", "StylesFile", nullptr, "vidiv.ini");
}

// A large button is painted with the style's state image for its condition; a disabled one that
// is not selected shows state 5 (not the bare group background).
TEST(RibbonStyleTest, ButtonBackgroundsFollowTheButtonState) {
  ASSERT_TRUE(EnsureConsoleAppStarted());
  CRibbonStyle style;
  ASSERT_TRUE(style.Load(CRibbonStyle::DefaultStyleFile()));
  const wxImage& strip = style.Image("TOOLBARBUTTONS50");
  ASSERT_TRUE(strip.IsOk());
  CRibbonTheme theme(style);
  wxFrame host(nullptr, wxID_ANY, "host");
  const int stateHeight = strip.GetHeight() / CRibbonStyle::kStateCount;
  struct Case {
    long flags;
    int state;  // -1: nothing drawn behind the caption
  } cases[] = {
      {0, -1},
      {wxRIBBON_BUTTONBAR_BUTTON_DISABLED, 5},
      {wxRIBBON_BUTTONBAR_BUTTON_NORMAL_HOVERED, 1},
      {wxRIBBON_BUTTONBAR_BUTTON_TOGGLED, 3},
      {wxRIBBON_BUTTONBAR_BUTTON_DISABLED | wxRIBBON_BUTTONBAR_BUTTON_TOGGLED, 5},
  };
  for (const Case& c : cases) {
    wxBitmap bitmap(76, 60);
    {
      wxMemoryDC dc(bitmap);
      dc.SetBackground(*wxBLUE_BRUSH);
      dc.Clear();
      theme.DrawButtonBarButton(dc, &host, wxRect(0, 0, 76, 60), wxRIBBON_BUTTON_NORMAL,
                                c.flags | wxRIBBON_BUTTONBAR_BUTTON_LARGE, "", wxNullBitmap, wxNullBitmap);
    }
    const wxImage painted = bitmap.ConvertToImage();
    // The middle of the button's lower half: the state image stretched, or the background.
    const int x = 38, y = 45;
    const wxColour got(painted.GetRed(x, y), painted.GetGreen(x, y), painted.GetBlue(x, y));
    if (c.state < 0) {
      EXPECT_EQ(got, *wxBLUE) << c.flags;
      continue;
    }
    const int sy = c.state * stateHeight + stateHeight * 3 / 4;
    const wxColour want(strip.GetRed(strip.GetWidth() / 2, sy), strip.GetGreen(strip.GetWidth() / 2, sy),
                        strip.GetBlue(strip.GetWidth() / 2, sy));
    EXPECT_NEAR(got.Red(), want.Red(), 12) << c.flags;
    EXPECT_NEAR(got.Green(), want.Green(), 12) << c.flags;
    EXPECT_NEAR(got.Blue(), want.Blue(), 12) << c.flags;
  }
}

// ---- A run from the ribbon against the Samba servers of tests/support/samba-test-servers.sh ----

bool WriteDemoFiles(const std::string& folder, const std::string& target) {
  const std::string command = "'" + std::string(VARNEL_BIN_DIR) + "/varnel-demo-files' '--target=" + target + "' '" +
                              folder + "' " + sambatest::kUser + " 'S1=" + sambatest::Unc(sambatest::kServer1) +
                              "' 'S2=" + sambatest::Unc(sambatest::kServer2) + "' >/dev/null";
  FILE* pipe = popen(command.c_str(), "w");
  if (pipe == nullptr) return false;
  std::fprintf(pipe, "%s\n", sambatest::kPassword);
  return pclose(pipe) == 0;
}

class RibbonSambaTest : public RibbonTest {
 protected:
  RibbonSambaTest() { context.pUi = &ui; }
  FakeUi ui;
};

TEST_F(RibbonSambaTest, ButtonsOpenAProfileStartARunAndStopIt) {
  const std::string folder = testenv::MakeTempDir("ribbon-run");
  const std::string target = "ribbon_" + std::to_string(getpid());
  ASSERT_TRUE(WriteDemoFiles(folder, "\\" + target));
  ui.openPath = folder + "/profiles/servers.txt";
  StartAtOnceDialogs dialogs(ConsoleDialogs());
  CConsoleDialogsScope dialogsScope(&dialogs);
  frame->ParseCommandLine(("-p " + folder + "/demo.vrj").c_str());
  View().ServerPage().ResetProfile();  // the servers come from the open button

  bool ran = false, stopped = false;
  Run({[&] {
         Click(ID_SERVER_OPEN);
         ASSERT_EQ(View().ResultList().GetRowCount(), 2);
         testenv::SaveScreenshot("ribbon_opened.png");
         // A run to its end.
         Click(ID_TRANSFER_START);
         EXPECT_TRUE(View().IsRunning());
         frame->UpdateCommandBars();
         EXPECT_TRUE(Enabled(ID_STOP));
         EXPECT_FALSE(Enabled(ID_SERVER_OPEN));
         Pump([&] { return !View().IsRunning(); });
         ran = !View().IsRunning();
         testenv::SaveScreenshot("ribbon_after_run.png");
         // A second run, stopped from its button.
         Click(ID_TRANSFER_START);
         ASSERT_TRUE(View().IsRunning());
         Click(ID_STOP);
         EXPECT_EQ(boxes.back(), plat::LoadString(236));
         Pump([&] { return !View().IsRunning(); });
         stopped = !View().IsRunning();
       },
       [&] { frame->PostClose(); }});
  EXPECT_TRUE(ran);
  EXPECT_TRUE(stopped);
  for (const char* server : {sambatest::kServer1, sambatest::kServer2}) {
    EXPECT_TRUE(std::filesystem::exists(sambatest::BackingDir(server) + "/" + target + "/readme.txt")) << server;
    std::filesystem::remove_all(sambatest::BackingDir(server) + "/" + target);
  }
}
}  // namespace

namespace {
// Tab's way through the buttons of a tab: enabled ones only, in and out of the ribbon at either end.
TEST(RibbonFocusOrderTest, TabGoesThroughTheEnabledButtonsAndLeavesAtEitherEnd) {
  struct Case {
    std::vector<bool> enabled;
    int current;
    bool forward;
    int next;
  };
  const std::vector<bool> mixed = {true, false, true, true, false};
  const Case cases[] = {
      {mixed, -1, true, 0},    // in from outside at the first
      {mixed, -1, false, 3},   // back in from outside at the last enabled
      {mixed, 0, true, 2},     // a disabled button is passed over
      {mixed, 2, false, 0},    //   either way
      {mixed, 3, true, -1},    // out after the last enabled
      {mixed, 0, false, -1},   // out before the first
      {mixed, 7, true, 0},     // a focus that is not on the tab counts as outside
      {{false, false}, -1, true, -1},  // nothing to focus
      {{}, -1, false, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextRibbonFocus(c.enabled, c.current, c.forward), c.next) << c.current << " " << c.forward;
  }
}
}  // namespace
