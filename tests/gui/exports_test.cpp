/*
 * Loads the console shared library once per suite and looks up each export by name, typed by the
 * public header, so the tests call it as a host program would. Modal exports get no window to
 * close, so a timer finds the console's top-level window once it is shown and closes it. The
 * embedded-view exports run against a wxFrame host, along with null, foreign and destroyed
 * handles.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "console/menvik2.h"
#include "tests/support/test_env.h"

namespace {

// The console library as a host program loads it.
class ExportsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // With RTLD_NOW every symbol is resolved at load, so an unresolved dependency makes dlopen
    // fail and each test then stops in SetUp with dlerror's text. RTLD_LOCAL keeps the library's
    // symbols out of the global namespace.
    lib_ = dlopen((std::string(VARNEL_BIN_DIR) + "/libMenvik2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  void SetUp() override {
    ASSERT_NE(lib_, nullptr) << dlerror();
    dlg = Get<MENVIK_CopyConsoleDlg>("CopyConsoleDlg");
    withCmdLine = Get<MENVIK_CopyConsoleDlgWithCmdLine>("CopyConsoleDlgWithCmdLine");
    withProfile = Get<MENVIK_CopyConsoleDlgWithServerProfile>("CopyConsoleDlgWithServerProfile");
    create = Get<MENVIK_ConsoleCreateWnd>("ConsoleCreateWnd");
    destroy = Get<MENVIK_ConsoleDestroyWnd>("ConsoleDestroyWnd");
    move = Get<MENVIK_ConsoleMoveWnd>("ConsoleMoveWnd");
    open = Get<MENVIK_ConsoleOpenDocument>("ConsoleOpenDocument");
    openDefault = Get<MENVIK_ConsoleOpenDefaultDocument>("ConsoleOpenDefaultDocument");
    ASSERT_TRUE(dlg && withCmdLine && withProfile && create && destroy && move && open && openDefault);
  }
  template <class Fn>
  static Fn Get(const char* name) {
    // dlsym returns null for an unknown name, which the combined check in SetUp catches.
    return reinterpret_cast<Fn>(dlsym(lib_, name));
  }
  // The exports, typed by the public header.
  MENVIK_CopyConsoleDlg dlg = nullptr;
  MENVIK_CopyConsoleDlgWithCmdLine withCmdLine = nullptr;
  MENVIK_CopyConsoleDlgWithServerProfile withProfile = nullptr;
  MENVIK_ConsoleCreateWnd create = nullptr;
  MENVIK_ConsoleDestroyWnd destroy = nullptr;
  MENVIK_ConsoleMoveWnd move = nullptr;
  MENVIK_ConsoleOpenDocument open = nullptr;
  MENVIK_ConsoleOpenDefaultDocument openDefault = nullptr;
  // Closes the console window once it is up, as its close box would.
  static void CloseConsoleWhenShown() {
    // The timer is heap-allocated and deleted through CallAfter, so it is not destroyed while its
    // own handler is still running.
    auto timer = new wxTimer;
    timer->Bind(wxEVT_TIMER, [timer](wxTimerEvent&) {
      for (wxWindow* w : wxTopLevelWindows) {
        // The console's window is told apart from the others by its label.
        if (w->IsShown() && w->GetLabel() == "KORV") {
          timer->Stop();
          w->Close();
          wxTheApp->CallAfter([timer] { delete timer; });
          return;
        }
      }
    });
    timer->Start(50);
  }
  static void* lib_;
};
// The static handle is defined out of class. It stays null if dlopen failed, and SetUp asserts on
// that.
void* ExportsTest::lib_ = nullptr;

TEST_F(ExportsTest, ModalConsolesEndWithCancelAfterAClose) {
  CloseConsoleWhenShown();
  EXPECT_EQ(dlg(nullptr), 2);
  CloseConsoleWhenShown();
  EXPECT_EQ(withCmdLine(nullptr, nullptr), 2);
  CloseConsoleWhenShown();
  EXPECT_EQ(withProfile(nullptr, nullptr), MENVIK_IDCANCEL);
}

TEST_F(ExportsTest, EmbeddedViewLivesInTheHostWindow) {

  // A null handle is allowed everywhere.
  EXPECT_EQ(destroy(nullptr), 0);
  EXPECT_EQ(open(nullptr, "x.vrj"), 0);
  EXPECT_EQ(openDefault(nullptr), 0);
  MENVIK_RECT r{0, 0, 10, 10};
  // Moving with a null handle must simply return, since it has no result to check.
  move(nullptr, &r);

  wxFrame host(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(640, 480));
  host.Show();
  // The view is created as a child of the host and must fill its whole client area.
  void* view = create(&host);
  ASSERT_NE(view, nullptr);
  wxWindow* wnd = host.FindWindow(MENVIK_VIEW_WINDOW_ID);
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(wnd->GetLabel(), "CopyConsole");
  EXPECT_EQ(wnd->GetSize(), host.GetClientSize());

  // MENVIK_RECT is left, top, right, bottom, so {10, 20, 310, 220} gives the 300 by 200 rectangle
  // checked next.
  r = {10, 20, 310, 220};
  move(view, &r);
  EXPECT_EQ(wnd->GetRect(), wxRect(10, 20, 300, 200));
  // The test expects 1 even when the opened document path does not exist.
  EXPECT_EQ(open(view, testenv::MakeTempDir("doc").append("/missing.vrj").c_str()), 1);
  EXPECT_EQ(openDefault(view), 1);

  EXPECT_EQ(destroy(view), 0);
  EXPECT_EQ(host.FindWindow(1000), nullptr);
}

// A handle that is no window of the program, or no view the library made, gets the failure
// return and is never followed.
TEST_F(ExportsTest, ForeignHandlesGetTheFailureReturns) {
  // The address of a local int stands as a handle that names no window and no view.
  int notAWindow = 0;
  void* foreign = &notAWindow;
  EXPECT_EQ(create(foreign), nullptr);
  EXPECT_EQ(dlg(foreign), -1);
  EXPECT_EQ(withCmdLine(foreign, "-a"), -1);
  EXPECT_EQ(open(foreign, "x.vrj"), 0);
  EXPECT_EQ(openDefault(foreign), 0);
  MENVIK_RECT r{0, 0, 10, 10};
  move(foreign, &r);
  EXPECT_EQ(destroy(foreign), 0);

  // A destroyed view's handle counts as a foreign one.
  wxFrame host(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(320, 240));
  host.Show();
  MENVIK_VIEW view = create(&host);
  ASSERT_NE(view, nullptr);
  // Destroying twice returns 0 both times, and the stale handle is refused in between.
  EXPECT_EQ(destroy(view), 0);
  EXPECT_EQ(open(view, "x.vrj"), 0);
  EXPECT_EQ(destroy(view), 0);
}
}  // namespace
