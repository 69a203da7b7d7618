/*
 * A ribbon bar that keeps its own table of command buttons, keyed by command id with their
 * insertion order. With it the bar tracks enabled and checked state, moves a keyboard focus mark
 * among the active page's buttons, finds pages and buttons by mnemonic, and shows its own delayed
 * tooltips. Only buttons added through AddCommandButton take part. One timer drives the tips: the
 * pointer over a button, or over the logo picture in the tab row, records the command under it and
 * starts the timer. ShowTip then places a CRibbonTip below the ribbon. A click on the logo acts as
 * a click on the kLogoCommand button.
 */
#include "console/my_ribbon_bar.h"

#include <algorithm>

#include <wx/ribbon/page.h>

#include "console/command_ids.h"
#include "console/ribbon_layout.h"
#include "console/ribbon_theme.h"
#include "console/ribbon_tip.h"

namespace {
// How long the pointer rests on a button before its tooltip shows.
constexpr int kTipDelayMs = 500;
}  // namespace

CMyRibbonBar::CMyRibbonBar(wxWindow* parent, wxWindowID id)
    : wxRibbonBar(parent, id, wxDefaultPosition, wxDefaultSize,
                  wxRIBBON_BAR_SHOW_PAGE_LABELS | wxRIBBON_BAR_FLOW_HORIZONTAL) {
  Bind(wxEVT_LEFT_DCLICK, &CMyRibbonBar::OnDoubleClick, this);
  Bind(wxEVT_SET_FOCUS, &CMyRibbonBar::OnFocusChange, this);
  Bind(wxEVT_KILL_FOCUS, &CMyRibbonBar::OnFocusChange, this);
  Bind(wxEVT_RIBBONBAR_PAGE_CHANGED, [this](wxRibbonBarEvent& e) {
    e.Skip();
    // A page change may take the tip's button off the screen, so the tip goes.
    HideTip();
  });
  // One-shot: started by the pointer handlers, stopped by HideTip.
  m_tipTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowTip(); });
  Bind(wxEVT_MOTION, &CMyRibbonBar::OnTabRowPointer, this);
  Bind(wxEVT_ENTER_WINDOW, &CMyRibbonBar::OnTabRowPointer, this);
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    e.Skip();
    // Leaving the bar hides only a logo tip; the button bars hide their own tips as the pointer
    // leaves them.
    if (m_bLogoTip) HideTip();
  });
  Bind(wxEVT_LEFT_UP, &CMyRibbonBar::OnTabRowClick, this);
}

CMyRibbonBar::~CMyRibbonBar() {
  // Stopped first so the timer cannot call ShowTip while the bar is being taken down.
  m_tipTimer.Stop();
  // The base classes take the pages and button bars down after this; a focus event then must not
  // reach the buttons' table, which is gone by then.
  Unbind(wxEVT_SET_FOCUS, &CMyRibbonBar::OnFocusChange, this);
  Unbind(wxEVT_KILL_FOCUS, &CMyRibbonBar::OnFocusChange, this);
}

// The mark shows only while the bar has the focus: it comes back when the focus does (after a
// dialog that one of the buttons opened).
void CMyRibbonBar::OnFocusChange(wxFocusEvent& event) {
  event.Skip();
  // Redraws the focused button's bar so the mark appears or goes with the focus.
  if (!IsBeingDeleted()) RefreshButton(m_nFocused);
}

void CMyRibbonBar::AddCommandButton(wxRibbonButtonBar* bar, int commandId, const std::string& caption,
                                    const std::string& tip, const wxBitmap& image, bool check, char mnemonic) {
  const wxString label = wxString::FromUTF8(caption);
  // No help text for the toolkit's own tooltip: the bar shows its own (ShowTip).
  if (check) {
    // Check buttons become toggle buttons, whose checked state SetButtonState sets.
    bar->AddToggleButton(commandId, label, image);
  } else {
    bar->AddButton(commandId, label, image);
  }
  // Tested before this button's entry is written, so each bar gets its mouse handlers once, with
  // its first button. Adding an id again overwrites its entry but repeats it in m_order.
  const bool watched = std::any_of(m_buttons.begin(), m_buttons.end(), [bar](const auto& e) { return e.second.bar == bar; });
  if (!watched) WatchForTips(bar);
  Button& b = m_buttons[commandId];
  b.bar = bar;
  b.caption = caption;
  b.tip = tip;
  b.mnemonic = mnemonic;
  m_order.push_back(commandId);
}

void CMyRibbonBar::SetButtonState(int commandId, bool enabled, bool checked, bool force) {
  auto it = m_buttons.find(commandId);
  if (it == m_buttons.end()) return;
  Button& b = it->second;
  // Unknown ids are ignored; force pushes both states to the bar whatever the cached values say.
  if (force || b.enabled != enabled) b.bar->EnableButton(commandId, enabled);
  if (force || b.checked != checked) b.bar->ToggleButton(commandId, checked);
  b.enabled = enabled;
  b.checked = checked;
}

const CMyRibbonBar::Button* CMyRibbonBar::FindButton(int commandId) const {
  auto it = m_buttons.find(commandId);
  return it == m_buttons.end() ? nullptr : &it->second;
}

void CMyRibbonBar::OnDoubleClick(wxMouseEvent& event) {
  m_bDoubleClick = true;
  // A request to collapse is ignored while the double-click is handled; expanding goes on.
  if (!ArePanelsShown()) event.Skip();
  // m_bDoubleClick is true only while this handler runs.
  m_bDoubleClick = false;
}

int CMyRibbonBar::FindPageByMnemonic(char letter) const {
  // Only pages that both have a key and exist are searched; the first match wins, and letter 0
  // finds nothing.
  for (std::size_t i = 0; i < m_pageKeys.size() && i < GetPageCount(); ++i) {
    if (letter != 0 && m_pageKeys[i] == letter) return static_cast<int>(i);
  }
  return -1;
}

int CMyRibbonBar::FindButtonByMnemonic(char letter) const {
  // 0 means no command, also for no match.
  if (letter == 0) return 0;
  for (int id : m_order) {
    const Button& b = m_buttons.at(id);
    // The first button in insertion order on the active page wins, so other pages may reuse a
    // letter.
    if (b.mnemonic == letter && IsOnActivePage(b)) return id;
  }
  return 0;
}

bool CMyRibbonBar::IsOnActivePage(const Button& button) const {
  const int active = GetActivePage();
  if (active < 0) return false;
  // GetPage is not const, hence the cast; a button counts when its bar lies anywhere under the
  // page.
  const wxRibbonPage* page = const_cast<CMyRibbonBar*>(this)->GetPage(active);
  for (const wxWindow* w = button.bar; w != nullptr; w = w->GetParent()) {
    if (w == page) return true;
  }
  return false;
}

// ---- Keyboard focus ----

bool CMyRibbonBar::MoveButtonFocus(bool forward) {
  // The active page's buttons in order, with their enabled states; current is the focused one's
  // index or -1.
  std::vector<int> ids;
  std::vector<bool> enabled;
  int current = -1;
  const int focused = FocusedButton();
  for (int id : m_order) {
    const Button& b = m_buttons.at(id);
    if (!IsOnActivePage(b)) continue;
    if (id == focused) current = static_cast<int>(ids.size());
    ids.push_back(id);
    enabled.push_back(b.enabled);
  }
  const int next = NextRibbonFocus(enabled, current, forward);
  // A negative result clears the mark and leaves the keyboard focus where it was.
  SetFocusedCommand(next < 0 ? 0 : ids[static_cast<std::size_t>(next)]);
  if (next < 0) return false;
  // The bar itself needs the focus, since FocusedButton counts the mark only then.
  if (!HasFocus()) SetFocus();
  return true;
}

int CMyRibbonBar::FocusedButton() const {
  // A mark left on another page, or while the bar lacks focus, reads as 0.
  if (m_nFocused == 0 || !HasFocus()) return 0;
  const Button* b = FindButton(m_nFocused);
  return b != nullptr && IsOnActivePage(*b) ? m_nFocused : 0;
}

bool CMyRibbonBar::HasKeyboardFocus() const {
  // True also when a child of the bar has the focus; the search stops at the top-level window.
  for (const wxWindow* w = FindFocus(); w != nullptr; w = w->GetParent()) {
    if (w == this) return true;
    if (w->IsTopLevel()) break;
  }
  return false;
}

bool CMyRibbonBar::IsFocusMarked(const wxWindow* bar, const wxRect& rect) const {
  const int id = FocusedButton();
  if (id == 0) return false;
  const Button& b = m_buttons.at(id);
  // The button is known by its bar and exact item rectangle, so the caller needs no command id.
  return b.bar == bar && b.bar->GetItemRect(id) == rect;
}

void CMyRibbonBar::SetFocusedCommand(int commandId) {
  // No change, no redraw; otherwise both the old and the new button's bars are redrawn.
  if (commandId == m_nFocused) return;
  const int before = m_nFocused;
  m_nFocused = commandId;
  RefreshButton(before);
  RefreshButton(commandId);
}

void CMyRibbonBar::RefreshButton(int commandId) {
  const Button* b = FindButton(commandId);
  // Redraws the whole bar without erasing; id 0, an unknown id or a hidden bar does nothing.
  if (b != nullptr && b->bar->IsShown()) b->bar->Refresh(false, nullptr);
}

// ---- Tooltips ----

std::string CMyRibbonBar::TipTitle(int commandId, const std::string& caption) {
  // F1 is the one shortcut key of the console's commands (the frame's).
  return commandId == ID_SHOW_HELP ? caption + " (F1)" : caption;
}

void CMyRibbonBar::WatchForTips(wxRibbonButtonBar* bar) {
  // A pointer put onto a bar at once (warped) brings only the entry, no motion.
  const auto pointer = [this, bar](wxMouseEvent& e) {
    e.Skip();
    // The position is in the bar's client coordinates, as GetItemRect gives.
    OnBarPointer(bar, e.GetPosition());
  };
  bar->Bind(wxEVT_MOTION, pointer);
  bar->Bind(wxEVT_ENTER_WINDOW, pointer);
  const auto hide = [this](wxMouseEvent& e) {
    e.Skip();
    HideTip();
  };
  bar->Bind(wxEVT_LEAVE_WINDOW, hide);
  // Any press or wheel turn hides the tip and stops a pending one.
  bar->Bind(wxEVT_LEFT_DOWN, hide);
  bar->Bind(wxEVT_RIGHT_DOWN, hide);
  bar->Bind(wxEVT_MOUSEWHEEL, hide);
}

void CMyRibbonBar::OnBarPointer(wxRibbonButtonBar* bar, const wxPoint& at) {
  int under = 0;
  for (const auto& [id, b] : m_buttons) {
    // 0 when the pointer lies between buttons.
    if (b.bar == bar && bar->GetItemRect(id).Contains(at)) under = id;
  }
  // Moving within the same button keeps the running wait; another button restarts the 500 ms.
  if (under == m_nTipCommand) return;
  HideTip();
  m_nTipCommand = under;
  if (under != 0) m_tipTimer.StartOnce(kTipDelayMs);
}

wxRect CMyRibbonBar::GetLogoRect() const {
  const auto* theme = dynamic_cast<const CConsoleRibbonTheme*>(const_cast<CMyRibbonBar*>(this)->GetArtProvider());
  // Only the console theme knows the logo; with another art provider the rectangle is empty, so no
  // logo tip or click. The tab row spans the client width and m_tab_height.
  return theme != nullptr ? theme->LogoRect(wxRect(0, 0, GetClientSize().x, m_tab_height)) : wxRect();
}

void CMyRibbonBar::OnTabRowPointer(wxMouseEvent& event) {
  event.Skip();
  const bool over = GetLogoRect().Contains(event.GetPosition());
  SetCursor(over ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
  // Only entering or leaving the logo changes the tip state.
  if (over == m_bLogoTip) return;
  HideTip();
  m_bLogoTip = over;
  if (over) {
    // The logo's tip shows the kLogoCommand button's caption and tip.
    m_nTipCommand = kLogoCommand;
    m_tipTimer.StartOnce(kTipDelayMs);
  }
}

// The picture gives its command as the version button does: through that button's bar.
void CMyRibbonBar::OnTabRowClick(wxMouseEvent& event) {
  event.Skip();
  if (!GetLogoRect().Contains(event.GetPosition())) return;
  HideTip();
  const Button* about = FindButton(kLogoCommand);
  if (about == nullptr) return;
  // A click event of that button's bar, so the button's own handlers run. Nothing happens when no
  // such button was added.
  wxRibbonButtonBarEvent click(wxEVT_RIBBONBUTTONBAR_CLICKED, kLogoCommand, about->bar);
  click.SetEventObject(about->bar);
  about->bar->GetEventHandler()->ProcessEvent(click);
}

void CMyRibbonBar::ShowTip() {
  if (m_bLogoTip) {
    const Button* about = FindButton(kLogoCommand);
    // No tip without the logo's button or while the bar is off the screen.
    if (about == nullptr || !IsShownOnScreen()) return;
    // Made once, on the first tip, as this bar's child and reused afterwards.
    if (m_pTip == nullptr) m_pTip = new CRibbonTip(this);
    // Below the ribbon, its right edge under the picture's.
    const wxRect logo = GetLogoRect();
    // The bottom-right corner is inclusive, hence +1: with that corner at screen x 900, the tip's
    // left edge is 901 - kMaxWidth. It sits 2 px below the ribbon.
    const wxPoint at(ClientToScreen(logo.GetBottomRight()).x + 1 - CRibbonTip::kMaxWidth, GetScreenRect().GetBottom() + 2);
    m_pTip->ShowAt(at, TipTitle(kLogoCommand, about->caption), about->tip);
    return;
  }
  const Button* b = FindButton(m_nTipCommand);
  // The button's bar may be on a page not shown.
  if (b == nullptr || !b->bar->IsShownOnScreen()) return;
  if (m_pTip == nullptr) m_pTip = new CRibbonTip(this);
  // Below the ribbon, from the button's left edge: it covers none of the ribbon's buttons.
  const wxRect button = b->bar->GetItemRect(m_nTipCommand);
  const wxPoint at(b->bar->ClientToScreen(button.GetPosition()).x, GetScreenRect().GetBottom() + 2);
  m_pTip->ShowAt(at, TipTitle(m_nTipCommand, b->caption), b->tip);
}

void CMyRibbonBar::HideTip() {
  m_tipTimer.Stop();
  // Both the command and the logo flag are reset, so the next pointer move starts afresh.
  m_nTipCommand = 0;
  m_bLogoTip = false;
  if (m_pTip != nullptr && m_pTip->IsShown()) m_pTip->Hide();
}

const CRibbonTip* CMyRibbonBar::GetShownTip() const {
  // Null when no tip is on the screen.
  return m_pTip != nullptr && m_pTip->IsShown() ? m_pTip : nullptr;
}
