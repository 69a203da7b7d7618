// Exports of the console library (console/menvik2.h): the modal console and the console view
// embedded in a host window. Nothing else of the library is visible.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <set>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "console/console_app.h"
#include "console/copy_frame.h"
#include "console/frame_view.h"
#include "console/menvik2.h"
#include "console/stop_signals.h"
#include "platform/gui/ui_locale.h"
#include "resources/resource_ids.h"

// The public header names the view's window id for C callers; it is the view pane's id.
static_assert(MENVIK_VIEW_WINDOW_ID == IDC_VIEW_PANE);

namespace {
enum class WxState { Unknown, Ready, Failed };
WxState g_wxState = WxState::Unknown;

// A running wx GUI application: the caller's, or one the library starts itself (and keeps until
// the process ends). Without a display it reports why on stderr and fails.
bool EnsureWx() {
  if (g_wxState != WxState::Unknown) return g_wxState == WxState::Ready;
  if (wxTheApp != nullptr) {
    if (!wxTheApp->IsGUI()) {
      std::fprintf(stderr, "libMenvik2.so: the calling program runs a wxWidgets application without windows\n");
      g_wxState = WxState::Failed;
      return false;
    }
    g_wxState = WxState::Ready;
    return true;
  }
  wxApp::SetInstance(new wxApp);
  static char name[] = "Menvik2";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  if (!wxEntryStart(argc, argv)) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "libMenvik2.so: cannot open the display%s%s%s\n", display ? " \"" : " (DISPLAY is not set)",
                 display ? display : "", display ? "\"" : "");
    g_wxState = WxState::Failed;
    return false;
  }
  if (!wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "libMenvik2.so: the window system cannot be started\n");
    g_wxState = WxState::Failed;
    return false;
  }
  g_wxState = WxState::Ready;
  return true;
}

// wx, the Japanese user interface and the application object's start-up, before any export
// does its work.
bool StartLibrary() {
  if (!EnsureWx()) return false;
  static const bool japanese = plat::gui::UseJapaneseUi();
  (void)japanese;
  if (!EnsureConsoleAppStarted()) return false;
  return true;
}

// True when window is a live window of the process (compared by address only: a foreign
// pointer is never followed).
bool IsLiveWindow(const wxWindow* parent, const void* window) {
  for (const wxWindow* child : parent->GetChildren()) {
    if (child == window || IsLiveWindow(child, window)) return true;
  }
  return false;
}
bool IsLiveWindow(const void* window) {
  for (const wxWindow* top : wxTopLevelWindows) {
    if (top == window || IsLiveWindow(top, window)) return true;
  }
  return false;
}

// The views made by ConsoleCreateWnd and not yet destroyed.
std::set<IFrameView*>& LiveViews() {
  static std::set<IFrameView*> views;
  return views;
}

// Creates the console frame, lets prepare apply its settings, runs it and deletes it.
int RunConsole(void* parent, const std::function<void(CCopyFrame&)>& prepare) {
  // A stop signal from the start on is a stop request: one that comes before the view exists
  // waits for it (an unattended run cut while it starts still writes its run log).
  const CStopSignals stopSignals(nullptr);
  try {
    if (!StartLibrary()) return -1;
    if (parent != nullptr && !IsLiveWindow(parent)) {
      std::fprintf(stderr, "libMenvik2.so: the parent window handle is no window of this program\n");
      return -1;
    }
    std::unique_ptr<IFrameView> view = CreateConsoleView(theApp.ProfileContext());
    if (!view) return -1;
    auto frame = std::make_unique<CCopyFrame>(static_cast<wxWindow*>(parent), std::move(view));
    prepare(*frame);
    return frame->DoModal();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "libMenvik2.so: %s\n", e.what());
    return -1;
  }
}

// The view of a handle; null for a null handle and for one ConsoleCreateWnd did not make.
IFrameView* ViewOf(void* handle) {
  auto* view = static_cast<IFrameView*>(handle);
  return LiveViews().count(view) ? view : nullptr;
}
}  // namespace

int CopyConsoleDlg(MENVIK_HWND parent) {
  return RunConsole(parent, [](CCopyFrame&) {});
}

int CopyConsoleDlgWithCmdLine(MENVIK_HWND parent, const char* cmdLine) {
  return RunConsole(parent, [cmdLine](CCopyFrame& frame) { frame.ParseCommandLine(cmdLine); });
}

int CopyConsoleDlgWithServerProfile(MENVIK_HWND parent, const char* serverProfile) {
  return RunConsole(parent, [serverProfile](CCopyFrame& frame) {
    if (serverProfile != nullptr) frame.SetServerProfile(serverProfile);
  });
}

MENVIK_VIEW ConsoleCreateWnd(MENVIK_HWND host) {
  try {
    if (host == nullptr || !StartLibrary()) return nullptr;
    if (!IsLiveWindow(host)) {
      std::fprintf(stderr, "libMenvik2.so: the host window handle is no window of this program\n");
      return nullptr;
    }
    auto* hostWindow = static_cast<wxWindow*>(host);
    std::unique_ptr<IFrameView> view = CreateConsoleView(theApp.ProfileContext());
    if (!view) return nullptr;
    if (!view->CreateWnd(hostWindow, hostWindow->GetClientRect(), "CopyConsole", MENVIK_VIEW_WINDOW_ID)) return nullptr;
    LiveViews().insert(view.get());
    return view.release();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "libMenvik2.so: %s\n", e.what());
    return nullptr;
  }
}

int ConsoleDestroyWnd(MENVIK_VIEW handle) {
  IFrameView* view = ViewOf(handle);
  if (view == nullptr) return 0;
  LiveViews().erase(view);
  // The view stops a run in progress and waits for its workers before it goes: they report to it
  // until the run ends.
  delete view;
  return 0;
}

void ConsoleMoveWnd(MENVIK_VIEW handle, const MENVIK_RECT* r) {
  IFrameView* view = ViewOf(handle);
  if (view == nullptr || r == nullptr) return;
  view->MoveWnd(wxRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
}

int ConsoleOpenDocument(MENVIK_VIEW handle, const char* taskFile) {
  IFrameView* view = ViewOf(handle);
  if (view == nullptr) return 0;
  view->OpenDocument(taskFile);
  return 1;
}

int ConsoleOpenDefaultDocument(MENVIK_VIEW handle) {
  IFrameView* view = ViewOf(handle);
  if (view == nullptr) return 0;
  view->OpenDefaultDocument();
  return 1;
}
