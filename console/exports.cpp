// Exports of the console library (extern "C"): the modal console and the console view embedded
// in a host window. Nothing else of the library is visible.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <new>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/window.h>

#include "platform/gui/share_call_waiter.h"
#include "console/console_app.h"
#include "console/copy_frame.h"
#include "console/frame_view.h"

#define MENVIK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct RECT {
  LONG left, top, right, bottom;
};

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

// wx and the application object's start-up, before any export does its work.
bool StartLibrary() {
  if (!EnsureWx() || !EnsureConsoleAppStarted()) return false;
  plat::gui::InstallShareCallWaiter();  // logs saved to a share never freeze the windows
  return true;
}

// Creates the console frame, lets prepare apply its settings, runs it and deletes it.
int RunConsole(void* parent, const std::function<void(CCopyFrame&)>& prepare) {
  try {
    if (!StartLibrary()) return -1;
    std::unique_ptr<IFrameView> view = CreateConsoleView();
    if (!view) return -1;
    auto frame = std::make_unique<CCopyFrame>(static_cast<wxWindow*>(parent), std::move(view));
    prepare(*frame);
    return frame->DoModal();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "libMenvik2.so: %s\n", e.what());
    return -1;
  }
}

IFrameView* ViewOf(void* handle) { return static_cast<IFrameView*>(handle); }
}  // namespace

MENVIK_EXPORT int CopyConsoleDlg(void* parent) {
  return RunConsole(parent, [](CCopyFrame&) {});
}

MENVIK_EXPORT int CopyConsoleDlgWithCmdLine(void* parent, const char* cmdLine) {
  return RunConsole(parent, [cmdLine](CCopyFrame& frame) { frame.ParseCommandLine(cmdLine); });
}

MENVIK_EXPORT int CopyConsoleDlgWithServerProfile(void* parent, const char* serverProfile) {
  return RunConsole(parent, [serverProfile](CCopyFrame& frame) {
    if (serverProfile != nullptr) frame.SetServerProfile(serverProfile);
  });
}

MENVIK_EXPORT void* ConsoleCreateWnd(void* host) {
  try {
    if (host == nullptr || !StartLibrary()) return nullptr;
    auto* hostWindow = static_cast<wxWindow*>(host);
    std::unique_ptr<IFrameView> view = CreateConsoleView();
    if (!view) return nullptr;
    if (!view->CreateWnd(hostWindow, hostWindow->GetClientRect(), "CopyConsole", CCopyFrame::kViewId)) return nullptr;
    return view.release();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "libMenvik2.so: %s\n", e.what());
    return nullptr;
  }
}

MENVIK_EXPORT int ConsoleDestroyWnd(void* handle) {
  IFrameView* view = ViewOf(handle);
  if (view == nullptr) return 0;
  // The view stops a run in progress and waits for its workers before it goes: they report to it
  // until the run ends.
  delete view;
  return 0;
}

MENVIK_EXPORT void ConsoleMoveWnd(void* handle, const void* rect) {
  IFrameView* view = ViewOf(handle);
  if (view == nullptr || rect == nullptr) return;
  const auto* r = static_cast<const RECT*>(rect);
  view->MoveWnd(wxRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
}

MENVIK_EXPORT int ConsoleOpenDocument(void* handle, const char* taskFile) {
  IFrameView* view = ViewOf(handle);
  if (view == nullptr) return 0;
  view->OpenDocument(taskFile);
  return 1;
}

MENVIK_EXPORT int ConsoleOpenDefaultDocument(void* handle) {
  IFrameView* view = ViewOf(handle);
  if (view == nullptr) return 0;
  view->OpenDefaultDocument();
  return 1;
}
