#pragma once
// What a person sees on the X display: screen pixels of a window's area (taken from the X server,
// so a part that the program never painted shows what lay beneath), waits for a window's picture
// to settle, a loud backdrop to detect unpainted areas, and real pointer clicks on notebook tabs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "tests/support/event_pump.h"

namespace testenv {

// The screen's pixels in a rectangle (screen coordinates); an empty image when it cannot be read.
inline wxImage ScreenPixels(const wxRect& rect) {
  static int serial = 0;
  const std::string file = "/tmp/varnel_pixels_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".png";
  const std::string command = "import -window root -crop " + std::to_string(rect.width) + "x" +
                              std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                              std::to_string(rect.y) + " +repage '" + file + "' 2>/dev/null";
  wxImage image;
  if (std::system(command.c_str()) == 0) {
    wxLogNull quiet;
    image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
  }
  std::remove(file.c_str());
  return image;
}

// The screen rectangle of a window's client area.
inline wxRect ScreenRectOf(wxWindow* window) {
  return wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
}

// Share of pixels (0..1) that differ by more than a small tolerance; 1 when the sizes differ.
inline double DifferingShare(const wxImage& a, const wxImage& b) {
  if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return 1.0;
  const int count = a.GetWidth() * a.GetHeight();
  const unsigned char* p = a.GetData();
  const unsigned char* q = b.GetData();
  int differing = 0;
  for (int i = 0; i < count * 3; i += 3) {
    if (std::abs(p[i] - q[i]) + std::abs(p[i + 1] - q[i + 1]) + std::abs(p[i + 2] - q[i + 2]) > 24) ++differing;
  }
  return count ? static_cast<double>(differing) / count : 0.0;
}

// Share of pixels (0..1) that are close to a colour.
inline double ColourShare(const wxImage& image, const wxColour& colour) {
  if (!image.IsOk()) return 1.0;
  const int count = image.GetWidth() * image.GetHeight();
  const unsigned char* p = image.GetData();
  int near = 0;
  for (int i = 0; i < count * 3; i += 3) {
    if (std::abs(p[i] - colour.Red()) + std::abs(p[i + 1] - colour.Green()) + std::abs(p[i + 2] - colour.Blue()) < 40)
      ++near;
  }
  return count ? static_cast<double>(near) / count : 1.0;
}

// Handles events and the X server's replies until the area's picture stays the same over two
// readings (the toolkit painted everything it meant to), for at most limitMs; the last picture.
inline wxImage SettledPixels(const std::function<wxRect()>& area, int limitMs = 5000) {
  wxImage last;
  const wxLongLong end = wxGetLocalTimeMillis() + limitMs;
  while (true) {
    PumpUntil([] { return !wxTheApp->Pending(); }, 50);
    wxTheApp->ProcessIdle();
    PumpUntil([] { return !wxTheApp->Pending(); }, 50);
    wxImage now = ScreenPixels(area());
    if (last.IsOk() && DifferingShare(last, now) == 0.0) return now;
    last = now;
    if (wxGetLocalTimeMillis() > end) return last;
  }
}

// A window in a colour that no dialog uses, covering the screen's middle: any part of a dialog
// above it that is not painted shows this colour.
class Backdrop : public wxFrame {
 public:
  static wxColour Colour() { return wxColour(255, 0, 255); }
  Backdrop() : wxFrame(nullptr, wxID_ANY, "backdrop", wxPoint(40, 40), wxSize(1200, 940)) {
    SetBackgroundColour(Colour());
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.SetBackground(wxBrush(Colour()));
      dc.Clear();
    });
    Show();
    PumpUntil([this] { return IsShownOnScreen(); });
    SettledPixels([this] { return ScreenRectOf(this); });
  }
};

// A point inside the notebook's tab of the given page (notebook client coordinates), found by
// asking the notebook which tab lies under points of its tab row; (-1, -1) when none does.
inline wxPoint TabPoint(wxNotebook* notebook, int page) {
  const wxSize size = notebook->GetClientSize();
  for (int y = 4; y < 60 && y < size.y; y += 4) {
    for (int x = 4; x < size.x; x += 4) {
      long flags = 0;
      if (notebook->HitTest(wxPoint(x, y), &flags) == page && !(flags & wxBK_HITTEST_NOWHERE)) {
        // The middle of the run of points on this tab.
        int right = x;
        while (right + 4 < size.x && notebook->HitTest(wxPoint(right + 4, y)) == page) right += 4;
        return wxPoint((x + right) / 2, y + 4);
      }
    }
  }
  return wxPoint(-1, -1);
}

// Clicks a notebook tab with the pointer, as a person does, and waits until the notebook shows
// that page; whether it did.
inline bool ClickTab(wxNotebook* notebook, int page) {
  const wxPoint at = TabPoint(notebook, page);
  if (at.x < 0) return false;
  wxUIActionSimulator sim;
  sim.MouseMove(notebook->ClientToScreen(at));
  PumpUntil([] { return !wxTheApp->Pending(); }, 50);
  sim.MouseClick();
  return PumpUntil([&] { return notebook->GetSelection() == page; }, 500);
}

}  // namespace testenv
