/*
 * Holds the view-state word and derives from it the list style, the command bar's check marks and
 * the rectangles of the status bar and the lists. Place uses the heights last given to SetHeights,
 * zero until then.
 */
#include "console/console_view_layout.h"

#include <algorithm>

void CConsoleViewLayout::SetListStyleBit(DWORD styleBit) {
  // Clears every bit under the 0xF0 mask, then ORs in the given one; the other flags keep their
  // values.
  m_dwFlags = (m_dwFlags & ~static_cast<DWORD>(0xF0)) | styleBit;
}

bool CConsoleViewLayout::ToggleFlag(DWORD bit) {
  m_dwFlags ^= bit;
  return (m_dwFlags & bit) != 0;
}

CServerResultListWnd::Style CConsoleViewLayout::ListStyle() const {
  // The same order as the commands' check marks.
  if (m_dwFlags & VIEW_LIST_LARGEICON) return CServerResultListWnd::STYLE_LARGE_ICON;
  if (m_dwFlags & VIEW_LIST_SMALLICON) return CServerResultListWnd::STYLE_SMALL_ICON;
  if (m_dwFlags & VIEW_LIST_LIST) return CServerResultListWnd::STYLE_LIST;
  return CServerResultListWnd::STYLE_REPORT;
}

FrameViewState CConsoleViewLayout::State(BOOL commandsEnabled, BOOL stopEnabled) const {
  FrameViewState s;
  s.commandsEnabled = commandsEnabled;
  s.stopEnabled = stopEnabled;
  s.statusBarShown = IsStatusBarShown() ? TRUE : FALSE;
  s.styleLargeIcon = (m_dwFlags & VIEW_LIST_LARGEICON) ? TRUE : FALSE;
  // Each style is TRUE only when no earlier one is, so exactly one of the four is set, in
  // ListStyle's order.
  s.styleSmallIcon = !s.styleLargeIcon && (m_dwFlags & VIEW_LIST_SMALLICON);
  s.styleList = !s.styleLargeIcon && !s.styleSmallIcon && (m_dwFlags & VIEW_LIST_LIST);
  s.styleReport = !s.styleLargeIcon && !s.styleSmallIcon && !s.styleList;
  return s;
}

void CConsoleViewLayout::SetHeights(int cyStatusBar, int cyTopBand) {
  m_cyStatusBar = cyStatusBar;
  m_cyTopBand = cyTopBand;
}

CConsoleViewLayout::Placement CConsoleViewLayout::Place(const wxSize& client) const {
  // With the band shown and 112 high, top is 117; a 400-high client with a shown 22-high bar gives
  // bottom 374, so the lists get y 118 and height 258.
  const int top = IsTopBandShown() ? m_cyTopBand + 5 : 0;
  const int bottom = client.GetHeight() - (IsStatusBarShown() ? m_cyStatusBar + 2 : 0) - 2;
  Placement p;
  p.statusBar = wxRect(0, client.GetHeight() - m_cyStatusBar, client.GetWidth(), m_cyStatusBar);
  // The lists lie one pixel in from each side of the pane's strip and reach 2 pixels lower.
  p.content = wxRect(1, top + 1, std::max(0, client.GetWidth() - 2), std::max(0, bottom + 2 - (top + 1)));
  return p;
}
