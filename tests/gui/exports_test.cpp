#include <gtest/gtest.h>

#include <dlfcn.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "tests/support/test_env.h"

namespace {
struct RECT {
  int left, top, right, bottom;
};

// The console library as a host program loads it.
class ExportsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    lib_ = dlopen((std::string(VARNEL_BIN_DIR) + "/libMenvik2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  void SetUp() override { ASSERT_NE(lib_, nullptr) << dlerror(); }
  template <class Fn>
  static Fn Get(const char* name) {
    return reinterpret_cast<Fn>(dlsym(lib_, name));
  }
  // Closes the console window once it is up, as its close box would.
  static void CloseConsoleWhenShown() {
    auto timer = new wxTimer;
    timer->Bind(wxEVT_TIMER, [timer](wxTimerEvent&) {
      for (wxWindow* w : wxTopLevelWindows) {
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
void* ExportsTest::lib_ = nullptr;

TEST_F(ExportsTest, ModalConsolesEndWithCancelAfterAClose) {
  auto dlg = Get<int (*)(void*)>("CopyConsoleDlg");
  auto withCmdLine = Get<int (*)(void*, const char*)>("CopyConsoleDlgWithCmdLine");
  auto withProfile = Get<int (*)(void*, const char*)>("CopyConsoleDlgWithServerProfile");
  ASSERT_TRUE(dlg && withCmdLine && withProfile);
  CloseConsoleWhenShown();
  EXPECT_EQ(dlg(nullptr), 2);
  CloseConsoleWhenShown();
  EXPECT_EQ(withCmdLine(nullptr, nullptr), 2);
  CloseConsoleWhenShown();
  EXPECT_EQ(withProfile(nullptr, nullptr), 2);
}

TEST_F(ExportsTest, EmbeddedViewLivesInTheHostWindow) {
  auto create = Get<void* (*)(void*)>("ConsoleCreateWnd");
  auto destroy = Get<int (*)(void*)>("ConsoleDestroyWnd");
  auto move = Get<void (*)(void*, const void*)>("ConsoleMoveWnd");
  auto open = Get<int (*)(void*, const char*)>("ConsoleOpenDocument");
  auto openDefault = Get<int (*)(void*)>("ConsoleOpenDefaultDocument");
  ASSERT_TRUE(create && destroy && move && open && openDefault);

  // A null handle is allowed everywhere.
  EXPECT_EQ(destroy(nullptr), 0);
  EXPECT_EQ(open(nullptr, "x.vrj"), 0);
  EXPECT_EQ(openDefault(nullptr), 0);
  RECT r{0, 0, 10, 10};
  move(nullptr, &r);

  wxFrame host(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(640, 480));
  host.Show();
  void* view = create(&host);
  ASSERT_NE(view, nullptr);
  wxWindow* wnd = host.FindWindow(1000);
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(wnd->GetLabel(), "CopyConsole");
  EXPECT_EQ(wnd->GetSize(), host.GetClientSize());

  r = {10, 20, 310, 220};
  move(view, &r);
  EXPECT_EQ(wnd->GetRect(), wxRect(10, 20, 300, 200));
  EXPECT_EQ(open(view, testenv::MakeTempDir("doc").append("/missing.vrj").c_str()), 1);
  EXPECT_EQ(openDefault(view), 1);

  EXPECT_EQ(destroy(view), 0);
  EXPECT_EQ(host.FindWindow(1000), nullptr);
}
}  // namespace
