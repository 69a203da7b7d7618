// The keyboard stays where a person put it when a run ends, under a window manager with real
// keys: a ribbon button reached by Tab keeps the focus (Return then runs that button's command),
// whether the console was in front or behind another application meanwhile; a minimised
// unattended console ("-e") that closes at its run's end asks for attention instead of coming to
// the front, and every key typed meanwhile into the application in front (xedit) arrives there.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/ribbon/page.h>

#include "console/command_ids.h"
#include "console/copy_console_wnd.h"
#include "console/copy_frame.h"
#include "console/my_ribbon_bar.h"
#include "resources/resource_ids.h"
#include "tests/support/console_servers.h"
#include "tests/support/console_steps.h"
#include "tests/support/desktop_input.h"
#include "tests/support/dialog_script.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"

extern char** environ;

namespace {

constexpr int kLongWaitMs = 30000;
constexpr int kRibbonTransferTab = 3;  // 転送: スケジュール追加, 削除(D), ...

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    if (end > at) lines.push_back(text.substr(at, end - at));
  return lines;
}

// The X windows of this process, as xdotool finds them.
std::vector<std::string> OwnWindows() {
  std::string out;
  desktop::RunProgram({"xdotool", "search", "--pid", std::to_string(getpid())}, testenv::ProgramIo::Output(&out));
  return Lines(out);
}

// Another application on the desktop (xedit on a file), ended with the test.
class OtherApplication {
 public:
  explicit OtherApplication(const std::string& file) : m_file(file) {
    std::vector<std::string> args = {"xedit", file};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) m_pid = 0;
  }
  ~OtherApplication() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  // Its windows on the screen, as X numbers them.
  std::vector<std::string> Windows() const {
    std::string out;
    desktop::RunProgram({"xdotool", "search", "--onlyvisible", "--class", "xedit"}, testenv::ProgramIo::Output(&out));
    return Lines(out);
  }
  // It is the window manager's active window (it has the keyboard).
  bool IsActive() const {
    std::string out;
    desktop::RunProgram({"xdotool", "getactivewindow"}, testenv::ProgramIo::Output(&out));
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    for (const std::string& id : Windows())
      if (id == out) return true;
    return false;
  }
  bool Started() const { return m_pid > 0; }
  // Saves its text (Ctrl+X Ctrl+S) and reads the file.
  std::string SavedText() const {
    desktop::Keys({"ctrl+x", "ctrl+s"});
    std::string text;
    desktop::WaitUntil(
        [&] {
          text = testenv::ReadFileBytes(m_file);
          return !text.empty();
        },
        5000);
    return text;
  }

 private:
  std::string m_file;
  pid_t m_pid = 0;
};

// Counts the key presses that reach any window of this process.
class KeyCounter : public wxEventFilter {
 public:
  KeyCounter() { wxEvtHandler::AddFilter(this); }
  ~KeyCounter() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_KEY_DOWN) ++count;
    return Event_Skip;
  }
  int count = 0;
};

// A window of this process asks for the person's attention: the window manager has marked it
// so (_NET_WM_STATE_DEMANDS_ATTENTION).
bool ThisProcessAsksForAttention() {
  for (const std::string& id : OwnWindows()) {
    std::string out;
    desktop::RunProgram({"xprop", "-id", id, "_NET_WM_STATE"}, testenv::ProgramIo::Output(&out));
    if (out.find("_NET_WM_STATE_DEMANDS_ATTENTION") != std::string::npos) return true;
  }
  return false;
}

class KeyboardStaysDesktopTest : public testenv::ConsoleFrameTest {
 protected:
  KeyboardStaysDesktopTest() : ConsoleFrameTest(IDNO) {}
  CCopyConsoleWnd& Console() { return dynamic_cast<CCopyConsoleWnd&>(frame->View()); }
  CMyRibbonBar* Ribbon() { return frame->GetRibbon(); }
  // Servers on an address where nothing listens: a run ends soon with connection errors (so
  // many that it lasts a moment).
  void AddServers(int count = 2) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("server" + std::to_string(i));
    testenv::AddServers(Console(), names, std::string("\\\\") + sambatest::kUnreachable + "\\share");
  }
  // A click on the 転送 tab, then Tab from the list to 削除(D).
  void TabToScheduleDelete() {
    ASSERT_TRUE(desktop::WaitUntil(
        [&] { return Ribbon()->GetSize().x + 10 >= frame->GetClientSize().x && Ribbon()->GetSize().x > 300; }));
    desktop::SteadyRect([&] { return frame->GetScreenRect(); });
    const wxRect tab = Ribbon()->GetTabRect(kRibbonTransferTab);
    ASSERT_TRUE(desktop::ClickAt(Ribbon(), tab.GetPosition() + wxPoint(tab.width / 2, tab.height / 2)));
    ASSERT_TRUE(desktop::WaitUntil([&] {
      return Ribbon()->GetActivePage() == kRibbonTransferTab && Ribbon()->GetPage(kRibbonTransferTab)->IsShownOnScreen();
    }));
    Console().GetResultListWnd()->SetFocus();
    ASSERT_TRUE(desktop::WaitUntil([&] { return Console().GetResultListWnd()->HasFocus(); }));
    ASSERT_TRUE(desktop::Keys({"Tab", "Tab"}));
    ASSERT_TRUE(desktop::WaitUntil([&] { return Ribbon()->FocusedButton() == ID_SCHEDULE_DELETE; }))
        << Ribbon()->FocusedButton();
  }
  // A run of the servers, started as an armed start starts it; true when the frame's idle time
  // saw it going (so that its end was seen as an end) and it has ended.
  bool RunToItsEnd() {
    bool seenRunning = false;
    auto watch = [&](wxIdleEvent& e) {
      e.Skip();
      if (Console().IsRunning()) seenRunning = true;
    };
    frame->Bind(wxEVT_IDLE, watch);
    const bool started = Console().StartTransfer() == 1;
    const wxLongLong begun = wxGetLocalTimeMillis();
    // The frame's idle time comes as it comes in its own loop.
    const bool ended = started && desktop::WaitUntil(
                                      [&] {
                                        wxTheApp->ProcessIdle();
                                        return !Console().IsRunning();
                                      },
                                      kLongWaitMs);
    std::fprintf(stderr, "the run took %lld ms\n", static_cast<long long>((wxGetLocalTimeMillis() - begun).GetValue()));
    desktop::Settle(20);
    frame->Unbind(wxEVT_IDLE, watch);
    return seenRunning && ended;
  }
};

TEST_F(KeyboardStaysDesktopTest, ARibbonButtonReachedByTabKeepsTheFocusWhenARunEnds) {
  const std::string folder = testenv::MakeTempDir("keyboard-stays");
  for (const bool behindAnother : {false, true}) {
    SCOPED_TRACE(behindAnother ? "the console behind another application" : "the console in front");
    bool scheduleDeletion = false;
    std::string opened;
    testenv::DialogScript script({[&](wxDialog* d) {
      scheduleDeletion = d->FindWindow(IDC_TASK_CLOSE) != nullptr;
      opened = std::string(d->GetTitle().utf8_str());
      d->EndModal(wxID_CANCEL);
    }});
    Run({[&] {
           AddServers(20);
           ASSERT_TRUE(desktop::Activate(frame));
           TabToScheduleDelete();
           std::unique_ptr<OtherApplication> other;
           if (behindAnother) {
             testenv::WriteFileBytes(folder + "/other.txt", "");
             other = std::make_unique<OtherApplication>(folder + "/other.txt");
             ASSERT_TRUE(other->Started());
             ASSERT_TRUE(desktop::WaitUntil([&] { return other->IsActive() && !frame->IsActive(); }, kLongWaitMs));
           }
           ASSERT_TRUE(RunToItsEnd());
           if (behindAnother) {
             desktop::SaveScreen("desktop_keyboard_stays_run_end_in_the_back.png");
             other.reset();
             ASSERT_TRUE(desktop::Activate(frame));
             desktop::Settle(20);
           }
           desktop::SaveScreen(std::string("desktop_keyboard_stays_run_end") + (behindAnother ? "_behind" : "") + ".png");
           EXPECT_EQ(Ribbon()->FocusedButton(), ID_SCHEDULE_DELETE);
           ASSERT_TRUE(desktop::Keys({"Return"}));
           EXPECT_TRUE(desktop::WaitUntil([&] { return script.Opened() == 1; }, kLongWaitMs));
           desktop::Settle();
         },
         [&] { frame->PostClose(); }});
    EXPECT_TRUE(scheduleDeletion) << "Return opened " << opened;
    EXPECT_EQ(script.Unscripted(), 0);
    delete frame;
    frame = new CCopyFrame(nullptr, CreateConsoleView(context));
  }
}

TEST_F(KeyboardStaysDesktopTest, AMinimisedUnattendedConsoleAsksForAttentionAndTakesNoKeysAtItsClose) {
  const std::string folder = testenv::MakeTempDir("keyboard-attention");
  const std::string file = folder + "/typed.txt";
  testenv::WriteFileBytes(file, "");
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string typed;
  bool askedForAttention = false, wasActive = false, wasRestored = false;
  std::unique_ptr<OtherApplication> other;
  std::unique_ptr<KeyCounter> keys;
  // Two keys typed as a person types them, to whichever window has the keyboard.
  auto typeTwo = [&] {
    std::string two;
    for (int i = 0; i < 2; ++i) two += letters[(typed.size() + two.size()) % letters.size()];
    typed += two;
    desktop::RunProgram({"xdotool", "type", "--delay", "15", two});
  };
  frame->Bind(wxEVT_ACTIVATE, [&](wxActivateEvent& e) {
    e.Skip();
    if (e.GetActive() && keys) wasActive = true;
  });
  frame->Bind(wxEVT_ICONIZE, [&](wxIconizeEvent& e) {
    e.Skip();
    if (!e.IsIconized() && keys) wasRestored = true;
  });
  Run({[&] {
    AddServers();
    ASSERT_TRUE(desktop::Activate(frame));
    frame->Iconize(true);
    ASSERT_TRUE(desktop::WaitUntil([&] { return frame->IsIconized() && !frame->IsActive(); }));
    other = std::make_unique<OtherApplication>(file);
    ASSERT_TRUE(other->Started());
    ASSERT_TRUE(desktop::WaitUntil([&] { return other->IsActive(); }, kLongWaitMs));
    desktop::Settle(10);
    keys = std::make_unique<KeyCounter>();
    // The run closes the console at its end ("-e"), a second after asking for the foreground;
    // the typing goes on through the run, its end and the close.
    Console().SetExitWhenDone();
    ASSERT_EQ(Console().StartTransfer(), 1);
    while (Console().GetWnd() != nullptr && typed.size() < 400) {
      typeTwo();
      desktop::WaitUntil([] { return false; }, 40);
      if (!askedForAttention && !Console().IsRunning() && Console().GetWnd() != nullptr)
        askedForAttention = ThisProcessAsksForAttention();
    }
    EXPECT_EQ(Console().GetWnd(), nullptr) << "the console did not close";
  }});
  while (typed.size() < 40) typeTwo();
  const std::string text = other ? other->SavedText() : std::string();
  EXPECT_TRUE(askedForAttention) << "the minimised console never asked for attention before it closed";
  EXPECT_FALSE(wasRestored) << "the console came out of its minimised state";
  EXPECT_FALSE(wasActive) << "the console took the keyboard";
  EXPECT_EQ(keys ? keys->count : -1, 0) << "keys typed into the application in front reached the console";
  EXPECT_EQ(text, typed) << typed.size() << " keys typed";
}

}  // namespace
