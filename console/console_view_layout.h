#pragma once
// The console view's view-state word and the geometry it implies: the list style of the result
// list, whether the band above the lists and the status bar show, and where the status bar and
// the lists go in the view's client area. No window is needed.
#include <wx/gdicmn.h>

#include "console/frame_view.h"
#include "platform/win_types.h"
#include "transfer/server_result_list_wnd.h"

class CConsoleViewLayout {
 public:
  // The height of the band kept above the lists while it shows.
  static constexpr int kTopBand = 112;

  DWORD GetFlags() const { return m_dwFlags; }
  void SetFlags(DWORD flags) { m_dwFlags = flags; }
  // One of the list-style bits (VIEW_LIST_...) replaces the others.
  void SetListStyleBit(DWORD styleBit);
  // Flips a bit (VIEW_TOPBAND_HIDDEN, VIEW_STATUSBAR_HIDDEN); true when it is set now.
  bool ToggleFlag(DWORD bit);
  bool IsStatusBarShown() const { return (m_dwFlags & VIEW_STATUSBAR_HIDDEN) == 0; }
  bool IsTopBandShown() const { return (m_dwFlags & VIEW_TOPBAND_HIDDEN) == 0; }
  // The list style the flags name: the first style bit set wins, the report style without one.
  CServerResultListWnd::Style ListStyle() const;
  // The command bar's view of the flags and of the two command switches.
  FrameViewState State(BOOL commandsEnabled, BOOL stopEnabled) const;

  // The heights measured when the window is made: the status bar's and the band's.
  void SetHeights(int cyStatusBar, int cyTopBand);
  struct Placement {
    wxRect statusBar;  // along the bottom
    wxRect content;    // the result list and the database pane
  };
  Placement Place(const wxSize& client) const;

 private:
  DWORD m_dwFlags = 0;
  int m_cyStatusBar = 0;
  int m_cyTopBand = 0;
};
