/*
 * Tests the console frame with a recording view in place of the real one, and one placement helper
 * on its own. Each fixture test clears the console's stored settings, builds a TestFrame that
 * takes ownership of a fresh RecordingView, and drives it through Run. Run executes the steps
 * inside the frame's modal loop. Afterwards the test inspects what the view recorded, which
 * commands reached the view and the frame, and what the frame stored under its settings key.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "console/command_ids.h"
#include "console/copy_frame.h"
#include "platform/gui/window_placement.h"
#include "console/my_ribbon_bar.h"
#include "tests/support/console_steps.h"
#include "platform/gui/message_box.h"
#include "platform/registry.h"

namespace {
// A console view that records what the frame asks of it.
class RecordingView : public IFrameView {
 public:
  // Holds the frame's calls in the order they came ("create", "tray+", "prompt", "tray-",
  // "destroy", "server:<path>"). Tests compare the whole vector, so any new entry changes their
  // expected sequences.
  std::vector<std::string> log;
  // Every id passed to OnCommand, in arrival order, including ids the frame also hands on to
  // OnAppCommand.
  std::vector<int> commands;
  // Returned as-is by GetState; tests assign it to make the frame's command bar show a run in
  // progress.
  FrameViewState state;
  DWORD flags = 0;
  // Backs both IsRunning and QueryEndSession; tests set it TRUE to simulate a run, and Run's
  // safety stop clears it so a hung console can close.
  BOOL running = FALSE;
  bool hidden = false;
  std::string hidePassword;
  std::string taskFile;
  bool autoRun = false, exitWhenDone = false;
  // Set through SetFrame; HideAtStartup dereferences it, so SetFrame must have been called before.
  CCopyFrame* frame = nullptr;
  wxPanel* wnd = nullptr;

  void SetFrame(CCopyFrame* f) override { frame = f; }
  void SetServerProfile(const std::string& path) override { log.push_back("server:" + path); }
  // Stores the path and reports success without reading any file, so command-line tests can check
  // the parsed path.
  int OpenDocument(const char* file) override {
    taskFile = file;
    return 1;
  }
  void SetAutoRun(int) override { autoRun = true; }
  void SetStartHidden(const std::string& password) override {
    hidden = true;
    hidePassword = password;
  }
  void SetExitWhenDone() override { exitWhenDone = true; }
  DWORD GetViewFlags() const override { return flags; }
  void SetViewFlags(DWORD f) override { flags = f; }
  void SetCommandsEnabled(BOOL e) override { state.commandsEnabled = e; }
  void SetStopEnabled(BOOL e) override { state.stopEnabled = e; }
  // Creates a real child panel so that GetWnd is non-null and MoveWnd and DestroyWnd have a window
  // to act on.
  bool CreateWnd(wxWindow* parent, const wxRect& rect, const std::string& text, int id) override {
    wnd = new wxPanel(parent, id, rect.GetPosition(), rect.GetSize());
    wnd->SetName(text);
    log.push_back("create");
    return true;
  }
  wxWindow* GetWnd() const override { return wnd; }
  // Must follow a successful CreateWnd; clearing wnd makes GetWnd report nullptr afterwards, which
  // the refused-close test checks.
  void DestroyWnd() override {
    log.push_back("destroy");
    wnd->Destroy();
    wnd = nullptr;
  }
  void MoveWnd(const wxRect& rect) override { wnd->SetSize(rect); }
  bool OnCommand(int id) override {
    commands.push_back(id);
    return true;
  }
  FrameViewState GetState() const override { return state; }
  BOOL AddTrayIcon() override {
    log.push_back("tray+");
    return TRUE;
  }
  BOOL RemoveTrayIcon() override {
    log.push_back("tray-");
    return TRUE;
  }
  // Does nothing unless SetStartHidden ran. The 500 ms wait happens on the calling thread, and
  // CallAfter defers HideConsole until the frame's event loop handles it. The pointer is copied so
  // the lambda does not depend on this view.
  void HideAtStartup() override {
    if (!hidden) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    CCopyFrame* f = frame;
    f->CallAfter([f] { f->HideConsole(); });
  }
  // Lets a session end only while no run is in progress.
  BOOL QueryEndSession(BOOL) override { return !running; }
  // Logs "prompt" and answers 1; the close test expects it between "tray+" and "tray-".
  int PromptSaveProfiles() override {
    log.push_back("prompt");
    return 1;
  }
  BOOL IsRunning() const override { return running; }
  int OpenDefaultDocument() override { return 1; }
};

// A frame whose application commands are recorded instead of opening the About box.
class TestFrame : public CCopyFrame {
 public:
  using CCopyFrame::CCopyFrame;
  // Ids that reached OnAppCommand, in order.
  std::vector<int> appCommands;

 protected:
  // Claims only ID_APP_ABOUT and reports every other id, such as 12345, as not handled.
  bool OnAppCommand(int id) override {
    appCommands.push_back(id);
    return id == ID_APP_ABOUT;
  }
};

class CopyFrameTest : public testing::Test {
 protected:
  // Settings are cleared first so placement saved by an earlier test cannot change this one. view_
  // is a raw pointer into the view the frame now owns, valid only while frame_ lives.
  void SetUp() override {
    testenv::ClearConsoleSettings();
    auto v = std::make_unique<RecordingView>();
    view_ = v.get();
    frame_ = new TestFrame(nullptr, std::move(v));
  }
  // frame_ may already be nullptr (the parent test sets it so), and deleting a null pointer does
  // nothing.
  void TearDown() override { delete frame_; }

  // Runs the console; steps run one after another once its loop is running, each after the
  // events of the step before have been handled. A safety stop ends a console that hangs.
  int Run(std::vector<std::function<void()>> steps) {
    // The stop callback clears running, because a frame whose view reports a run refuses to close.
    // 20000 bounds how long a hung console may go on.
    return testenv::RunConsoleSteps(*frame_, std::move(steps), [this] { view_->running = FALSE; }, 20000);
  }

  // Handles events until cond holds (bounded by Run's safety stop).
  static void PumpUntil(const std::function<bool()>& cond) {
    // Yields with a 10 ms pause between checks, so events queued with CallAfter get handled.
    while (!cond()) {
      wxTheApp->Yield(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // True only if the settings key can be opened; the Esc test uses it to show nothing was saved.
  static bool SettingsKeyExists() {
    plat::reg::Key key;
    return key.Open(plat::reg::Root::CurrentUser, CCopyFrame::kSettingsKey) == ERROR_SUCCESS;
  }
  // Negative edges wrap on conversion to DWORD, e.g. -500 is stored as 4294966796; the frame must
  // read them back as signed values to see them as left of or above the origin.
  static void WriteSettings(DWORD status, int top, int bottom, int left, int right) {
    plat::reg::Key key;
    ASSERT_EQ(key.Create(plat::reg::Root::CurrentUser, CCopyFrame::kSettingsKey), ERROR_SUCCESS);
    key.SetDword("status", status);
    key.SetDword("top", static_cast<DWORD>(top));
    key.SetDword("bottom", static_cast<DWORD>(bottom));
    key.SetDword("left", static_cast<DWORD>(left));
    key.SetDword("right", static_cast<DWORD>(right));
  }
  static DWORD ReadSetting(const char* name) {
    plat::reg::Key key;
    // This value comes back unchanged when the key cannot be opened.
    DWORD value = 0xDEADBEEF;
    if (key.Open(plat::reg::Root::CurrentUser, CCopyFrame::kSettingsKey) == ERROR_SUCCESS) key.QueryDword(name, value);
    return value;
  }

  RecordingView* view_ = nullptr;
  TestFrame* frame_ = nullptr;
};

// A plain Close prompts to save profiles between adding and removing the tray icon, ends the modal
// loop with IDCANCEL and stores the frame state as normal.
TEST_F(CopyFrameTest, CloseRunsTheCloseStepsInOrderAndEndsWithCancel) {
  int result = Run({[&] { frame_->Close(); }});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(view_->log, (std::vector<std::string>{"create", "tray+", "prompt", "tray-", "destroy"}));
  EXPECT_EQ(ReadSetting("status"), static_cast<DWORD>(VIEW_FRAME_NORMAL));
}

// Esc while idle skips the prompt and the tray removal and never creates the settings key.
TEST_F(CopyFrameTest, EscWhileIdleEndsAtOnceWithoutSavingOrPrompts) {
  int result = Run({[&] {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    frame_->GetEventHandler()->ProcessEvent(key);
  }});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(SettingsKeyExists());
  EXPECT_EQ(view_->log, (std::vector<std::string>{"create", "tray+", "destroy"}));
}

// The first step starts a simulated run, so the second step's Esc and Close both happen while it
// is running. The third step checks the loop and window survived, ends the run and closes for
// real.
TEST_F(CopyFrameTest, CloseAndEscAreRefusedDuringARun) {
  bool stillOpen = false;
  int result = Run({[&] { view_->running = TRUE; },
                    [&] {
                      wxKeyEvent key(wxEVT_CHAR_HOOK);
                      key.m_keyCode = WXK_ESCAPE;
                      frame_->GetEventHandler()->ProcessEvent(key);
                      frame_->Close();
                    },
                    [&] {
                      stillOpen = frame_->IsModalRunning() && view_->GetWnd() != nullptr;
                      view_->running = FALSE;
                      frame_->Close();
                    }});
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(CopyFrameTest, PlacementRoundTrip) {
  // Set before Run so the saved status combines these view flags with the frame's state bits.
  view_->flags = VIEW_LIST_SMALLICON | VIEW_STATUSBAR_HIDDEN;
  Run({[&] { frame_->SetSize(40, 50, 500, 380); }, [&] { frame_->Close(); }});
  EXPECT_EQ(ReadSetting("status"), static_cast<DWORD>(VIEW_LIST_SMALLICON | VIEW_STATUSBAR_HIDDEN | VIEW_FRAME_NORMAL));
  // The registry keeps edges, so width and height are rebuilt as right-left and bottom-top; after
  // SetSize(40, 50, 500, 380) that gives 500 by 380. Only the size is compared here.
  const wxRect saved(static_cast<int>(ReadSetting("left")), static_cast<int>(ReadSetting("top")),
                     static_cast<int>(ReadSetting("right") - ReadSetting("left")),
                     static_cast<int>(ReadSetting("bottom") - ReadSetting("top")));
  EXPECT_EQ(saved.GetSize(), wxSize(500, 380));

  // A second frame with a fresh view must read the stored rectangle and flags back. The
  // frame-state bits are masked off, since they describe the frame rather than the view.
  delete frame_;
  auto v = std::make_unique<RecordingView>();
  view_ = v.get();
  frame_ = new TestFrame(nullptr, std::move(v));
  wxRect restored;
  Run({[&] { restored = frame_->GetRect(); }, [&] { frame_->Close(); }});
  EXPECT_EQ(restored, saved);
  EXPECT_EQ(view_->flags & ~VIEW_FRAME_STATE_MASK, static_cast<DWORD>(VIEW_LIST_SMALLICON | VIEW_STATUSBAR_HIDDEN));
}

TEST_F(CopyFrameTest, SavedRectangleLeftOfOrAboveTheOriginIsNotApplied) {
  struct Case {
    int top, bottom, left, right;
  };
  // The first case has its top at -500, above the origin; the second has its left edge at -600,
  // left of it. Applied, they would give sizes of 290x500 and 598x290.
  for (const Case& c : {Case{-500, 0, 10, 300}, Case{10, 300, -600, -2}}) {
    WriteSettings(VIEW_FRAME_NORMAL, c.top, c.bottom, c.left, c.right);
    wxSize size;
    Run({[&] { size = frame_->GetSize(); }, [&] { frame_->Close(); }});
    // The frame must not take the stored size, which shows the whole stored rectangle was
    // rejected.
    EXPECT_NE(size, wxSize(c.right - c.left, c.bottom - c.top));
    // Each case needs a frame built after WriteSettings, since settings are applied when a frame
    // starts.
    delete frame_;
    auto v = std::make_unique<RecordingView>();
    view_ = v.get();
    frame_ = new TestFrame(nullptr, std::move(v));
  }
}

// The area covers y 32 to 1024 and x 0 to 1280. A place off the right or bottom is pushed back by
// its size: 1280-800=480 and 1024-600=424. A place off the left or top moves to the area's edge.
// One larger than the area is cut to the area, and an empty area leaves the place unchanged.
TEST(CopyFramePlaceTest, APlaceIsKeptInsideTheVisibleArea) {
  const wxRect area(0, 32, 1280, 992);
  struct Case {
    wxRect place, inside;
  };
  const Case cases[] = {
      {{100, 80, 800, 600}, {100, 80, 800, 600}},      // inside already
      {{900, 700, 800, 600}, {480, 424, 800, 600}},    // off the right and the bottom
      {{-300, 0, 800, 600}, {0, 32, 800, 600}},        // off the left and above the area
      {{50, 500, 1400, 1200}, {0, 32, 1280, 992}},     // larger than the area
      {{1280, 1024, 100, 100}, {1180, 924, 100, 100}}, // wholly outside
  };
  for (const Case& c : cases) EXPECT_EQ(plat::gui::KeepInside(c.place, area), c.inside) << c.place.x << "," << c.place.y;
  EXPECT_EQ(plat::gui::KeepInside(wxRect(5, 5, 10, 10), wxRect()), wxRect(5, 5, 10, 10));  // no area known
}

// All four ids reach the view first; of those sent as menu events, only ID_APP_ABOUT and 12345 go
// on to OnAppCommand. ID_EXIT through RouteCommand also runs the close steps.
TEST_F(CopyFrameTest, CommandsGoToTheViewFirstThenFrameThenApplication) {
  int result = Run({[&] {
                      for (int id : std::vector<int>{ID_SERVER_ADD, ID_APP_ABOUT, 12345}) {
                        wxCommandEvent cmd(wxEVT_MENU, id);
                        cmd.SetEventObject(frame_);
                        frame_->GetEventHandler()->ProcessEvent(cmd);
                      }
                    },
                    [&] { frame_->RouteCommand(ID_EXIT); }});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(view_->commands, (std::vector<int>{ID_SERVER_ADD, ID_APP_ABOUT, 12345, ID_EXIT}));
  EXPECT_EQ(frame_->appCommands, (std::vector<int>{ID_APP_ABOUT, 12345}));
  EXPECT_EQ(view_->log.back(), "destroy");  // ID_EXIT ran the close steps
}

TEST_F(CopyFrameTest, CommandBarFollowsTheViewsFlags) {
  struct Probe {
    bool exitEnabled, stopEnabled, smallChecked, statusChecked;
  };
  std::vector<Probe> probes;
  // Refreshes the command bars before reading them, so each probe sees the state the view reports
  // at that moment.
  auto probe = [&] {
    frame_->UpdateCommandBars();
    CMyRibbonBar* bar = frame_->GetRibbon();
    probes.push_back({bar->FindButton(ID_EXIT)->enabled, bar->FindButton(ID_STOP)->enabled,
                      bar->FindButton(ID_LIST_SMALLICON)->checked, bar->FindButton(ID_SHOW_STATUSBAR)->checked});
  };
  Run({probe,
       [&] {
         // Fields are set in FrameViewState's declaration order. The probe expects exit disabled,
         // stop enabled, small icons checked and the status bar unchecked.
         view_->state = {FALSE, TRUE, FALSE, FALSE, TRUE, FALSE, FALSE};
         probe();
       },
       [&] {
         frame_->RouteCommand(ID_EXIT);  // unavailable during a run: nothing happens
         // Resetting the state lets the final Close proceed; the empty commands check shows the
         // disabled ID_EXIT never even reached the view.
         view_->state = FrameViewState{};
       },
       [&] { frame_->Close(); }});
  ASSERT_EQ(probes.size(), 2u);
  // With a default state, exit is available, stop is not, and the status bar shows as checked.
  EXPECT_TRUE(probes[0].exitEnabled);
  EXPECT_FALSE(probes[0].stopEnabled);
  EXPECT_TRUE(probes[0].statusChecked);
  EXPECT_FALSE(probes[1].exitEnabled);
  EXPECT_TRUE(probes[1].stopEnabled);
  EXPECT_TRUE(probes[1].smallChecked);
  EXPECT_FALSE(probes[1].statusChecked);
  EXPECT_TRUE(view_->commands.empty());
}

TEST_F(CopyFrameTest, CommandLineIsAppliedToTheView) {
  // The quoted path with a space stays one argument, and -h with no password leaves the password
  // empty.
  frame_->ParseCommandLine("-p \"C:/task dir/a.vrj\" -A -e -h");
  EXPECT_EQ(view_->taskFile, "C:/task dir/a.vrj");
  EXPECT_TRUE(view_->autoRun);
  EXPECT_TRUE(view_->exitWhenDone);
  EXPECT_TRUE(view_->hidden);
  EXPECT_EQ(view_->hidePassword, "");
}

TEST_F(CopyFrameTest, StartedHiddenTheConsoleMinimisesWithoutATray) {
  // Parsed before Run, so HideAtStartup sees hidden when the console starts.
  frame_->ParseCommandLine("-h");
  // (Without a window manager the minimised state itself is never reported back.)
  bool hidden = false, shown = false;
  // Waits for the HideConsole call that HideAtStartup queued with CallAfter.
  Run({[&] { PumpUntil([&] { return frame_->IsConsoleHidden(); }); },
       [&] {
         hidden = frame_->IsConsoleHidden();
         shown = frame_->IsShown();
       },
       [&] { frame_->Close(); }});
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(shown);  // minimised, never hidden to nowhere
}

TEST_F(CopyFrameTest, ParentIsDisabledWhileTheConsoleRunsAndShownByShowParent) {
  // The fixture's frame is replaced by one with a real parent. parent lives on the stack, so the
  // frame is deleted and nulled before parent goes out of scope, which leaves TearDown nothing to
  // delete.
  delete frame_;
  wxFrame parent(nullptr, wxID_ANY, "host");
  parent.Show();
  auto v = std::make_unique<RecordingView>();
  view_ = v.get();
  frame_ = new TestFrame(&parent, std::move(v));
  bool disabledDuring = false, hiddenByShowParent = false;
  Run({[&] {
         // Only checked inside the loop: the parent stays disabled while the console's modal loop
         // runs.
         disabledDuring = !parent.IsEnabled();
         frame_->ShowParent(SW_HIDE);
         hiddenByShowParent = !parent.IsShown();
         frame_->ShowParent(SW_SHOW);
       },
       [&] { frame_->Close(); }});
  EXPECT_TRUE(disabledDuring);
  EXPECT_TRUE(hiddenByShowParent);
  // After the console closes, its parent must be enabled again.
  EXPECT_TRUE(parent.IsEnabled());
  delete frame_;
  frame_ = nullptr;
}
}  // namespace
