#include "console/help_keys.h"

#include <algorithm>
#include <vector>

#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/notebook.h>

#include "platform/gui/book_keys.h"

namespace {

// The help window's row of tabs, which it keeps to itself.
struct HelpWindowTabs : wxHtmlHelpWindow {
  using wxHtmlHelpWindow::m_NavigNotebook;
};

wxNotebook* TabsOf(wxHtmlHelpFrame& frame) {
  wxHtmlHelpWindow* window = frame.GetHelpWindow();
  return window != nullptr ? window->*(&HelpWindowTabs::m_NavigNotebook) : nullptr;
}

// The windows of a page that take the focus from the keyboard, in their order.
void AddFocusable(wxWindow* parent, std::vector<wxWindow*>& out) {
  for (wxWindow* child : parent->GetChildren()) {
    if (!child->IsShown() || !child->IsEnabled()) continue;
    if (child->AcceptsFocusFromKeyboard()) out.push_back(child);
    else AddFocusable(child, out);
  }
}

// The row of tabs, then the shown tab's controls.
std::vector<wxWindow*> FocusCycle(wxNotebook& tabs) {
  std::vector<wxWindow*> cycle{&tabs};
  if (wxWindow* page = tabs.GetCurrentPage()) AddFocusable(page, cycle);
  return cycle;
}

// The place of the window with the focus (or of the control it lies in) in the cycle; -1 when
// it is elsewhere.
int PlaceOf(const std::vector<wxWindow*>& cycle, const wxWindow* focus) {
  for (const wxWindow* w = focus; w != nullptr; w = w->GetParent()) {
    const auto it = std::find(cycle.begin(), cycle.end(), w);
    if (it != cycle.end()) return static_cast<int>(it - cycle.begin());
  }
  return -1;
}

void MoveFocus(wxNotebook& tabs, bool forward) {
  const std::vector<wxWindow*> cycle = FocusCycle(tabs);
  const int count = static_cast<int>(cycle.size());
  const int place = PlaceOf(cycle, wxWindow::FindFocus());
  const int next = place < 0 ? (forward ? 0 : count - 1) : (place + (forward ? 1 : count - 1)) % count;
  cycle[static_cast<std::size_t>(next)]->SetFocus();
}

// The next (or previous) tab shown; the focus stays on the row of tabs when it was there, else
// goes to the tab's first control.
void ChangeTab(wxNotebook& tabs, bool forward) {
  const bool onTabs = wxWindow::FindFocus() == &tabs;
  tabs.AdvanceSelection(forward);
  const std::vector<wxWindow*> cycle = FocusCycle(tabs);
  (onTabs || cycle.size() < 2 ? cycle[0] : cycle[1])->SetFocus();
}

}  // namespace

void LetKeysChooseHelpTabs(wxHtmlHelpFrame& frame) {
  frame.Bind(wxEVT_CHAR_HOOK, [&frame](wxKeyEvent& e) {
    wxNotebook* tabs = TabsOf(frame);
    if (tabs == nullptr || tabs->GetPageCount() == 0 || !tabs->IsShownOnScreen()) {
      e.Skip();
      return;
    }
    const int key = e.GetKeyCode();
    const int modifiers = e.GetModifiers();
    if (const int step = plat::gui::PageStepOfKey(e); step != 0) {
      ChangeTab(*tabs, step > 0);
    } else if (key == WXK_TAB && (modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT)) {
      MoveFocus(*tabs, modifiers == wxMOD_NONE);
    } else if ((key == WXK_LEFT || key == WXK_RIGHT) && modifiers == wxMOD_NONE && wxWindow::FindFocus() == tabs) {
      ChangeTab(*tabs, key == WXK_RIGHT);
    } else {
      e.Skip();
    }
  });
}
