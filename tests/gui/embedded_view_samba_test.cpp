// The library's console view in a host window, deleted while its run is in progress (what
// ConsoleDestroyWnd does): the run is stopped and its workers waited for before the view goes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>

#include "console/console_app.h"
#include "console/copy_console_wnd.h"
#include "console/frame_view.h"
#include "platform/gui/message_box.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/window_context.h"

namespace {
using namespace sambatest;

// The demo's files in folder: a server list with both test servers, a transfer profile sending
// the demo source to target, and the console task file naming them.
bool WriteDemoFiles(const std::string& folder, const std::string& target) {
  const std::string command = "'" + std::string(VARNEL_BIN_DIR) + "/varnel-demo-files' '--target=" + target + "' '" +
                              folder + "' " + kUser + " 'S1=" + Unc(kServer1) + "' 'S2=" + Unc(kServer2) + "' >/dev/null";
  FILE* pipe = popen(command.c_str(), "w");
  if (pipe == nullptr) return false;
  std::fprintf(pipe, "%s\n", kPassword);
  return pclose(pipe) == 0;
}

TEST(EmbeddedViewSambaTest, DeletedDuringARunStopsTheRunAndWaitsForItsWorkers) {
  ASSERT_TRUE(EnsureConsoleAppStarted());
  const std::string folder = testenv::MakeTempDir("embedded");
  const std::string targetDir = "embedded_" + std::to_string(getpid());
  ASSERT_TRUE(WriteDemoFiles(folder, "\\" + targetDir));
  auto hook = plat::gui::SetMessageBoxHook([](wxWindow*, const std::string&, const std::string&, long) { return IDNO; });

  auto* host = new wxFrame(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(800, 500));
  host->Show();
  std::unique_ptr<IFrameView> view = CreateConsoleView(WindowContext());
  ASSERT_TRUE(view->CreateWnd(host, host->GetClientRect(), "CopyConsole", 1000));
  view->OpenDocument((folder + "/demo.vrj").c_str());
  auto* console = dynamic_cast<CCopyConsoleWnd*>(view.get());
  ASSERT_NE(console, nullptr);
  ASSERT_EQ(console->StartTransfer(), 1);
  // The end of a run reaches the view only through this thread's events, none handled yet.
  ASSERT_TRUE(view->IsRunning());

  view.reset();
  // Whatever the workers left queued for the view must not reach it now.
  for (int i = 0; i < 20; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
  EXPECT_EQ(host->FindWindow(1000), nullptr);
  host->Destroy();
  wxTheApp->ProcessPendingEvents();
  plat::gui::SetMessageBoxHook(hook);
  for (const char* server : {kServer1, kServer2}) std::filesystem::remove_all(BackingDir(server) + "/" + targetDir);
}
}  // namespace
