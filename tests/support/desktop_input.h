#pragma once
// Acts as a person on an X desktop (a window manager running): real pointer moves, clicks and key
// presses through the X server (xdotool, which waits for the pointer itself), the screen's pixels
// read back, and waiting for the windows to answer by handling their events until a condition
// holds, never by sleeping a fixed time.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "tests/support/run_program.h"

namespace desktop {

using testenv::RunProgram;

// Handles the windows' events until done() holds or about `ms` milliseconds have passed;
// whether it holds. Works inside a modal dialog's loop and inside any handler.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
  wxEventLoopBase* running = wxEventLoopBase::GetActive();
  wxGUIEventLoop own;
  wxEventLoopBase* loop = running != nullptr ? running : &own;
  wxEventLoopActivator active(loop);
  const wxLongLong end = wxGetLocalTimeMillis() + ms;
  while (!done()) {
    if (wxGetLocalTimeMillis() > end) return done();
    while (loop->Pending()) loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    loop->DispatchTimeout(10);
  }
  return true;
}

// Handles what is pending now, several rounds, so that paints and idle updates are done.
inline void Settle(int rounds = 5) {
  int n = 0;
  WaitUntil([&] { return ++n > rounds; });
  wxTheApp->ProcessIdle();
}

// A window's rectangle, as read() tells it, once the window manager and the toolkit have stopped
// moving and sizing it (the same twice in a row), or after about `ms` milliseconds.
inline wxRect SteadyRect(const std::function<wxRect()>& read, int ms = 5000) {
  wxRect last;
  WaitUntil(
      [&] {
        Settle();
        const wxRect now = read();
        const bool same = now == last;
        last = now;
        return same;
      },
      ms);
  return last;
}

// The window that has the X keyboard focus is the one of top (after the window manager
// gave it to it): raises it and waits until it is active.
inline bool Activate(wxTopLevelWindow* top, int ms = 10000) {
  top->Raise();
  return WaitUntil([top] { return top->IsActive(); }, ms);
}

// A pointer click at a point of a window (client coordinates), with button 1..3; the events are
// handled until the click has reached the window's process (its button-up came back). The
// pointer steps beside the point first: xdotool's --sync waits for a move, and a pointer already
// there would hold the click back for seconds.
inline bool ClickAt(wxWindow* window, const wxPoint& client, int button = 1) {
  const wxPoint p = window->ClientToScreen(client);
  return RunProgram({"xdotool", "mousemove", std::to_string(p.x + 1), std::to_string(p.y + 1), "mousemove", "--sync",
                     std::to_string(p.x), std::to_string(p.y), "click", std::to_string(button)}) == 0;
}

// Moves the pointer to a point of a window (client coordinates), without a click.
inline bool MoveTo(wxWindow* window, const wxPoint& client) {
  const wxPoint p = window->ClientToScreen(client);
  return RunProgram({"xdotool", "mousemove", std::to_string(p.x + 1), std::to_string(p.y + 1), "mousemove", "--sync",
                     std::to_string(p.x), std::to_string(p.y)}) == 0;
}

// Presses keys as xdotool names them ("alt+t", "Tab", "F1", "Escape"), one after another, to the
// window that has the focus.
inline bool Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"xdotool", "key", "--delay", "30"};
  args.insert(args.end(), keys.begin(), keys.end());
  return RunProgram(args) == 0;
}

// The pixels of a part of the screen (screen coordinates), as the X server shows them.
inline wxImage Grab(const wxRect& screen) {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  char name[] = "/tmp/desktop-grab-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  close(fd);
  const std::string file = std::string(name);
  const std::string crop = std::to_string(screen.width) + "x" + std::to_string(screen.height) + "+" +
                           std::to_string(screen.x) + "+" + std::to_string(screen.y);
  wxImage image;
  if (RunProgram({"import", "-silent", "-window", "root", "-crop", crop, "+repage", "png:" + file}) == 0)
    image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
  std::remove(file.c_str());
  return image;
}

// The pixels of a part of a window (client coordinates) on the screen.
inline wxImage GrabWindow(wxWindow* window, const wxRect& client) {
  return Grab(wxRect(window->ClientToScreen(client.GetPosition()), client.GetSize()));
}

// The share of pixels (0..1) in which two images of one size differ; 1 for images of
// different sizes.
inline double Difference(const wxImage& a, const wxImage& b) {
  if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return 1.0;
  const unsigned char* pa = a.GetData();
  const unsigned char* pb = b.GetData();
  const long pixels = static_cast<long>(a.GetWidth()) * a.GetHeight();
  long differing = 0;
  for (long i = 0; i < pixels; ++i) {
    if (pa[3 * i] != pb[3 * i] || pa[3 * i + 1] != pb[3 * i + 1] || pa[3 * i + 2] != pb[3 * i + 2]) ++differing;
  }
  return pixels == 0 ? 0.0 : static_cast<double>(differing) / static_cast<double>(pixels);
}

// The whole screen saved into the build folder for a person to look at.
inline void SaveScreen(const std::string& fileName) {
  Settle();
  const std::string file = std::string(VARNEL_BIN_DIR) + "/../" + fileName;
  if (RunProgram({"import", "-silent", "-window", "root", file}) != 0)
    std::fprintf(stderr, "screenshot %s not saved\n", file.c_str());
}

}  // namespace desktop
