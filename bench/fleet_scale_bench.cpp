// Loads a server list of many servers into the console view and starts a run, and prints how
// long the load took (opening the list and showing its rows) and how long until the first row
// was started, for 1,000 and 10,000 servers.
//
//   xvfb-run -a fleet_scale_bench [count ...]
//
// The servers point at a loopback address where nothing listens, so each job fails at once and
// no traffic leaves the machine; the run is stopped once the first row has started.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "console/console_app.h"
#include "console/copy_console_wnd.h"
#include "platform/gui/message_box.h"
#include "profiles/server_list_io.h"
#include "tests/support/test_env.h"

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Runs the event loop, as the console does, until done() holds or limit seconds have passed;
// false on the limit.
bool RunUntil(const std::function<bool()>& done, double limit) {
  if (done()) return true;
  wxGUIEventLoop loop;
  const Clock::time_point start = Clock::now();
  bool ok = false;
  wxTimer check;
  check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ok = done();
    if (ok || Seconds(start) > limit) loop.Exit();
  });
  check.Start(1);
  loop.Run();
  check.Stop();
  return ok;
}

std::string WriteServerList(int count) {
  std::vector<server_list::ServerRecord> servers;
  servers.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string name = "srv" + std::to_string(100000 + i);
    servers.push_back({name, "\\\\127.0.0.254\\" + name, "bench", "", ""});
  }
  const std::string path = testenv::MakeTempDir("fleet") + "/Server.txt";
  if (!server_list::WriteFile(path, servers)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return path;
}

void Measure(int count) {
  const std::string path = WriteServerList(count);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "fleet", wxDefaultPosition, wxSize(1000, 600));
  frame->Show();
  auto view = std::make_unique<CCopyConsoleWnd>(theApp.ProfileContext());
  view->SetServerProfile(path);

  const Clock::time_point loadStart = Clock::now();
  if (!view->CreateWnd(frame, wxRect(0, 0, 980, 560), "KORV", 1000)) {
    std::fprintf(stderr, "the view cannot be made\n");
    return;
  }
  frame->Update();
  const double load = Seconds(loadStart);
  const int rows = view->ResultList().GetRowCount();

  const Clock::time_point runStart = Clock::now();
  view->StartTransfer();
  const double startCall = Seconds(runStart);
  const bool started =
      RunUntil([&] { return !view->ResultList().GetCellText(0, CServerResultList::COL_START).empty(); }, 120);
  const double firstRow = Seconds(runStart);

  view->OnStop();  // the question is answered Yes by the hook
  RunUntil([&] { return !view->IsRunning(); }, 600);
  view.reset();
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();

  std::printf("%6d servers: load %.3f s (%d rows), first row started %s%.3f s (start call %.3f s)\n", count, load,
              rows, started ? "" : "> ", firstRow, startCall);
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  testenv::IsolateHome();
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(wxArgc, wxArgv)) {
    std::fprintf(stderr, "cannot start wxWidgets (no display? run under xvfb-run -a)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  if (!EnsureConsoleAppStarted()) return 1;
  plat::gui::SetMessageBoxHook([](wxWindow*, const std::string&, const std::string&, long) { return IDYES; });

  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 10000};
  for (int count : counts) Measure(count);
  wxEntryCleanup();
  return 0;
}
